# Installing the suite: the programs and the engine in bin, one launcher and icon per
# program, the MIME types of the suite's files and the message catalogs; a Debian
# package through CPack. Programs not built in this tree are left out.
include(GNUInstallDirs)

foreach(program tresorix tresorix-edit tresorix-task mailvor txrestore txplaner txwatchdog)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()

set(TX_LAUNCHERS
    "mailvor:mailvor" "txrestore:txrestore" "txplaner:txplaner" "txwatchdog:txwatchdog"
    "tresorix:tresorix-editor")
foreach(pair ${TX_LAUNCHERS})
  string(REPLACE ":" ";" parts ${pair})
  list(GET parts 0 program)
  list(GET parts 1 launcher)
  if(TARGET ${program})
    install(FILES ${PROJECT_SOURCE_DIR}/dist/${launcher}.desktop
            DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    install(FILES ${PROJECT_SOURCE_DIR}/dist/${program}.svg
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  endif()
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/dist/tresorix-mime.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages RENAME tresorix.xml)

# The compiled catalogs, where the programs look for them (<bin>/../share/locale).
install(DIRECTORY ${CMAKE_BINARY_DIR}/share/locale/ DESTINATION ${CMAKE_INSTALL_DATADIR}/locale
        OPTIONAL)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tresorix)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Tresorix developers <tresorix@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Backup suite: engine, mail backup, restore, schedules and folder watching")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
