# Writes the .def file of a kit library: every global function and variable that its own objects define, C names and
# those of the oxel namespace, but no instance of a template of the runtime or of another library that was compiled
# into it, which a program that links the runtime itself would find twice.
# Run as cmake -DNM=... -DOUTPUT=FILE.def -DNAME=LIBRARY -DOBJECTS=a.obj;b.obj -P ExportList.cmake
execute_process(COMMAND ${NM} --defined-only --extern-only --format=posix ${OBJECTS} OUTPUT_VARIABLE table
    COMMAND_ERROR_IS_FATAL ANY)
string(REPLACE "\n" ";" lines "${table}")
set(names)
foreach(line IN LISTS lines)
    if(line MATCHES "^([A-Za-z][A-Za-z0-9_]*|_ZNK?4oxel[A-Za-z0-9_]*|_Z4oxel[A-Za-z0-9_]*|_Z[0-9]+[A-Za-z][A-Za-z0-9_]*) ([TDRB]) ")
        set(name ${CMAKE_MATCH_1})
        if(CMAKE_MATCH_2 STREQUAL "T")
            list(APPEND names "    ${name}")
        else()
            list(APPEND names "    ${name} DATA")
        endif()
    endif()
endforeach()
list(REMOVE_DUPLICATES names)
list(SORT names)
list(JOIN names "\n" body)
file(WRITE ${OUTPUT}.new "LIBRARY ${NAME}\nEXPORTS\n${body}\n")
file(COPY_FILE ${OUTPUT}.new ${OUTPUT} ONLY_IF_DIFFERENT)
