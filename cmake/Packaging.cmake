# What `cmake --install` puts where, and the packages CPack makes of it:
# a .deb on Linux (the programs, the desktop entry, the icons, the AppStream
# metadata and the documents) and, for the Windows build, a .zip of
# quillon-cli.exe with the README and the licence. scripts/package runs both.
include(GNUInstallDirs)

set(QUILLON_PACKAGING ${PROJECT_SOURCE_DIR}/packaging)

# On Windows the programs sit at the top of the unpacked folder.
if(WIN32)
  set(QUILLON_BINDIR .)
else()
  set(QUILLON_BINDIR ${CMAKE_INSTALL_BINDIR})
endif()
# quillon-cli-plot draws the pictures of "quillon-cli plot", which looks for it
# beside itself. The target quillon-programs builds what the packages hold
# and nothing else (no tests): scripts/package builds it before CPack, which
# installs every program named here.
add_custom_target(quillon-programs)
foreach(program IN ITEMS quillon-cli quillon-cli-plot quillon)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${QUILLON_BINDIR})
    add_dependencies(quillon-programs ${program})
  endif()
endforeach()

if(WIN32)
  install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION .)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_NAME quillon-cli)
  set(CPACK_PACKAGE_FILE_NAME quillon-cli-${PROJECT_VERSION}-windows-x86_64)
else()
  # The desktop entry, icons and metadata only go with the window program.
  if(TARGET quillon)
    install(FILES ${QUILLON_PACKAGING}/quillon.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    install(FILES ${QUILLON_PACKAGING}/io.github.quillon.Quillon.metainfo.xml
      DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
    install(DIRECTORY ${QUILLON_PACKAGING}/icons/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
  endif()
  # Debian keeps a package's documents, its licence (as "copyright") and its
  # compressed changelog in /usr/share/doc/<package>; manual pages are
  # compressed too.
  set(QUILLON_DOCDIR ${CMAKE_INSTALL_DATADIR}/doc/quillon)
  configure_file(${QUILLON_PACKAGING}/debian/changelog.in ${PROJECT_BINARY_DIR}/changelog @ONLY)
  find_program(QUILLON_GZIP gzip)
  if(QUILLON_GZIP)
    # -n: no name or time stamp inside, so the package builds reproducibly.
    execute_process(COMMAND ${QUILLON_GZIP} -n -9 -c ${PROJECT_BINARY_DIR}/changelog
      OUTPUT_FILE ${PROJECT_BINARY_DIR}/changelog.gz)
    install(FILES ${PROJECT_BINARY_DIR}/changelog.gz DESTINATION ${QUILLON_DOCDIR})
    foreach(program IN ITEMS quillon-cli quillon)
      if(TARGET ${program})
        execute_process(COMMAND ${QUILLON_GZIP} -n -9 -c ${QUILLON_PACKAGING}/man/${program}.1
          OUTPUT_FILE ${PROJECT_BINARY_DIR}/${program}.1.gz)
        install(FILES ${PROJECT_BINARY_DIR}/${program}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
      endif()
    endforeach()
  endif()
  install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${QUILLON_DOCDIR})
  install(FILES ${QUILLON_PACKAGING}/debian/copyright DESTINATION ${QUILLON_DOCDIR})

  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGE_NAME quillon)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION science)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  # The libraries the programs link against, as dpkg-shlibdeps finds them.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n, fonts-ipafont-gothic")
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
endif()

set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Quillon developers")
set(CPACK_PACKAGE_CONTACT "The Quillon developers <quillon@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "channel extraction and conversion of loading test data files")
set(CPACK_PACKAGE_DESCRIPTION
  "Quillon works on the data files of structural loading tests: comma-separated\n"
  "code page 932 text whose first four lines describe up to 100 channels. It\n"
  "saves a file holding only the channels picked (at most 16), and converts a\n"
  "file with the formulas of a configuration file. The package holds the\n"
  "window program quillon and the command-line program quillon-cli.")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_STRIP_FILES ON)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
include(CPack)
