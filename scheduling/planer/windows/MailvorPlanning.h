#pragma once
// Mailvor's desktop shortcut and scheduled task for a mail profile: both start Mailvor
// itself with the profile key and its unattended options.

#include "scheduling/planer/DesktopShortcut.h"

#include <string>
#include <vector>

class QWidget;

namespace tx {

struct TMailvorPlanning {
    std::string ProfileKey;
    std::string JobName;              // the profile's backup job file
    std::string Description;          // "Thunderbird mail backup: " and the profile's name
    std::vector<std::string> Options; // engine options of the run ("prompt:delay", "force")
    std::string JobDir;
    std::string ProgramPath; // Mailvor itself
};

// The shortcut dialog, then the launchers; messages over 'parent'.
void CreateMailvorShortcut(QWidget* parent, const TMailvorPlanning& planning,
                           const TShortcutCommandRunner& runner = RunShortcutCommand);

// Runs, edits or removes the profile's scheduled task, or creates one with the wizard.
void PlanMailvorTask(QWidget* parent, const TMailvorPlanning& planning);

} // namespace tx
