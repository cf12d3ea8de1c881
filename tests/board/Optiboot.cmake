# Optiboot 4.4, the boot loader of Uno-style boards, built from the source Debian's
# arduino-core-avr ships with Debian's avr-gcc, for a second simulated board. Debian's prebuilt
# image is 532 bytes and runs past the end of flash, so this one is linked into a 1 KiB boot
# section (BOOTRST at 0x7C00) with its version word at the end of flash, as the Makefile places it;
# without the start-up LED flashes, which make the simulated board miss the programmer's first
# syncs (its EEPROM handling is the same).
# Sets VARDEL_OPTIBOOT (the image) and VARDEL_OPTIBOOT_MISSING (the packages missing for it).
find_file(VARDEL_OPTIBOOT_SOURCE optiboot.c
    PATHS /usr/share/arduino/hardware/arduino/avr/bootloaders/optiboot NO_DEFAULT_PATH)
find_program(VARDEL_AVR_GCC avr-gcc)
find_program(VARDEL_AVR_OBJCOPY avr-objcopy)
find_file(VARDEL_AVR_LIBC_IO avr/io.h PATHS /usr/lib/avr/include NO_DEFAULT_PATH)
set(VARDEL_OPTIBOOT_MISSING)
foreach(found VARDEL_OPTIBOOT_SOURCE:arduino-core-avr VARDEL_AVR_GCC:gcc-avr
              VARDEL_AVR_OBJCOPY:binutils-avr VARDEL_AVR_LIBC_IO:avr-libc)
    string(REPLACE ":" ";" pair ${found})
    list(GET pair 0 variable)
    list(GET pair 1 package)
    if(NOT ${variable})
        list(APPEND VARDEL_OPTIBOOT_MISSING ${package})
    endif()
endforeach()
if(VARDEL_OPTIBOOT_MISSING)
    return()
endif()

set(VARDEL_OPTIBOOT ${CMAKE_CURRENT_BINARY_DIR}/optiboot.hex)
add_custom_command(OUTPUT ${VARDEL_OPTIBOOT}
    COMMAND ${VARDEL_AVR_GCC} -Os -fno-inline-small-functions -fno-split-wide-types -mshort-calls
        -mmcu=atmega328p -DF_CPU=16000000L -DBAUD_RATE=115200 -DLED_START_FLASHES=0
        -Wl,--section-start=.text=0x7c00 -Wl,--section-start=.version=0x7ffe -Wl,--relax
        -Wl,--gc-sections -nostartfiles -nostdlib -o optiboot.elf ${VARDEL_OPTIBOOT_SOURCE}
    COMMAND ${VARDEL_AVR_OBJCOPY} -j .text -j .data -j .version
        --set-section-flags .version=alloc,load -O ihex optiboot.elf ${VARDEL_OPTIBOOT}
    DEPENDS ${VARDEL_OPTIBOOT_SOURCE}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    COMMENT "Building Optiboot 4.4 for the simulated board"
    VERBATIM)
add_custom_target(optiboot ALL DEPENDS ${VARDEL_OPTIBOOT})
