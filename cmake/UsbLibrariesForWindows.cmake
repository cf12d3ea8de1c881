# The USB libraries avrdude.exe links statically, cross-built with this build's own toolchain
# from Debian's source packages, which scripts/fetch-debian-source.sh fetched, checked against
# their .dsc and unpacked (scripts/build-windows.sh passes VARDEL_LIBUSB_SOURCE and
# VARDEL_HIDAPI_SOURCE): libusb-1.0 for usbasp, through WinUSB; hidapi for the HID programmers
# (the JTAGICE3 family, teensy, avrdoper), through Windows' own HID class driver. Both load the
# system's DLLs at run time, so avrdude.exe still imports only DLLs every Windows has.
foreach(library LIBUSB HIDAPI)
    set(VARDEL_${library}_SOURCE "" CACHE PATH "The unpacked source of Debian's package")
endforeach()
if(NOT EXISTS ${VARDEL_LIBUSB_SOURCE}/configure OR NOT EXISTS ${VARDEL_HIDAPI_SOURCE}/CMakeLists.txt)
    message(FATAL_ERROR "avrdude.exe needs the source of libusb-1.0 and hidapi: run "
        "scripts/fetch-debian-source.sh for each into build-windows/debian-source and configure "
        "with -DVARDEL_LIBUSB_SOURCE=.../libusb-1.0-source -DVARDEL_HIDAPI_SOURCE=.../hidapi-source "
        "(scripts/build-windows.sh does both)")
endif()
include(ExternalProject)
# Where both install their static library and headers, for avrdude's build only.
set(VARDEL_USB_PREFIX ${PROJECT_BINARY_DIR}/usb-libraries)
set(VARDEL_LIBUSB_LIBRARY ${VARDEL_USB_PREFIX}/lib/libusb-1.0.a)
set(VARDEL_HIDAPI_LIBRARY ${VARDEL_USB_PREFIX}/lib/libhidapi.a)

ExternalProject_Add(libusb_windows
    SOURCE_DIR ${VARDEL_LIBUSB_SOURCE}
    BINARY_DIR ${PROJECT_BINARY_DIR}/libusb
    CONFIGURE_COMMAND <SOURCE_DIR>/configure --host=${VARDEL_MINGW} --prefix=${VARDEL_USB_PREFIX}
                      --enable-static --disable-shared CC=${CMAKE_C_COMPILER} CFLAGS=-Os
    BUILD_COMMAND make -j8
    INSTALL_COMMAND make install
    BUILD_BYPRODUCTS ${VARDEL_LIBUSB_LIBRARY}
    LOG_CONFIGURE TRUE
    LOG_BUILD TRUE
    LOG_INSTALL TRUE
    LOG_OUTPUT_ON_FAILURE TRUE)

ExternalProject_Add(hidapi_windows
    SOURCE_DIR ${VARDEL_HIDAPI_SOURCE}
    BINARY_DIR ${PROJECT_BINARY_DIR}/hidapi
    CMAKE_ARGS -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/mingw-w64-x86_64.cmake
               -DCMAKE_BUILD_TYPE=MinSizeRel
               -DCMAKE_INSTALL_PREFIX=${VARDEL_USB_PREFIX}
               -DBUILD_SHARED_LIBS=OFF
    BUILD_BYPRODUCTS ${VARDEL_HIDAPI_LIBRARY}
    LOG_CONFIGURE TRUE
    LOG_BUILD TRUE
    LOG_INSTALL TRUE
    LOG_OUTPUT_ON_FAILURE TRUE)
