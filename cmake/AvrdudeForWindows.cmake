# avrdude.exe and its avrdude.conf for the Windows bundle, cross-built with this build's own
# toolchain from Debian's avrdude source package, which scripts/fetch-debian-source.sh fetched,
# checked against its .dsc and unpacked (scripts/build-windows.sh passes VARDEL_AVRDUDE_SOURCE).
# Serial programmers only: without libusb, avrdude.exe imports nothing but system DLLs.
set(VARDEL_AVRDUDE_SOURCE "" CACHE PATH "The unpacked avrdude source of Debian's package")
if(NOT EXISTS ${VARDEL_AVRDUDE_SOURCE}/CMakeLists.txt)
    message(FATAL_ERROR "The Windows bundle needs avrdude's source: run "
        "scripts/fetch-debian-source.sh avrdude build-windows/debian-source and configure with "
        "-DVARDEL_AVRDUDE_SOURCE=build-windows/debian-source/avrdude-source (scripts/build-windows.sh "
        "does both)")
endif()
include(ExternalProject)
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
               # Only what this toolchain has: no libusb, hidapi, libftdi, libelf or readline.
               -DCMAKE_DISABLE_FIND_PACKAGE_PkgConfig=TRUE
    BUILD_BYPRODUCTS ${VARDEL_AVRDUDE_EXE} ${VARDEL_AVRDUDE_CONF}
    INSTALL_COMMAND ""
    LOG_CONFIGURE TRUE
    LOG_BUILD TRUE
    LOG_OUTPUT_ON_FAILURE TRUE)

# What the GPL asks of whoever passes avrdude on: its licence, and its source as it was built.
get_filename_component(VARDEL_AVRDUDE_DOWNLOADS ${VARDEL_AVRDUDE_SOURCE} DIRECTORY)
file(GLOB VARDEL_AVRDUDE_DSC ${VARDEL_AVRDUDE_DOWNLOADS}/avrdude_*.dsc)
file(GLOB VARDEL_AVRDUDE_TARBALL ${VARDEL_AVRDUDE_DOWNLOADS}/avrdude_*.orig.tar.*)
set(VARDEL_AVRDUDE_SOURCE_FILES ${VARDEL_AVRDUDE_DSC} ${VARDEL_AVRDUDE_TARBALL})
set(VARDEL_AVRDUDE_LICENCE ${VARDEL_AVRDUDE_SOURCE}/COPYING)
