#pragma once
// Making sure Thunderbird is closed before its profile folder is changed.

#include <string>

namespace tx {

class TMailvorPrompts;

// The caption of the main window, which titles its questions.
std::string MainCaption();

// While Thunderbird runs, asks the user to close it and click "Continue" ('purpose' ends
// the request, such as "to start the restore!"). False when the user cancelled, or, after
// showing "Thunderbird is still running - " + 'refusal', when it still runs.
bool ThunderbirdClosed(const std::string& procDir, const std::string& purpose,
                       const std::string& refusal, TMailvorPrompts& prompts);

} // namespace tx
