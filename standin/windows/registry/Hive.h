// The registry's content, and the file in the state folder that holds it. For the stand-in's own sources.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "standin/windows/text/Unicode.h"

namespace oxel::standin {

struct RegistryValue {
    DWORD type = 0;
    std::vector<BYTE> data;
};

using RegistryValues = std::map<std::u16string, RegistryValue, LessNoCase>;

/// Every key by its path, in which each name is followed by a backslash. The root's path is empty.
using Hive = std::map<std::u16string, RegistryValues, LessNoCase>;

using HiveAction = std::function<LSTATUS(Hive&)>;

// The file is read for each call: the module turns to the registry rarely, and so two processes always agree.

/// Gives the action the present content. Without a state folder, that is the root alone.
LSTATUS ReadHive(const HiveAction& action);

/// For a machine whose registry holds nothing that cannot be made again. A damaged one otherwise refuses every call.
void DiscardHiveIfDamaged();

/// When the action succeeds, replaces the file atomically with what it has left. Changes take turns.
LSTATUS ChangeHive(const HiveAction& action);

}  // namespace oxel::standin
