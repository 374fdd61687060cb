/*
 * Reads and writes the two run times kept in the destination's state file, as 64-bit keys of one
 * "State" section; a key that is absent reads as 0. Before writing, it removes a symbolic link at
 * the file's name, so the record becomes a new file there and leaves the link's target untouched.
 */
#include "engine/BackupState.h"

#include "formats/PathUtils.h"
#include "foundation/IniFileUtils.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace tx {

namespace {
constexpr const char* kSection = "State";
}

TBackupState ReadBackupState(const std::string& destRoot) {
    auto ini = TUnicodeIniFile::CreateForRead(AddPath(destRoot, kStateFileName));
    TBackupState state;
    state.LastFull = ini.ReadInt64(kSection, "LastFull", 0);
    state.LastRun = ini.ReadInt64(kSection, "LastRun", 0);
    return state;
}

int WriteBackupState(const std::string& destRoot, const TBackupState& state) {
    std::string path = AddPath(destRoot, kStateFileName);
    // The record is written beside a link at its name, never through it.
    struct stat st {};
    // When lstat fails because there is no file yet, the write goes ahead. A link that cannot be
    // unlinked stops the write and returns that errno.
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode) && ::unlink(path.c_str()) != 0)
        return errno;
    try {
        auto ini = TUnicodeIniFile::CreateForWrite(path, true);
        ini.WriteInt64(kSection, "LastFull", state.LastFull);
        ini.WriteInt64(kSection, "LastRun", state.LastRun);
        ini.UpdateFile();
    } catch (const EWriteError& e) {
        // A write error that carries no code still returns a nonzero value, so the caller never
        // reads it as success.
        return e.ErrorCode() ? e.ErrorCode() : 5;
    }
    return 0;
}

} // namespace tx
