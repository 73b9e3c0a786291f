// The module with a census service around it, and a system information that hashes and names signers.
#pragma once

#include <functional>
#include <map>
#include <string>

#include "platform/abi/services/Census.h"
#include "platform/abi/services/SystemInfo.h"
#include "platform/enumeration/WideJson.h"
#include "support/ScanFixture.h"

namespace oxel::test {

// The two scripted services check each other: the hashes that the system information hands out
// must come back in each census query, or the test fails.
class CensusFixture : public ScanFixture {
protected:
    // A file without an entry in `m_census` is answered with these defaults.
    struct Figures {
        std::int32_t rating = 1;
        std::uint32_t prevalence = 0;
        Status status = OXEL_SUCCESS;
    };

    struct SeenFeedback {
        std::uint32_t schema;
        std::string name;
        WString file;
        std::string bytes;
    };

    /// Every file is rated normal, and its signer cannot be had. All but the ".txt" files are programs.
    CensusFixture() {
        // Commands without a script of their own are refused, the signer query among them until
        // `SignEverything` is called.
        SystemInfo().AnswerOthers(OXEL_ERR_UNSUPPORTED_COMMAND);
        SystemInfo().On<SiFileStatRequest, SiFileStat>(0x23200004, [](auto& in, auto& out) {
            out.md5.fill('m');
            out.sha1.fill('s');
            // 4 GiB and 300 bytes, so a size cut to 32 bits would show up as 300.
            out.fileSize = 0x1'0000'012C;
            // The flag is set only when the request's field bits are exactly 4; with other bits
            // even a program is answered as none.
            out.isPe = in.fields.Bits() == 4 && !WStringView(in.path).ends_with(TEXT(".txt"));
            return OXEL_SUCCESS;
        });
        Script(ID_INTERFACE_QVREP_CS).On<CensusQueryRequest, CensusQueryReply>(0x2E900003, [this](auto& in, auto& out) {
            EXPECT_THAT(in.md5, testing::Each('m'));
            EXPECT_THAT(in.sha1, testing::Each('s'));
            m_queries.Add(in.path);
            // The query is recorded first and its figures are looked up afterwards, so the hook
            // already finds its own query in `m_queries`.
            m_duringQuery(in.path);
            const Figures figures = m_census.contains(in.path) ? m_census.at(in.path) : Figures{};
            out.nFrRating = static_cast<CensusRating>(figures.rating);
            out.ui32Prevalence = figures.prevalence;
            return figures.status;
        });
    }

    ScriptedSibling& SystemInfo() { return Script(ID_INTERFACE_KIT_SYSINFO); }

    /// A name that fills the buffer gets no terminator.
    void SignEverything(WString name) {
        SystemInfo().On<SiSignerRequest, SiSignerReply>(0x23200008, [name](auto&, auto& out) {
            // A name of five characters needs a capacity of five: with four, the reply carries the
            // needed size and the call is to be repeated.
            if (out.capacity < name.size()) {
                out.capacity = static_cast<std::uint32_t>(name.size());
                return OXEL_SI_TOO_SMALL_BUFFER;
            }
            name.copy(out.name, name.size());
            return OXEL_SUCCESS;
        });
    }

    void ListProcess(WStringView image, const char* type = "process", WStringView module = {}) {
        Json::Value item;
        item["Type"] = type;
        item["ImagePath"] = ToJsonText(image);
        item["ModulePath"] = ToJsonText(module);
        Enumeration().AddObject("process", item);
    }

    std::vector<WString> ActedOn() {
        std::vector<WString> paths;
        // One path for each action in the order of arrival, so a file acted on twice appears
        // twice.
        for (const SeenAction& action : ActionManager().Actions().All()) {
            paths.push_back(action.path);
        }
        return paths;
    }

    // Set these before the scan starts.
    std::map<WString, Figures> m_census;
    // Does nothing by default, because calling an empty `std::function` would throw.
    std::function<void(WStringView path)> m_duringQuery = [](WStringView) {};

    Recording<WString> m_queries;
    // The blob is copied by its length, so zero bytes within it are kept.
    const Recording<SeenFeedback>& m_feedback = ActionManager().Record<KoraFeedbackRequest>(39100, [](auto& in) {
        return SeenFeedback{in.schema, in.blobName, in.filePath, {static_cast<const char*>(in.blob), in.blobSize}};
    });
};

}  // namespace oxel::test
