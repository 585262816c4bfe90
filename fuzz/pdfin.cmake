# velpdf's PDF reader (MuPDF underneath, through its device interface), when MuPDF is installed.
if(TARGET vel_pdfin)
  vel_fuzz_target(fuzz_pdfin SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_pdfin.cpp DEPS vel_pdfin)
endif()
