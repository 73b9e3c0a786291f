// What the module knows of each of the spyware engine's scanners.
#pragma once

#include "platform/abi/detection/KoraScanParameter.h"
#include "platform/abi/engines/PeloEngine.h"

namespace oxel {

struct PeloScannerInfo {
    PeloScanner id;
    const WCHAR* itemTypeName;  ///< The text of its progress notices.
    ResourceType resourceType;
};

inline constexpr PeloScannerInfo PELO_SCANNERS[] = {
    {PeloScanner::Files, TEXT("Files and Directories"), ResourceType::File},
    {PeloScanner::Registry, TEXT("Windows Registry"), ResourceType::Registry},
    {PeloScanner::Cookies, TEXT("Internet Cookies"), ResourceType::Cookie},
    {PeloScanner::UrlShortcuts, TEXT("Internet URL Shortcuts"), ResourceType::File},
    {PeloScanner::Memory, TEXT("Programs in Memory"), ResourceType::Process},
    {PeloScanner::StartupAreas, TEXT("Program Startup Areas"), ResourceType::Registry},
    {PeloScanner::BrowserPlugins, TEXT("IE Plugins"), ResourceType::Registry},
    {PeloScanner::ServiceProviders, TEXT("Layered Service Providers (LSP's)"), ResourceType::File},
    {PeloScanner::HostsFile, TEXT("Hosts File"), ResourceType::File},
    {PeloScanner::Policies, TEXT("Windows Policy Settings"), ResourceType::Registry},
    {PeloScanner::BrowserSecurity, TEXT("Web Browser Security Settings"), ResourceType::Registry},
    {PeloScanner::History, TEXT("Delete History Items on Startup"), ResourceType::Unknown},
    {PeloScanner::Purgatron, TEXT("CoolWebSearch Variants (Purgatron)"), ResourceType::Unknown},
    {PeloScanner::ShellSettings, TEXT("Windows Shell Settings"), ResourceType::Registry},
    {PeloScanner::DownloadedPrograms, TEXT("IE Downloaded Program Files"), ResourceType::Unknown},
    {PeloScanner::InstalledPrograms, TEXT("Add/Remove Programs"), ResourceType::Unknown},
    {PeloScanner::Services, TEXT("Services"), ResourceType::Registry},
    {PeloScanner::Revert, TEXT("Revert Engine Scanner"), ResourceType::Unknown},
    {PeloScanner::Rootkits, TEXT("Rootkits"), ResourceType::Unknown},
    {PeloScanner::Preboot, TEXT("Preboot"), ResourceType::Unknown},
};

constexpr PeloScannerInfo DescribeScanner(PeloScanner id) {
    for (const PeloScannerInfo& scanner : PELO_SCANNERS) {
        if (scanner.id == id) {
            return scanner;
        }
    }
    return {id, TEXT("Unknown"), ResourceType::Unknown};
}

}  // namespace oxel
