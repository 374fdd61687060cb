#pragma once
// The engine's command line: the job file, then options "/word" or "/word:value" (also
// with "-"), each word abbreviable to any leading part; the words are tested in a fixed
// order and the first match wins. Unknown options are ignored.

#include "platform/PowerActions.h"

#include <string>
#include <vector>

namespace tx {

enum class TRunMode { Normal, Full, Differential, Incremental };

struct TEngineOptions {
    std::string JobFile;
    bool Restore = false;
    bool Clean = false;
    bool Verify = false;
    bool Force = false;
    bool Edit = false;
    bool Hide = false;
    bool Parallel = false;
    bool Slow = false;
    TRunMode Mode = TRunMode::Normal;
    std::string BackupDir;
    int LogMode = -1;
    std::string IniFile;
    std::string StartApp;
    std::string Prompt;
    TPowerAction EndAction = paNone;
};

TEngineOptions ParseEngineOptions(const std::vector<std::string>& args);

} // namespace tx
