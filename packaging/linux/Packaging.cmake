# The Debian package and what it installs.
include(GNUInstallDirs)

configure_file(linux/${VARDEL_APP_ID}.metainfo.xml.in ${VARDEL_APP_ID}.metainfo.xml @ONLY)
configure_file(linux/Vardel.1 Vardel.1 @ONLY)
configure_file(linux/vardel-eep.1 vardel-eep.1 @ONLY)
configure_file(linux/changelog.in changelog @ONLY)

# Debian wants the manual page and the changelog compressed at the highest level, without a
# time stamp in the gzip header.
find_program(VARDEL_GZIP gzip REQUIRED)
foreach(document Vardel.1 vardel-eep.1 changelog)
    execute_process(
        COMMAND ${VARDEL_GZIP} -9 -n -c ${CMAKE_CURRENT_BINARY_DIR}/${document}
        OUTPUT_FILE ${CMAKE_CURRENT_BINARY_DIR}/${document}.gz
        COMMAND_ERROR_IS_FATAL ANY)
endforeach()

install(FILES linux/${VARDEL_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${VARDEL_APP_ID}.metainfo.xml
    DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(size IN LISTS VARDEL_ICON_SIZES)
    install(FILES icons/vardel-${size}.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
        RENAME ${VARDEL_APP_ID}.png)
endforeach()
install(FILES icons/vardel.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
    RENAME ${VARDEL_APP_ID}.svg)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/Vardel.1.gz ${CMAKE_CURRENT_BINARY_DIR}/vardel-eep.1.gz
    DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES linux/bash-completion/vardel-eep
    DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
install(FILES linux/copyright ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/vardel)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vardel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Vardel Configurator developers")
set(CPACK_PACKAGE_CONTACT "The Vardel Configurator developers <developers@vardel.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "EEPROM configuration generator for a two-axis stepping-motor controller")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Vardel Configurator prepares the EEPROM configuration of a two-axis
stepping-motor controller. In one window you pick the motor driver, the homing
order and the resolution, and per axis the full-step angle, the step mode, the
travel and the acceleration; one button writes the 8-byte configuration image
as the Intel HEX file config.eep.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Tahoma, the window's font, comes with Wine's fonts; avrdude writes and reads the board.
set(CPACK_DEBIAN_PACKAGE_DEPENDS fonts-wine)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS avrdude)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)

if(VARDEL_BUILD_TESTS)
    add_test(NAME package.windows-resources
        COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/test-windows-resources.sh
                ${CMAKE_CURRENT_BINARY_DIR}/Vardel.rc ${VARDEL_MANIFEST})
    add_test(NAME package.bash-completion
        COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/test-bash-completion.sh
                ${CMAKE_CURRENT_SOURCE_DIR}/linux/bash-completion/vardel-eep)
    # cpack packs the whole build tree's install; nothing else may build meanwhile.
    add_test(NAME package.deb COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/test-package.sh ${PROJECT_BINARY_DIR})
    set_tests_properties(package.deb PROPERTIES RUN_SERIAL TRUE TIMEOUT 600)
endif()
