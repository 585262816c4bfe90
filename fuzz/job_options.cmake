# The option words and accessory list of velpdf's library, as a print system passes them.
if(TARGET vel_pdfin)
  vel_fuzz_target(fuzz_job_options SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_job_options.cpp
                  DEPS vel_pdfin)
endif()
