# The install: `cmake --install BUILD [--prefix DIR]` (DESTDIR respected) lays the driver out as a
# package of the print system would, every folder relative to the prefix:
#
#   VEL_CUPS_SERVERBIN/filter/velfilter  the print system's filter (CUPS's ServerBin: lib/cups)
#   VEL_INSTALL_MODULEDIR/               the modules velgr, velui, velres and the platform's
#                                        shared libraries they and the programs load (lib/vel)
#   VEL_INSTALL_MODELDIR/                the default models, pclxl.dat and postscript.dat, which a
#                                        PPD names as @pclxl and @postscript (share/vel/models)
#   VEL_INSTALL_PPDDIR/                  the models' PPDs, where the print system lists them
#                                        (share/ppd/vel: `lpinfo -m` lists lsb/usr/vel/...)
#   bin/                                 velpdf, veldata and vel-printer-app
#
# The programs find the modules and models from their own folder (tools/velpdf/DriverFiles.cpp),
# and their shared libraries by a run path relative to their own file ($ORIGIN), so no path of the
# build, nor the prefix itself, is written into what is installed. Fonts are the system's
# (fonts-liberation2, fonts-dejavu), as in the build.
#
# Folders, programs and files get their modes from the rules, as a package's do, not from the
# installing user's umask: under umask 077 the print system's user (lp) must still read the PPDs
# and models and load the libraries (cmake/install_folders.cmake makes the folders).
include(GNUInstallDirs)
set(VEL_INSTALL_PROGRAM_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
    WORLD_READ WORLD_EXECUTE)
set(VEL_INSTALL_FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
set(VEL_CUPS_SERVERBIN "lib/cups" CACHE STRING
    "The print system's program folder (CUPS's ServerBin), relative to the install prefix")
set(VEL_INSTALL_FILTERDIR ${VEL_CUPS_SERVERBIN}/filter)
set(VEL_INSTALL_MODULEDIR ${CMAKE_INSTALL_LIBDIR}/vel)
set(VEL_INSTALL_MODELDIR ${CMAKE_INSTALL_DATADIR}/vel/models)
set(VEL_INSTALL_PPDDIR "${CMAKE_INSTALL_DATADIR}/ppd/vel" CACHE STRING
    "The folder of the PPDs, relative to the install prefix (the print system lists share/ppd)")
foreach(dir VEL_CUPS_SERVERBIN VEL_INSTALL_PPDDIR CMAKE_INSTALL_LIBDIR CMAKE_INSTALL_DATADIR
            CMAKE_INSTALL_BINDIR)
  if(IS_ABSOLUTE "${${dir}}")
    message(FATAL_ERROR "${dir} (${${dir}}) must be relative to the install prefix: the installed "
                        "programs find their files relative to their own folder")
  endif()
endforeach()

# The path from install folder `from` to install folder `to`, both relative to the prefix.
function(vel_relative_install_dir out from to)
  file(RELATIVE_PATH path "/prefix/${from}" "/prefix/${to}")
  if(path STREQUAL "")
    set(path ".")
  endif()
  set(${out} "${path}" PARENT_SCOPE)
endfunction()

# Every shared library target of `directory` and below.
function(vel_shared_libraries out directory)
  set(found "")
  get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "SHARED_LIBRARY")
      list(APPEND found ${target})
    endif()
  endforeach()
  get_property(subdirectories DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
  foreach(subdirectory IN LISTS subdirectories)
    vel_shared_libraries(more ${subdirectory})
    list(APPEND found ${more})
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# Called once every target exists (the end of the top CMakeLists.txt).
function(vel_install_rules)
  vel_shared_libraries(libraries ${PROJECT_SOURCE_DIR}/platform)
  set(modules velgr velui velres ${libraries})
  install(CODE "set(VEL_FOLDERS [[${VEL_INSTALL_MODULEDIR};${VEL_INSTALL_MODELDIR};\
${VEL_INSTALL_PPDDIR};${CMAKE_INSTALL_BINDIR};${VEL_INSTALL_FILTERDIR}]])")
  install(SCRIPT ${PROJECT_SOURCE_DIR}/cmake/install_folders.cmake)
  set_target_properties(${modules} PROPERTIES INSTALL_RPATH "$ORIGIN")
  install(TARGETS ${modules} LIBRARY DESTINATION ${VEL_INSTALL_MODULEDIR}
          PERMISSIONS ${VEL_INSTALL_PROGRAM_PERMISSIONS})
  vel_relative_install_dir(programs ${CMAKE_INSTALL_BINDIR} ${VEL_INSTALL_MODULEDIR})
  vel_relative_install_dir(filters ${VEL_INSTALL_FILTERDIR} ${VEL_INSTALL_MODULEDIR})
  foreach(program velpdf veldata vel-printer-app)
    if(TARGET ${program})
      set_target_properties(${program} PROPERTIES INSTALL_RPATH "$ORIGIN/${programs}")
      install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
              PERMISSIONS ${VEL_INSTALL_PROGRAM_PERMISSIONS})
    endif()
  endforeach()
  if(TARGET velfilter)
    set_target_properties(velfilter PROPERTIES INSTALL_RPATH "$ORIGIN/${filters}")
    install(TARGETS velfilter RUNTIME DESTINATION ${VEL_INSTALL_FILTERDIR}
            PERMISSIONS ${VEL_INSTALL_PROGRAM_PERMISSIONS})
  endif()
  set(models ${CMAKE_BINARY_DIR}/tools/velprint/models)
  set(ppds ${CMAKE_BINARY_DIR}/tools/velprint/ppd)
  install(FILES ${models}/pclxl.dat ${models}/postscript.dat DESTINATION ${VEL_INSTALL_MODELDIR}
          PERMISSIONS ${VEL_INSTALL_FILE_PERMISSIONS})
  foreach(model pclxl postscript)
    install(FILES ${ppds}/${model}.ppd DESTINATION ${VEL_INSTALL_PPDDIR}
            RENAME vel-laser-${model}.ppd PERMISSIONS ${VEL_INSTALL_FILE_PERMISSIONS})
  endforeach()
endfunction()
