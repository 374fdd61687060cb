// The chunked deflate behind every compressing path: whatever the size and the number of
// threads, the joined chunks are one stream that zlib expands to the input, compressed
// about as small as one zlib pass at the same level, and handed out on the caller's thread.

#include "formats/ChunkDeflate.h"
#include "tests/formats/SampleData.h"

#include <gtest/gtest.h>
#include <stdexcept>
#include <thread>
#include <zlib.h>

namespace tx {
namespace {

constexpr size_t kMiB = 1 << 20;

// zlib's inflate of a whole raw stream; "" with ok false when it is not one valid stream.
std::string ZlibInflate(const std::string& stream, bool& ok) {
    z_stream zs{};
    inflateInit2(&zs, -15);
    std::string out;
    std::vector<char> buf(1 << 16);
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stream.data()));
    zs.avail_in = static_cast<uInt>(stream.size());
    int rc = Z_OK;
    while (rc == Z_OK) {
        zs.next_out = reinterpret_cast<Bytef*>(buf.data());
        zs.avail_out = static_cast<uInt>(buf.size());
        rc = inflate(&zs, Z_NO_FLUSH);
        out.append(buf.data(), buf.size() - zs.avail_out);
    }
    ok = rc == Z_STREAM_END && zs.avail_in == 0;
    inflateEnd(&zs);
    return out;
}

size_t ZlibSize(const std::string& data, int level) {
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::vector<Bytef> out(size);
    compress2(out.data(), &size, reinterpret_cast<const Bytef*>(data.data()),
              static_cast<uLong>(data.size()), level);
    return size - 6; // without the zlib header and Adler-32
}

// Compresses data written in pieces of 'piece' bytes.
std::string Deflate(const std::string& data, int level, unsigned threads, size_t piece,
                    EDeflateSize size = EDeflateSize::Level) {
    std::string out;
    const auto caller = std::this_thread::get_id();
    TChunkDeflate deflater(
        level,
        [&](uint8_t* p, size_t n) {
            EXPECT_EQ(std::this_thread::get_id(), caller);
            out.append(reinterpret_cast<char*>(p), n);
        },
        size, threads);
    for (size_t at = 0; at < data.size(); at += piece)
        deflater.Write(reinterpret_cast<const uint8_t*>(data.data()) + at,
                       std::min(piece, data.size() - at));
    deflater.Finish();
    return out;
}

struct DeflateCase {
    const char* Name;
    std::string Data;
    int Level;
};

TEST(ChunkDeflate, OneStreamThatExpandsToTheInput) {
    const std::vector<DeflateCase> cases = {
        {"empty", "", 6},
        {"one_byte", "x", 6},
        {"one_chunk", test::SampleText(kMiB), 6},
        {"chunk_and_a_byte", test::SampleText(kMiB + 1), 6},
        {"stored_level", test::SampleText(kMiB + 4000), 0},
        {"fastest_level", test::SampleText(2 * kMiB + 17), 1},
        {"text_and_noise", test::SampleText(3 * kMiB) + test::RandomBytes(kMiB / 2), -1},
    };
    for (const auto& c : cases)
        for (unsigned threads : {1u, 2u, 3u}) {
            SCOPED_TRACE(std::string(c.Name) + ", threads " + std::to_string(threads));
            bool ok = false;
            std::string stream = Deflate(c.Data, c.Level, threads, 300000);
            EXPECT_TRUE(ZlibInflate(stream, ok) == c.Data);
            EXPECT_TRUE(ok);
        }
}

TEST(ChunkDeflate, CompressesAsWellAsOnePass) {
    // Text repeats across the chunk borders, so a chunk without its dictionary would lose.
    // Its few words in random order are where libdeflate's own default level is the most
    // behind zlib's: 3.9 % here.
    struct SizeCase {
        int Level;
        EDeflateSize Size;
        size_t Percent; // of zlib's size at most
    };
    const std::string text = test::SampleText(3 * kMiB);
    const SizeCase cases[] = {{1, EDeflateSize::Level, 101},
                              {6, EDeflateSize::ZlibSize, 101},
                              {6, EDeflateSize::Level, 105}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.Level) +
                     (c.Size == EDeflateSize::Level ? " level" : " zlib size"));
        size_t ours = Deflate(text, c.Level, 2, 65536, c.Size).size();
        EXPECT_LE(ours, ZlibSize(text, c.Level) * c.Percent / 100);
    }
}

TEST(ChunkDeflate, SinkFailureStopsTheStream) {
    std::string text = test::SampleText(4 * kMiB);
    int calls = 0;
    auto run = [&] {
        TChunkDeflate deflater(
            6,
            [&](uint8_t*, size_t) {
                if (++calls == 2)
                    throw std::runtime_error("disk full");
            },
            EDeflateSize::Level, 2);
        deflater.Write(reinterpret_cast<const uint8_t*>(text.data()), text.size());
        deflater.Finish();
    };
    EXPECT_THROW(run(), std::runtime_error);
    EXPECT_EQ(calls, 2);
}

} // namespace
} // namespace tx
