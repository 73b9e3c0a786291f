// Completes a detection record with what the engine and the request know. No failure here stops a callback.
#pragma once

#include <span>
#include <vector>

#include "callbacks/EngineCall.h"
#include "platform/Log.h"
#include "platform/WString.h"

namespace oxel {

inline constexpr WStringView TYPE_NAME_USER_DEFINED_CDF = TEXT("User_Defined_CDF");
inline constexpr WStringView TYPE_NAME_USER_DEFINED_UDF = TEXT("User_Defined_UDF");

/// What the engine knows of a detection name.
struct DetectionProperties {
    WString detectionName;
    WString typeName;
    std::vector<WString> minorTypes;

    /// Each minor type followed by ";".
    [[nodiscard]] WString JoinedMinorTypes() const;
};

/// All empty for a null or empty name. A detection with a MOLT level has that level for its type name.
[[nodiscard]] DetectionProperties GetMoltLevel(const EngineCall& call, const WCHAR* detectionName);

/// Sets the record's detection name, and its threat type from the engine's name for it.
void GetVirusTypeName(KoraScanParameter& record, WStringView detectionName, WStringView typeName);

void SetMinorTypeList(KoraScanParameter& record, const DetectionProperties& properties);

/// Sets the system-clean mark and describes the resource: its kind, its path, its request and its user.
void GetSystemCleanName(const EngineCall& call, KoraScanParameter& record, std::span<const WString> minorTypes);

void GetFileTime(const EngineCall& call, KoraScanParameter& record, const WCHAR* path);
/// The same for a scan that is not the virus-scan engine's.
void SetFileTimes(const PluginInterfaceClass* lfa, KoraScanParameter& record, const WCHAR* path, LogLevel failureLevel);

/// Everything above, for the detection or the error of the call's block.
void FillDetectionRecord(const EngineCall& call, KoraScanParameter& record);

// Single steps of it, for the records that are filled another way.

/// The time, the layer and the callback; no action has been tried yet.
void StampRecord(const EngineCall& call, KoraScanParameter& record);
/// The detection's two levels, when the block has a detection.
void SetLevels(const EngineCall& call, KoraScanParameter& record);
/// The versions of the engine and its patterns, unless the record names an engine already.
void SetDetectionSource(const EngineCall& call, KoraScanParameter& record);
void SetCorrelationId(const KoraCallbackData& data, KoraScanParameter& record);
void SetAccessDetails(const RawEvent& access, KoraScanParameter& record);

/// For a record that has no detection of its own.
void MarkUndetected(KoraScanParameter& record, ThreatType type);

}  // namespace oxel
