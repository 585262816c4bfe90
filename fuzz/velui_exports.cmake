# velui's exports that take records from applications, and the status agent's answers, from
# arbitrary bytes. The fuzz build has no test helpers library, so the stand-in agent's source is
# compiled in.
vel_fuzz_target(fuzz_velui_exports
                SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_velui_exports.cpp
                        ${PROJECT_SOURCE_DIR}/tests/support/FakeStatusAgent.cpp
                DEPS vel_velui_host vel_veldata_ui vel_platform_user)
