#include "restore/run/PartFile.h"

#include "formats/FileErrors.h"
#include "formats/PathUtils.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tx::Internal {

TPartFile::TPartFile(std::string dest) : dest_(std::move(dest)) {
    // Short, so that it fits where the destination's own name just fits. The name is
    // taken exclusively and given back at once: the worker makes the file anew there.
    temp_ = AddPath(ExtractFileDir(dest_), ".txpart-XXXXXX");
    int fd = mkostemp(temp_.data(), O_CLOEXEC);
    if (fd < 0) {
        error_ = esError | ekCreate;
        temp_.clear();
        return;
    }
    close(fd);
    unlink(temp_.c_str());
}

TPartFile::~TPartFile() {
    if (!temp_.empty() && !committed_)
        unlink(temp_.c_str());
}

uint32_t TPartFile::Commit() {
    if (error_ != 0)
        return error_;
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
