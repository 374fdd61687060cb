#include "formats/RawInflate.h"

#include <algorithm>
#include <climits>
#include <new>

#if defined(TX_HAVE_ISAL)
#include <isa-l/igzip_lib.h>
#else
#include <zlib.h>
#endif

namespace tx {

namespace {

// Neither decoder takes more than 4 GiB in one call.
uint32_t Clamp(size_t size) {
    return static_cast<uint32_t>(std::min<size_t>(size, UINT32_MAX));
}

} // namespace

#if defined(TX_HAVE_ISAL)

struct TRawInflate::TState {
    inflate_state S;
    const uint8_t* Next = nullptr;
    size_t Left = 0;
};

TRawInflate::TRawInflate() : F(std::make_unique<TState>()) {
    isal_inflate_init(&F->S);
    F->S.crc_flag = ISAL_DEFLATE;
}

TRawInflate::~TRawInflate() = default;

void TRawInflate::SetInput(const uint8_t* data, size_t size) {
    F->Next = data;
    F->Left = size;
}

size_t TRawInflate::InputLeft() const {
    return F->Left;
}

TRawInflate::TResult TRawInflate::Inflate(uint8_t* out, size_t size, size_t& produced) {
    inflate_state& s = F->S;
    s.next_in = const_cast<uint8_t*>(F->Next);
    s.avail_in = Clamp(F->Left);
    s.next_out = out;
    s.avail_out = Clamp(size);
    const uint32_t inBefore = s.avail_in;
    int rc = isal_inflate(&s);
    size_t used = inBefore - s.avail_in;
    F->Next += used;
    F->Left -= used;
    produced = Clamp(size) - s.avail_out;
    if (rc < 0 || rc == ISAL_NEED_DICT)
        return irCorrupt;
    if (s.block_state == ISAL_BLOCK_FINISH) {
        // The decoder reads ahead whole bytes into its bit buffer; what it did not use
        // belongs to whatever follows the stream.
        size_t unused = static_cast<size_t>(std::max(s.read_in_length, 0)) / 8;
        F->Next -= unused;
        F->Left += unused;
        s.read_in_length = 0;
        s.read_in = 0;
        return irEnd;
    }
    bool stuck = produced == 0 && used == 0 && inBefore > 0 && size > 0;
    return stuck ? irCorrupt : irMore;
}

#else

struct TRawInflate::TState {
    z_stream Z{};
    size_t Left = 0; // beyond what Z holds
    ~TState() { ::inflateEnd(&Z); }
};

TRawInflate::TRawInflate() : F(std::make_unique<TState>()) {
    if (::inflateInit2(&F->Z, -MAX_WBITS) != Z_OK)
        throw std::bad_alloc();
}

TRawInflate::~TRawInflate() = default;

void TRawInflate::SetInput(const uint8_t* data, size_t size) {
    F->Z.next_in = const_cast<uint8_t*>(data);
    F->Z.avail_in = Clamp(size);
    F->Left = size - F->Z.avail_in;
}

size_t TRawInflate::InputLeft() const {
    return F->Z.avail_in + F->Left;
}

TRawInflate::TResult TRawInflate::Inflate(uint8_t* out, size_t size, size_t& produced) {
    z_stream& z = F->Z;
    if (z.avail_in == 0 && F->Left > 0) {
        z.avail_in = Clamp(F->Left);
        F->Left -= z.avail_in;
    }
    z.next_out = out;
    z.avail_out = Clamp(size);
    const uInt inBefore = z.avail_in;
    int rc = ::inflate(&z, Z_NO_FLUSH);
    produced = Clamp(size) - z.avail_out;
    if (rc == Z_STREAM_END)
        return irEnd;
    if (rc != Z_OK && rc != Z_BUF_ERROR)
        return irCorrupt;
    bool stuck = produced == 0 && z.avail_in == inBefore && inBefore > 0 && size > 0;
    return stuck ? irCorrupt : irMore;
}

#endif

} // namespace tx
