# velpdf's straight JPEG decoding (libjpeg under MuPDF's settings), when MuPDF is installed.
if(TARGET vel_pdfin)
  vel_fuzz_target(fuzz_jpeg_decoding SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_jpeg_decoding.cpp
                  DEPS vel_pdfin)
endif()
