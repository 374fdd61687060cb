/*
 * Transfers one stored file (a gzip copy, a zip copy, or a plain or encrypted copy) on a
 * TCopyThread worker while the window keeps handling events. RestoreStoredFile picks the kind,
 * asks for a password when the copy is encrypted, and asks again after a decryption error.
 * RunStoredWorker writes into a TPartFile and commits it only after the worker succeeds. RunWorker
 * configures the worker, runs it in place or on its own thread, and processes events until it is
 * Done. copyThread_ points at a worker only inside RunWorker; CancelWorkers and TogglePause act on
 * it there.
 */
#include "restore/run/RestoreRun.h"

#include "formats/AesLib.h"
#include "formats/ExtFileTools/DecryptThread.h"
#include "formats/ExtFileTools/GUnZipThread.h"
#include "formats/FileErrors.h"
#include "formats/PathUtils.h"
#include "formats/zip/TZipRead.h"
#include "formats/zip/ZipThreads.h"
#include "restore/run/FileQueue.h"
#include "restore/run/PartFile.h"
#include "restore/run/WorkerSignal.h"

#include <algorithm>
#include <chrono>

namespace tx {

using Internal::kSmallStoredFile;
using Internal::TDoneSignal;
using Internal::TPartFile;
using Internal::TSignallingWorker;

namespace {

// This value is passed to every worker and to the decryption cipher.
constexpr size_t WorkerBufferSize = 524288;

// The key mode depends only on password length: a 16-character password gives 3, a 15-character
// one gives 1.
int KeyModeFor(const std::string& password) {
    return password.size() > 15 ? 3 : 1;
}

} // namespace

uint32_t TRestoreRun::RunWorker(TCopyThread* worker, TDoneSignal& done, bool small) {
    worker->SetCopyCreationTime(Options.CreationTime);
    worker->SetOverwrite(true);
    worker->SetResetArchiveBit(Options.ResetArchive);
    // copyThread_ is set before the worker runs so that CancelWorkers and TogglePause called from
    // event handling reach it; it is cleared once the worker is Done.
    copyThread_ = worker;
    worker->SetPaused(paused_);
    // A paused worker is always started on its own thread, so the loop below keeps processing
    // events while it waits.
    if (small && !paused_) {
        // The file's own progress is not shown; the window answers between files.
        worker->RunHere();
    } else {
        worker->SetOnProgress(ProgressHandler());
        worker->Start();
    }
    // The loop waits in 10 ms slices; each timeout processes window events and records the time in
    // eventsHandled_. After RunHere the worker is already Done, so no wait happens.
    while (!worker->Done())
        if (!done.WaitFor(std::chrono::milliseconds(10))) {
            prompts_.ProcessEvents();
            eventsHandled_ = std::chrono::steady_clock::now();
        }
    copyThread_ = nullptr;
    return worker->ErrorCode();
}

TFileProgressEvent TRestoreRun::ProgressHandler() {
    // A negative count announces the total of a phase; speed-limit hints are ignored.
    auto total = std::make_shared<int64_t>(0);
    return [this, total](TFileAction, int64_t count, bool) {
        if (count < 0)
            *total = -count;
        else if (*total > 0)
            prompts_.SetProgress(static_cast<int>(std::min<int64_t>(count * 100 / *total, 100)));
    };
}

void TRestoreRun::CancelWorkers() {
    if (copyThread_) {
        copyThread_->CancelThread();
        copyThread_->SetPaused(false); // a paused worker would never see the request
    }
    // Any archive reader held in rzip_ is cancelled as well.
    if (rzip_)
        rzip_->Cancel();
}

void TRestoreRun::TogglePause() {
    // The flag is kept even with no worker, so the next RunWorker starts its worker paused.
    paused_ = !paused_;
    if (copyThread_)
        copyThread_->SetPaused(paused_);
}

// Failed calls fail, Cancelled clears restoring_ so the callers' loops stop, and Skipped does
// nothing; only Restored returns true.
bool TRestoreRun::Settle(TFileOutcome outcome, const std::function<void()>& fail) {
    if (outcome == TFileOutcome::Failed)
        fail();
    else if (outcome == TFileOutcome::Cancelled)
        restoring_ = false;
    return outcome == TFileOutcome::Restored;
}

uint32_t TRestoreRun::RunStoredWorker(const std::string& source, const std::string& dest,
                                      TStoredKind kind, TEncryption* cipher, bool small) {
    // When opening the part file fails, its error is returned as the transfer code and no worker
    // is started.
    TPartFile part(dest, folder_.Get(target_, ExtractFileDir(dest)));
    if (part.Error() != 0)
        return part.Error();
    // The signal is shared so that it outlives the worker object that notifies it.
    auto done = std::make_shared<TDoneSignal>();
    std::unique_ptr<TCopyThread> worker;
    if (kind == TStoredKind::Gzip)
        worker = std::make_unique<TSignallingWorker<TGUnZipThread>>(done, source, part.Name(),
                                                                    cipher, WorkerBufferSize);
    else if (kind == TStoredKind::ZipCopy)
        worker = std::make_unique<TSignallingWorker<TUnZipThread>>(done, source, part.Name(),
                                                                   cipher, WorkerBufferSize);
    else
        worker = std::make_unique<TSignallingWorker<TDecryptThread>>(done, source, part.Name(),
                                                                     cipher, WorkerBufferSize);
    // The worker writes into the handle the part file opened.
    worker->SetDestHandle(part.TakeHandle());
    uint32_t code = RunWorker(worker.get(), *done, small);
    // A worker error is returned as it is and the part file is not committed; otherwise Commit's
    // own result is the code.
    return code != 0 ? code : part.Commit();
}

TFileOutcome TRestoreRun::RestoreStoredFile(const std::string& source, const std::string& dest,
                                            bool compressed, bool zipCopy, bool encrypted,
                                            int64_t storedSize, uint32_t& code) {
    // Only a known size of at most kSmallStoredFile counts as small; -1 (unknown) never does.
    bool small = storedSize >= 0 && storedSize <= kSmallStoredFile;
    // compressed takes precedence over zipCopy; neither gives Plain, which decrypts when a cipher
    // is given.
    TStoredKind kind = compressed ? TStoredKind::Gzip
                       : zipCopy  ? TStoredKind::ZipCopy
                                  : TStoredKind::Plain;
    // invalid tells EnsurePassword that the last password failed, so it asks again instead of
    // reusing it.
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
                // No password: the stored file is kept as it is, under the destination
                // name with the stored file's extension (".enc", ".gze", ".zip").
                code = RunStoredWorker(source, dest + ExtractFileExt(source), TStoredKind::Plain,
                                       nullptr, small);
                return code == 0 ? TFileOutcome::Restored : TFileOutcome::Failed;
            }
            // Each attempt gets a new cipher, owned by decryption_ so it stays alive while the
            // worker uses it.
            decryption_ =
                std::make_unique<TEncryption>(cryptPwd_, KeyModeFor(cryptPwd_), WorkerBufferSize);
            cipher = decryption_.get();
        }
        code = RunStoredWorker(source, dest, kind, cipher, small);
        // Only a decryption error discards the password and loops back to ask again; any other
        // result ends the loop.
        if (encrypted && ErrorKind(code) == ekDecrypt) {
            cryptPwd_.clear();
            invalid = true;
            continue;
        }
        return code == 0 ? TFileOutcome::Restored : TFileOutcome::Failed;
    }
}

} // namespace tx
