# The sheet host's dumps of DEVMODE record files and of a printer store's values.
vel_fuzz_target(fuzz_velsheet_dumps SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_velsheet_dumps.cpp
                DEPS vel_velsheet)
