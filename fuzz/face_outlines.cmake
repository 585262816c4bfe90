# velpdf's judgement of an embedded TrueType face's location and glyph tables, when MuPDF is
# installed.
if(TARGET vel_pdfin)
  vel_fuzz_target(fuzz_face_outlines SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_face_outlines.cpp
                  DEPS vel_pdfin)
endif()
