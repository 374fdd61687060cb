/*
 * Round-trips file trees between our zip reader and writer and the zip, unzip and 7z tools.
 * Archives the peers make from a MakeTree tree, plain, stored, split or AES encrypted, must
 * extract through our reader to the same files. Archives our writer makes, plain, AES, with
 * encrypted names or split, must pass the peers' tests, extract through 7z where names are plain,
 * extract through our reader, and be reported correctly by the encrypted-name probe. Further tests
 * check the copy worker's single-entry zip copies in every reader, and that permission bits
 * survive in both directions. Each test works in its own TempDir.
 */
#include "ZipPeers.h"
#include "formats/ExtFileTools/WinCopyThread.h"
#include "formats/zip/TZipWrite.h"
#include "formats/zip/ZipThreads.h"

#include <cstring>
#include <sys/stat.h>

namespace tx::test {
namespace {

// Archives made by the peer tools extract through our reader to the same bytes.
struct PeerCase {
    // Used for the test name and cleaned to alphanumerics by the name generator below.
    const char* name;
    const char* command; // run in the folder that holds "src"
    // The archive file the command leaves in the folder; for the split case our reader is given
    // b.zip.
    const char* archive;
    // An empty string for unencrypted archives; it is passed as is to our reader.
    const char* password;
};

class PeerArchives : public ::testing::TestWithParam<PeerCase> {};

TEST_P(PeerArchives, ExtractByteIdentical) {
    const PeerCase& c = GetParam();
    TempDir dir;
    MakeTree(dir.Path() / "src");
    ASSERT_EQ(RunIn(dir.Path(), c.command), 0) << c.command;
    // The peers store names under src/, so extraction lands in out/src and the prefix points the
    // comparison there.
    ExpectExtractsTo(dir.File(c.archive), dir.Path() / "out", TreeFiles(dir.Path() / "src"),
                     c.password, "src");
}

INSTANTIATE_TEST_SUITE_P(
    Tools, PeerArchives,
    ::testing::Values(
        PeerCase{"zip", "zip -q -r a.zip src", "a.zip", ""},
        PeerCase{"zip stored", "zip -q -0 -r a.zip src", "a.zip", ""},
        PeerCase{"zip split", "zip -q -r -s 64k b.zip src", "b.zip", ""},
        PeerCase{"7z", "7z a -tzip a.zip src", "a.zip", ""},
        PeerCase{"7z AES-256", "7z a -tzip -mem=AES256 -pS3cret a.zip src", "a.zip", "S3cret"},
        PeerCase{"7z AES-128", "7z a -tzip -mem=AES128 -pS3cret a.zip src", "a.zip", "S3cret"}),
    [](const auto& info) {
        // Test names allow only letters, digits and underscores, so "7z AES-256" becomes
        // "7z_AES_256".
        std::string n = info.param.name;
        for (auto& ch : n)
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return n;
    });

// Writes the tree below src with our writer (folders included).
void WriteTree(const fs::path& src, const std::string& zipPath, const std::string& password,
               bool encryptNames, uint64_t segmentSize) {
    TZipWrite zip(zipPath, password, 3, encryptNames, segmentSize);
    for (const auto& e : fs::recursive_directory_iterator(src)) {
        // Names are relative to src, so entries sit at the archive root and the later extraction
        // needs no prefix.
        std::string name = fs::relative(e.path(), src).string();
        if (e.is_directory()) {
            // Folders are added as entries of their own, so the empty folder survives in the
            // archive.
            zip.AddDirectory(name);
            continue;
        }
        TZipEntryOptions options;
        // Only the noise file is stored uncompressed, so each archive holds both stored and
        // compressed entries.
        options.Compress = name.find("noise") == std::string::npos;
        zip.AddBytes(name, ReadBytes(e.path().string()), options);
    }
    zip.Close();
}

struct OwnCase {
    const char* name;
    const char* password;
    bool encryptNames;
    // 0 writes one archive file; a nonzero value splits it into segments of that size.
    uint64_t segmentSize;
    bool unzipToo; // unzip knows neither AES nor split archives
};

class OwnArchives : public ::testing::TestWithParam<OwnCase> {};

TEST_P(OwnArchives, PassPeerTestsAndExtract) {
    const OwnCase& c = GetParam();
    TempDir dir;
    MakeTree(dir.Path() / "src");
    auto expected = TreeFiles(dir.Path() / "src");
    WriteTree(dir.Path() / "src", dir.File("o.zip"), c.password, c.encryptNames, c.segmentSize);
    // Builds a " '-p<password>'" switch, quoted because a password may hold a space; an empty
    // password adds no switch.
    std::string pw = *c.password ? std::string(" '-p") + c.password + "'" : std::string();
    EXPECT_EQ(RunIn(dir.Path(), "7z t" + pw + " o.zip"), 0);
    if (c.unzipToo) {
        EXPECT_EQ(RunIn(dir.Path(), "unzip -t o.zip"), 0);
    }
    // Only when names are plain, 7z also extracts into 7out, and that tree must equal the source
    // tree exactly.
    if (!c.encryptNames) {
        ASSERT_EQ(RunIn(dir.Path(), "7z x -o7out" + pw + " o.zip"), 0);
        auto peer = TreeFiles(dir.Path() / "7out");
        EXPECT_TRUE(peer == expected);
    }
    ExpectExtractsTo(dir.File("o.zip"), dir.Path() / "out", expected, c.password);
    int mode = 0;
    // The probe must report encrypted names exactly for the cases written with them; mode is
    // filled but not checked.
    EXPECT_EQ(ProbeEncryptedNames(dir.File("o.zip"), mode), c.encryptNames);
}

// The split cases use 65536 and 100000 byte segments, and only the plain case also goes through
// unzip.
INSTANTIATE_TEST_SUITE_P(Writer, OwnArchives,
                         ::testing::Values(OwnCase{"plain", "", false, 0, true},
                                           OwnCase{"aes", "pa55 word", false, 0, false},
                                           OwnCase{"names", "pa55 word", true, 0, false},
                                           OwnCase{"split", "", false, 65536, false},
                                           OwnCase{"split_aes", "pw", false, 100000, false}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace tx::test

namespace tx::test {
namespace {

// The watchdog's single-entry zip copies: the probe recognises them, the peers accept
// them, and both our reader and the single-file unzip worker restore the file.
TEST(ZipCopies, SingleEntryCopiesReadEverywhere) {
    // One ASCII name and one outside ASCII, so the stored entry name is checked in both forms.
    for (const char* name : {"report.txt", "M\xC3\xBCller \xE2\x82\xAC.txt"}) {
        TempDir dir;
        std::string source = dir.File(name);
        // 200000 noise bytes and then 100000 'z' bytes, 300000 in all: a part that does not
        // compress followed by one that does.
        std::string data = Noise(200000, 3) + std::string(100000, 'z');
        WriteBytes(source, data);
        TWinCopyThread copy(source, source + ".zip", nullptr,
                            {coZipCompress, coCompress, coOverwrite, coTimeStamp});
        // Start runs the copy and WaitFor blocks until it ends; only then are the error code and
        // the output read.
        copy.Start();
        copy.WaitFor();
        ASSERT_EQ(copy.ErrorCode(), 0u) << copy.SysErrorMsg();
        TZipCopyInfo info;
        // The copy info must return 0, name the entry after the source file and give its
        // uncompressed size as 300000.
        EXPECT_EQ(ReadZipCopyInfo(source + ".zip", info), 0);
        EXPECT_EQ(info.Name, name);
        EXPECT_EQ(info.USize, data.size());
        // Single quotes suffice because neither name holds a single quote.
        EXPECT_EQ(RunIn(dir.Path(), "unzip -tq '" + std::string(name) + ".zip'"), 0);
        EXPECT_EQ(RunIn(dir.Path(), "7z t '" + std::string(name) + ".zip'"), 0);
        // The expected tree is one file at the archive root, under the source's own name.
        ExpectExtractsTo(source + ".zip", dir.Path() / "out", {{name, data}});
        // The unzip worker writes the single entry to a path of our choosing, here "restored".
        TUnZipThread unzip(source + ".zip", dir.File("restored"), nullptr);
        unzip.Start();
        unzip.WaitFor();
        EXPECT_EQ(unzip.ErrorCode(), 0u) << unzip.SysErrorMsg();
        EXPECT_TRUE(ReadBytes(dir.File("restored")) == data);
    }
}

} // namespace
} // namespace tx::test

namespace tx::test {
namespace {

// The stat result is not checked; st starts zeroed, so a failed stat gives mode 0. The 07777 mask
// keeps the set-ID and sticky bits too.
mode_t ModeOf(const std::string& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_mode & 07777;
}

// Permission bits travel in both directions: entries we write carry them to unzip, and
// entries zip wrote on Unix carry them to our reader; set-user-ID is never restored.
TEST(ZipModes, PermissionsTravelBothWays) {
    TempDir dir;
    // run.sh carries the set-user-ID bit, so the checks below show it being dropped.
    const std::pair<const char*, mode_t> files[] = {
        {"run.sh", 04755}, {"secret \xC3\xA4.txt", 0600}, {"plain.txt", 0644}};
    fs::create_directories(dir.Path() / "src");
    {
        TZipWrite own(dir.File("own.zip"));
        for (const auto& [name, mode] : files) {
            std::string path = dir.File(std::string("src/") + name);
            WriteBytes(path, name);
            ::chmod(path.c_str(), mode);
            TMemoryStream data;
            // The entry's data is the name itself, the same bytes written to the file on disk, so
            // the tree comparison matches.
            data.WriteBuffer(name, std::strlen(name));
            data.SetPosition(0);
            TZipEntryOptions options;
            // Mode carries the permission bits into the entry written by our writer.
            options.Mode = mode;
            own.AddStream(std::string("src/") + name, data, options);
        }
        own.Close();
    }
    // unzip restores our archive into unzipped, and zip then archives src with its chmod modes
    // into peer.zip for our reader.
    ASSERT_EQ(RunIn(dir.Path(), "unzip -q own.zip -d unzipped && zip -q -r peer.zip src"), 0);
    ExpectExtractsTo(dir.File("peer.zip"), dir.Path() / "ours", TreeFiles(dir.Path() / "src"),
                     {}, "src");
    for (const auto& [name, mode] : files) {
        // Comparing with mode & 0777 makes 04755 expect 0755, so a restored set-user-ID bit would
        // fail both checks.
        EXPECT_EQ(ModeOf(dir.File(std::string("unzipped/src/") + name)), mode & 0777) << name;
        EXPECT_EQ(ModeOf(dir.File(std::string("ours/src/") + name)), mode & 0777) << name;
    }
}

} // namespace
} // namespace tx::test
