// The cumulative progress of one manual scan, and the notice with which a handler adds to it.
#pragma once

#include <cstdint>
#include <mutex>

#include "platform/abi/module/ScanProgress.h"
#include "platform/abi/module/TaskRecord.h"

namespace oxel {

/// What a handler tells the scan manager after each object.
struct ScanProgressEvent {
    const WCHAR* currentObject = nullptr;  ///< A path or a label; null keeps the previous one.
    std::uint16_t uProgressIncrement = 0;
    std::uint16_t uProgressUpperBound = 0;  ///< Zero keeps the previous one.
    const TaskRecord* task = nullptr;
    ScanState uiScanState = ScanState::None;
    Status nRetCode = OXEL_SUCCESS;
    std::uint32_t countedFlag = 0;  ///< The scan's job type. 1, a scan by path, counts as a file.
    std::uint32_t itemFlag = 0;     ///< The item's `itemFlag`. In a rescan it must be 1 too for the file to count.
};

/// Shared by the threads of a scan and by its rescans. Every operation takes the progress lock, which belongs after
/// the tracking lock and before the report thread's queue lock.
class ManualScanProgress {
public:
    void AddDetections(std::uint32_t count = 1) {
        std::scoped_lock lock(m_mutex);
        m_values.addedCount += count;
    }

    std::uint16_t Progress() const { return Read(&ScanProgress::progress); }
    std::uint16_t PreviousProgress() const { return Read(&ScanProgress::previousProgress); }
    std::uint64_t ObjectCount() const { return Read(&ScanProgress::objectCount); }
    std::uint64_t CountedFiles() const { return Read(&ScanProgress::countedFiles); }

    void SetCountStep(std::uint64_t files) { Write(&ScanProgress::countStep, files); }
    void SetUpperBound(std::uint16_t bound) { Write(&ScanProgress::upperBound, bound); }

    /// Adds a notice and hands the new values to `publish`, still under the lock, so that reports keep their order.
    template <class Publish>
    void Record(const ScanProgressEvent& event, Publish publish) {
        std::scoped_lock lock(m_mutex);
        Apply(event);
        publish(static_cast<const ScanProgress&>(m_values));
    }

private:
    void Apply(const ScanProgressEvent& event);
    std::uint16_t CountFile(const ScanProgressEvent& event);
    void CountObject(NoticeKind kind);

    template <class T>
    T Read(T ScanProgress::*field) const {
        std::scoped_lock lock(m_mutex);
        return m_values.*field;
    }

    template <class T>
    void Write(T ScanProgress::*field, T value) {
        std::scoped_lock lock(m_mutex);
        m_values.*field = value;
    }

    mutable std::mutex m_mutex;
    ScanProgress m_values;
};

}  // namespace oxel
