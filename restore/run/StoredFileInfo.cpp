#include "restore/run/StoredFileInfo.h"

#include "formats/AesLib.h"
#include "formats/ExtFileStream.h"
#include "formats/ExtFileTools/GZipFormat.h"
#include "formats/zip/TZipRead.h"
#include "formats/zip/ZipArchiveIo.h"

namespace tx {

namespace {

constexpr size_t kProbeBufSize = 4096;

std::unique_ptr<TExtFileStream> OpenStored(const std::string& path) {
    try {
        return std::make_unique<TExtFileStream>(path, fmOpenRead | fmShareDenyNone);
    } catch (const EStreamError&) {
        return nullptr;
    }
}

bool ReadOwnGzipHeader(TStream& stream, TGzHeaderInfo& header) {
    try {
        return ReadGzHeader(stream, header) == 0 && header.HasSizes;
    } catch (const EStreamError&) {
        return false;
    }
}

// The first bytes of the file, fewer when it is shorter.
std::string LeadingBytes(const std::string& path, size_t count) {
    auto stream = OpenStored(path);
    std::string bytes(count, '\0');
    try {
        bytes.resize(stream ? stream->Read(bytes.data(), count) : 0);
    } catch (const EStreamError&) {
        bytes.clear();
    }
    return bytes;
}

// The first local header, and whether it is the one of a single-file zip copy.
bool ReadOwnZipHeader(TStream& stream, TZipFileInfo& local) {
    try {
        return Internal::ReadLocalHeader(stream, local) &&
               (local.Flag & ZipFormat::kFlagZipCopy) != 0;
    } catch (const EStreamError&) {
        return false;
    }
}

// Positions the stream at the encrypted stream of a copy and gives its key mode; false
// when the file is no encrypted copy of ours.
bool SeekEncryptedData(TStream& stream, const std::string& path, int& keyMode) {
    if (IsEncryptedCopyName(path)) {
        TEncFileHeader header;
        if (!ReadEncFileHeader(stream, header) || !header.Present)
            return false;
        keyMode = header.KeyMode;
        return true;
    }
    if (IsEncryptedGzipCopyName(path)) {
        TGzHeaderInfo header;
        if (!ReadOwnGzipHeader(stream, header) || header.KeyMode < 0)
            return false;
        keyMode = header.KeyMode;
        return true;
    }
    TZipFileInfo local;
    if (!IsZipName(path) || !ReadOwnZipHeader(stream, local) ||
        (local.Flag & ZipFormat::kFlagEncrypted) == 0)
        return false;
    keyMode = local.KeyMode;
    return true;
}

} // namespace

bool ExamineGzipCopy(const std::string& path, TStoredFileInfo& info) {
    auto stream = OpenStored(path);
    TGzHeaderInfo header;
    try {
        if (!stream || ReadGzHeader(*stream, header) != 0)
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
    if (kind == zkSingleFileCopy) {
        info.Name = zip.Name;
        info.Encrypted = zip.Encrypted;
        info.KeyMode = zip.KeyMode;
        info.Size = static_cast<int64_t>(zip.USize);
        return zkSingleFileCopy;
    }
    if (kind == zkOtherArchive)
        return zkOtherArchive;
    // No end record: a copy of ours cut short, or a user's own file of that name. We
    // never write an empty copy; a local header that is cut or carries the mark of our
    // copies is a damaged copy.
    std::string lead = LeadingBytes(path, 4);
    if (lead.empty())
        return zkUnreadable;
    if (lead != std::string("PK\x03\x04", 4))
        return zkOtherArchive;
    auto stream = OpenStored(path);
    TZipFileInfo local;
    try {
        if (!stream || !Internal::ReadLocalHeader(*stream, local))
            return zkUnreadable;
    } catch (const EStreamError&) {
        return zkUnreadable;
    }
    return (local.Flag & ZipFormat::kFlagZipCopy) != 0 ? zkUnreadable : zkOtherArchive;
}

bool IsOwnGzipCopy(const std::string& path, bool encrypted) {
    // Our header always has the extra field; one that is cut is a damaged copy of ours.
    std::string lead = LeadingBytes(path, 4);
    if (lead.size() < 4 || lead[0] != '\x1f' || lead[1] != '\x8b' || !(lead[3] & gzFlagExtra))
        return false;
    auto stream = OpenStored(path);
    TGzHeaderInfo header;
    try {
        if (!stream || ReadGzHeader(*stream, header) != 0)
            return true;
    } catch (const EStreamError&) {
        return true;
    }
    return header.HasSizes && (header.KeyMode >= 0) == encrypted;
}

bool IsOwnEncryptedCopy(const std::string& path) {
    auto stream = OpenStored(path);
    TEncFileHeader header;
    return stream && ReadEncFileHeader(*stream, header) && header.Present;
}

TMappedName MapStoredFile(const std::string& path, const std::string& name, bool unpackGz,
                          bool unpackZip) {
    TMappedName mapped = MapStoredName(name, unpackGz, unpackZip);
    TStoredFileInfo stored;
    bool own = mapped.Compressed      ? IsOwnGzipCopy(path, mapped.Encrypted)
               : mapped.ZipCompressed ? ExamineZipCopy(path, stored) != zkOtherArchive
               : mapped.Encrypted     ? IsOwnEncryptedCopy(path)
                                      : true;
    return own ? mapped : TMappedName{name};
}

TPasswordFit CheckCopyPassword(const std::string& path, const std::string& password) {
    if (!IsEncryptedCopyName(path) && !IsEncryptedGzipCopyName(path) && !IsZipName(path))
        return TPasswordFit::NotEncrypted;
    auto stream = OpenStored(path);
    int keyMode = 0;
    if (!stream || !SeekEncryptedData(*stream, path, keyMode))
        return TPasswordFit::NotEncrypted;
    TEncryption cipher(password, keyMode, kProbeBufSize);
    try {
        return cipher.ReadHeader(*stream) ? TPasswordFit::Fits : TPasswordFit::Wrong;
    } catch (const EStreamError&) {
        return TPasswordFit::Wrong;
    }
}

} // namespace tx
