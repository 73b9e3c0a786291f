#include "support/ScatteredFile.h"

#include <windows.h>

#include <winioctl.h>

#include <memory>
#include <system_error>

namespace oxel::test {
namespace {

[[noreturn]] void ThrowLastError(const char* what) {
    throw std::system_error(static_cast<int>(GetLastError()), std::system_category(), what);
}

}  // namespace

// A sparse file keeps no data in its holes; writing through puts each byte on the disk before the next is written.
void WriteScattered(WStringView path, int pieces, std::uint64_t spacing) {
    const HANDLE opened =
        CreateFileW(WString(path).c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_FLAG_WRITE_THROUGH, nullptr);
    if (opened == INVALID_HANDLE_VALUE) {
        ThrowLastError("CreateFileW");
    }
    const std::unique_ptr<void, decltype(&CloseHandle)> file(opened, CloseHandle);
    DWORD returned = 0;
    if (!DeviceIoControl(opened, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &returned, nullptr)) {
        ThrowLastError("FSCTL_SET_SPARSE");
    }
    for (int piece = 0; piece < pieces; ++piece) {
        OVERLAPPED at{};
        const std::uint64_t offset = piece * spacing;
        at.Offset = static_cast<DWORD>(offset);
        at.OffsetHigh = static_cast<DWORD>(offset >> 32);
        DWORD written = 0;
        if (!WriteFile(opened, "x", 1, &written, &at) || written != 1) {
            ThrowLastError("WriteFile");
        }
    }
}

bool TellsWhereDataLies(WStringView path) {
    const HANDLE opened =
        CreateFileW(WString(path).c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    if (opened == INVALID_HANDLE_VALUE) {
        ThrowLastError("CreateFileW");
    }
    const std::unique_ptr<void, decltype(&CloseHandle)> file(opened, CloseHandle);
    STARTING_VCN_INPUT_BUFFER start{};
    RETRIEVAL_POINTERS_BUFFER reply{};
    DWORD returned = 0;
    const bool told = DeviceIoControl(opened, FSCTL_GET_RETRIEVAL_POINTERS, &start, sizeof start, &reply, sizeof reply,
                                      &returned, nullptr) ||
                      GetLastError() == ERROR_MORE_DATA;
    return told && reply.ExtentCount > 0 && reply.StartingVcn.QuadPart == 0;
}

const char* WhatTellingWhereDataLiesNeeds() {
    return "a file system that tells where a file's data lies, which Wine does not (FSCTL_GET_RETRIEVAL_POINTERS "
           "answers one made-up run)";
}

}  // namespace oxel::test
