# The Windows zip: Vardel.exe, vardel-eep.exe, a short text for Windows users, and avrdude.exe
# with its avrdude.conf beside them, its licence and its source in avrdude-source\ (all programs
# are linked statically).
include(${PROJECT_SOURCE_DIR}/cmake/AvrdudeForWindows.cmake)
install(FILES windows/README.txt DESTINATION .)
install(PROGRAMS ${VARDEL_AVRDUDE_EXE} DESTINATION .)
install(FILES ${VARDEL_AVRDUDE_CONF} DESTINATION .)
install(FILES ${VARDEL_AVRDUDE_LICENCE} ${VARDEL_AVRDUDE_SOURCE_FILES} DESTINATION avrdude-source)

# The MSI, made by wixl from Vardel.wxs in a folder of the files it packs; the programs are
# stripped, as in the zip.
find_program(VARDEL_WIXL wixl REQUIRED)
set(VARDEL_MSI_STAGE ${PROJECT_BINARY_DIR}/msi-files)
set(VARDEL_MSI ${PROJECT_BINARY_DIR}/Vardel-${PROJECT_VERSION}-win64.msi)
set(VARDEL_WXS ${CMAKE_CURRENT_SOURCE_DIR}/windows/Vardel.wxs)
file(MAKE_DIRECTORY ${VARDEL_MSI_STAGE})
get_filename_component(avrdude_dsc "${VARDEL_AVRDUDE_DSC}" NAME)
get_filename_component(avrdude_tarball "${VARDEL_AVRDUDE_TARBALL}" NAME)
add_custom_command(
    OUTPUT ${VARDEL_MSI}
    COMMAND ${CMAKE_STRIP} -o ${VARDEL_MSI_STAGE}/Vardel.exe $<TARGET_FILE:Vardel>
    COMMAND ${CMAKE_STRIP} -o ${VARDEL_MSI_STAGE}/vardel-eep.exe $<TARGET_FILE:vardel-eep>
    COMMAND ${CMAKE_STRIP} -o ${VARDEL_MSI_STAGE}/avrdude.exe ${VARDEL_AVRDUDE_EXE}
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_SOURCE_DIR}/windows/README.txt
            ${CMAKE_CURRENT_SOURCE_DIR}/windows/vardel.ico ${VARDEL_AVRDUDE_CONF}
            ${VARDEL_MSI_STAGE}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${VARDEL_MSI_STAGE}/avrdude-source
    COMMAND ${CMAKE_COMMAND} -E copy ${VARDEL_AVRDUDE_LICENCE} ${VARDEL_AVRDUDE_SOURCE_FILES}
            ${VARDEL_MSI_STAGE}/avrdude-source
    COMMAND ${VARDEL_WIXL} -a x64 -D Version=${PROJECT_VERSION} -D AvrdudeDsc=${avrdude_dsc}
            -D AvrdudeTarball=${avrdude_tarball} -o ${VARDEL_MSI} ${VARDEL_WXS}
    WORKING_DIRECTORY ${VARDEL_MSI_STAGE}
    DEPENDS Vardel vardel-eep avrdude_windows ${VARDEL_WXS} windows/README.txt
            windows/vardel.ico
    COMMENT "Making the MSI with wixl")
add_custom_target(msi ALL DEPENDS ${VARDEL_MSI})
# Where the installer's test finds what it needs.
set_target_properties(msi PROPERTIES VARDEL_MSI ${VARDEL_MSI} VARDEL_WXS ${VARDEL_WXS}
    VARDEL_MSI_STAGE ${VARDEL_MSI_STAGE})

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME Vardel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Vardel Configurator developers")
set(CPACK_PACKAGE_FILE_NAME Vardel-${PROJECT_VERSION}-win64)
set(CPACK_STRIP_FILES ON)
include(CPack)

if(VARDEL_BUILD_TESTS)
    # cpack packs the whole build tree's install; nothing else may build meanwhile.
    add_test(NAME package.zip
        COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/test-windows-zip.sh ${PROJECT_BINARY_DIR})
    set_tests_properties(package.zip PROPERTIES RUN_SERIAL TRUE TIMEOUT 300)
endif()
