/*
 * Builds the running program's identity from start-up data and shortens version texts for display.
 */
#include "foundation/FileVersionInfo.h"

#include "foundation/InitProg.h"

namespace tx {

TFileVersionInfo GetFileVersionInfo() {
    TFileVersionInfo info;
    info.Company = "Tresorix";
    info.Description = Startup().ProgramName;
    info.Version = TX_VERSION;
    info.InternalName = Startup().ProgramName;
    return info;
}

std::string VersionText(const std::string& version) {
    size_t end = std::string::npos;
    for (size_t part = 0, from = 0; part < 3; ++part, from = end + 1)
        if (end = version.find('.', from); end == std::string::npos)
            break;
    return "Version " + version.substr(0, end);
}

} // namespace tx
