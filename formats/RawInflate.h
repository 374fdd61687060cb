#pragma once
// TRawInflate expands raw deflate data (no zlib or gzip wrapper) one buffer at a time,
// through ISA-L where the build found it and through zlib otherwise; both give the same
// bytes for every valid stream. Damaged data is refused where the decoder sees it; the
// callers' CRC check finds the rest.

#include <cstddef>
#include <cstdint>
#include <memory>

namespace tx {

class TRawInflate {
public:
    enum TResult {
        irMore,   // more input or output room is needed
        irEnd,    // the stream's last block is done and all its output given out
        irCorrupt // damaged data, or no progress is possible
    };

    TRawInflate();
    ~TRawInflate();
    TRawInflate(const TRawInflate&) = delete;
    TRawInflate& operator=(const TRawInflate&) = delete;

    // The next input; the data must stay valid until it is used up.
    void SetInput(const uint8_t* data, size_t size);
    // Input not used yet; after irEnd, the bytes that follow the stream.
    size_t InputLeft() const;
    // Expands into out[0, size); 'produced' tells how many bytes were written.
    TResult Inflate(uint8_t* out, size_t size, size_t& produced);

private:
    struct TState;
    std::unique_ptr<TState> F;
};

} // namespace tx
