# One target for each folder. A folder's headers are visible only to the targets that link it, so an include that
# points up the layers does not compile.

# A source that holds one system's side of an interface is named File.linux.cpp or File.windows.cpp; the other
# system's are left out.
if(WIN32)
    set(OXEL_OTHER_SYSTEM_SOURCES "\\.linux\\.cpp$")
else()
    set(OXEL_OTHER_SYSTEM_SOURCES "\\.windows\\.cpp$")
endif()

# Lets the users of `target` include the files of `folder` as "<prefix>/File.h".
function(oxel_publish_headers target scope folder prefix)
    set(root ${PROJECT_BINARY_DIR}/layers/${target})
    cmake_path(GET prefix PARENT_PATH parent)
    file(MAKE_DIRECTORY ${root}/${parent})
    file(CREATE_LINK ${folder} ${root}/${prefix} SYMBOLIC)
    target_include_directories(${target} ${scope} ${root})
endfunction()

# Makes the library `target` from every source below the current folder, whose headers are then included by `prefix`.
# Further arguments go to target_link_libraries.
function(oxel_add_library target kind prefix)
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS *.cpp *.h CMakeLists.txt)
    list(FILTER sources EXCLUDE REGEX "${OXEL_OTHER_SYSTEM_SOURCES}")
    add_library(${target} ${kind} ${sources})
    set_target_properties(${target} PROPERTIES LINKER_LANGUAGE CXX)
    oxel_publish_headers(${target} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR} ${prefix})
    target_link_libraries(${target} ${ARGN})
endfunction()

# Makes a layer of the module, named after the current folder. Nothing in it is exported unless it says so: on Linux
# its symbols are hidden, and a Windows library exports only what its .def file names.
function(oxel_add_layer target)
    file(RELATIVE_PATH prefix ${PROJECT_SOURCE_DIR}/src ${CMAKE_CURRENT_SOURCE_DIR})
    oxel_add_library(${target} STATIC ${prefix} ${ARGN})
    if(NOT WIN32)
        set_target_properties(${target} PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
    endif()
endfunction()
