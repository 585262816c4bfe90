# velui's exports per call beside a copy of the 2884-byte record (the physical limit of work on
# it): DrvConvertDevMode, DrvDeviceCapabilities and DrvDocumentEvent's end of page. The exports
# run the whole host: the program joins once the host's user-mode services are in its library.
if(EXISTS ${PROJECT_SOURCE_DIR}/winnt40/GUserModeOSServices.cpp)
  vel_benchmark(bench_velui SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/bench_velui.cpp
                DEPS vel_velui_host vel_veldata_ui)
endif()
