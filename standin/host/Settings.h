// Turns the options into the module's own settings.
#pragma once

#include <filesystem>
#include <string>

#include "standin/host/Options.h"
#include "standin/siblings/ConfigService.h"

namespace oxel::standin {

/// The quarantine folder is excluded too, unless the user asks for something in it.
/// Gives a text that differs whenever the exclusions or the user's settings do.
/// Throws std::invalid_argument for a setting that is unknown or whose value does not fit it, and for an
/// exclusion that could not be honoured.
std::string ApplySettings(const Options& options, const std::filesystem::path& quarantineFolder, ConfigService& config);

}  // namespace oxel::standin
