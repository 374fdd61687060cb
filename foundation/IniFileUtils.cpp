#include "foundation/IniFileUtils.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tx {

namespace {

constexpr std::string_view kUnicodeSection = "Unicode";

// Job and settings files may hold passwords: only their owner may read them. An existing
// file loses the rights of group and others (a stricter mode stays); a missing one is
// made empty with mode 0600. True when it was made here.
bool KeepToOwner(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        if ((st.st_mode & 077) != 0)
            ::chmod(path.c_str(), st.st_mode & 0700);
        return false;
    }
    if (errno != ENOENT)
        return false;
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

} // namespace

TUnicodeIniFile::TUnicodeIniFile(const std::string& fileName, bool readOnly)
    : TMemIniFile(fileName), FReadOnly(readOnly) {}

TUnicodeIniFile::TUnicodeIniFile(TUnicodeIniFile&& other) noexcept
    : TMemIniFile(std::move(other)), FReadOnly(other.FReadOnly),
      FSaveAttempted(other.FSaveAttempted), FSavedChangeCount(other.FSavedChangeCount) {
    other.FReadOnly = true;
}

TUnicodeIniFile TUnicodeIniFile::CreateForRead(const std::string& fileName) {
    return TUnicodeIniFile(fileName, true);
}

TUnicodeIniFile TUnicodeIniFile::CreateForWrite(const std::string& fileName, bool clearEntries) {
    TUnicodeIniFile ini(fileName, false);
    if (clearEntries)
        ini.Clear();
    ini.SetEncoding(ieUtf16LE);
    if (!ini.ValueExists(kUnicodeSection, "Encoding"))
        ini.WriteString(kUnicodeSection, "Encoding", "UTF-16LE");
    return ini;
}

TUnicodeIniFile::~TUnicodeIniFile() {
    if (FReadOnly || (FSaveAttempted && FSavedChangeCount == ChangeCount()))
        return;
    try {
        UpdateFile();
    } catch (...) {
        // A failed save must not end the program; callers that report it call UpdateFile.
    }
}

void TUnicodeIniFile::WriteProgramInfo(std::string_view ident, std::string_view value) {
    WriteString(kUnicodeSection, ident, value);
}

void TUnicodeIniFile::UpdateFile() {
    if (FReadOnly)
        return;
    FSaveAttempted = true;
    FSavedChangeCount = ChangeCount();
    bool made = KeepToOwner(FileName());
    try {
        TMemIniFile::UpdateFile();
    } catch (const EWriteError&) {
        if (made)
            ::unlink(FileName().c_str());
        throw;
    }
    KeepToOwner(FileName()); // a file written in place through a link
}

bool ReadIniBool(const std::string& fileName, std::string_view section, std::string_view ident,
                 bool defaultValue) {
    return TUnicodeIniFile::CreateForRead(fileName).ReadBool(section, ident, defaultValue);
}

} // namespace tx
