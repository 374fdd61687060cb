#pragma once
// Byte streams shared by the file layer, the cipher, the gzip and zip code and the
// transfer workers. Read and Write move as many bytes as they can and return the count;
// an operating-system failure raises EStreamError (or a class derived from it) with the
// errno value in ErrorCode.

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace tx {

class EStreamError : public std::runtime_error {
public:
    EStreamError(const std::string& message, int code)
        : std::runtime_error(message), ErrorCode(code) {}
    int ErrorCode;
};

enum class TSeekOrigin { soBeginning, soCurrent, soEnd };

class TStream {
public:
    virtual ~TStream() = default;
    TStream() = default;
    TStream(const TStream&) = delete;
    TStream& operator=(const TStream&) = delete;

    // Up to count bytes; fewer only at the end of the data.
    virtual size_t Read(void* buffer, size_t count) = 0;
    // Returns the bytes written; fewer than count when the medium ran full part way.
    virtual size_t Write(const void* buffer, size_t count) = 0;
    virtual int64_t Seek(int64_t offset, TSeekOrigin origin) = 0;
    virtual int64_t Size();
    virtual void SetSize(int64_t size) = 0;

    int64_t Position() { return Seek(0, TSeekOrigin::soCurrent); }
    void SetPosition(int64_t pos) { Seek(pos, TSeekOrigin::soBeginning); }
    // Raise EStreamError (code EIO for a short read, ENOSPC for a short write)
    // unless exactly count bytes moved.
    void ReadBuffer(void* buffer, size_t count);
    void WriteBuffer(const void* buffer, size_t count);
};

// A growable stream in memory.
class TMemoryStream : public TStream {
public:
    size_t Read(void* buffer, size_t count) override;
    size_t Write(const void* buffer, size_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t Size() override { return static_cast<int64_t>(data_.size()); }
    void SetSize(int64_t size) override;

    const std::vector<uint8_t>& Data() const { return data_; }

private:
    std::vector<uint8_t> data_;
    size_t pos_ = 0;
};

// A stream over an open file descriptor, which it closes when freed.
class THandleStream : public TStream {
public:
    explicit THandleStream(int fd) : fd_(fd) {}
    ~THandleStream() override;

    size_t Read(void* buffer, size_t count) override;
    size_t Write(const void* buffer, size_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t Size() override;
    void SetSize(int64_t size) override;

    int Handle() const { return fd_; }
    // errno of the call that made the last Write come back short (0 when none did).
    int LastWriteError() const { return lastWriteError_; }

protected:
    THandleStream() = default;
    void SetHandle(int fd) { fd_ = fd; }

private:
    int fd_ = -1;
    int lastWriteError_ = 0;
};

} // namespace tx
