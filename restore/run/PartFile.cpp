#include "restore/run/PartFile.h"

#include "formats/FileErrors.h"
#include "formats/PathUtils.h"

#include <atomic>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace tx::Internal {
namespace {

std::string TempNameBeside(const std::string& dest) {
    static std::atomic<unsigned> counter{0};
    static const std::string prefix = ".txpart-" + std::to_string(getpid()) + "-";
    // Short, so that it fits where the destination's own name just fits.
    std::string name = prefix + std::to_string(++counter);
    return AddPath(ExtractFileDir(dest), name);
}

} // namespace

TPartFile::TPartFile(std::string dest) : dest_(std::move(dest)), temp_(TempNameBeside(dest_)) {}

TPartFile::~TPartFile() {
    if (!committed_)
        unlink(temp_.c_str());
}

uint32_t TPartFile::Commit() {
    if (rename(temp_.c_str(), dest_.c_str()) != 0)
        return esError | ekRename;
    committed_ = true;
    return 0;
}

int64_t StoredFileTime(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? static_cast<int64_t>(st.st_mtim.tv_sec) : 0;
}

} // namespace tx::Internal
