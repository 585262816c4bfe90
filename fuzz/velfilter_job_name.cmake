# The print-system filter's job titles, as PJL job names.
vel_fuzz_target(fuzz_velfilter_job_name
                SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_velfilter_job_name.cpp DEPS vel_velfilter)
