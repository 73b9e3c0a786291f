#include "scanmanager/settings/ScanActionSetting.h"

#include "platform/abi/engines/KoraEngine.h"
#include "platform/abi/services/ConfigKeys.h"
#include "scanmanager/scan/ParamStartScan.h"
#include "support/Fixture.h"

namespace oxel::test {
namespace {

using testing::ElementsAre;

constexpr std::string_view CONTEXT = "00000003-0000-0000-0000-000000000007";

struct TableRow {
    const char* category;
    int16_t first;
    int16_t second;
};

class ScanActionSettingTest : public Fixture {
protected:
    ScanActionSettingTest() {
        SetFieldText(task.header.ContextId, CONTEXT);
        control.task = &task;
        param.control = &control;
        param.item = &item;
        param.engine = &engineHolder;
    }

    ScanActionSetting Get(uint32_t scanType, Status expected = Status{0x20FF0000}) {
        item.type = ScanType{scanType};
        ScanActionSetting setting;
        EXPECT_EQ(GetScanActionSetting(Organizer(), param, setting), expected);
        return setting;
    }

    void UseActiveActionTable(const std::vector<TableRow>& rows) {
        Config().Set(CONTEXT, OXEL_CFG_ACTIVE_ACTION_FLAG, true);
        engine.On<KoraContext, KoraActiveActionTableReply>(0x20F00503, [rows](auto&, auto& reply) {
            OXEL_DataHandleWrapper table;
            table.PutInt32(0x20A38, static_cast<int32_t>(rows.size()));
            for (const TableRow& row : rows) {
                OXEL_DataHandleWrapper entry(MessageId{0x10021});
                entry.PutBinary(0xF0001, &row.first, 2);
                entry.PutBinary(0xF0002, &row.second, 2);
                entry.PutString(0xF0003, row.category);
                table.PutData(entry);
            }
            reply.table = table.Release();
            return OXEL_SUCCESS;
        });
    }

    ScriptedSibling& engine = Script(ID_INTERFACE_KORA_ENGINE);
    PluginInterfaceClass engineHolder{Organizer(), ID_INTERFACE_KORA_ENGINE};
    TaskRecord task;
    ScanControl control;
    ScanData item;
    ParamStartScan param;
};

TEST_F(ScanActionSettingTest, ActionDecidesWhetherToActAndBackUp) {
    const struct {
        int32_t action;
        bool backupConfigured, needed, backup;
    } cases[] = {
        {0, true, false, false}, {10, true, false, false}, {12, false, true, true},
        {4, false, true, false}, {3, true, true, true},
    };
    for (const auto& [action, backupConfigured, needed, backup] : cases) {
        SCOPED_TRACE(action);
        Config().Set(CONTEXT, OXEL_CFG_TROJAN_ACTION, action);
        Config().Set(CONTEXT, OXEL_CFG_BACKUP_FLAG, backupConfigured);
        const ScanActionSetting setting = Get(0x2);
        EXPECT_EQ(setting.action, ActionCode{action});
        EXPECT_EQ(setting.actionNeeded, needed);
        EXPECT_EQ(setting.backupFlag, backup);
    }
    EXPECT_TRUE(engine.Commands().empty());
}

TEST_F(ScanActionSettingTest, SpywareScanHasItsOwnActionAndOneForCookies) {
    Config().Set(CONTEXT, OXEL_CFG_SPYWARE_ACTION, 3);
    Config().Set(CONTEXT, OXEL_CFG_COOKIE_ACTION, 10);
    ScanActionSetting setting = Get(0x20);
    EXPECT_EQ(setting.action, ActionCode{3});
    EXPECT_EQ(setting.cookieAction, ActionCode{10});
    EXPECT_FALSE(setting.cookieActionNeeded);

    UseActiveActionTable({{"Spyware", 2, 0}, {"Cookie", 25, 25}});
    setting = Get(0x20);
    EXPECT_EQ(setting.action, ActionCode{12});
    EXPECT_EQ(setting.cookieAction, ActionCode{4});
    EXPECT_TRUE(setting.cookieActionNeeded);
}

TEST_F(ScanActionSettingTest, ActiveActionTableOverrulesTheConfiguredAction) {
    Config().Set(CONTEXT, OXEL_CFG_TROJAN_ACTION, 3);
    const std::pair<std::vector<TableRow>, int32_t> cases[] = {
        {{{"Trojan", 9, 3}}, 10},  {{{"TROJAN", 7, 1}}, 12}, {{{"Trojan", 7, 8}}, 10},
        {{{"trojan", 25, 25}}, 4}, {{{"Virus", 25, 25}}, 4}, {{{"Trojan", 3, 3}, {"Trojan", 25, 3}}, 0},
    };
    for (const auto& [rows, expected] : cases) {
        UseActiveActionTable(rows);
        EXPECT_EQ(Get(0x2).action, ActionCode{expected}) << rows[0].category << " " << rows[0].first;
    }
}

TEST_F(ScanActionSettingTest, FailedTableLookupDeletesAndClosesTheContext) {
    UseActiveActionTable({});
    engine.Answer(0x20F00503, Status{0xE0FF0001});
    EXPECT_EQ(Get(0x2).action, ActionCode{4});
    EXPECT_THAT(engine.Commands(), ElementsAre(0x20F00001, 0x20F00503, 0x20F00002));

    engine.Answer(0x20F00001, Status{0xE0FF0001});
    EXPECT_EQ(Get(0x2).action, ActionCode{4});
    EXPECT_EQ(engine.Count(0x20F00503), 1u);
}

TEST_F(ScanActionSettingTest, RefusesOtherScanTypesAndReportsAMissingService) {
    Get(0x1, Status{0xE0FF0007});
    EXPECT_TRUE(Log().Contains("Scan type 0x1 not support!", 5));

    Organizer()->Remove(ID_INTERFACE_CONFIG_MANAGER);
    const ScanActionSetting setting = Get(0x2, Status{0xE0FF000D});
    EXPECT_TRUE(setting.backupFlag && setting.actionNeeded);
}

}  // namespace
}  // namespace oxel::test
