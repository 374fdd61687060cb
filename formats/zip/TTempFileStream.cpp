/*
 * Creates a new file exclusively, falling back to a unique name beginning with the chosen one when
 * that name exists, and deletes the file by name in the destructor.
 */
#include "formats/zip/TTempFileStream.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace tx {

namespace {

int CreateNew(std::string& path) {
    // O_EXCL fails on any existing name, links included; only EEXIST leads to the fallback, and
    // any other error returns -1.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0 || errno != EEXIST)
        return fd;
    // mkostemp replaces the six X's in place, so the path then holds the name actually created,
    // and FName reports it.
    path += ".XXXXXX";
    return ::mkostemp(path.data(), O_CLOEXEC);
}

} // namespace

TTempFileStream::TTempFileStream(const std::string& Dir, const std::string& Name)
    : FName(Dir.empty() || Dir.back() == '/' ? Dir + Name : Dir + "/" + Name) {
    int fd = CreateNew(FName);
    if (fd < 0) {
        int code = errno;
        throw EStreamError("Cannot create file \"" + FName + "\". " + std::strerror(code), code);
    }
    SetHandle(fd);
}

TTempFileStream::~TTempFileStream() {
    ::unlink(FName.c_str());
}

} // namespace tx
