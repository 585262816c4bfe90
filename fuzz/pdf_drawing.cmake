# The drawing calls velpdf makes from a page's content (dashes, widths, clips, groups, text,
# pictures), through its print path into the build's velgr, when MuPDF is installed.
if(TARGET vel_velpdf)
  vel_fuzz_target(fuzz_pdf_drawing SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_pdf_drawing.cpp
                  DEPS vel_velpdf vel_platform_engine vel_platform_spooler)
  if(TARGET fuzz_pdf_drawing)
    add_dependencies(fuzz_pdf_drawing velgr vel_models)
    vel_target_paths(fuzz_pdf_drawing VEL_VELGR "$<TARGET_FILE:velgr>"
                     VEL_MODELS_DIR "${CMAKE_BINARY_DIR}/tools/velprint/models")
  endif()
endif()
