// The C library's calls on wide paths.
#pragma once

#include <cstddef>

#include <minwindef.h>

extern "C" {
int _waccess(const WCHAR* path, int mode);
int _waccess_s(const WCHAR* path, int mode);
WCHAR* _wfullpath(WCHAR* buffer, const WCHAR* path, std::size_t capacity);
}
