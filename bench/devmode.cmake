# The DEVMODE record of the document settings: checks, merges, copies and the settings blob,
# beside a memcpy of the record.
vel_benchmark(bench_devmode SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/bench_devmode.cpp
              DEPS vel_velui_host vel_veldata_ui)
