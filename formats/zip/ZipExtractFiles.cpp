// Extraction of many entries into files on two threads.
#include "formats/AesLib.h"
#include "formats/FileErrors.h"
#include "formats/PathUtils.h"
#include "formats/Pbkdf2.h"
#include "formats/SafeFormat.h"
#include "formats/zip/TZipRead.h"
#include "formats/zip/TZipStream.h"
#include "formats/zip/ZipArchiveIo.h"
#include "formats/zip/ZipRecords.h"
#include "platform/Translation.h"

#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <optional>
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

// The keys of the encrypted entries, derived in runs of consecutive jobs that fill the
// vector lanes in one batch, for both threads. A thread that needs a key of a run another
// thread is deriving derives the next run meanwhile, so the two derive side by side.
class TKeysAhead {
public:
    // Job -> key; jobs without a key (unencrypted, or the salt unreadable) are left out.
    using TDerive = std::function<std::map<size_t, TStreamKey>(size_t First, size_t End)>;

    TKeysAhead(size_t jobs, size_t run) : jobs_(jobs), run_(run), runs_((jobs + run - 1) / run) {}

    // The key of job, or none: the cipher then derives it itself.
    std::optional<TStreamKey> Take(size_t job, const TDerive& derive) {
        const size_t r = job / run_;
        std::unique_lock lock(mutex_);
        while (runs_[r] != sReady) {
            size_t claim = r;
            // The run after the one being derived, at most two runs ahead.
            while (claim < runs_.size() && claim <= r + 2 && runs_[claim] != sFree)
                ++claim;
            if (claim == runs_.size() || claim > r + 2) {
                changed_.wait(lock);
                continue;
            }
            runs_[claim] = sDeriving;
            lock.unlock();
            std::map<size_t, TStreamKey> derived;
            try {
                derived = derive(claim * run_, std::min(jobs_, (claim + 1) * run_));
            } catch (const std::exception&) {
                // the entries then derive their keys themselves
            }
            lock.lock();
            keys_.merge(derived);
            runs_[claim] = sReady;
            changed_.notify_all();
        }
        auto key = keys_.find(job);
        if (key == keys_.end())
            return std::nullopt;
        std::optional<TStreamKey> taken(std::move(key->second));
        keys_.erase(key);
        return taken;
    }

private:
    enum TRun : uint8_t { sFree, sDeriving, sReady };

    std::mutex mutex_;
    std::condition_variable changed_;
    const size_t jobs_, run_;
    std::vector<TRun> runs_;
    std::map<size_t, TStreamKey> keys_;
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

// The keys of the encrypted entries among Jobs[First, End), derived in one batch from the
// salts at the start of their data. An entry whose salt cannot be read here derives its
// key when it is extracted, and fails there if it must.
std::map<size_t, TStreamKey> TZipRead::KeysOf(const std::vector<TZipExtractJob>& Jobs, size_t First,
                                              size_t End) {
    std::vector<TStreamKey> keys;
    std::vector<size_t> jobs;
    for (size_t j = First; j < End; ++j) {
        if (Jobs[j].Index < 0 || static_cast<size_t>(Jobs[j].Index) >= FileList.size())
            continue;
        const TPkHeader& h = FileList[static_cast<size_t>(Jobs[j].Index)].Header;
        if ((h.GpFlag & ZipFormat::kFlagEncrypted) == 0)
            continue;
        try {
            FStream->SetPosition(static_cast<int64_t>(h.Offset));
            TZipFileInfo local;
            if (!Internal::ReadLocalHeader(*FStream, local))
                continue;
            TStreamKey key;
            key.KeyMode = local.KeyMode != 0 ? local.KeyMode : h.EncMode;
            const size_t saltLen = SaltLength(key.KeyMode);
            if (saltLen > 0 && FStream->Read(key.Salt.data(), saltLen) == saltLen) {
                keys.push_back(std::move(key));
                jobs.push_back(j);
            }
        } catch (const EStreamError&) {
            // derived at extraction
        }
    }
    keys = FEncryption->DeriveKeys(std::move(keys));
    std::map<size_t, TStreamKey> byJob;
    for (size_t i = 0; i < keys.size(); ++i)
        byJob.emplace(jobs[i], std::move(keys[i]));
    return byJob;
}

void TZipRead::ExtractFiles(const std::vector<TZipExtractJob>& Jobs, bool ResetArchiveBit,
                            const TZipExtractDone& Done) {
    FCancelled = false;
    TJobBoard board(Jobs.size());
    // Runs of entries whose keys fill the vector lanes in one batch, when that pays.
    const size_t run = Pbkdf2BatchSize(KeyMaterialLength(MaxKeyMode));
    std::optional<TKeysAhead> keys;
    if (FEncryption && FNumSeg <= 0 && run > 1)
        keys.emplace(Jobs.size(), run);
    auto extract = [&](TZipRead& reader, size_t job) {
        if (keys)
            if (std::optional<TStreamKey> key = keys->Take(
                    job, [&](size_t first, size_t end) { return reader.KeysOf(Jobs, first, end); }))
                reader.FEncryption->UseReadKey(std::move(*key));
        board.Finish(job, reader.ExtractThroughTemp(Jobs[job], ResetArchiveBit));
    };
    auto work = [&](TZipRead& reader) {
        size_t job = 0;
        while (!FCancelled && board.Take(job))
            extract(reader, job);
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
            extract(*this, job);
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
