# Installation and packages. `cmake --install` lays out the programs, the
# shipped definitions file, the manual pages and the documentation; CPack
# turns the same layout into a .deb on Linux and into a .zip in the Windows
# cross build (`cpack` in the build folder; scripts/package.sh builds both).
#
# Included from the top CMakeLists.txt after every program target exists, so
# that `if(TARGET ...)` sees them.
include(GNUInstallDirs)

if(WIN32)
  # One flat folder: Yarshift.exe looks for Yarshift.dat beside itself only.
  set(YARSHIFT_INSTALL_BIN .)
  set(YARSHIFT_INSTALL_DATA .)
  set(YARSHIFT_INSTALL_DOC .)
else()
  set(YARSHIFT_INSTALL_BIN ${CMAKE_INSTALL_BINDIR})
  set(YARSHIFT_INSTALL_DATA ${CMAKE_INSTALL_DATADIR}/yarshift)
  set(YARSHIFT_INSTALL_DOC ${CMAKE_INSTALL_DATAROOTDIR}/doc/yarshift)
  # The program finds an installed definitions file relative to its own
  # folder, so that the installation can be moved as a whole.
  file(RELATIVE_PATH YARSHIFT_DATA_FROM_PROGRAM ${CMAKE_INSTALL_FULL_BINDIR}
       ${CMAKE_INSTALL_FULL_DATADIR}/yarshift)
  target_compile_definitions(yarshift_platform
    PRIVATE YARSHIFT_DATA_FROM_PROGRAM="${YARSHIFT_DATA_FROM_PROGRAM}")
endif()

install(TARGETS yarshift RUNTIME DESTINATION ${YARSHIFT_INSTALL_BIN})
if(TARGET yarshift-batch)
  install(TARGETS yarshift-batch RUNTIME DESTINATION ${YARSHIFT_INSTALL_BIN})
endif()
install(FILES data/Yarshift.dat DESTINATION ${YARSHIFT_INSTALL_DATA})

install(DIRECTORY docs/ DESTINATION ${YARSHIFT_INSTALL_DOC}/docs)
# Only the scripts and their checked-in results, not what a conversion in
# the source tree may have left beside them.
install(DIRECTORY examples/ DESTINATION ${YARSHIFT_INSTALL_DOC}/examples
        FILES_MATCHING PATTERN "*.yar" PATTERN "*.ya3" PATTERN "*.ini")

if(WIN32)
  # Read with Notepad on Windows: text files with Windows line ends. The
  # zip's README is written for Windows users; the Linux README and the
  # manual pages stay out of it.
  foreach(text packaging/windows/README.txt LICENSE)
    get_filename_component(name ${text} NAME_WE)
    file(READ ${CMAKE_SOURCE_DIR}/${text} YARSHIFT_TEXT)
    string(REPLACE "\r\n" "\n" YARSHIFT_TEXT "${YARSHIFT_TEXT}")
    string(REPLACE "\n" "\r\n" YARSHIFT_TEXT "${YARSHIFT_TEXT}")
    file(WRITE ${CMAKE_BINARY_DIR}/${name}.txt "${YARSHIFT_TEXT}")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${text})
    install(FILES ${CMAKE_BINARY_DIR}/${name}.txt DESTINATION ${YARSHIFT_INSTALL_DOC})
  endforeach()
else()
  # Debian policy: manual pages and the changelog compressed with gzip -9n
  # (no name or time stamp, so the bytes depend on the text only), and the
  # licence in the copyright file beside the documents.
  set(YARSHIFT_GZIPPED "")
  foreach(text man/yarshift.1 man/yarshift-batch.1 packaging/debian/changelog)
    get_filename_component(name ${text} NAME)
    set(gzipped ${CMAKE_BINARY_DIR}/gzipped/${name}.gz)
    add_custom_command(OUTPUT ${gzipped}
                       COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/gzipped
                       COMMAND sh -c "gzip -9n -c '${CMAKE_SOURCE_DIR}/${text}' >'${gzipped}'"
                       DEPENDS ${CMAKE_SOURCE_DIR}/${text} VERBATIM)
    list(APPEND YARSHIFT_GZIPPED ${gzipped})
  endforeach()
  add_custom_target(yarshift_gzipped ALL DEPENDS ${YARSHIFT_GZIPPED})
  install(FILES README.md DESTINATION ${YARSHIFT_INSTALL_DOC})
  install(FILES packaging/debian/copyright ${CMAKE_BINARY_DIR}/gzipped/changelog.gz
          DESTINATION ${YARSHIFT_INSTALL_DOC})
  install(FILES ${CMAKE_BINARY_DIR}/gzipped/yarshift.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  if(TARGET yarshift-batch)
    install(FILES ${CMAKE_BINARY_DIR}/gzipped/yarshift-batch.1.gz
            DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endif()
endif()

# Packages. The version is the project's, as the banner shows it.
set(CPACK_PACKAGE_NAME yarshift)
set(CPACK_PACKAGE_VENDOR "Tolvane")
set(CPACK_PACKAGE_VERSION
    ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "converter of Yarvik version-2 scripts (.yar) to version 3 (.ya3)")
set(CPACK_PACKAGE_DESCRIPTION
    "Yarshift rewrites every command of a version-2 script through the statement\n\
definitions of a definitions file and rebuilds its labels and jumps into the\n\
functions, loops and if blocks of version 3. The shipped definitions file,\n\
its language reference and a corpus of example scripts are included.")
set(CPACK_PACKAGE_CONTACT "Yarshift maintainers <maintainers@users.noreply.c-seed-913cee75.example>")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_CHECKSUM SHA256)
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME windows-x64)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  # The libraries the programs link against, as dpkg-shlibdeps finds them.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()
include(CPack)

# The installation and the package, tried as a user would (not under the
# sanitizers: they change nothing of either).
if(YARSHIFT_BUILD_TESTS AND NOT WIN32 AND NOT YARSHIFT_SANITIZE)
  add_test(NAME install COMMAND bash ${CMAKE_SOURCE_DIR}/tests/package/install_test.sh
                                ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR})
  add_test(NAME deb_package COMMAND bash ${CMAKE_SOURCE_DIR}/tests/package/deb_test.sh
                                    ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR})
endif()
