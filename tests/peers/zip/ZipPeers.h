#pragma once
// Helpers of the zip interop tests: running the peer tools, a small tree of test files,
// and extracting a whole archive through our reader to compare it with the tree.

#include "formats/zip/TZipRead.h"
#include "tests/common/TempDir.h"
#include "tests/formats/PeerTools.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <string>

namespace tx::test {

namespace fs = std::filesystem;

// Runs a shell command in dir with its output discarded; the exit code.
inline int RunIn(const fs::path& dir, const std::string& command) {
    return Shell("cd " + Quote(dir.string()) + " && " + command + " >/dev/null 2>&1");
}

inline std::string Noise(size_t n, uint32_t seed) {
    std::string s(n, '\0');
    for (auto& c : s) {
        seed = seed * 1664525 + 1013904223;
        c = static_cast<char>(seed >> 24);
    }
    return s;
}

// Relative name -> content of every file below root.
inline std::map<std::string, std::string> TreeFiles(const fs::path& root) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file())
            files[fs::relative(e.path(), root).string()] = ReadBytes(e.path().string());
    return files;
}

// A tree with an empty file, an empty folder, text, noise, a compressible file and names
// outside ASCII.
inline void MakeTree(const fs::path& root, size_t noiseSize = 300000) {
    fs::create_directories(root / "sub" / "deeper");
    fs::create_directories(root / "empty dir");
    WriteBytes((root / "empty.txt").string(), "");
    WriteBytes((root / "hello.txt").string(), "Hello, archive!\n");
    WriteBytes((root / "sub" / "noise.bin").string(), Noise(noiseSize, 7));
    std::string text;
    for (int i = 0; i < 40000; ++i)
        text += "line " + std::to_string(i) + " of a compressible text\n";
    WriteBytes((root / "sub" / "deeper" / "text.txt").string(), text);
    WriteBytes((root / "sub" / "M\xC3\xBCller \xE2\x82\xAC.txt").string(), "umlaut and euro");
}

// Lists the archive through our reader, extracts every file entry below out and checks
// that the extracted tree holds exactly the files of expected.
inline void ExpectExtractsTo(const std::string& zipPath, const fs::path& out,
                             const std::map<std::string, std::string>& expected,
                             const std::string& password = {}, const std::string& prefix = {}) {
    TZipRead zip(zipPath, password, 0);
    zip.ReadDirectory();
    for (size_t i = 0; i < zip.Directory().size(); ++i) {
        const auto& entry = zip.Directory()[i];
        fs::path dest = out / entry.Name;
        if (entry.Header.IsDir) {
            fs::create_directories(dest);
            continue;
        }
        fs::create_directories(dest.parent_path());
        zip.ExtractToFile(static_cast<int>(i), dest.string(), false);
    }
    auto got = TreeFiles(prefix.empty() ? out : out / prefix);
    ASSERT_EQ(got.size(), expected.size());
    for (const auto& [name, data] : expected) {
        ASSERT_TRUE(got.count(name)) << name;
        EXPECT_TRUE(got[name] == data) << name;
    }
}

} // namespace tx::test
