/*
 * Keeps each task's files in one directory: the definition text, a key=value run state and a lock
 * path, each named from the task name plus an extension. Every write first calls MakeStore so the
 * directory exists with mode 0700, then replaces the file through WriteFileReplacing. A missing
 * definition is reported as an error, while a missing state file reads as default state.
 * CheckTaskName and SystemdEscape together bound a name so that its escaped unit name fits.
 * IsRunAlive checks a recorded Pid against the live process instead of trusting the state file
 * alone.
 */
#include "scheduling/TaskStore.h"

#include "platform/AtomicFile.h"
#include "platform/TextCase.h"
#include "scheduling/TaskConversions.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <sys/stat.h>

namespace tx {

namespace {

constexpr const char* kDefinitionExt = ".xml";
constexpr const char* kStateExt = ".state";
// A unit name holds at most 255 characters: "tresorix-task-" + name + ".service".
constexpr size_t kMaxEscapedName = 255 - 14 - 8;

// Reads in binary mode so the bytes arrive unchanged. If the open fails while errno is still 0,
// ENOENT is reported instead, so a failed open can never turn into success.
HResult ReadWhole(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return HResultFromErrno(errno == 0 ? ENOENT : errno);
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return kSchedOk;
}

// Creates the directory and any missing parents, then sets mode 0700 so only the owner can list or
// enter it. A directory that already exists is not an error.
HResult MakeStore(const std::string& dir) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec)
        return HResultFromErrno(ec.value());
    ::chmod(dir.c_str(), 0700);
    return kSchedOk;
}

} // namespace

// Checks the raw length and bytes first, then the escaped length, because escaping can grow one
// byte to four. For example, 60 non-ASCII bytes pass the first test but escape to 240 characters,
// which is over the limit of 233.
HResult CheckTaskName(const std::string& name) {
    if (name.empty() || name.size() > kMaxEscapedName)
        return kSchedInvalidName;
    for (unsigned char c : name)
        if (c < 32 || c == 127 ||
            kInvalidTaskNameChars.find(static_cast<char>(c)) != std::string_view::npos)
            return kSchedInvalidName;
    return SystemdEscape(name).size() > kMaxEscapedName ? kSchedInvalidName : kSchedOk;
}

std::string SystemdEscape(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '/') {
            out += '-';
        } else if ((c == '.' && i > 0) || std::isalnum(c) || c == ':' || c == '_') {
            out += static_cast<char>(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        }
    }
    return out;
}

std::string TTaskStore::DefinitionPath(const std::string& name) const {
    return FDir + "/" + name + kDefinitionExt;
}

std::string TTaskStore::StatePath(const std::string& name) const {
    return FDir + "/" + name + kStateExt;
}

std::string TTaskStore::LockPath(const std::string& name) const {
    return FDir + "/" + name + ".lock";
}

HResult TTaskStore::Names(std::vector<std::string>& names) const {
    names.clear();
    std::error_code ec;
    std::filesystem::directory_iterator it(FDir, ec);
    if (ec)
        return ec == std::errc::no_such_file_or_directory ? kSchedOk : HResultFromErrno(ec.value());
    for (const auto& entry : it) {
        const std::string file = entry.path().filename().string();
        if (entry.path().extension() == kDefinitionExt)
            names.push_back(file.substr(0, file.size() - 4));
    }
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return LowerCaseUtf8(a) < LowerCaseUtf8(b);
    });
    return kSchedOk;
}

HResult TTaskStore::ReadXml(const std::string& name, std::string& xml) const {
    return ReadWhole(DefinitionPath(name), xml);
}

HResult TTaskStore::WriteXml(const std::string& name, const std::string& xml) const {
    // Makes sure the store directory exists before each write, since a new store has none.
    if (HResult rc = MakeStore(FDir); rc < 0)
        return rc;
    const int error = WriteFileReplacing(DefinitionPath(name), xml);
    return error == 0 ? kSchedOk : HResultFromErrno(error);
}

HResult TTaskStore::Remove(const std::string& name) const {
    // Only a failure to remove the definition is reported. The state and lock files are removed
    // afterwards and their results are ignored, since either may never have been created.
    if (std::remove(DefinitionPath(name).c_str()) != 0)
        return HResultFromErrno(errno);
    std::remove(StatePath(name).c_str());
    std::remove(LockPath(name).c_str());
    return kSchedOk;
}

TRunState TTaskStore::ReadState(const std::string& name) const {
    TRunState state;
    std::string text;
    // A missing or unreadable state file gives the defaults of TRunState.
    if (ReadWhole(StatePath(name), text) < 0)
        return state;
    std::istringstream lines(text);
    std::string line;
    bool zone = false;
    while (std::getline(lines, line)) {
        const size_t eq = line.find('=');
        // Lines without "=" and unknown keys are skipped. A key that appears more than once takes
        // its last value.
        if (eq == std::string::npos)
            continue;
        const std::string key = line.substr(0, eq);
        const std::string value = line.substr(eq + 1);
        if (key == "LastRunTime")
            state.LastRunTime = IsoTextToDateTime(value, zone);
        else if (key == "LastResult")
            state.LastResult = static_cast<int32_t>(std::strtol(value.c_str(), nullptr, 10));
        else if (key == "Pid")
            state.Pid = std::atoi(value.c_str());
        else if (key == "MissedRuns")
            state.MissedRuns = std::atoi(value.c_str());
        else if (key == "Requested")
            state.Requested = value == "1";
        else if (key == "Accounted")
            state.Accounted = IsoTextToDateTime(value, zone);
    }
    return state;
}

HResult TTaskStore::WriteState(const std::string& name, const TRunState& state) const {
    if (HResult rc = MakeStore(FDir); rc < 0)
        return rc;
    std::ostringstream text;
    // Writes all six keys every time, with Requested as 0 or 1, which is the form ReadState
    // parses.
    text << "LastRunTime=" << DateTimeToIsoText(state.LastRunTime, false) << "\n"
         << "LastResult=" << state.LastResult << "\n"
         << "Pid=" << state.Pid << "\n"
         << "MissedRuns=" << state.MissedRuns << "\n"
         << "Accounted=" << DateTimeToIsoText(state.Accounted, false) << "\n"
         << "Requested=" << (state.Requested ? 1 : 0) << "\n";
    const int error = WriteFileReplacing(StatePath(name), text.str());
    return error == 0 ? kSchedOk : HResultFromErrno(error);
}

bool IsRunAlive(const TRunState& state, const std::string& name) {
    if (state.Pid <= 0)
        return false;
    std::ifstream in("/proc/" + std::to_string(state.Pid) + "/cmdline", std::ios::binary);
    const std::string cmdline((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
    // In cmdline the arguments are separated by NUL bytes, so wrapping the name in NULs matches it
    // only as a whole argument after the first one. A task "a" does not match a run of "ab", and a
    // reused Pid that belongs to another program fails the first test. If the process is gone, the
    // stream fails and cmdline stays empty.
    const std::string argument = std::string(1, '\0') + name + '\0';
    return cmdline.find("tresorix-task") != std::string::npos &&
           cmdline.find(argument) != std::string::npos;
}

} // namespace tx
