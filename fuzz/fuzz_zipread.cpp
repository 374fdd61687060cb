// Feeds arbitrary bytes as a zip archive to the directory reader, the probes and the
// extractor. Every failure must surface as an EZipError, never as a crash or a hang.
#include "formats/zip/TZipRead.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

std::string ArchivePath() {
    static const std::string path = "/tmp/fuzz_zipread_" + std::to_string(::getpid()) + ".zip";
    return path;
}

void WriteInput(const uint8_t* data, size_t size) {
    FILE* f = std::fopen(ArchivePath().c_str(), "wb");
    if (f == nullptr)
        return;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
}

void ReadAndExtract(const std::string& path, const std::string& password) {
    try {
        tx::TZipRead zip(path, password, 3, 65536);
        zip.ReadDirectory();
        for (int i = 0; i < static_cast<int>(zip.Directory().size()) && i < 8; ++i) {
            tx::TMemoryStream out;
            try {
                if (password.empty())
                    zip.ExtractToStream(i, out);
                else
                    zip.ExtractToFile(i, path + ".out", false);
            } catch (const tx::EZipError&) {
            }
        }
    } catch (const tx::EZipError&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    WriteInput(data, size);
    const std::string& path = ArchivePath();
    tx::TZipCopyInfo info;
    tx::ReadZipCopyInfo(path, info);
    int mode = 0;
    tx::ProbeEncryptedNames(path, mode);
    tx::LastSegmentNumber(path);
    ReadAndExtract(path, {});
    ReadAndExtract(path, "fuzz");
    std::remove((path + ".out").c_str());
    return 0;
}
