# The header-only libraries (CLI11, nlohmann-json) for a cross build. Their Debian packages put them
# in the host's /usr/include, which a cross compiler must not search: its C library headers would
# shadow the target's. So the two folders are linked into a folder of their own.
set(vardel_host_headers ${CMAKE_BINARY_DIR}/host-headers)
file(MAKE_DIRECTORY ${vardel_host_headers})
foreach(folder CLI nlohmann)
    if(NOT EXISTS /usr/include/${folder})
        message(FATAL_ERROR "/usr/include/${folder} is missing: install libcli11-dev and nlohmann-json3-dev")
    endif()
    file(CREATE_LINK /usr/include/${folder} ${vardel_host_headers}/${folder} SYMBOLIC)
endforeach()
foreach(target CLI11::CLI11 nlohmann_json::nlohmann_json)
    add_library(${target} INTERFACE IMPORTED)
    set_target_properties(${target} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${vardel_host_headers})
endforeach()
