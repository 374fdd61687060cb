/*
 * Opens an archive for reading and answers bounds-checked questions about its loaded entries.
 */
#include "formats/zip/TZipRead.h"

#include "formats/FileErrors.h"
#include "formats/SafeFormat.h"
#include "formats/zip/TZipStream.h"
#include "platform/Translation.h"

namespace tx {

TZipRead::TZipRead(const std::string& ZipName, const std::string& Password, int AKeyMode,
                   int ABufSize)
    : TZip(ZipName, ABufSize) {
    try {
        // Stream errors from opening are rewrapped as EZipError with the archive name and the
        // system code.
        FStream = TZipStream::OpenRead(ZipName);
    } catch (const EStreamError& e) {
        throw EZipError(SafeFormat(_("Error opening \"%s\""), {ZipName}), esError | ekOpen,
                        e.ErrorCode, e.what());
    }
    // The cipher is set up only after the file has opened.
    InitEncryption(Password, AKeyMode);
}

TZipRead::~TZipRead() = default;

std::string TZipRead::Filename(int Index) const {
    if (Index < 0 || static_cast<size_t>(Index) >= FileList.size())
        return {};
    return FileList[static_cast<size_t>(Index)].Name;
}

bool TZipRead::IsEncrypted(int Index) const {
    if (Index < 0 || static_cast<size_t>(Index) >= FileList.size())
        return false;
    // Bit 0 of the general-purpose flag marks an encrypted entry.
    return (FileList[static_cast<size_t>(Index)].Header.GpFlag & 0x0001) != 0;
}

} // namespace tx
