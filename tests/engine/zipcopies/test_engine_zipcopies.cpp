// Zip copies on both sides of the size up to which a copy is put together in memory and
// written at once: every copy passes unzip and 7z and holds the source's bytes, and a copy
// that does not fit on the destination fails the run without touching earlier copies.

#include "formats/ExtFileTools/WinCopyThread.h"
#include "tests/engine/EngineFixture.h"

namespace tx::test {
namespace {

const std::map<std::string, std::string> kZipCopy = {{"Compress", "1"}, {"CompressAsZip", "1"}};

constexpr size_t kInMemory = static_cast<size_t>(kZipCopyInMemory);

struct SizedFile {
    const char* Rel;
    std::string Data;
};

// Text deflates, noise is stored within a deflated entry, ".jpg" is stored as it is.
std::vector<SizedFile> SizedFiles() {
    return {
        {"empty.txt", ""},
        {"one.txt", "x"},
        {"text_below.txt", MailText(kInMemory - 1, 1)},
        {"text_at.txt", MailText(kInMemory, 2)},
        {"Mail/text_above.txt", MailText(kInMemory + 1, 3)},
        {"noise_at.dat", NoiseBytes(kInMemory, 4)},
        {"Mail/noise_above.dat", NoiseBytes(3 * kInMemory + 17, 5)},
        {"photo_below.jpg", NoiseBytes(300000, 6)},
        {"photo_above.jpg", NoiseBytes(kInMemory + 4096, 7)},
    };
}

class ZipCopies : public EngineTest {
protected:
    std::string Stored(const std::string& rel) const {
        return StoredProfile(Dest()) + "/" + rel + ".zip";
    }
};

TEST_F(ZipCopies, EverySizePassesThePeersWithTheSourceBytes) {
    const auto files = SizedFiles();
    for (const auto& f : files)
        WriteFile(Profile() + "/" + f.Rel, f.Data);
    WriteBackupJob(kZipCopy);
    ASSERT_EQ(Engine(Quote(JobFile())), 0) << lastOutput;
    for (const auto& f : files) {
        std::string zip = Stored(f.Rel), log, out;
        EXPECT_EQ(Shell("unzip -t " + Quote(zip) + " 2>&1", &log), 0) << f.Rel << "\n" << log;
        EXPECT_EQ(log.find("warning"), std::string::npos) << log;
        EXPECT_EQ(Shell("7z t " + Quote(zip) + " 2>&1", &log), 0) << f.Rel << "\n" << log;
        EXPECT_EQ(Shell("unzip -p " + Quote(zip), &out), 0) << f.Rel;
        EXPECT_TRUE(out == f.Data)
            << f.Rel << ": " << out.size() << " bytes, not " << f.Data.size();
    }
}

// A copy of a file just within the in-memory size does not fit on a destination of 1 MiB.
class FullZipDestination : public ZipCopies {
protected:
    TOneMiBDestination full{Dest()};
};

TEST_F(FullZipDestination, FailsNamingTheFileAndKeepsEarlierCopies) {
    WriteFile(Profile() + "/a.txt", MailText(5000, 1));
    WriteFile(Profile() + "/Mail/b.txt", MailText(7000, 2));
    WriteBackupJob(kZipCopy);
    ASSERT_EQ(Engine(Quote(JobFile()), full.Prefix()), 0)
        << (full.Mounted() ? "tmpfs" : "file size limit") << lastOutput;
    auto before = Tree(Dest());
    WriteFile(Profile() + "/Mail/b.txt", MailText(9000, 3));
    WriteFile(Profile() + "/noise.dat", NoiseBytes(kInMemory, 4));
    EXPECT_EQ(Engine(Quote(JobFile()), full.Prefix()), 4) << lastOutput;
    EXPECT_NE(LogText().find("  *** " + Profile() + "/noise.dat"), std::string::npos) << LogText();
    EXPECT_FALSE(fs::exists(Stored("noise.dat")));
    for (const auto& e : fs::recursive_directory_iterator(Dest()))
        EXPECT_EQ(e.path().filename().string().find("~txtmp"), std::string::npos) << e.path();
    EXPECT_EQ(Tree(Dest())["Drv" + Profile() + "/a.txt.zip"],
              before["Drv" + Profile() + "/a.txt.zip"]);
    EXPECT_EQ(Shell("unzip -t " + Quote(Stored("Mail/b.txt")) + " >/dev/null"), 0);
}

} // namespace
} // namespace tx::test
