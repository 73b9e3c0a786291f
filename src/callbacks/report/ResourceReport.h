// Resource reports: what each scanned object is and what the engine said of it. Those of a file's members and embedded
// objects collect in the record's message, and go to the report sink once, together with the file's own.
#pragma once

#include "callbacks/EngineCall.h"

namespace oxel {

/// The form of one report in a message.
namespace ResourceReport {

void WriteFields(OXEL_DataHandleWrapper& target, const ResourceBlock& block);

/// The block's texts point into `source`.
void GetFromMessage(const OXEL_DataHandleWrapper& source, ResourceBlock& block);

/// Appends the block to the record's reports.
void PutToMessage(KoraScanParameter& record, const ResourceBlock& block);

}  // namespace ResourceReport

[[nodiscard]] bool WantsResourceReports(const KoraCallbackData& data);

/// Copies the type, the status and the path of the scanned file from the call's block into its record.
void DescribeScannedFile(const EngineCall& call);

/// Adds the report of the scanned file and sends all reports, unless they have been sent.
void ReportScannedFile(const EngineCall& call);

/// Notes the engine's error on an archive member, if the scan wants reports.
void GetResourceReport(const EngineCall& call);

}  // namespace oxel
