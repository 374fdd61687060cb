#include "engine/FileStorer.h"

#include "engine/DestinationLayout.h"
#include "formats/AesLib.h"
#include "formats/ExtFileTools/WinCopyThread.h"
#include "formats/FileAttributes.h"
#include "formats/FileErrors.h"
#include "formats/FileUtils.h"
#include "formats/PathUtils.h"
#include "formats/zip/TZipWrite.h"

#include <cstdio>
#include <memory>
#include <sys/stat.h>

namespace tx {

namespace {

TStoreResult WorkerResult(const TCopyThread& worker, const std::string& source) {
    TStoreResult result;
    result.Code = worker.ErrorCode();
    if (result.Code != 0)
        result.Text = TransferErrorText(result.Code, source, worker.SysErrorMsg());
    return result;
}

// A single-file zip copy whose entry is AES-encrypted.
TStoreResult EncryptedZipCopy(const TBackupJobSpec& job, const std::string& source,
                              const std::string& dest) {
    TFileData data;
    if (!GetFileData(source, data))
        return {esError | ekNotFound | eoZip, TransferErrorText(esError | ekNotFound | eoZip)};
    try {
        TZipWrite zip(dest, job.Password, job.Encrypt);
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
    SetFileTimestamps(dest, data.TimeStamps);
    SetFileMode(dest, data.FileMode == 0 ? 0 : data.FileMode | S_IWUSR);
    SetFileAttr(dest, data.FileAttr & ~faDirectory);
    return {};
}

TStoreResult RunWorker(const TBackupJobSpec& job, const std::string& source,
                       const std::string& dest, const std::atomic<bool>& stop) {
    std::unique_ptr<TEncryption> cipher;
    if (job.Encrypt > 0)
        cipher = std::make_unique<TEncryption>(job.Password, job.Encrypt, kDefaultTransferBufSize);
    TStorage storage = job.Storage();
    bool compress = storage != TStorage::Plain && CompressesType(job, source);
    TCopyOptions options = storage == TStorage::ZipCopy
                               ? (compress ? TCopyOptions{coZipCompress, coCompress, coOverwrite,
                                                          coAttributes, coTimeStamp, coPermissions}
                                           : TCopyOptions{coZipCompress, coOverwrite,
                                                          coAttributes, coTimeStamp, coPermissions})
                           : compress ? TCopyOptions{coCompress, coOverwrite, coAttributes,
                                                     coTimeStamp, coPermissions}
                                      : TCopyOptions{coOverwrite, coAttributes, coTimeStamp,
                                                     coPermissions};
    TWinCopyThread worker(source, dest, cipher.get(), options);
    worker.Start();
    while (!worker.Done()) {
        if (stop)
            worker.CancelThread();
        worker.WaitFor();
    }
    return WorkerResult(worker, source);
}

} // namespace

std::string TemporaryNameOf(const std::string& destFinal) { return destFinal + "~txtmp"; }

TFileStorer::TFileStorer(const TBackupJobSpec& job, const std::atomic<bool>& stop)
    : FJob(job), FStop(stop) {}

TStoreResult TFileStorer::Store(const std::string& source, const std::string& destFinal) const {
    std::string temp = TemporaryNameOf(destFinal);
    TStoreResult result = FJob.Storage() == TStorage::ZipCopy && FJob.Encrypt > 0
                              ? EncryptedZipCopy(FJob, source, temp)
                              : RunWorker(FJob, source, temp, FStop);
    if (result.Ok() && std::rename(temp.c_str(), destFinal.c_str()) != 0)
        result = {esError | ekRename | eoCopy, TransferErrorText(esError | ekRename | eoCopy)};
    if (!result.Ok())
        std::remove(temp.c_str());
    return result;
}

} // namespace tx
