# velui's document sheet over an application's record from arbitrary bytes, OK or Cancel pressed.
vel_fuzz_target(fuzz_velui_sheet SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_velui_sheet.cpp
                DEPS vel_velui_host vel_veldata_ui vel_platform_user)
if(TARGET fuzz_velui_sheet)
  add_dependencies(fuzz_velui_sheet velres)
  vel_target_paths(fuzz_velui_sheet VELRES_DIR "$<TARGET_FILE_DIR:velres>")
endif()
