# Windows builds: the application manifest (long paths) embedded in every
# program through a resource file that names it by its full path.
if(WIN32)
  enable_language(RC)
  set(QUILLON_MANIFEST ${PROJECT_SOURCE_DIR}/packaging/windows/quillon.manifest)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/manifest.rc.in
    ${PROJECT_BINARY_DIR}/manifest.rc @ONLY)
  foreach(program IN ITEMS quillon-cli quillon)
    if(TARGET ${program})
      target_sources(${program} PRIVATE ${PROJECT_BINARY_DIR}/manifest.rc)
    endif()
  endforeach()
endif()
