#include "restore/run/StoredFileInfo.h"

#include "formats/ExtFileStream.h"
#include "formats/ExtFileTools/GZipFormat.h"
#include "formats/zip/TZipRead.h"

namespace tx {

bool ExamineGzipCopy(const std::string& path, TStoredFileInfo& info) {
    TGzHeaderInfo header;
    try {
        TExtFileStream stream(path, fmOpenRead | fmShareDenyNone);
        if (ReadGzHeader(stream, header) != 0)
            return false;
    } catch (const EStreamError&) {
        return false;
    }
    info.Name = header.FileName;
    info.Encrypted = header.KeyMode >= 0;
    info.KeyMode = info.Encrypted ? header.KeyMode : 0;
    info.Size = static_cast<int64_t>(header.UncompressedSize);
    return true;
}

TZipCopyKind ExamineZipCopy(const std::string& path, TStoredFileInfo& info) {
    TZipCopyInfo zip;
    int kind = ReadZipCopyInfo(path, zip);
    if (kind != zkSingleFileCopy)
        return kind == zkOtherArchive ? zkOtherArchive : zkUnreadable;
    info.Name = zip.Name;
    info.Encrypted = zip.Encrypted;
    info.KeyMode = zip.KeyMode;
    info.Size = static_cast<int64_t>(zip.USize);
    return zkSingleFileCopy;
}

} // namespace tx
