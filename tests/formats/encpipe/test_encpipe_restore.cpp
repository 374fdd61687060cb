// A restore job of the real engine over a destination that holds an older state: an
// encrypted copy of several MiB (authenticated on a second thread while it is decrypted)
// that is damaged near its end or cut short fails the run and leaves the destination's
// file as it was, with no partly written file beside it; the intact copies are restored.

#include "formats/PasswordText.h"
#include "tests/engine/EngineFixture.h"

namespace tx::test {
namespace {

const std::string kPassword = "secret pass";
const std::string kBig = "Mail/Local Folders/Inbox";

enum class Harm { LastCipherByte, CutShort };

struct DamageCase {
    const char* Name;
    Harm Damage;
};

class DamagedEncryptedCopy : public EngineTest, public ::testing::WithParamInterface<DamageCase> {
protected:
    std::string Target() const { return home.Below("target"); }
};

TEST_P(DamagedEncryptedCopy, FailsAndKeepsTheOldFile) {
    WriteFile(Profile() + "/prefs.js", "user_pref(\"mail.x\", 1);\n", 0600);
    WriteFile(Profile() + "/" + kBig, NoiseBytes(3 << 20, 7)); // a dozen blocks and more
    WriteBackupJob({{"Compress", "0"},
                    {"CompressAsZip", "0"},
                    {"Encrypt", "3"},
                    {"FixPassword", "1"},
                    {"Password", EncryptPasswordText(BuildTextKey(), kPassword)}});
    ASSERT_EQ(Engine(Quote(JobFile())), 0) << lastOutput;
    const std::string copy = StoredProfile(Dest()) + "/" + kBig + ".enc";
    ASSERT_TRUE(fs::exists(copy)) << copy;
    const auto size = fs::file_size(copy);
    if (GetParam().Damage == Harm::CutShort) {
        fs::resize_file(copy, size - 300000);
    } else {
        std::fstream f(copy, std::ios::in | std::ios::out | std::ios::binary);
        f.seekg(static_cast<std::streamoff>(size - 11)); // before the 10-byte code
        const char c = static_cast<char>(f.get() ^ 0x01);
        f.seekp(static_cast<std::streamoff>(size - 11));
        f.put(c);
    }
    WriteFile(Target() + "/" + kBig, "old inbox\n");
    const auto before = Tree(Target());

    WriteRestoreJob(StoredProfile(Dest()), Target(), 0,
                    EncryptPasswordText(BuildTextKey(), kPassword));
    EXPECT_EQ(Engine(Quote(JobFile("mv-test.rsj"))), 4) << lastOutput;
    auto after = Tree(Target());
    EXPECT_EQ(after[kBig], before.at(kBig));
    EXPECT_EQ(after["prefs.js"].Data, "user_pref(\"mail.x\", 1);\n");
    for (const auto& e : fs::recursive_directory_iterator(Target()))
        EXPECT_EQ(e.path().filename().string().find(".txpart-"), std::string::npos) << e.path();
    EXPECT_EQ(LogText("mv-test").find("(No errors)"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Restore, DamagedEncryptedCopy,
                         ::testing::Values(DamageCase{"LastCipherByteDamaged",
                                                      Harm::LastCipherByte},
                                           DamageCase{"CutShort", Harm::CutShort}),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace
} // namespace tx::test
