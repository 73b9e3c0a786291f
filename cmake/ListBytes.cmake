# Writes the bytes of the file FROM to the file TO, as the inside of a C++ initialiser list.
file(READ ${FROM} digits HEX)
string(REGEX REPLACE "(..)" "0x\\1,\n" list ${digits})
file(WRITE ${TO} ${list})
