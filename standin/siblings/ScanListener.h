// What the siblings tell the host's user interface about the scans that they take part in.
#pragma once

#include <string>

#include "platform/WString.h"
#include "platform/abi/detection/ActionCode.h"
#include "platform/abi/module/ScanProgress.h"

namespace oxel::standin {

struct Detection {
    WStringView location;  ///< A Windows path, or the label of an object that is no file.
    WStringView member;    ///< Empty unless it lies in an archive.
    WStringView name;
    ActionCode action = ActionCode::LogOnly;
    bool actionFailed = false;
    bool inProcess = false;  ///< An action on it ends the process, and leaves the file alone.
};

/// Something that was not scanned, or not all of it, or an action that was not carried out.
struct Failure {
    WStringView location;
    WStringView member;
    Status status{};
    std::string reason;
};

/// Called from any thread.
class ScanListener {
public:
    virtual ~ScanListener() = default;

    /// Once for each object that the engine was given; it is `scanned` unless a failure says why not.
    virtual void OnObjectDone(bool scanned) = 0;
    virtual void OnDetection(const Detection& detection) = 0;
    virtual void OnFailure(const Failure& failure) = 0;
    virtual void OnProgress(const ScanProgress& progress) = 0;
};

}  // namespace oxel::standin
