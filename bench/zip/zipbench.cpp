// Helper of bench/zip.sh.
//   zipbench gen DIR MIB FILES   writes a tree of about MIB MiB in FILES files (text and
//                                 noise, deterministic)
//   zipbench x ARCHIVE DIR [PW]  extracts every entry of ARCHIVE below DIR with TZipRead
//                                 (two threads)
//   zipbench password TEXT       prints TEXT as a job file keeps a password
#include "formats/PasswordText.h"
#include "formats/zip/TZipRead.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string FileContent(size_t size, uint32_t seed) {
    std::string s;
    s.reserve(size);
    bool text = seed % 3 != 0;
    while (s.size() < size) {
        seed = seed * 1664525 + 1013904223;
        if (text)
            s += "record " + std::to_string(seed % 100000) + " value " +
                 std::to_string(seed >> 20) + "\n";
        else
            s += static_cast<char>(seed >> 24);
    }
    s.resize(size);
    return s;
}

int Generate(const fs::path& dir, size_t mib, size_t files) {
    size_t each = mib * 1048576 / files;
    for (size_t i = 0; i < files; ++i) {
        fs::path sub = dir / ("d" + std::to_string(i % 40));
        fs::create_directories(sub);
        size_t size = each / 2 + (i * 7919) % each; // spread around the mean
        std::ofstream(sub / ("f" + std::to_string(i) + ".dat"), std::ios::binary)
            << FileContent(size, static_cast<uint32_t>(i + 1));
    }
    return 0;
}

int Extract(const std::string& archive, const fs::path& dir, const std::string& password) {
    int failed = 0;
    try {
        tx::TZipRead zip(archive, password, 0);
        zip.ReadDirectory();
        std::vector<tx::TZipExtractJob> jobs;
        for (size_t i = 0; i < zip.Directory().size(); ++i) {
            const auto& e = zip.Directory()[i];
            fs::path dest = dir / e.Name;
            fs::create_directories(e.Header.IsDir ? dest : dest.parent_path());
            if (!e.Header.IsDir)
                jobs.push_back({static_cast<int>(i), dest.string()});
        }
        zip.ExtractFiles(jobs, false, [&](size_t job, const tx::EZipError* e) {
            if (e == nullptr)
                return;
            std::fprintf(stderr, "%s: %s (%x) %s\n", jobs[job].Dest.c_str(), e->what(), e->ZipError,
                         e->SysErrorMsg.c_str());
            failed = 1;
        });
    } catch (const tx::EZipError& e) {
        std::fprintf(stderr, "%s (%x) %s\n", e.what(), e.ZipError, e.SysErrorMsg.c_str());
        return 1;
    }
    return failed;
}

} // namespace

int main(int argc, char** argv) {
    std::string cmd = argc > 1 ? argv[1] : "";
    if (cmd == "gen" && argc == 5)
        return Generate(argv[2], std::stoul(argv[3]), std::stoul(argv[4]));
    if (cmd == "x" && (argc == 4 || argc == 5))
        return Extract(argv[2], argv[3], argc == 5 ? argv[4] : "");
    if (cmd == "password" && argc == 3) { // the form a job file keeps a password in
        std::printf("%s\n", tx::EncryptPasswordText(tx::BuildTextKey(), argv[2]).c_str());
        return 0;
    }
    std::fprintf(stderr, "usage: zipbench gen DIR MIB FILES | zipbench x ARCHIVE DIR [PW] | "
                         "zipbench password TEXT\n");
    return 2;
}
