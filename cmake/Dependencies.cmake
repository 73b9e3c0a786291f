# The installed libraries. packages.txt names their Debian packages. For Windows they are cross-built from Debian's
# sources and given the same names.
if(WIN32)
    include(${CMAKE_CURRENT_LIST_DIR}/windows/Dependencies.cmake)
    return()
endif()

find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

# The module
find_package(Boost 1.81 REQUIRED CONFIG COMPONENTS thread)
find_package(Protobuf REQUIRED)
find_package(SQLite3 REQUIRED)
pkg_check_modules(JsonCpp REQUIRED IMPORTED_TARGET jsoncpp)
pkg_check_modules(TinyXML REQUIRED IMPORTED_TARGET tinyxml)

# The stand-ins
find_package(CLI11 REQUIRED)
find_package(LibArchive REQUIRED)
find_package(OpenSSL REQUIRED)
find_package(spdlog REQUIRED)
pkg_check_modules(Yara REQUIRED IMPORTED_TARGET yara)
