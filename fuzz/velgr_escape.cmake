# velgr's escape handler with the input buffers applications hand it (escape numbers, sizes and
# contents), on a DC of each default model before, inside and after a document. The fuzz target
# loads the build's velgr and reads the default models as velprint does.
vel_fuzz_target(fuzz_velgr_escape SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_velgr_escape.cpp
                DEPS vel_platform_engine vel_platform_spooler)
if(TARGET fuzz_velgr_escape)
  add_dependencies(fuzz_velgr_escape velgr vel_models)
  vel_target_paths(fuzz_velgr_escape VEL_VELGR "$<TARGET_FILE:velgr>"
                   VEL_MODELS_DIR "${CMAKE_BINARY_DIR}/tools/velprint/models")
endif()
