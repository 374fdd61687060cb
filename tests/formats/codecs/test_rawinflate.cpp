// The raw inflate behind every expanding path: the same bytes as zlib for every kind of
// block, fed in odd pieces into a small output buffer, the bytes after the stream left
// unread, and damaged streams refused.

#include "formats/RawInflate.h"
#include "tests/formats/GzipCraft.h"
#include "tests/formats/SampleData.h"

#include <gtest/gtest.h>
#include <zlib.h>

namespace tx {
namespace {

// Raw deflate with a flush in the middle, as a writer that syncs between chunks makes it.
std::string DeflateWithFlush(const std::string& data, int flush) {
    z_stream zs{};
    deflateInit2(&zs, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&zs, data.size()) + 64, '\0');
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = static_cast<uInt>(out.size());
    size_t half = data.size() / 2;
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    zs.avail_in = static_cast<uInt>(half);
    deflate(&zs, flush);
    zs.avail_in = static_cast<uInt>(data.size() - half);
    deflate(&zs, Z_FINISH);
    out.resize(zs.total_out);
    deflateEnd(&zs);
    return out;
}

struct TInflateResult {
    std::string Out;
    TRawInflate::TResult Last = TRawInflate::irMore;
    size_t Left = 0;
};

// Feeds the stream in pieces of 'piece' bytes and expands into 1000-byte buffers.
TInflateResult InflatePieces(const std::string& stream, size_t piece) {
    TRawInflate inflater;
    TInflateResult r;
    std::vector<uint8_t> out(1000);
    size_t fed = 0;
    while (r.Last == TRawInflate::irMore) {
        if (inflater.InputLeft() == 0) {
            if (fed == stream.size())
                break;
            size_t n = std::min(piece, stream.size() - fed);
            inflater.SetInput(reinterpret_cast<const uint8_t*>(stream.data()) + fed, n);
            fed += n;
        }
        size_t produced = 0;
        r.Last = inflater.Inflate(out.data(), out.size(), produced);
        r.Out.append(reinterpret_cast<char*>(out.data()), produced);
    }
    r.Left = inflater.InputLeft() + stream.size() - fed;
    return r;
}

struct StreamCase {
    const char* Name;
    std::string Data;
    std::string Stream;
};

std::vector<StreamCase> StreamCases() {
    std::string text = test::SampleText(300000);
    std::string noise = test::RandomBytes(200000);
    return {
        {"empty", "", test::RawDeflate("")},
        {"stored_blocks", noise, test::RawDeflate(noise, 0)},
        {"fixed_huffman", "abc", test::RawDeflate("abc", 1)},
        {"dynamic_text", text, test::RawDeflate(text, 9)},
        {"text_then_noise", text + noise, test::RawDeflate(text + noise)},
        {"sync_flush_inside", text, DeflateWithFlush(text, Z_SYNC_FLUSH)},
        {"full_flush_inside", text, DeflateWithFlush(text, Z_FULL_FLUSH)},
    };
}

TEST(RawInflate, GivesZlibsBytesAndLeavesWhatFollows) {
    const std::string after = "\x1f\x8b trailer and the next member";
    for (const auto& c : StreamCases())
        for (size_t piece : {size_t{1}, size_t{777}, size_t{1} << 20}) {
            SCOPED_TRACE(std::string(c.Name) + " piece " + std::to_string(piece));
            TInflateResult r = InflatePieces(c.Stream + after, piece);
            EXPECT_EQ(r.Last, TRawInflate::irEnd);
            EXPECT_TRUE(r.Out == c.Data);
            EXPECT_EQ(r.Left, after.size());
        }
}

struct DamagedCase {
    const char* Name;
    std::string Stream;
};

TEST(RawInflate, DamagedStreamsNeverEnd) {
    std::string text = test::SampleText(100000);
    std::string good = test::RawDeflate(text);
    std::string flipped = good;
    flipped[flipped.size() / 2] = static_cast<char>(flipped[flipped.size() / 2] ^ 0x55);
    const std::vector<DamagedCase> cases = {
        {"reserved_block_type", std::string("\x07\x00\x00", 3)},
        {"stored_length_mismatch", std::string("\x01\x05\x00\x00\x00", 5) + "abcde"},
        {"distance_before_start", std::string("\x03\x02\x00", 3)},
        {"cut_off", good.substr(0, good.size() / 2)},
        {"nothing", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_NE(InflatePieces(c.Stream, 4096).Last, TRawInflate::irEnd);
    }
    // A flipped bit deep inside either fails or yields other bytes, which the callers'
    // CRC check refuses.
    TInflateResult r = InflatePieces(flipped, 4096);
    EXPECT_TRUE(r.Last != TRawInflate::irEnd || r.Out != text);
}

} // namespace
} // namespace tx
