# The Windows zip: Vardel.exe, vardel-eep.exe and a short text for Windows users, nothing else
# (both programs are linked statically).
install(FILES windows/README.txt DESTINATION .)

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
