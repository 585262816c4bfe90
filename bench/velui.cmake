# velui's exports per call beside a copy of the 2884-byte record (the physical limit of work on
# it): DrvConvertDevMode, DrvDeviceCapabilities and DrvDocumentEvent's end of page.
vel_benchmark(bench_velui SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/bench_velui.cpp
              DEPS vel_velui_host vel_veldata_ui)
