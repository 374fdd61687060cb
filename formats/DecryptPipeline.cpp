// Decryption of a long encrypted stream on two threads. This thread reads the ciphertext
// block by block into a small ring, decrypts each block into a buffer of its own and
// writes it; a helper thread runs the HMAC over the same blocks in order. A slot of the
// ring is read into again only once the HMAC is past it, so reading runs at most a ring
// ahead of the authentication, and the trailer is compared only after the helper has
// taken in every block.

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

constexpr size_t BlockSize = 256 * 1024; // stays in the CPU cache between the two threads
constexpr size_t RingSlots = 16;
// A thread that waits on the other is woken once this many blocks are ready for it, not
// for each block: a wake-up costs more than a block on a busy machine.
constexpr size_t WakeBatch = RingSlots / 2;
// Below this much ciphertext a second thread costs more than it saves.
constexpr int64_t MinPipedLength = 4 * BlockSize;

// The ring of ciphertext blocks between the reading thread and the HMAC thread.
class TAuthRing {
public:
    explicit TAuthRing(TFCryptContext& Ctx)
        : ctx_(Ctx), data_(std::make_unique_for_overwrite<uint8_t[]>(BlockSize * RingSlots)) {
        thread_ = std::thread([this] { Run(); });
    }
    // Stops the helper where it is (after a failure or a cancel) and joins it.
    ~TAuthRing() {
        if (thread_.joinable())
            Close(true);
    }
    TAuthRing(const TAuthRing&) = delete;
    TAuthRing& operator=(const TAuthRing&) = delete;

    // The slot for the next block (BlockSize bytes), once the helper is past its last
    // use; null when the HMAC failed.
    uint8_t* NextSlot() {
        std::unique_lock lock(mutex_);
        if (Queued() == RingSlots)
            changed_.wait(lock, [this] { return Queued() <= RingSlots - WakeBatch || failed_; });
        return failed_ ? nullptr : Slot(published_);
    }
    // Hands the slot from NextSlot, filled with Len bytes, to the helper.
    void Publish(size_t Len) {
        const std::lock_guard lock(mutex_);
        lengths_[published_ % RingSlots] = Len;
        ++published_;
        if (Queued() == WakeBatch)
            changed_.notify_all();
    }
    // Waits until every published block is authenticated; false when the HMAC failed.
    bool Finish() {
        Close(false);
        return !failed_;
    }

private:
    uint8_t* Slot(uint64_t Block) { return data_.get() + Block % RingSlots * BlockSize; }
    // Blocks handed over and not yet authenticated.
    size_t Queued() const { return static_cast<size_t>(published_ - done_); }

    void Close(bool Abort) {
        {
            const std::lock_guard lock(mutex_);
            closing_ = true;
            aborting_ = Abort;
            changed_.notify_all();
        }
        thread_.join();
    }

    void Run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            if (Queued() == 0)
                changed_.wait(lock, [this] { return Queued() >= WakeBatch || closing_; });
            if (aborting_ || Queued() == 0)
                return;
            uint8_t* block = Slot(done_);
            const size_t len = lengths_[done_ % RingSlots];
            lock.unlock();
            bool ok = true;
            try {
                ctx_.Authenticate(block, len);
            } catch (const std::exception&) {
                ok = false;
            }
            lock.lock();
            failed_ = !ok;
            if (ok)
                ++done_;
            if (failed_ || Queued() == RingSlots - WakeBatch)
                changed_.notify_all();
            if (failed_)
                return;
        }
    }

    TFCryptContext& ctx_;
    std::unique_ptr<uint8_t[]> data_;
    size_t lengths_[RingSlots] = {};
    std::mutex mutex_;
    std::condition_variable changed_;
    uint64_t published_ = 0; // blocks handed to the helper
    uint64_t done_ = 0;      // blocks the helper has authenticated
    bool closing_ = false;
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
        TAuthRing ring(FCryptCtx);
        const int64_t length = SLength - overhead;
        for (int64_t done = 0; done < length;) {
            WaitIfPaused();
            uint8_t* cipher = ring.NextSlot();
            const size_t n = static_cast<size_t>(std::min<int64_t>(length - done, BlockSize));
            if (!cipher || sSource.Read(cipher, n) != n)
                return orError;
            ring.Publish(n);
            done += static_cast<int64_t>(n);
            Progress(acDecrypt, done, SpeedLimit);
            FCryptCtx.CryptTo(cipher, plain.data(), n);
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
