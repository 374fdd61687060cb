#pragma once
// Streams that stand in for a destination: one that fails after a number of bytes (a
// full disk or a broken device, without filling a real disk) and one that keeps nothing.

#include "formats/Streams.h"

#include <algorithm>
#include <cerrno>
#include <functional>
#include <memory>

namespace tx::test {

enum class FailMode { ShortWrite, IoError };

class FailingStream : public TMemoryStream {
public:
    FailingStream(size_t limit, FailMode mode) : limit_(limit), mode_(mode) {}
    size_t Write(const void* buffer, size_t count) override {
        size_t room = Position() < static_cast<int64_t>(limit_) ? limit_ - Position() : 0;
        if (count <= room)
            return TMemoryStream::Write(buffer, count);
        if (mode_ == FailMode::IoError)
            throw EStreamError("Input/output error", EIO);
        return TMemoryStream::Write(buffer, room);
    }

private:
    size_t limit_;
    FailMode mode_;
};

// Counts what is written and keeps nothing.
class NullStream : public TStream {
public:
    size_t Read(void*, size_t) override { return 0; }
    size_t Write(const void*, size_t count) override {
        pos_ += static_cast<int64_t>(count);
        size_ = std::max(size_, pos_);
        return count;
    }
    int64_t Seek(int64_t offset, TSeekOrigin origin) override {
        pos_ = (origin == TSeekOrigin::soBeginning ? 0
                : origin == TSeekOrigin::soCurrent ? pos_
                                                   : size_) +
               offset;
        return pos_;
    }
    int64_t Size() override { return size_; }
    void SetSize(int64_t size) override { size_ = size; }

private:
    int64_t pos_ = 0, size_ = 0;
};

// A worker whose destination is the stream that make() returns.
template <class Worker> class RedirectedWorker : public Worker {
public:
    using Worker::Worker;
    std::function<std::unique_ptr<TStream>()> make;

protected:
    std::unique_ptr<TStream> CreateDestStream() override { return make(); }
};

} // namespace tx::test
