#pragma once
// Backups in the archive forms on small trees of the test's own: the files an archive
// holds as the peer tools list and extract them, and runs as an unprivileged user.

#include "tests/engine/EngineFixture.h"

#include <set>
#include <thread>
#include <unistd.h>

namespace tx::test {

class ArchiveTest : public EngineTest {
protected:
    void MakeTree(const std::vector<TreeFile>& files) {
        for (const auto& f : files)
            WriteFile(Profile() + "/" + f.Rel, f.Data, f.Mode);
    }

    // The job in an archive form: 1 one archive, 2 one archive in every folder.
    void WriteArchiveJob(int archive, std::map<std::string, std::string> keys = {}) {
        keys["ZipArchive"] = std::to_string(archive);
        WriteBackupJob(keys);
    }

    std::string OneArchive() const { return Dest() + "/backup.zip"; }

    // Every archive of the folder form, relative to the stored profile folder.
    std::vector<std::string> FolderArchives() const {
        std::vector<std::string> found;
        std::string root = StoredProfile(Dest());
        if (!fs::exists(root))
            return found;
        for (const auto& e : fs::recursive_directory_iterator(root))
            if (e.path().filename() == "backup.zip")
                found.push_back(fs::relative(e.path(), root).string());
        std::sort(found.begin(), found.end());
        return found;
    }

    // Extracts the backup with unzip into a fresh folder; returns the folder that mirrors
    // the profile.
    std::string ExtractWithUnzip(int archive, const std::string& password = {}) {
        std::string out = home.Below("unzipped");
        fs::remove_all(out);
        fs::create_directories(out);
        std::string pass = password.empty() ? "" : " -P " + Quote(password);
        // unzip can neither join segments nor read AES entries
        if (archive == 1 && (fs::exists(Dest() + "/backup.z01") || !password.empty())) {
            EXPECT_EQ(Shell("7z x -y" + (password.empty() ? "" : " -p" + Quote(password)) + " -o" +
                            Quote(out) + " " + Quote(OneArchive()) + " >/dev/null"),
                      0);
            return out + "/Drv" + Profile();
        }
        if (archive == 1) {
            EXPECT_EQ(Shell("unzip -qo" + pass + " " + Quote(OneArchive()) + " -d " + Quote(out)),
                      0);
            return out + "/Drv" + Profile();
        }
        for (const auto& rel : FolderArchives()) {
            std::string dir = out + "/" + fs::path(rel).parent_path().string();
            fs::create_directories(dir);
            EXPECT_EQ(Shell("unzip -qo" + pass + " " + Quote(StoredProfile(Dest()) + "/" + rel) +
                            " -d " + Quote(dir)),
                      0)
                << rel;
        }
        return out;
    }

    // The tree as an archive gives it back: times in two-second steps.
    static std::map<std::string, Entry> AsArchived(std::map<std::string, Entry> tree) {
        for (auto& [rel, entry] : tree)
            entry.MTime &= ~time_t{1};
        return tree;
    }

    static bool PeerTestPasses(const std::string& archive, const std::string& password = {}) {
        std::string pass = password.empty() ? "" : " -p" + Quote(password);
        return Shell("7z t" + pass + " " + Quote(archive) + " >/dev/null 2>&1") == 0;
    }

    // Change times count in whole seconds: steps of a run history a second apart.
    static void NextSecond() { std::this_thread::sleep_for(std::chrono::milliseconds(1100)); }

    // Hands the test's tree to the unprivileged user the engine then runs as.
    std::string AsNobody() {
        if (::geteuid() != 0)
            return {};
        ::chmod(home.Path().c_str(), 0755);
        EXPECT_EQ(Shell("chown -R 65534:65534 " + Quote(home.Path().string())), 0);
        return "setpriv --reuid=65534 --regid=65534 --clear-groups -- ";
    }
};

} // namespace tx::test
