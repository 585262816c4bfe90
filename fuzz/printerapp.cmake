# The printer application's reader of pictures and driverless rasters, when it is built.
if(TARGET vel_printerapp_documents)
  vel_fuzz_target(fuzz_printerapp_raster SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_printerapp_raster.cpp
                  DEPS vel_printerapp_documents)
endif()
