# velui's exports that take records from applications, and the status agent's answers, from
# arbitrary bytes. The fuzz build has no test helpers library, so the stand-in agent's source is
# compiled in. The exports run the whole host: the target joins once the host's user-mode
# services are part of its library.
if(EXISTS ${PROJECT_SOURCE_DIR}/winnt40/GUserModeOSServices.cpp)
  vel_fuzz_target(fuzz_velui_exports
                  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_velui_exports.cpp
                          ${PROJECT_SOURCE_DIR}/tests/support/FakeStatusAgent.cpp
                  DEPS vel_velui_host vel_veldata_ui vel_platform_user)
endif()
