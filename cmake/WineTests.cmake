# The cross build's tests run under Wine, in a prefix of the build's own: the first test makes it
# and the last one ends its server, so nothing outlives the test run.
set(VARDEL_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix)
set(VARDEL_WINE_RUN ${PROJECT_SOURCE_DIR}/scripts/lib/wine-run.sh)
set(CMAKE_CROSSCOMPILING_EMULATOR ${VARDEL_WINE_RUN})

add_test(NAME wine.prefix COMMAND ${VARDEL_WINE_RUN} --boot)
add_test(NAME wine.stop COMMAND ${VARDEL_WINE_RUN} --stop)
set_tests_properties(wine.prefix PROPERTIES FIXTURES_SETUP wine TIMEOUT 180
    ENVIRONMENT "VARDEL_WINEPREFIX=${VARDEL_WINEPREFIX}")
set_tests_properties(wine.stop PROPERTIES FIXTURES_CLEANUP wine
    ENVIRONMENT "VARDEL_WINEPREFIX=${VARDEL_WINEPREFIX}")

# Makes a test run in the prefix.
function(vardel_wine_test name)
    set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED wine
        ENVIRONMENT "VARDEL_WINEPREFIX=${VARDEL_WINEPREFIX}")
endfunction()
