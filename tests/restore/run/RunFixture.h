#pragma once
// What the restore-run tests share: prompts that answer from a script and remember what
// they were asked, backup copies made by our own writers, and comparisons of restored
// trees with their originals.

#include "formats/AesLib.h"
#include "formats/ExtFileTools/GZipThread.h"
#include "formats/ExtFileTools/WinCopyThread.h"
#include "formats/FileUtils.h"
#include "restore/RestorePrompts.h"
#include "tests/formats/WorkerRun.h"
#include "tests/restore/TempTree.h"

#include <deque>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace tx::Test {

inline constexpr const char* kPassword = "correct horse";

// Local times decide DOS times and the day rules: run every test in a zone with summer
// time so that zone mistakes show.
inline const bool kZoneSet = [] {
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
    return true;
}();

struct PasswordAnswer {
    TPasswordAnswer Answer;
    std::string Password;
};

class ScriptedPrompts : public RestorePrompts {
public:
    // Answers in order; once they are used up, OK with kPassword.
    std::deque<PasswordAnswer> Passwords;
    std::deque<bool> YesNo; // used up: yes
    std::vector<std::string> PasswordPrompts, Questions, Errors, Infos, Details;
    std::string DetailText;
    std::function<void()> OnProcessEvents;
    std::function<void(int)> OnProgress; // runs on the worker thread

    TPasswordAnswer AskPassword(const std::string&, const std::string& prompt, bool,
                                std::string& password) override {
        PasswordPrompts.push_back(prompt);
        PasswordAnswer a{paOk, kPassword};
        if (!Passwords.empty()) {
            a = Passwords.front();
            Passwords.pop_front();
        }
        password = a.Password;
        return a.Answer;
    }
    bool AskYesNo(const std::string& text) override {
        Questions.push_back(text);
        bool yes = YesNo.empty() || YesNo.front();
        if (!YesNo.empty())
            YesNo.pop_front();
        return yes;
    }
    void ShowError(const std::string& text) override { Errors.push_back(text); }
    void ShowInformation(const std::string& text) override { Infos.push_back(text); }
    void ShowErrorDetails(const std::string&, const std::string& text,
                          const std::vector<std::string>& details) override {
        DetailText = text;
        Details = details;
    }
    void SetProgress(int percent) override {
        if (OnProgress)
            OnProgress(percent);
    }
    void ProcessEvents() override {
        if (OnProcessEvents)
            OnProcessEvents();
    }
};

// Sets time and permissions of a written file.
inline void Stamp(const std::string& path, int64_t mtime, mode_t mode) {
    TempTree::SetTime(path, mtime);
    chmod(path.c_str(), mode);
}

// Stored copies of an original, as the engine and the watchdog write them.
enum class Copy { Plain, Gz, Gze, Enc, ZipCopy };

inline const char* StoredSuffix(Copy kind) {
    switch (kind) {
    case Copy::Gz:
        return ".gz";
    case Copy::Gze:
        return ".gze";
    case Copy::Enc:
        return ".enc";
    case Copy::ZipCopy:
        return ".zip";
    default:
        return "";
    }
}

// Writes the stored copy of original at stored (with its suffix) and returns its path.
inline std::string MakeStoredCopy(const std::string& original, const std::string& stored,
                                  Copy kind) {
    std::string path = stored + StoredSuffix(kind);
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    TEncryption cipher(kPassword, 3, 65536);
    std::unique_ptr<TCopyThread> worker;
    if (kind == Copy::Gz || kind == Copy::Gze)
        worker = std::make_unique<TGZipThread>(original, path,
                                               kind == Copy::Gze ? &cipher : nullptr, 65536);
    else
        worker = std::make_unique<TWinCopyThread>(
            original, path, kind == Copy::Enc ? &cipher : nullptr,
            kind == Copy::ZipCopy
                ? TCopyOptions{coZipCompress, coCompress, coAttributes, coTimeStamp}
                : TCopyOptions{coAttributes, coTimeStamp},
            65536);
    EXPECT_EQ(test::RunWorker(*worker), 0u) << path;
    return path;
}

// Every file below original has a byte-identical twin below restored with the same last
// write time and permissions.
inline void ExpectSameTree(const std::string& original, const std::string& restored) {
    namespace fs = std::filesystem;
    size_t files = 0;
    for (const auto& e : fs::recursive_directory_iterator(original)) {
        if (!e.is_regular_file())
            continue;
        ++files;
        std::string rel = fs::relative(e.path(), original).string();
        std::string twin = AddPath(restored, rel);
        ASSERT_TRUE(fs::exists(twin)) << rel;
        EXPECT_EQ(TempTree::Read(twin), TempTree::Read(e.path().string())) << rel;
        EXPECT_EQ(TempTree::MTime(twin), TempTree::MTime(e.path().string())) << rel;
        struct stat a {
        }, b{};
        stat(e.path().c_str(), &a);
        stat(twin.c_str(), &b);
        EXPECT_EQ(b.st_mode & 07777, a.st_mode & 07777) << rel;
    }
    EXPECT_GT(files, 0u);
}

// The names of every entry below dir (relative), sorted.
inline std::vector<std::string> TreeNames(const std::string& dir) {
    namespace fs = std::filesystem;
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::recursive_directory_iterator(dir, ec))
        names.push_back(fs::relative(e.path(), dir).string());
    std::sort(names.begin(), names.end());
    return names;
}

inline bool Contains(const std::vector<std::string>& lines, const std::string& text) {
    for (const std::string& l : lines)
        if (l.find(text) != std::string::npos)
            return true;
    return false;
}

} // namespace tx::Test
