// What a file handle stands for, and how one is opened. Whatever fails here has set the last error.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "standin/windows/core/HandleTable.h"
#include "standin/windows/files/ShareClaim.h"

namespace oxel::standin {

/// An open file, folder, volume or disk.
struct File final : KernelObject {
    File(HostPath hostPath, Descriptor opened, ShareClaim shareClaim, DWORD granted)
        : path(std::move(hostPath)), descriptor(std::move(opened)), claim(std::move(shareClaim)), uses(granted) {}
    ~File() override;

    const HostPath path;          ///< On no drive for a disk.
    const Descriptor descriptor;  ///< None for a volume without an image.
    const ShareClaim claim;
    const DWORD uses;  ///< What it was opened for, as FILE_SHARE_ bits.
    bool isDevice = false;
    bool deleteOnClose = false;
    std::uint64_t sizeAtOpen = 0;
    std::atomic<std::int64_t> position = 0;  ///< Kept here, so that seeking costs no host call.
};

struct OpenRequest {
    DWORD access = 0;
    DWORD share = 0;
    DWORD disposition = OPEN_EXISTING;
    DWORD flags = 0;
    bool despiteSharing = false;
};

std::shared_ptr<File> OpenFile(HostPath path, const OpenRequest& request);
std::shared_ptr<File> OpenFile(WStringView path, const OpenRequest& request);

/// INVALID_HANDLE_VALUE for null.
HANDLE HandleFor(std::shared_ptr<KernelObject> object);

/// The file behind a handle, unless a test wants `call` to fail on it: the fault's subject is the file's path.
std::shared_ptr<File> FileFor(std::string_view call, HANDLE handle);

}  // namespace oxel::standin
