# The Windows zip: Vardel.exe, vardel-eep.exe, a short text for Windows users, and avrdude.exe
# with its avrdude.conf beside them; the licences and the source of avrdude and of the USB
# libraries in it in avrdude-source\, libusb-1.0-source\ and hidapi-source\ (all programs are
# linked statically).
include(${PROJECT_SOURCE_DIR}/cmake/AvrdudeForWindows.cmake)
install(FILES windows/README.txt DESTINATION .)
install(PROGRAMS ${VARDEL_AVRDUDE_EXE} DESTINATION .)
install(FILES ${VARDEL_AVRDUDE_CONF} DESTINATION .)
foreach(package ${VARDEL_BUNDLED_SOURCES})
    install(FILES ${VARDEL_SOURCE_FILES_${package}} DESTINATION ${package}-source)
endforeach()

# The MSI, made by wixl from Vardel.wxs in a folder of the files it packs; the programs are
# stripped, as in the zip.
find_program(VARDEL_WIXL wixl REQUIRED)
set(VARDEL_MSI_STAGE ${PROJECT_BINARY_DIR}/msi-files)
set(VARDEL_MSI ${PROJECT_BINARY_DIR}/Vardel-${PROJECT_VERSION}-win64.msi)
set(VARDEL_WXS ${CMAKE_CURRENT_SOURCE_DIR}/windows/Vardel.wxs)
file(MAKE_DIRECTORY ${VARDEL_MSI_STAGE})
# Each source folder, and the names of the .dsc and tarball in it for Vardel.wxs.
set(stage_sources)
set(wixl_names)
foreach(package ${VARDEL_BUNDLED_SOURCES})
    set(folder ${VARDEL_MSI_STAGE}/${package}-source)
    list(APPEND stage_sources
        COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
        COMMAND ${CMAKE_COMMAND} -E copy ${VARDEL_SOURCE_FILES_${package}} ${folder})
    list(APPEND wixl_names ${VARDEL_WIXL_NAMES_${package}})
endforeach()
add_custom_command(
    OUTPUT ${VARDEL_MSI}
    COMMAND ${CMAKE_STRIP} -o ${VARDEL_MSI_STAGE}/Vardel.exe $<TARGET_FILE:Vardel>
    COMMAND ${CMAKE_STRIP} -o ${VARDEL_MSI_STAGE}/vardel-eep.exe $<TARGET_FILE:vardel-eep>
    COMMAND ${CMAKE_STRIP} -o ${VARDEL_MSI_STAGE}/avrdude.exe ${VARDEL_AVRDUDE_EXE}
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_SOURCE_DIR}/windows/README.txt
            ${CMAKE_CURRENT_SOURCE_DIR}/windows/vardel.ico ${VARDEL_AVRDUDE_CONF}
            ${VARDEL_MSI_STAGE}
    ${stage_sources}
    COMMAND ${VARDEL_WIXL} -a x64 -D Version=${PROJECT_VERSION} ${wixl_names} -o ${VARDEL_MSI}
            ${VARDEL_WXS}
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
