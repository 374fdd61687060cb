#include "restore/run/RestoreRun.h"

#include "formats/AesLib.h"
#include "formats/ExtFileTools/CopyThread.h"
#include "formats/FileErrors.h"
#include "formats/zip/TZipRead.h"

#include <chrono>
#include <thread>

namespace tx {
namespace {

constexpr int WorkerBufferSize = 524288;

int KeyModeFor(const std::string& password) {
    return password.size() > 15 ? 3 : 1;
}

} // namespace

uint32_t TRestoreRun::RunWorker(TCopyThread* worker) {
    worker->SetCopyCreationTime(Options.CreationTime);
    worker->SetOverwrite(true);
    worker->SetResetArchiveBit(Options.ResetArchive);
    auto total = std::make_shared<int64_t>(0);
    worker->SetOnProgress([this, total](TFileAction, int64_t count, bool) {
        if (count < 0)
            *total = -count;
        else if (*total > 0)
            prompts_.SetProgress(static_cast<int>(count * 100 / *total));
    });
    copyThread_ = worker;
    worker->Start();
    while (!worker->Done()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        prompts_.ProcessEvents();
    }
    copyThread_ = nullptr;
    return worker->ErrorCode();
}

void TRestoreRun::CancelWorkers() {
    if (copyThread_)
        copyThread_->CancelThread();
    if (rzip_)
        rzip_->Cancel();
}

void TRestoreRun::TogglePause() {
    paused_ = !paused_;
    if (copyThread_)
        copyThread_->SetPaused(paused_);
}

TFileOutcome TRestoreRun::RestoreStoredFile(const std::string& source, const std::string& dest,
                                            bool compressed, bool zipCopy, bool encrypted,
                                            uint32_t& code) {
    bool invalid = false;
    for (;;) {
        TEncryption* cipher = nullptr;
        if (encrypted) {
            TPasswordAnswer answer = EnsurePassword(source, invalid, true);
            if (answer == paCancel)
                return TFileOutcome::Cancelled;
            if (answer == paSkip)
                return TFileOutcome::Skipped;
            if (cryptPwd_.empty()) {
                // No password: the stored file is kept as it is, marked as encrypted.
                TCopyThread keep(source, dest + ".enc", WorkerBufferSize);
                code = RunWorker(&keep);
                return code == 0 ? TFileOutcome::Restored : TFileOutcome::Failed;
            }
            decryption_ =
                std::make_unique<TEncryption>(cryptPwd_, KeyModeFor(cryptPwd_), WorkerBufferSize);
            cipher = decryption_.get();
        }
        std::unique_ptr<TCopyThread> worker;
        if (compressed)
            worker = std::make_unique<TGUnZipThread>(source, dest, cipher, WorkerBufferSize);
        else if (zipCopy)
            worker = std::make_unique<TUnZipThread>(source, dest, cipher, WorkerBufferSize);
        else
            worker = std::make_unique<TDecryptThread>(source, dest, cipher, WorkerBufferSize);
        code = RunWorker(worker.get());
        if (encrypted && ErrorKind(code) == ekDecrypt) {
            cryptPwd_.clear();
            invalid = true;
            continue;
        }
        return code == 0 ? TFileOutcome::Restored : TFileOutcome::Failed;
    }
}

} // namespace tx
