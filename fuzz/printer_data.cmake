# Named objects loaded from arbitrary printer data, through the UI module's services and its
# driver object's named parts.
vel_fuzz_target(fuzz_printer_data_object
                SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_printer_data_object.cpp
                DEPS vel_velui_host vel_framework_ui vel_common_ui)
# Records from applications: arbitrary bytes as an incoming DEVMODE.
vel_fuzz_target(fuzz_devmode
                SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_devmode.cpp
                DEPS vel_velui_host vel_framework_ui vel_common_ui vel_veldata_ui)
