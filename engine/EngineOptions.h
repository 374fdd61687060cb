#pragma once
// The engine's command line: one or more job files, then options "/word" or "/word:value"
// (also with "-", and "--word"), each word abbreviable to any leading part; the words are
// tested in a fixed order and the first match wins. "-h", "-?", "/?" and "--help" ask for
// the usage text ("/h" stays the abbreviation of "hide"). An option that matches no word
// is kept in Unknown: the engine refuses to run with it.

#include "platform/PowerActions.h"

#include <string>
#include <vector>

namespace tx {

enum class TRunMode { Normal, Full, Differential, Incremental };
enum class TSpeed { Normal, Slow, Fast };

// Bits of "erractions": the end action is left out after an error of a checked kind.
enum TErrorActionBits {
    eaJobNotFound = 1,
    eaDestination = 2,
    eaSourceMissing = 4,
    eaInvalidJob = 8,
    eaOtherErrors = 16,
};

struct TEngineOptions {
    std::string JobFile;               // the first job file
    std::vector<std::string> JobFiles; // every job file, in order
    bool Restore = false;
    bool Clean = false;
    bool Verify = false;
    bool Force = false;
    bool Edit = false;
    bool Hide = false;
    bool Parallel = false;
    bool Slow = false;
    TSpeed Speed = TSpeed::Normal;
    TRunMode Mode = TRunMode::Normal;
    std::string BackupDir;
    int LogMode = -1;
    std::string IniFile;
    std::string StartApp;
    std::string Prompt;
    TPowerAction EndAction = paNone;
    int ErrorActions = 0;
    bool Help = false;
    bool Version = false;
    std::vector<std::string> Unknown; // as given
};

TEngineOptions ParseEngineOptions(const std::vector<std::string>& args);

// Whether this process runs a job itself and has a run to show: not for help, version, a
// refused command line, the job editor, or jobs handed to processes of their own.
bool RunsJobHere(const TEngineOptions& options);

// The usage text of "--help".
std::string EngineUsage();

// Whether the end action is left out after a run that ended with that exit code.
bool EndActionSuppressed(int errorActions, int exitCode);

} // namespace tx
