// Broken backups: copies and archives truncated, overwritten and padded at random. Every
// scan and run must end, count what it could not restore and write nothing outside its
// destination.
#include "formats/zip/TZipWrite.h"
#include "restore/run/RestoreRun.h"
#include "tests/formats/SampleData.h"
#include "tests/restore/run/RunFixture.h"

#include <random>

namespace tx {
namespace {

using namespace Test;

// A wrong password is never answered twice: a damaged file looks like one.
class FuzzPrompts : public ScriptedPrompts {
public:
    TPasswordAnswer AskPassword(const std::string& caption, const std::string& prompt,
                                bool withSkip, std::string& password) override {
        // A prompt that says "invalid" means the last password failed; answering skip, or cancel
        // where skip is not offered, keeps a damaged copy from asking forever.
        if (prompt.find("invalid") != std::string::npos)
            return withSkip ? paSkip : paCancel;
        return ScriptedPrompts::AskPassword(caption, prompt, withSkip, password);
    }
};

// Breaks one stored file in one of four ways chosen by rng and writes it back; an empty file is
// left alone, which also keeps every modulo below away from zero.
void Damage(const std::string& path, std::mt19937& rng) {
    std::string data = TempTree::Read(path);
    if (data.empty())
        return;
    switch (rng() % 4) {
    case 0: // cut
        // Keeps 0 to size - 1 bytes, so the file always gets shorter.
        data.resize(rng() % data.size());
        break;
    case 1: // random bytes at random places, the headers first
        // One to eight bytes are overwritten; half the time the position is taken from the first
        // 64 bytes, or from the whole file if it is shorter.
        for (int n = 1 + rng() % 8; n > 0; --n)
            data[rng() % std::min<size_t>(data.size(), rng() % 2 ? 64 : data.size())] =
                static_cast<char>(rng());
        break;
    case 2: // the end (zip end records, gzip trailers) overwritten
        // The start is clamped with min, so a file shorter than the 1 to 40 bytes chosen is
        // overwritten whole and no index falls below zero.
        for (size_t i = data.size() - std::min<size_t>(data.size(), 1 + rng() % 40);
             i < data.size(); ++i)
            data[i] = static_cast<char>(rng());
        break;
    default: // garbage appended
        // Appends 1 to 100 copies of a single random byte.
        data += std::string(1 + rng() % 100, static_cast<char>(rng()));
        break;
    }
    std::ofstream(path, std::ios::binary | std::ios::trunc) << data;
}

class BrokenBackups : public ::testing::Test {
protected:
    // Builds one good backup run with a copy of each kind, two archives and a sub folder; every
    // round damages a fresh copy of it.
    void SetUp() override {
        std::string text = test::SampleText(100000);
        std::string plain = t_.Write("orig/a.txt", text, 1700000000);
        MakeStoredCopy(plain, t_.Path("good/run/a.txt"), Copy::Gz);
        MakeStoredCopy(plain, t_.Path("good/run/b.txt"), Copy::Gze);
        MakeStoredCopy(plain, t_.Path("good/run/c.txt"), Copy::Enc);
        MakeStoredCopy(plain, t_.Path("good/run/sub/d.txt"), Copy::ZipCopy);
        // The archive at the top of the run is written with kPassword; the one in sub has no
        // password and holds one entry.
        TZipWrite split(t_.Path("good/run/arch.zip"), kPassword, 3, true, 65536);
        split.AddFile("x/a.txt", plain, true);
        split.AddBytes("y/b.txt", "b", {});
        split.Close();
        TZipWrite folder(t_.Path("good/run/sub/arch.zip"));
        folder.AddBytes("c.txt", "c", {});
        folder.Close();
    }

    TempTree t_;
};

TEST_F(BrokenBackups, RunsAndScansEndAndStayInside) {
    namespace fs = std::filesystem;
    std::mt19937 rng(4242);
    std::vector<std::string> stored;
    // The relative names of every stored file, taken once from the undamaged tree, are what Damage
    // picks from.
    for (const auto& e : fs::recursive_directory_iterator(t_.Path("good")))
        if (e.is_regular_file())
            stored.push_back(fs::relative(e.path(), t_.Path("good")).string());
    for (int round = 0; round < 30; ++round) {
        SCOPED_TRACE(round);
        // Each round starts from an empty case folder, so output left by the last round cannot
        // hide a stray file.
        fs::remove_all(t_.Path("case"));
        fs::create_directories(t_.Path("case"));
        fs::copy(t_.Path("good"), t_.Path("case/backup"), fs::copy_options::recursive);
        for (int n = 1 + rng() % 3; n > 0; --n)
            Damage(t_.Path("case/backup/") + stored[rng() % stored.size()], rng);
        FuzzPrompts prompts;
        TRestoreRun run(prompts, "caption", "title");
        run.Options.UnpackGz = run.Options.UnpackZip = true;
        run.Options.EmptyDirs = rng() % 2;
        run.RunWholeDirectory(t_.Path("case/backup/run"), t_.Path("case/out/whole"));
        // RestDay is now, so the schedule scan takes the run folder.
        run.Options.Schedule.RestDay = UnixToLocalDateTime(time(nullptr));
        run.RunSchedule(t_.Path("case/backup"), t_.Path("case/out/schedule"));
        run.RunSelectedFiles(t_.Path("case/backup/run"),
                             {"a.txt.gz", "b.txt.gze", "c.txt.enc", "arch.zip"},
                             t_.Path("case/out/selected"));
        TFileTransferList list;
        // The archive runs only follow a scan that succeeded; a broken archive must make the scan
        // fail, not the test.
        if (run.ScanZipArchive(t_.Path("case/backup/run/arch.zip"), list))
            run.RunZipArchive(list, t_.Path("case/out/single"));
        if (run.ScanZipArchivesPerFolder(t_.Path("case/backup/run/arch.zip"), list))
            run.RunZipArchive(list, t_.Path("case/out/perfolder"));
        // A folder inside the archive is given as the source path.
        run.RunWholeDirectory(t_.Path("case/backup/run/arch.zip/x"), t_.Path("case/out/inner"));
        EXPECT_FALSE(run.Restoring());
        // Names are relative to case, so each must begin with backup or out, and no .txpart- file
        // may be left anywhere.
        for (const std::string& name : TreeNames(t_.Path("case"))) {
            EXPECT_TRUE(name.rfind("backup", 0) == 0 || name.rfind("out", 0) == 0) << name;
            EXPECT_EQ(name.find(".txpart-"), std::string::npos) << name;
        }
    }
}

} // namespace
} // namespace tx
