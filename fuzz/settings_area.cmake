# Settings areas of DEVMODE records from arbitrary bytes, through velui's document sheet and
# velgr's DC, as an application's record and as the printer's stored default.
vel_fuzz_target(fuzz_settings_area SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_settings_area.cpp
                DEPS vel_velui_host vel_veldata_ui vel_platform_user vel_platform_engine)
if(TARGET fuzz_settings_area)
  add_dependencies(fuzz_settings_area velres velgr)
  vel_target_paths(fuzz_settings_area VELRES_DIR "$<TARGET_FILE_DIR:velres>"
                   VELGR_PATH "$<TARGET_FILE:velgr>")
endif()
