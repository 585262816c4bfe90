# The numbers and names users type into the property pages (the driver work space, the custom paper
# sizes, the watermark size, the copies, the job name and PIN), from arbitrary text.
vel_fuzz_target(fuzz_typed_numbers
                SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_typed_numbers.cpp
                DEPS vel_velui_host)
