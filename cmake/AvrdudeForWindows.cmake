# avrdude.exe and its avrdude.conf for the Windows bundle, cross-built with this build's own
# toolchain from Debian's avrdude source package, which scripts/fetch-debian-source.sh fetched,
# checked against its .dsc and unpacked (scripts/build-windows.sh passes VARDEL_AVRDUDE_SOURCE),
# with libusb-1.0 and hidapi linked in statically for the USB programmers.
set(VARDEL_AVRDUDE_SOURCE "" CACHE PATH "The unpacked avrdude source of Debian's package")
if(NOT EXISTS ${VARDEL_AVRDUDE_SOURCE}/CMakeLists.txt)
    message(FATAL_ERROR "The Windows bundle needs avrdude's source: run "
        "scripts/fetch-debian-source.sh avrdude build-windows/debian-source and configure with "
        "-DVARDEL_AVRDUDE_SOURCE=build-windows/debian-source/avrdude-source (scripts/build-windows.sh "
        "does both)")
endif()
include(${CMAKE_CURRENT_LIST_DIR}/UsbLibrariesForWindows.cmake)
set(VARDEL_AVRDUDE_BUILD ${PROJECT_BINARY_DIR}/avrdude)
set(VARDEL_AVRDUDE_EXE ${VARDEL_AVRDUDE_BUILD}/src/avrdude.exe)
set(VARDEL_AVRDUDE_CONF ${VARDEL_AVRDUDE_BUILD}/src/avrdude.conf)
ExternalProject_Add(avrdude_windows
    SOURCE_DIR ${VARDEL_AVRDUDE_SOURCE}
    BINARY_DIR ${VARDEL_AVRDUDE_BUILD}
    CMAKE_ARGS -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/mingw-w64-x86_64.cmake
               -DCMAKE_BUILD_TYPE=MinSizeRel
               # Its version string would otherwise take the commit of the checkout around it.
               -DCMAKE_DISABLE_FIND_PACKAGE_Git=TRUE
               # The USB libraries built above, given by name: avrdude looks for no others.
               # Besides them only what this toolchain has (Windows' HID library, for pickit2):
               # no libusb-0.1, libftdi, libelf or readline.
               -DCMAKE_DISABLE_FIND_PACKAGE_PkgConfig=TRUE
               -DHAVE_LIBUSB_1_0=${VARDEL_LIBUSB_LIBRARY}
               -DHAVE_LIBHIDAPI=${VARDEL_HIDAPI_LIBRARY}
               -DCMAKE_C_FLAGS=-I${VARDEL_USB_PREFIX}/include
    DEPENDS libusb_windows hidapi_windows
    BUILD_BYPRODUCTS ${VARDEL_AVRDUDE_EXE} ${VARDEL_AVRDUDE_CONF}
    INSTALL_COMMAND ""
    LOG_CONFIGURE TRUE
    LOG_BUILD TRUE
    LOG_OUTPUT_ON_FAILURE TRUE)

# What the licences ask of whoever passes avrdude on: for avrdude and each library linked into it,
# its licence texts and its source as it was built (Debian's .dsc and upstream tarball), which the
# bundle carries in PACKAGE-source\. Sets VARDEL_SOURCE_FILES_<package>, and
# VARDEL_WIXL_NAMES_<package>: the names of the two for Vardel.wxs (-D <Id>Dsc=... -D
# <Id>Tarball=...).
set(VARDEL_BUNDLED_SOURCES avrdude libusb-1.0 hidapi)
function(vardel_bundled_source package id source)
    get_filename_component(downloads ${source} DIRECTORY)
    file(GLOB dsc ${downloads}/${package}_*.dsc)
    file(GLOB tarball ${downloads}/${package}_*.orig.tar.*)
    list(TRANSFORM ARGN PREPEND ${source}/ OUTPUT_VARIABLE licences)
    set(VARDEL_SOURCE_FILES_${package} ${licences} ${dsc} ${tarball} PARENT_SCOPE)
    get_filename_component(dsc ${dsc} NAME)
    get_filename_component(tarball ${tarball} NAME)
    set(VARDEL_WIXL_NAMES_${package} -D ${id}Dsc=${dsc} -D ${id}Tarball=${tarball} PARENT_SCOPE)
endfunction()
vardel_bundled_source(avrdude Avrdude ${VARDEL_AVRDUDE_SOURCE} COPYING)
vardel_bundled_source(libusb-1.0 Libusb ${VARDEL_LIBUSB_SOURCE} COPYING)
# hidapi may be used under any of three licences, which LICENSE.txt names.
vardel_bundled_source(hidapi Hidapi ${VARDEL_HIDAPI_SOURCE} LICENSE.txt LICENSE-bsd.txt
    LICENSE-gpl3.txt LICENSE-orig.txt)
