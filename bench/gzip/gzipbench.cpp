// Benchmark driver for gzip copies.
//   gzipbench gen FILE MIB    writes MIB MiB of mixed text (words, numbers, short lines)
//   gzipbench zip SRC DST     writes a gzip copy with the worker (default level)
//   gzipbench unzip SRC DST   expands a gzip copy with the worker
#include "formats/ExtFileTools/GUnZipThread.h"
#include "formats/ExtFileTools/GZipThread.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

int Generate(const char* path, long mib) {
    static const char* words[] = {"backup",   "restore", "mail",     "profile", "folder",
                                  "archive",  "the",     "of",       "and",     "to",
                                  "message",  "inbox",   "Tresorix", "copy",    "verify",
                                  "schedule", "file",    "size",     "date",    "user"};
    std::ofstream out(path, std::ios::binary);
    std::string line;
    uint64_t x = 88172645463325252ull;
    const uint64_t total = static_cast<uint64_t>(mib) << 20;
    for (uint64_t written = 0; written < total;) {
        line.clear();
        for (int w = 0; w < 12; ++w) {
            x ^= x << 13;
            x ^= x >> 7;
            x ^= x << 17;
            line += words[x % 20];
            line += (x >> 20) % 5 == 0 ? std::to_string((x >> 8) % 1000000) + " " : " ";
        }
        line.back() = '\n';
        size_t n = static_cast<size_t>(std::min<uint64_t>(line.size(), total - written));
        out.write(line.data(), static_cast<std::streamsize>(n));
        written += n;
    }
    return out ? 0 : 1;
}

int Run(tx::TCopyThread& worker) {
    worker.SetOverwrite(true);
    worker.Start();
    worker.WaitFor();
    if (worker.ErrorCode() != 0)
        std::fprintf(stderr, "error %x %s\n", worker.ErrorCode(), worker.SysErrorMsg().c_str());
    return worker.ErrorCode() == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "gen" && argc == 4)
        return Generate(argv[2], std::atol(argv[3]));
    if (mode == "zip" && argc == 4) {
        tx::TGZipThread worker(argv[2], argv[3]);
        return Run(worker);
    }
    if (mode == "unzip" && argc == 4) {
        tx::TGUnZipThread worker(argv[2], argv[3]);
        return Run(worker);
    }
    std::fprintf(stderr, "usage: gzipbench gen FILE MIB | zip SRC DST | unzip SRC DST\n");
    return 2;
}
