#pragma once
// The byte source and sink that the cipher, the gzip code and the workers read and write:
// a file (TExtFileStream derives from TByteStream) or memory (TMemoryStream).
//
// Contract for implementations:
// - Read returns the number of bytes read; fewer than asked only at the end of the data.
// - Write returns the number of bytes written; fewer than asked means no space was left.
// - Seek moves the position and returns the new position; seeking past the end is allowed
//   (a later write fills the gap with zero bytes).
// - A failing I/O operation throws an exception derived from std::exception.

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace tx {

enum TSeekOrigin { soBeginning, soCurrent, soEnd };

class TByteStream {
public:
    virtual ~TByteStream() = default;

    virtual size_t Read(void* Buffer, size_t Count) = 0;
    virtual size_t Write(const void* Buffer, size_t Count) = 0;
    virtual int64_t Seek(int64_t Offset, TSeekOrigin Origin) = 0;
    virtual int64_t Size() = 0;

    int64_t Position() { return Seek(0, soCurrent); }
    void SetPosition(int64_t Pos) { Seek(Pos, soBeginning); }
};

// A growable stream in memory.
class TMemoryStream : public TByteStream {
public:
    TMemoryStream() = default;
    explicit TMemoryStream(std::vector<uint8_t> Bytes) : bytes_(std::move(Bytes)) {}

    size_t Read(void* Buffer, size_t Count) override;
    size_t Write(const void* Buffer, size_t Count) override;
    int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
    int64_t Size() override { return static_cast<int64_t>(bytes_.size()); }

    const std::vector<uint8_t>& Bytes() const { return bytes_; }
    // Empties the stream and moves the position to 0.
    void Clear();

private:
    std::vector<uint8_t> bytes_;
    size_t pos_ = 0;
};

} // namespace tx
