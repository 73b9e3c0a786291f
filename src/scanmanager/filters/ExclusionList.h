// Turns a configured list of folders or files into the patterns that paths are matched against.
#pragma once

#include <vector>

#include "platform/OXEL_DataHandleWrapper.h"
#include "platform/WString.h"

namespace oxel {

enum class ListEntries {
    Folders,           ///< Each gets a final backslash, so that it cannot match a sibling with a longer name.
    Files,             ///< Taken as they are.
    FilesOrBareNames,  ///< A name without a folder matches in every folder.
};

/// An entry that exists gives its long and its short form, since an access may use either.
std::vector<WString> ReadExclusionList(const OXEL_DataHandleWrapper& list, ListEntries entries);

}  // namespace oxel
