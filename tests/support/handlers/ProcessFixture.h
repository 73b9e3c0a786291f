// The module with a scripted list of processes around it.
#pragma once

#include <gmock/gmock.h>

#include <algorithm>
#include <map>

#include "callbacks/record/DetectionRecord.h"
#include "platform/abi/detection/MemoryScan.h"
#include "platform/abi/services/SystemInfo.h"
#include "platform/enumeration/WideJson.h"
#include "support/ScanFixture.h"

namespace oxel::test {

class ProcessFixture : public ScanFixture {
protected:
    /// Above every id that the system gives out.
    static constexpr DWORD NO_PROCESS = 0x1000000;

    // In the test's own folder, for the tests that make them.
    const WString m_hostImage = Root() + TEXT("bin\\host.exe");
    const WString m_cleanImage = Root() + TEXT("bin\\clean.exe");
    const WString m_markedImage = Root() + TEXT("bin\\marked.exe");

    /// Adds a system-information sibling that knows these processes. It cannot name an image that is null.
    ScriptedSibling& ListProcesses(const std::map<DWORD, const WCHAR*>& images) {
        ScriptedSibling& sysInfo = Script(ID_INTERFACE_KIT_SYSINFO);
        sysInfo.AnswerOthers(OXEL_ERR_UNSUPPORTED_COMMAND);
        sysInfo.On(CMD_SI_QUERY_ALL_PROCID, [images](void*, void* out) {
            auto* list = static_cast<std::uint32_t*>(out);
            if (std::exchange(*list, static_cast<std::uint32_t>(images.size())) < images.size()) {
                return OXEL_SI_TOO_SMALL_BUFFER;
            }
            std::ranges::transform(images, list + 1, [](const auto& entry) { return entry.first; });
            return OXEL_SUCCESS;
        });
        sysInfo.On<SiProcessRequest, SiImagePathReply>(CMD_SI_QUERY_PROCESS_IMAGE_PATH, [images](auto& in, auto& out) {
            const WStringView image = ViewOrEmpty(images.at(in.processId));
            image.copy(out.imagePath, out.capacity - 1);
            return image.empty() ? OXEL_ERR_FAIL : OXEL_SUCCESS;
        });
        return sysInfo;
    }

    /// Adds an item to what the enumeration says of the processes.
    void Enumerate(const char* type, WStringView image, Json::Value item = {}) {
        item["Type"] = type;
        item["PID"] = static_cast<Json::UInt>(NO_PROCESS);
        item["ImagePath"] = ToJsonText(image);
        Enumeration().AddObject("process", item);
    }

    void ListModule(WStringView path, unsigned order = 1) {
        Json::Value item;
        item["ModulePath"] = ToJsonText(path);
        item["OrderNum"] = order;
        Enumerate("module", m_hostImage, item);
    }

    /// The extended engine has no callback here: it writes the record and the result block itself.
    void DetectInProcessMemory(ThreatType type) {
        Engine().On<KoraProcessMemoryScanRequest, KoraProcessMemoryScanReply>(
            CMD_KORA_ENG_SCAN_PROCESS_MEMORY, [type](auto& in, auto& out) {
                KoraScanParameter& record = *in.callbackData->m_pKoraScanParameter;
                record.threat.type = type;
                SetFieldText(record.threat.wszName, THREAT_NAME);
                record.detectionLevel = 2;
                record.preventionLevel = 1;
                RecordMessage(record).PutUInt32(1000, 1);
                in.callbackData->pmsResult->bytes[16663] = std::byte{42};
                out.status = OXEL_KORA_VIRUS_FOUND;
                return OXEL_SUCCESS;
            });
    }

    /// The common scan cache knows this path and no other.
    void Cache(WStringView path) {
        Script(ID_INTERFACE_COMMON_SCAN_CACHE).On(0x23500001, [known = WString(path)](void* in, void*) {
            return known == static_cast<const WCHAR*>(in) ? OXEL_COMMON_CACHE_HIT : OXEL_SUCCESS;
        });
    }

    /// Stops the manual scan while the engine has its first object.
    void StopDuringFirstScan() {
        Engine().BeforeEachScan([](const SeenScan&) { EXPECT_EQ(StopScan(), OXEL_SUCCESS); });
    }
};

}  // namespace oxel::test
