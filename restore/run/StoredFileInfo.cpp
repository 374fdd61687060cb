#include "restore/run/StoredFileInfo.h"

#include "formats/zip/TZipRead.h"

namespace tx {

TZipCopyKind ExamineZipCopy(const std::string& path, TStoredFileInfo& info) {
    TZipCopyInfo zip;
    int kind = ReadZipCopyInfo(path, zip);
    if (kind == zkSingleFileCopy) {
        info.Name = zip.Name;
        info.Encrypted = zip.Encrypted;
        info.KeyMode = zip.KeyMode;
        info.Size = static_cast<int64_t>(zip.USize);
    }
    return kind == zkSingleFileCopy ? zkSingleFileCopy
           : kind == zkOtherArchive ? zkOtherArchive
                                    : zkUnreadable;
}

} // namespace tx
