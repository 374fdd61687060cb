// Decryption of a long encrypted stream on two threads. A helper thread reads the
// ciphertext block by block into a small ring and runs the HMAC over each block while it
// is still in its cache; this thread decrypts the blocks in order into a buffer of its
// own and writes them. A slot is read into again only once this thread is done with it,
// and the trailer is compared only after the helper has read and authenticated every
// block.

#include "formats/AesLib.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

namespace tx {

namespace {

constexpr size_t BlockSize = 256 * 1024; // stays in the CPU cache while it is hashed
constexpr size_t RingSlots = 16;
// A thread that waits on the other is woken once this many blocks are ready for it, not
// for each block: a wake-up costs more than a block on a busy machine.
constexpr size_t WakeBatch = RingSlots / 2;
// Below this much ciphertext a second thread costs more than it saves.
constexpr int64_t MinPipedLength = 4 * BlockSize;

// The ring of authenticated ciphertext blocks between the reading thread and this one.
class TReadRing {
public:
    TReadRing(TFCryptContext& Ctx, TStream& Source, int64_t Length)
        : ctx_(Ctx), source_(Source), left_(Length),
          data_(std::make_unique_for_overwrite<uint8_t[]>(BlockSize * RingSlots)) {
        thread_ = std::thread([this] { Run(); });
    }
    // Stops the helper where it is (after a failure or a cancel) and joins it.
    ~TReadRing() {
        if (thread_.joinable())
            Join(true);
    }
    TReadRing(const TReadRing&) = delete;
    TReadRing& operator=(const TReadRing&) = delete;

    // The next block, read and authenticated, with its length in Len; null at the end of
    // the data or when reading or the HMAC failed (see Finish).
    const uint8_t* Next(size_t& Len) {
        std::unique_lock lock(mutex_);
        if (Queued() == 0)
            changed_.wait(lock, [this] { return Queued() >= WakeBatch || ended_; });
        if (Queued() == 0)
            return nullptr;
        Len = lengths_[taken_ % RingSlots];
        return Slot(taken_);
    }
    // Gives the block from Next back to the helper.
    void Release() {
        const std::lock_guard lock(mutex_);
        ++taken_;
        if (Queued() == RingSlots - WakeBatch)
            changed_.notify_all();
    }
    // Joins the helper; true when every byte was read and authenticated.
    bool Finish() {
        Join(false);
        return !failed_ && left_ == 0;
    }

private:
    uint8_t* Slot(uint64_t Block) { return data_.get() + Block % RingSlots * BlockSize; }
    // Blocks read and not yet released.
    size_t Queued() const { return static_cast<size_t>(read_ - taken_); }

    void Join(bool Abort) {
        {
            const std::lock_guard lock(mutex_);
            aborting_ = Abort;
            changed_.notify_all();
        }
        thread_.join();
    }

    // Reads and authenticates one block into the slot; false on a failure.
    bool Fill(uint8_t* Slot, size_t Len) {
        try {
            if (source_.Read(Slot, Len) != Len)
                return false;
            ctx_.Authenticate(Slot, Len);
            return true;
        } catch (const std::exception&) {
            return false;
        }
    }

    void Run() {
        std::unique_lock lock(mutex_);
        while (left_ > 0 && !aborting_) {
            if (Queued() == RingSlots)
                changed_.wait(lock,
                              [this] { return Queued() <= RingSlots - WakeBatch || aborting_; });
            if (aborting_)
                break;
            uint8_t* slot = Slot(read_);
            const size_t len = static_cast<size_t>(std::min<int64_t>(left_, BlockSize));
            lock.unlock();
            const bool ok = Fill(slot, len);
            lock.lock();
            if (!ok) {
                failed_ = true;
                break;
            }
            lengths_[read_ % RingSlots] = len;
            ++read_;
            left_ -= static_cast<int64_t>(len);
            if (Queued() == WakeBatch)
                changed_.notify_all();
        }
        ended_ = true;
        changed_.notify_all();
    }

    TFCryptContext& ctx_;
    TStream& source_;
    int64_t left_; // bytes still to read
    std::unique_ptr<uint8_t[]> data_;
    size_t lengths_[RingSlots] = {};
    std::mutex mutex_;
    std::condition_variable changed_;
    uint64_t read_ = 0;  // blocks read and authenticated
    uint64_t taken_ = 0; // blocks this thread is done with
    bool ended_ = false; // the helper reads no more
    bool aborting_ = false;
    bool failed_ = false;
    std::thread thread_; // last: starts once everything above is ready
};

// The decrypted data of one block, wiped when freed.
class TPlainBlock {
public:
    TPlainBlock() : data_(std::make_unique_for_overwrite<uint8_t[]>(BlockSize)) {}
    ~TPlainBlock() { OPENSSL_cleanse(data_.get(), BlockSize); }
    TPlainBlock(const TPlainBlock&) = delete;
    TPlainBlock& operator=(const TPlainBlock&) = delete;
    uint8_t* data() { return data_.get(); }

private:
    std::unique_ptr<uint8_t[]> data_;
};

} // namespace

TOpResult TEncryption::DecryptStreamPiped(TStream& sSource, TStream* sDest, int64_t SLength,
                                          bool SpeedLimit,
                                          const TCancelCallback& CancelDecryption) {
    const int64_t overhead = static_cast<int64_t>(GetHeaderSize() + GetTrailerSize());
    if (SLength - overhead < MinPipedLength)
        return DecryptStreamEx(sSource, sDest, SLength, SpeedLimit, CancelDecryption);
    try {
        if (!ReadHeader(sSource))
            return orError;
        TPlainBlock plain;
        TReadRing ring(FCryptCtx, sSource, SLength - overhead);
        for (int64_t done = 0;;) {
            WaitIfPaused();
            size_t n = 0;
            const uint8_t* cipher = ring.Next(n);
            if (!cipher)
                break;
            done += static_cast<int64_t>(n);
            Progress(acDecrypt, done, SpeedLimit);
            FCryptCtx.CryptTo(cipher, plain.data(), n);
            ring.Release();
            if (sDest && sDest->Write(plain.data(), n) != n)
                return orError;
            if (CancelDecryption && CancelDecryption())
                return orUserBreak;
        }
        return ring.Finish() && ReadTrailer(sSource) ? orOk : orError;
    } catch (const std::exception&) {
        return orError;
    }
}

} // namespace tx
