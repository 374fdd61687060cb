#pragma once
// The watchdog's command line: "hide" (keep running in the background), "dark" (dark
// colour scheme), "force" (start monitoring at once), and the settings options all
// programs share ("ini", "taskdir").

#include "foundation/SettingsFolders.h"

#include <string>
#include <vector>

namespace tx {

struct TWatchdogOptions {
    bool Hide = false;
    bool Dark = false;
    bool Force = false;
    TSettingsOptions Settings;
};

TWatchdogOptions ParseWatchdogOptions(const std::vector<std::string>& arguments);

} // namespace tx
