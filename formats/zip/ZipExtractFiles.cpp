// Extraction of many entries into files on two threads.
#include "formats/FileErrors.h"
#include "formats/PathUtils.h"
#include "formats/SafeFormat.h"
#include "formats/zip/TZipRead.h"
#include "formats/zip/TZipStream.h"
#include "platform/Translation.h"

#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <fcntl.h>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace tx {

namespace {

// The jobs of one ExtractFiles call: handed out in order, their outcomes collected.
class TJobBoard {
public:
    explicit TJobBoard(size_t count) : outcomes_(count), finished_(count, false) {}

    // The next job to begin; false when none is left.
    bool Take(size_t& job) {
        std::lock_guard lock(mutex_);
        if (stopped_ || next_ == outcomes_.size())
            return false;
        job = next_++;
        return true;
    }
    void Finish(size_t job, std::unique_ptr<EZipError> error) {
        std::lock_guard lock(mutex_);
        outcomes_[job] = std::move(error);
        finished_[job] = true;
        changed_.notify_all();
    }
    // No job is handed out any more.
    void Stop() {
        std::lock_guard lock(mutex_);
        stopped_ = true;
    }
    // Reports the finished jobs that follow the last reported one; with wait, until every
    // job handed out is reported.
    void Report(const TZipExtractDone& done, bool wait) {
        std::unique_lock lock(mutex_);
        for (;;) {
            if (reported_ < next_ && !finished_[reported_] && wait)
                changed_.wait(lock, [&] { return finished_[reported_]; });
            if (reported_ == next_ || !finished_[reported_])
                return;
            const size_t job = reported_++;
            std::unique_ptr<EZipError> error = std::move(outcomes_[job]);
            lock.unlock();
            if (done)
                done(job, error.get());
            lock.lock();
        }
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::unique_ptr<EZipError>> outcomes_;
    std::vector<bool> finished_;
    size_t next_ = 0, reported_ = 0;
    bool stopped_ = false;
};

} // namespace

std::unique_ptr<TZipRead> TZipRead::Twin() const {
    auto twin = std::make_unique<TZipRead>(ZName, std::string(), 0, static_cast<int>(FBufferSize));
    if (FEncryption) {
        twin->FEncryption = FEncryption->Copy();
        twin->FEncrypt = true;
    }
    twin->FileList = FileList;
    twin->bod = bod;
    twin->FNumSeg = FNumSeg;
    twin->FCurSeg = FCurSeg;
    twin->FIsTemp = FIsTemp;
    twin->fZipTmpDir = fZipTmpDir;
    twin->SetOnProgress(FOnProgress);
    return twin;
}

std::unique_ptr<EZipError> TZipRead::ExtractThroughTemp(const TZipExtractJob& Job,
                                                        bool ResetArchiveBit) {
    if (Job.IntoPart)
        return Caught([&] { ExtractToFile(Job.Index, Job.Dest, ResetArchiveBit); });
    std::string temp = IncludeTrailingPathDelimiter(ExtractFileDir(Job.Dest)) + "." +
                       ExtractFileName(Job.Dest) + "-XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        return std::make_unique<EZipError>(SafeFormat(_("Error reading from \"%s\""), {ZName}),
                                           esError | ekCreate, errno, SystemErrorText(errno));
    ::close(fd);
    std::unique_ptr<EZipError> error = Caught([&] {
        ExtractToFile(Job.Index, temp, ResetArchiveBit);
        if (::rename(temp.c_str(), Job.Dest.c_str()) != 0)
            Raise(_("Error reading from \"%s\""), ZName, esError | ekRename,
                  SystemErrorText(errno));
    });
    if (error)
        ::unlink(temp.c_str());
    return error;
}

std::unique_ptr<EZipError> TZipRead::Caught(const std::function<void()>& Work) const {
    try {
        Work();
        return nullptr;
    } catch (const EZipError& e) {
        return std::make_unique<EZipError>(e);
    } catch (const std::exception& e) {
        return std::make_unique<EZipError>(SafeFormat(_("Error reading from \"%s\""), {ZName}),
                                           esError | ekRead, 0, e.what());
    }
}

void TZipRead::ExtractFiles(const std::vector<TZipExtractJob>& Jobs, bool ResetArchiveBit,
                            const TZipExtractDone& Done) {
    FCancelled = false;
    TJobBoard board(Jobs.size());
    auto work = [&](TZipRead& reader) {
        size_t job = 0;
        while (!FCancelled && board.Take(job))
            board.Finish(job, reader.ExtractThroughTemp(Jobs[job], ResetArchiveBit));
    };
    std::unique_ptr<TZipRead> twin;
    if (Jobs.size() > 1 && FNumSeg <= 0 && !FProcessEvents && !FOnTimeout) {
        try {
            twin = Twin();
        } catch (const EZipError&) {
            // One thread then does it all.
        }
    }
    std::thread second;
    // Whatever Done does, the second thread ends before its reader goes.
    auto joined = [&] {
        board.Stop();
        if (second.joinable())
            second.join();
        FTwin = nullptr;
    };
    if (twin) {
        FTwin = twin.get();
        second = std::thread(work, std::ref(*twin));
    }
    try {
        size_t job = 0;
        while (!FCancelled && board.Take(job)) {
            board.Finish(job, ExtractThroughTemp(Jobs[job], ResetArchiveBit));
            board.Report(Done, false);
        }
        board.Stop();
        board.Report(Done, true);
    } catch (...) {
        joined();
        throw;
    }
    joined();
    if (twin && twin->FErrorFlag)
        FErrorFlag = true;
}

} // namespace tx
