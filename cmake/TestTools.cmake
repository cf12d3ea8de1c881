# vardel_find_test_tools(PREFIX PURPOSE NAME...) looks up programs that only tests run, as
# ${PREFIX}_<NAME> cache entries, and sets ${PREFIX}_FOUND when every one was found. A missing one
# is named in one configure message, or fails the configure under VARDEL_REQUIRE_TEST_TOOLS.
function(vardel_find_test_tools prefix purpose)
    set(missing)
    foreach(name IN LISTS ARGN)
        string(MAKE_C_IDENTIFIER "${name}" id)
        string(TOUPPER "${id}" id)
        find_program(${prefix}_${id} ${name})
        if(NOT ${prefix}_${id})
            list(APPEND missing ${name})
        endif()
    endforeach()
    vardel_report_missing_test_tools("${purpose}" "${missing}")
    set(${prefix}_FOUND ${VARDEL_TEST_TOOLS_FOUND} PARENT_SCOPE)
endfunction()

# vardel_report_missing_test_tools(PURPOSE MISSING) sets VARDEL_TEST_TOOLS_FOUND in the caller's
# scope, and names what is missing as vardel_find_test_tools does.
function(vardel_report_missing_test_tools purpose missing)
    if(missing)
        list(JOIN missing ", " names)
        set(text "${purpose} are left out: ${names} not found (scripts/install-deps.sh test installs them)")
        if(VARDEL_REQUIRE_TEST_TOOLS)
            message(FATAL_ERROR "${text}")
        endif()
        message(NOTICE "${text}")
        set(VARDEL_TEST_TOOLS_FOUND FALSE PARENT_SCOPE)
    else()
        set(VARDEL_TEST_TOOLS_FOUND TRUE PARENT_SCOPE)
    endif()
endfunction()

# vardel_find_boot_loader(PURPOSE) finds the boot loader image the simulated board runs (from
# Debian's arduino-core-avr) as VARDEL_BOOT_LOADER, and reports it missing as the test programs
# are: VARDEL_TEST_TOOLS_FOUND tells whether the tests can be had.
function(vardel_find_boot_loader purpose)
    find_file(VARDEL_BOOT_LOADER ATmegaBOOT_168_atmega328.hex
        PATHS /usr/share/arduino/hardware/arduino/avr/bootloaders/atmega NO_DEFAULT_PATH
        NO_CMAKE_FIND_ROOT_PATH)
    if(VARDEL_BOOT_LOADER)
        vardel_report_missing_test_tools("${purpose}" "")
    else()
        vardel_report_missing_test_tools("${purpose}" "arduino-core-avr")
    endif()
    set(VARDEL_TEST_TOOLS_FOUND ${VARDEL_TEST_TOOLS_FOUND} PARENT_SCOPE)
endfunction()
