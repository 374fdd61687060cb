#include "engine/FileStorer.h"

#include "engine/DestinationLayout.h"
#include "formats/AesLib.h"
#include "formats/ExtFileTools/WinCopyThread.h"
#include "formats/FileAttributes.h"
#include "formats/FileErrors.h"
#include "formats/FileUtils.h"
#include "formats/PathUtils.h"
#include "formats/zip/TZipWrite.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <random>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace tx {

namespace {

TStoreResult WorkerResult(const TCopyThread& worker, const std::string& source) {
    TStoreResult result;
    result.Code = worker.ErrorCode();
    if (result.Code != 0)
        result.Text = TransferErrorText(result.Code, source, worker.SysErrorMsg());
    return result;
}

// Creates the file exclusively (never through a link); 0 or errno.
int CreateNewFile(const std::string& path) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return errno;
    ::close(fd);
    return 0;
}

// Gives the complete copy the source's times, permissions and attributes through a
// handle of its own, so that a link put at its name meanwhile is not followed.
void ApplySourceData(const std::string& dest, const TFileData& data) {
    int fd = ::open(dest.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return;
    SetHandleTimestamps(fd, data.TimeStamps);
    SetHandleMode(fd, data.FileMode == 0 ? 0 : data.FileMode | S_IWUSR);
    UpdateHandleAttr(fd, dest, data.FileAttr & ~faDirectory);
    ::close(fd);
}

// A single-file zip copy whose entry is AES-encrypted.
TStoreResult EncryptedZipCopy(const TBackupJobSpec& job, const std::string& source,
                              const std::string& dest, const std::atomic<bool>& stop) {
    TFileData data;
    if (!GetFileData(source, data))
        return {esError | ekNotFound | eoZip, TransferErrorText(esError | ekNotFound | eoZip)};
    if (int rc = CreateNewFile(dest))
        return {esError | ekCreate | eoZip, SystemErrorText(rc)};
    try {
        TZipWrite zip(dest, job.Password, job.Encrypt);
        zip.SetStopFlag(&stop);
        TExtFileStream stream(source, fmOpenRead | fmShareDenyNone);
        TZipEntryOptions options;
        options.Compress = CompressesType(job, source);
        options.DosTime = UnixToDosDateTime(FileTimeToUnix(data.TimeStamps.LastWriteTime));
        options.Attr = data.FileAttr & ~faDirectory;
        options.Mode = data.FileMode & 07777;
        options.ZipCopy = true;
        zip.AddStream(ExtractFileName(source), stream, options);
        zip.Close();
    } catch (const EZipError& e) {
        return {e.ZipError, e.what()};
    } catch (const EStreamError& e) {
        return {esError | ekOpen | eoZip, e.what()};
    }
    // Like every other copy, the archive carries the source's times, permissions and
    // attributes: a restore gives them back to the file.
    ApplySourceData(dest, data);
    return {};
}

// Whether the copy is a gzip copy although the file's type is stored as it is: the
// file's own name is taken by the copy of another file (StoredSuffixAmong).
bool MovedAside(const TBackupJobSpec& job, const std::string& source,
                const std::string& destFinal) {
    return job.Storage() == TStorage::Gzip && !CompressesType(job, source) &&
           ExtractFileName(destFinal) == ExtractFileName(source) + ".gz";
}

TStoreResult RunWorker(const TBackupJobSpec& job, const std::string& source,
                       const std::string& destFinal, const std::string& dest,
                       const std::atomic<bool>& stop, const std::function<void(int64_t)>& onBytes) {
    std::unique_ptr<TEncryption> cipher;
    if (job.Encrypt > 0)
        cipher = std::make_unique<TEncryption>(job.Password, job.Encrypt, kDefaultTransferBufSize);
    TStorage storage = job.Storage();
    bool movedAside = MovedAside(job, source, destFinal);
    bool compress = (storage != TStorage::Plain && CompressesType(job, source)) || movedAside;
    // The temporary name is new: the worker creates it exclusively (no overwrite).
    TCopyOptions options =
        storage == TStorage::ZipCopy
            ? (compress ? TCopyOptions{coZipCompress, coCompress, coAttributes, coTimeStamp,
                                       coPermissions}
                        : TCopyOptions{coZipCompress, coAttributes, coTimeStamp, coPermissions})
        : compress ? TCopyOptions{coCompress, coAttributes, coTimeStamp, coPermissions}
                   : TCopyOptions{coAttributes, coTimeStamp, coPermissions};
    TWinCopyThread worker(source, dest, cipher.get(), options);
    worker.SetCreateMode(S_IRUSR | S_IWUSR); // until the source's mode is applied
    // The copy runs on this thread (a hand-over to another and back would cost a small
    // file more than its copy); the worker reports progress after every buffer, and there
    // a stop reaches it within a moment, however large the file.
    worker.SetOnProgress([&](TFileAction, int64_t count, bool) {
        if (stop)
            worker.CancelThread();
        if (onBytes && count > 0)
            onBytes(count);
    });
    if (movedAside)
        worker.SetCompressionLevel(zcNone); // its type does not compress
    worker.RunHere();
    return WorkerResult(worker, source);
}

} // namespace

constexpr std::string_view kTempMark = "~txtmp";
constexpr size_t kTempRandomLength = 12;

std::string TemporaryNameOf(const std::string& destFinal) {
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    thread_local std::mt19937_64 rng{std::random_device{}()};
    std::string name = destFinal + std::string(kTempMark) + ".";
    for (size_t i = 0; i < kTempRandomLength; ++i)
        name += kLetters[rng() % (sizeof kLetters - 1)];
    return name;
}

bool IsTemporaryName(const std::string& fileName) {
    size_t tail = kTempMark.size() + 1 + kTempRandomLength;
    if (fileName.size() <= tail)
        return false;
    std::string_view end = std::string_view(fileName).substr(fileName.size() - tail);
    return end.starts_with(kTempMark) && end[kTempMark.size()] == '.' &&
           std::all_of(end.begin() + static_cast<long>(kTempMark.size()) + 1, end.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
}

int RemoveLeftoverTemporaries(const std::string& folder) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return 0;
    int removed = 0;
    while (dirent* e = ::readdir(dir))
        if (e->d_type != DT_DIR && IsTemporaryName(e->d_name) &&
            ::unlinkat(::dirfd(dir), e->d_name, 0) == 0)
            ++removed;
    ::closedir(dir);
    return removed;
}

TFileStorer::TFileStorer(const TBackupJobSpec& job, const std::atomic<bool>& stop)
    : FJob(job), FStop(stop) {}

TStoreResult TFileStorer::Store(const std::string& source, const std::string& destFinal,
                                const std::function<void(int64_t)>& onBytes) const {
    std::string temp = TemporaryNameOf(destFinal);
    TStoreResult result = FJob.Storage() == TStorage::ZipCopy && FJob.Encrypt > 0
                              ? EncryptedZipCopy(FJob, source, temp, FStop)
                              : RunWorker(FJob, source, destFinal, temp, FStop, onBytes);
    if (result.Ok() && std::rename(temp.c_str(), destFinal.c_str()) != 0)
        result = {esError | ekRename | eoCopy, TransferErrorText(esError | ekRename | eoCopy)};
    if (!result.Ok())
        std::remove(temp.c_str());
    return result;
}

} // namespace tx
