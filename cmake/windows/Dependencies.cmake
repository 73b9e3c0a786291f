# The libraries of cmake/Dependencies.cmake for Windows, under the same target names. cmake/windows/dependencies
# cross-builds them from Debian's source packages, static, into OXEL_WINDOWS_DEPENDENCIES; the header-only ones and
# Boost's headers are the build machine's, which hold no code of a system.

set(OXEL_WINDOWS_DEPENDENCIES ${PROJECT_SOURCE_DIR}/build/windows-deps CACHE PATH
    "Where cmake/windows/dependencies built the libraries for Windows")
set(prefixes ${OXEL_WINDOWS_DEPENDENCIES}/prefixes.cmake)
if(NOT EXISTS ${prefixes})
    message(FATAL_ERROR "The libraries for Windows are not built: cmake/windows/dependencies builds them "
        "(./check windows runs it)")
endif()
include(${prefixes})
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${prefixes})

find_package(Threads REQUIRED)

# Declares the static library TARGET from PREFIX/lib/FILE with PREFIX/include; further arguments are what its users
# link too.
function(oxel_import_static target prefix file)
    add_library(${target} STATIC IMPORTED GLOBAL)
    set_target_properties(${target} PROPERTIES IMPORTED_LOCATION ${prefix}/lib/${file}
        INTERFACE_INCLUDE_DIRECTORIES ${prefix}/include)
    target_link_libraries(${target} INTERFACE ${ARGN})
endfunction()

# The header-only libraries of the build machine, each through a folder of its own, so that no other header of
# /usr/include is seen.
function(oxel_import_headers target)
    set(folder ${PROJECT_BINARY_DIR}/host-headers/${target})
    string(REPLACE "::" "/" folder ${folder})
    foreach(name IN LISTS ARGN)
        if(NOT EXISTS ${folder}/${name})
            file(MAKE_DIRECTORY ${folder})
            file(CREATE_LINK /usr/include/${name} ${folder}/${name} SYMBOLIC)
        endif()
    endforeach()
    add_library(${target} INTERFACE IMPORTED GLOBAL)
    set_target_properties(${target} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${folder})
endfunction()

# The module
oxel_import_headers(Boost::headers boost)
# Asio's sockets.
target_link_libraries(Boost::headers INTERFACE ws2_32 mswsock)
oxel_import_static(Boost::thread ${OXEL_WINDOWS_boost_thread} libboost_thread.a Boost::headers Threads::Threads)
target_compile_definitions(Boost::thread INTERFACE BOOST_THREAD_USE_LIB)

oxel_import_static(protobuf::libprotobuf-lite ${OXEL_WINDOWS_protobuf} libprotobuf-lite.a)
# The generated code must match the library's version, which is the build machine's compiler's too.
find_program(PROTOC protoc REQUIRED)
add_executable(protobuf::protoc IMPORTED GLOBAL)
set_target_properties(protobuf::protoc PROPERTIES IMPORTED_LOCATION ${PROTOC})

oxel_import_static(SQLite::SQLite3 ${OXEL_WINDOWS_sqlite} libsqlite3.a)
oxel_import_static(PkgConfig::JsonCpp ${OXEL_WINDOWS_jsoncpp} libjsoncpp.a)
oxel_import_static(PkgConfig::TinyXML ${OXEL_WINDOWS_tinyxml} libtinyxml.a)

# The stand-ins
oxel_import_headers(CLI11::CLI11 CLI)
oxel_import_headers(spdlog::spdlog_header_only spdlog fmt)
target_compile_definitions(spdlog::spdlog_header_only INTERFACE SPDLOG_FMT_EXTERNAL FMT_HEADER_ONLY=1)

find_library(ZLIB libz.a REQUIRED)
oxel_import_static(LibArchive::LibArchive ${OXEL_WINDOWS_libarchive} libarchive.a ${ZLIB})
target_compile_definitions(LibArchive::LibArchive INTERFACE LIBARCHIVE_STATIC)

oxel_import_static(PkgConfig::Yara ${OXEL_WINDOWS_yara} libyara.a)

# The tests find GoogleTest's own package files.
list(APPEND CMAKE_FIND_ROOT_PATH ${OXEL_WINDOWS_googletest})
