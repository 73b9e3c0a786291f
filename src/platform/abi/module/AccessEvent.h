// What the platform knows about one access to a file: the raw event and the event report of a request.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "platform/abi/Flags.h"

namespace oxel {

/// The file operation that raised an event.
enum class AccessType : std::uint32_t {
    None = 0,
    Open = 1,
    Create = 3,
    Close = 4,
    PreRename = 5,
    Delete = 7,
};

/// The kind of device that holds the file.
enum class DeviceType : std::uint32_t {
    None = 0,
    LocalDisk = 7,
    RemoteDrive = 8,
    Network = 18,

    // In the detection record of a boot scan.
    UnrebuildableBootRecord = 1,
    OtherBootRecord = 4,
    RebuildableBootRecord = 16,
};

enum class RawEventType : std::uint32_t {
    None = 0,
    File = 1,
};

enum class RawEventFlag : std::uint32_t {
    RemoteAccess = 0x800,  ///< A client on another machine made the access.
    PortableExecutable = 0x2000,
};

/// The access that a real-time request holds up. A manual scan gets one that only offers the I/O buffer.
struct RawEvent {
    RawEventType type = RawEventType::None;
    std::uint32_t resourceTag = 0;  ///< Of a file event: handed on in resource reports.
    std::byte reserved0[8] = {};
    std::uint32_t threadId = 0;
    std::byte reserved1[4] = {};
    std::uint32_t processId = 0;
    const WCHAR* path = nullptr;
    std::uint32_t pathLength = 0;  ///< In characters, without the terminator.
    std::byte reserved2[4] = {};
    std::uint32_t ulDesiredAccess = 0;
    std::byte reserved3[4] = {};
    std::uint32_t ulShareAccess = 0;
    AccessType accessType = AccessType::None;
    DeviceType deviceType = DeviceType::None;
    bool isWrite = false;
    std::byte reserved4[31] = {};
    WCHAR processName[260] = {};
    std::byte reserved5[8] = {};
    bool offersIoBuffer = false;
    std::uint64_t uiIoBufferSize = 0;
    std::uint8_t* pucIoBuffer = nullptr;  ///< Lent to the engine for its reads; may be null.
    std::byte reserved6[20] = {};
    std::uint32_t fileAttributes = 0;
    std::uint32_t eventId = 0;
    Flags<RawEventFlag> flags;

    /// Whether the file lies on another machine.
    bool IsOnRemoteDevice() const { return deviceType == DeviceType::RemoteDrive || deviceType == DeviceType::Network; }
};
static_assert(sizeof(RawEvent) == 680);
static_assert(offsetof(RawEvent, threadId) == 16 && offsetof(RawEvent, processId) == 24);
static_assert(offsetof(RawEvent, path) == 32 && offsetof(RawEvent, ulDesiredAccess) == 48);
static_assert(offsetof(RawEvent, ulShareAccess) == 56 && offsetof(RawEvent, accessType) == 60);
static_assert(offsetof(RawEvent, deviceType) == 64 && offsetof(RawEvent, processName) == 100);
static_assert(offsetof(RawEvent, offersIoBuffer) == 628 && offsetof(RawEvent, uiIoBufferSize) == 632);
static_assert(offsetof(RawEvent, pucIoBuffer) == 640 && offsetof(RawEvent, fileAttributes) == 668);
static_assert(offsetof(RawEvent, eventId) == 672 && offsetof(RawEvent, flags) == 676);

enum class EventClass : std::uint32_t {
    None = 0,
    FileAccess = 8,
};

enum class EventReportFlag : std::uint8_t {
    Ignore = 0x04,
};

enum class FileOptionFlag : std::uint32_t {
    Modified = 0x1,        ///< Of a close: the file was written to.
    RemoteClient = 0x800,  ///< A client on another machine made the access.
};

/// Names the entry that the real-time scan cache keeps for a file once it is found clean.
struct RealtimeCacheIdentity {
    std::uint32_t id = 0;  ///< Zero when the access has no entry.
    std::uint32_t processId = 0;
    std::uint32_t threadId = 0;
    std::uint32_t sequence = 0;
};

/// The event processor's description of an event.
struct EventReport {
    std::byte reserved0[12] = {};
    EventClass eventClass = EventClass::None;
    std::byte reserved1[4] = {};
    SYSTEMTIME time = {};
    std::byte reserved2[4] = {};
    Flags<EventReportFlag> flags;
    std::byte reserved3[103] = {};
    const WCHAR* path = nullptr;
    std::byte reserved4[16] = {};
    AccessType accessType = AccessType::None;
    std::byte reserved5[44] = {};
    Flags<FileOptionFlag> fileOptionFlags;
    std::byte reserved6[20] = {};
    const WCHAR* newPath = nullptr;  ///< Of a rename; may be null.
    std::byte reserved7[104] = {};
    const void* impersonationSid = nullptr;
    std::uint32_t impersonationSidLength = 0;  ///< In bytes, as are the two lengths below.
    std::byte reserved8[12] = {};
    const WCHAR* shareName = nullptr;
    std::uint32_t shareNameLength = 0;
    const void* clientAddress = nullptr;
    std::uint32_t clientAddressLength = 0;
    RealtimeCacheIdentity cacheIdentity;
    std::uint32_t option = 0;
};
static_assert(offsetof(EventReport, eventClass) == 12 && offsetof(EventReport, time) == 20);
static_assert(offsetof(EventReport, flags) == 40 && offsetof(EventReport, path) == 144);
static_assert(offsetof(EventReport, accessType) == 168 && offsetof(EventReport, fileOptionFlags) == 216);
static_assert(offsetof(EventReport, newPath) == 240);
static_assert(offsetof(EventReport, impersonationSid) == 352 && offsetof(EventReport, impersonationSidLength) == 360);
static_assert(offsetof(EventReport, shareName) == 376 && offsetof(EventReport, shareNameLength) == 384);
static_assert(offsetof(EventReport, clientAddress) == 392 && offsetof(EventReport, clientAddressLength) == 400);

}  // namespace oxel
