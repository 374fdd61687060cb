#pragma once
// Streams and helpers for the cipher tests.

#include "formats/AesLib.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

namespace tx::Testing {

inline std::vector<uint8_t> Pattern(size_t n) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = static_cast<uint8_t>(i * 7 + i / 251);
    return v;
}

// A memory stream holding bytes, positioned at the start.
class TBytesStream : public TMemoryStream {
public:
    explicit TBytesStream(const std::vector<uint8_t>& bytes) {
        Write(bytes.data(), bytes.size());
        SetPosition(0);
    }
};

// Encrypts plain as one encrypted stream with a fresh object.
inline std::vector<uint8_t> Encrypt(const std::string& pwd, int mode,
                                    const std::vector<uint8_t>& plain, size_t bufSize = 64) {
    TEncryption crypt(pwd, mode, bufSize);
    TBytesStream src(plain);
    TMemoryStream dst;
    EXPECT_EQ(crypt.EncryptStreamEx(src, dst, false), orOk);
    return dst.Data();
}

// A memory stream whose reads or writes fail once Limit bytes have passed: it throws
// (Throw) or comes back short, as a full disk or a truncated file does.
class TFailingStream : public TMemoryStream {
public:
    TFailingStream(size_t limit, bool fail_reads, bool throws)
        : limit_(limit), failReads_(fail_reads), throws_(throws) {}

    size_t Read(void* buffer, size_t count) override {
        return failReads_ ? Pass(count, [&](size_t n) { return TMemoryStream::Read(buffer, n); })
                          : TMemoryStream::Read(buffer, count);
    }
    size_t Write(const void* buffer, size_t count) override {
        return failReads_ ? TMemoryStream::Write(buffer, count)
                          : Pass(count, [&](size_t n) { return TMemoryStream::Write(buffer, n); });
    }

private:
    template <class F> size_t Pass(size_t count, F op) {
        if (passed_ + count > limit_) {
            if (throws_)
                throw EStreamError("Input/output error", EIO);
            count = limit_ - passed_;
        }
        const size_t n = op(count);
        passed_ += n;
        return n;
    }

    size_t limit_;
    size_t passed_ = 0;
    bool failReads_;
    bool throws_;
};

} // namespace tx::Testing
