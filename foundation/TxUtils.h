#pragma once
// The interface to the backup engine `tresorix`: finding it, composing its command line,
// running it while the caller's window stays alive, and turning its exit code into a message.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tx {

inline constexpr std::string_view kEngineName = "tresorix";
// Set in a result when the engine itself reported the exit code.
inline constexpr uint32_t kEngineErrorFlag = 0x20000000;

// The engine's full path: "tresorix" in the program folder, in the current folder, then
// on PATH (the first executable file wins); empty when it is not found. The program's own
// folder comes first so that a stray file in the current folder cannot replace it.
std::string FindEngine();

// The engine path, the job path (left out when empty) and each option as "/" + option
// ("force", "startapp:mailvor"); the paths and the options are quoted when they hold a
// blank or a double quote.
std::string EngineCommandLine(const std::string& engine, const std::string& job,
                              const std::vector<std::string>& options);

struct TEngineResult {
    int StartError = 0;  // errno when the engine could not be started
    uint32_t Result = 0; // 0, the exit code with kEngineErrorFlag, or the errno of waiting
};

// Starts the engine with the command line and waits for it, calling 'idle' every 100 ms.
TEngineResult ExecuteEngine(const std::string& commandLine, const std::function<void()>& idle);

// The message for the user about a run; empty when it succeeded.
std::string EngineResultMessage(const TEngineResult& result);

// The text for an exit code of the engine (its low byte), without the final "!".
std::string EngineExitText(uint32_t exitCode);

// ""tresorix" not found on this system!"
std::string EngineNotFoundMessage();

} // namespace tx
