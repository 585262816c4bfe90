# velui's document sheet per run (OK on the first page; all five pages shown, then OK) beside a
# copy of the 2884-byte record.
vel_benchmark(bench_velui_sheet SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/bench_velui_sheet.cpp
              DEPS vel_velui_host vel_veldata_ui)
if(TARGET bench_velui_sheet)
  add_dependencies(bench_velui_sheet velres)
  vel_target_paths(bench_velui_sheet VELRES_DIR "$<TARGET_FILE_DIR:velres>")
endif()
