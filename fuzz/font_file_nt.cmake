# The render module's TrueType file over engine memory: table lookups, collection walk, name scan
# and glyph reads on arbitrary bytes.
vel_fuzz_target(fuzz_font_file_nt SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_font_file_nt.cpp
                DEPS vel_winnt)
