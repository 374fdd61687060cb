/*
 * Gives each restored file a fresh temporary sibling with a random name and later renames it onto
 * the destination, or removes it in the destructor. With an open folder fd, every call is made
 * relative to that fd using only the last path component (At). With AT_FDCWD, the name is created
 * and freed at once, so only the path is handed on. Commit expects the caller to have written the
 * file under Name() first.
 */
#include "restore/run/PartFile.h"

#include "formats/FileErrors.h"
#include "formats/PathUtils.h"

#include <cerrno>
#include <cstdlib>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tx::Internal {

namespace {

constexpr int kNameTries = 100;

// Unpredictable bytes, taken from the kernel a block at a time rather than per name.
uint8_t RandomByte() {
    // The block refills 256 bytes per kernel call, so most names cost no system call; used starts
    // at the end, so the first call fills the block.
    thread_local uint8_t block[256];
    thread_local size_t used = sizeof block;
    if (used == sizeof block) {
        size_t got = 0;
        while (got < sizeof block) {
            ssize_t n = getrandom(block + got, sizeof block - got, 0);
            if (n > 0)
                got += static_cast<size_t>(n);
        }
        used = 0;
    }
    return block[used++];
}

// ".txpart-" and six random letters, digits, '-' or '_': short, so that it fits where
// the destination's own name just fits.
std::string PartName() {
    static constexpr char kChars[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    static_assert(sizeof kChars - 1 == 64);
    std::string name = ".txpart-";
    for (int i = 0; i < 6; ++i)
        name += kChars[RandomByte() % 64];
    return name;
}

} // namespace

TPartFile::TPartFile(std::string dest, int dirFd) : dest_(std::move(dest)), dirFd_(dirFd) {
    std::string dir = ExtractFileDir(dest_);
    // Only EEXIST, a name already taken, leads to another try, up to 100; any other failure stops
    // at once.
    for (int i = 0; i < kNameTries && fd_ < 0; ++i) {
        temp_ = AddPath(dir, PartName());
        fd_ = openat(dirFd_, At(temp_), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd_ < 0 && errno != EEXIST)
            break;
    }
    if (fd_ < 0) {
        error_ = esError | ekCreate;
        temp_.clear();
    } else if (dirFd_ == AT_FDCWD) {
        close(fd_);
        fd_ = -1;
        unlink(temp_.c_str());
    }
}

TPartFile::~TPartFile() {
    if (fd_ >= 0)
        close(fd_);
    // A Commit whose rename failed leaves committed_ false, so the temporary file is removed here.
    if (!temp_.empty() && !committed_)
        unlinkat(dirFd_, At(temp_), 0);
}

const char* TPartFile::At(const std::string& path) const {
    if (dirFd_ == AT_FDCWD)
        return path.c_str();
    // dirFd_ is the destination's own folder, so "/t/a/b.txt" is passed as "b.txt".
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path.c_str() : path.c_str() + slash + 1;
}

int TPartFile::TakeHandle() {
    int fd = fd_;
    fd_ = -1;
    return fd;
}

uint32_t TPartFile::Commit() {
    if (error_ != 0)
        return error_;
    if (fd_ >= 0) {
        close(fd_);
        fd_ = -1;
    }
    if (renameat(dirFd_, At(temp_), dirFd_, At(dest_)) != 0)
        return esError | ekRename;
    committed_ = true;
    return 0;
}

int64_t StoredFileTime(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? static_cast<int64_t>(st.st_mtim.tv_sec) : 0;
}

} // namespace tx::Internal
