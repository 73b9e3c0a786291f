# The language, warnings, sanitizers and output folders of every target.

set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
set(CMAKE_BUILD_RPATH_USE_ORIGIN ON)
set(CMAKE_OPTIMIZE_DEPENDENCIES ON)

add_compile_options(
    -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion -Wnon-virtual-dtor -Woverloaded-virtual
    -Wimplicit-fallthrough -Werror
    # Records are filled with designated initialisers that leave the rest zero on purpose.
    -Wno-missing-field-initializers)

if(WIN32)
    # The system's own headers: wide by default, without the min and max macros, the lean set, for Windows 10.
    add_compile_definitions(UNICODE _UNICODE NOMINMAX WIN32_LEAN_AND_MEAN _WIN32_WINNT=0x0A00)
    # libstdc++, libgcc and winpthread are linked into each program and library, so that none needs a DLL of the
    # compiler's beside it.
    add_link_options(-static)
else()
    # A library's calls to its own functions go straight to them: ELF would let another library take their place.
    # (The release preset, for Linux alone, calls other libraries without a jump through a stub: -fno-plt.)
    add_compile_options(-fno-semantic-interposition)
endif()

# GCC 12 sees an overlapping copy in `"literal" + std::string()`, depending on what it happens to inline.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    add_compile_options(-Wno-restrict)
endif()

if(OXEL_SANITIZE AND WIN32)
    message(FATAL_ERROR "The sanitizers are built for Linux only")
elseif(OXEL_SANITIZE)
    add_compile_options(-fsanitize=${OXEL_SANITIZE} -fno-sanitize-recover=all -fno-omit-frame-pointer)
    add_compile_definitions(_GLIBCXX_ASSERTIONS)
    add_link_options(-fsanitize=${OXEL_SANITIZE})
endif()

# Both only save time, so they are used where they happen to be installed.
find_program(CCACHE ccache)
if(CCACHE)
    set(CMAKE_CXX_COMPILER_LAUNCHER ${CCACHE})
endif()
if(NOT WIN32)
    find_program(MOLD mold)
endif()
if(MOLD AND OXEL_SANITIZE)
    add_link_options(-fuse-ld=mold LINKER:--no-threads)  # The build runs the links side by side already.
endif()
