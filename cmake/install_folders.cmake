# Run by `cmake --install` before anything is copied: makes the install's folders (VEL_FOLDERS,
# relative to the prefix, under DESTDIR when set) that do not exist yet, each with mode 0755.
# A folder made by the install otherwise takes the installing user's umask, and under umask 077
# or 027 the print system's user could not list the PPDs nor load the libraries. Folders that
# exist already keep their mode: they are not the install's.
foreach(folder IN LISTS VEL_FOLDERS)
  set(path "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${folder}")
  set(missing "")
  while(NOT EXISTS "${path}")
    list(PREPEND missing "${path}")
    get_filename_component(path "${path}" DIRECTORY)
  endwhile()
  foreach(made IN LISTS missing)
    file(MAKE_DIRECTORY "${made}")
    file(CHMOD "${made}" DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
         GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  endforeach()
endforeach()
