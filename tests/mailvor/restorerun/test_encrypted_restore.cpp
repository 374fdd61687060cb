// The restore of an encrypted profile backup with the real engine: the backup job's fixed
// password, or the one the user gives when asked, reaches the engine; a cancelled question
// leaves the profile exactly as it was. The profile is cleared first, as the user chooses
// by default: without the password that cleared profile would stay empty or unreadable.

#include "mailvor/BackupRun.h"
#include "mailvor/ProfileStorage.h"
#include "tests/mailvor/restorerun/ProfileHome.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <random>

namespace tx {
namespace {

namespace fs = std::filesystem;
using test::ProfileHomeTest;
using test::ReadBytes;
using test::ScriptedMailvorPrompts;

const std::string kPassword = "correct horse 42";

// Every file below 'root' with its bytes.
std::map<std::string, std::string> FilesOf(const std::string& root) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.is_regular_file())
            files[fs::relative(entry.path(), root).string()] = ReadBytes(entry.path().string());
    return files;
}

// The names and sizes, for a readable message when two trees differ.
std::string Listing(const std::map<std::string, std::string>& files) {
    std::string text;
    for (const auto& [name, bytes] : files)
        text += name + " (" + std::to_string(bytes.size()) + ")\n";
    return text;
}

// Bytes that do not compress: a stored copy that was not decrypted cannot pass for them.
std::string Noise(size_t size) {
    std::mt19937 random(11);
    std::string bytes(size, '\0');
    std::generate(bytes.begin(), bytes.end(), [&] { return static_cast<char>(random()); });
    return bytes;
}

struct TEncryptedCase {
    const char* Why;
    bool Compress;                     // zip copies, else ".enc" copies
    bool FixedPassword;                // the job keeps the password
    std::optional<std::string> Answer; // the password dialog's answer; none: cancelled
};

void PrintTo(const TEncryptedCase& c, std::ostream* os) {
    *os << c.Why;
}

class EncryptedRestoreTest : public ProfileHomeTest,
                             public testing::WithParamInterface<TEncryptedCase> {
protected:
    void SetUp() override {
        ProfileHomeTest::SetUp();
        WriteFile(".thunderbird/Profiles/k2.default-release/Mail/Local Folders/Sent",
                  std::string(200000, 'm'));
        WriteFile(".thunderbird/Profiles/k2.default-release/photo.jpg", Noise(70000));
        WriteFile(".thunderbird/Profiles/k2.default-release/calendar-data/local.sqlite",
                  "calendar");
        FAction.EnginePath = std::string(TX_BIN_DIR) + "/tresorix";
        FSettings.DestDir = FSettings.RealDir;
        FSettings.Compress = GetParam().Compress;
        FSettings.EncryptFiles = true;
        FSettings.CryptMode = 1;
        FSettings.FixPassword = true;
        FSettings.CryptPwd = kPassword;
        ScriptedMailvorPrompts prompts;
        ASSERT_TRUE(RunBackup({FHome.Below("jobs/mv-default-release.buj"), FAction.EnginePath},
                              FSettings, FOptions, prompts))
            << testing::PrintToString(prompts.Errors);
        ASSERT_TRUE(IsEncryptedCopy(CopyFolder()));
        FBackedUp = FilesOf(FSettings.MailDir);
        // The profile is damaged after the backup: the restore is what repairs it.
        WriteFile(".thunderbird/Profiles/k2.default-release/Mail/Local Folders/Inbox", "");
        WriteFile(".thunderbird/Profiles/k2.default-release/junk", "junk");
        FDamaged = FilesOf(FSettings.MailDir);
    }

    std::map<std::string, std::string> FBackedUp;
    std::map<std::string, std::string> FDamaged;
};

TEST_P(EncryptedRestoreTest, RestoresWithThePasswordOrChangesNothing) {
    const TEncryptedCase& c = GetParam();
    if (!c.FixedPassword) {
        FSettings.FixPassword = false;
        FSettings.CryptPwd.clear();
        FPrompts.Passwords = {c.Answer};
    }
    FPrompts.Choices = {{1, true}}; // "Continue", clearing the profile first
    const bool restored = RestoreProfile(FAction, FPrompts);

    const bool expected = c.FixedPassword || c.Answer == kPassword;
    EXPECT_EQ(restored, expected) << testing::PrintToString(FPrompts.Errors);
    EXPECT_TRUE(FPrompts.Passwords.empty());
    if (expected) {
        // The parent.lock and the excluded files are not in the backup; neither was there.
        const auto files = FilesOf(FSettings.MailDir);
        EXPECT_TRUE(files == FBackedUp) << Listing(files);
    } else {
        const auto files = FilesOf(FSettings.MailDir);
        EXPECT_TRUE(files == FDamaged) << Listing(files);
        // Cancelled, the job is not even written; a wrong password is the engine's error.
        EXPECT_EQ(fs::exists(FAction.JobFile), c.Answer.has_value());
        EXPECT_EQ(FPrompts.Errors.size(), c.Answer.has_value() ? 1u : 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, EncryptedRestoreTest,
    testing::Values(TEncryptedCase{"zip copies, the job's fixed password", true, true, {}},
                    TEncryptedCase{"zip copies, password asked", true, false, kPassword},
                    TEncryptedCase{"zip copies, question cancelled", true, false, std::nullopt},
                    TEncryptedCase{"zip copies, wrong password", true, false, "wrong"},
                    TEncryptedCase{"encrypted plain copies, fixed password", false, true, {}},
                    TEncryptedCase{"encrypted plain copies, password asked", false, false,
                                   kPassword}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

} // namespace
} // namespace tx
