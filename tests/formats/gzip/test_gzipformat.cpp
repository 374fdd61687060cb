/*
 * Tests the layout TGZipThread writes and the parsing done by ReadGzHeader, plus the
 * case-insensitive extension checks. GZipOf compresses a string through a real worker and returns
 * the file bytes. HeaderOf loads any bytes into a TMemoryStream, runs ReadGzHeader and checks its
 * code, so one helper serves both own files and hand-built foreign ones. The offsets used below
 * come from the layout: 10 standard bytes, a 2-byte XLEN of 20, the size subfield, the name at
 * offset 32, then deflate data and an 8-byte trailer.
 */
#include "formats/ExtFileTools/GZipFormat.h"
#include "formats/ExtFileTools/GZipThread.h"
#include "tests/common/TempDir.h"
#include "tests/formats/GzipCraft.h"
#include "tests/formats/WorkerRun.h"

#include <gtest/gtest.h>

namespace tx {
namespace {

using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;

std::string GZipOf(const TempDir& dir, const std::string& name, const std::string& content) {
    std::string src = dir.File(name), dst = dir.File(name + ".gz");
    WriteBytes(src, content);
    TGZipThread worker(src, dst);
    EXPECT_EQ(test::RunWorker(worker), 0u);
    return ReadBytes(dst);
}

// expectedCode defaults to 0, so most callers only want the info. BrokenHeaders passes the code it
// expects and drops the info.
TGzHeaderInfo HeaderOf(const std::string& bytes, uint32_t expectedCode = 0) {
    TMemoryStream s;
    s.Write(bytes.data(), bytes.size());
    TGzHeaderInfo info;
    EXPECT_EQ(ReadGzHeader(s, info), expectedCode);
    return info;
}

TEST(GZipFormat, EmptySourceLayout) {
    TempDir dir;
    std::string gz = GZipOf(dir, "empty", "");
    // Worked: 32 header bytes, 6 for empty and its NUL, 2 for the empty deflate stream and an
    // 8-byte trailer give 48.
    ASSERT_EQ(gz.size(), 32u + 6 + 2 + 8);
    EXPECT_EQ(gz.substr(0, 4), std::string("\x1F\x8B\x08\x0C", 4)); // FEXTRA | FNAME
    EXPECT_EQ(gz[8], 0);
    EXPECT_EQ(gz[9], 0); // OS: ANSI name
    // XLEN 20 holds one subfield with id bytes 1,0 and a length of 16: two 8-byte little-endian
    // sizes.
    EXPECT_EQ(gz.substr(10, 6), std::string("\x14\x00\x01\x00\x10\x00", 6));
    // The compressed size is the 2 bytes of the empty deflate stream; the size is 0.
    EXPECT_EQ(gz.substr(16, 16), std::string("\x02", 1) + std::string(15, '\0'));
    EXPECT_EQ(gz.substr(32, 6), std::string("empty\0", 6));
    EXPECT_EQ(gz.substr(38, 2), std::string("\x03\x00", 2)); // empty deflate stream
    EXPECT_EQ(gz.substr(40), std::string(8, '\0'));
}

TEST(GZipFormat, HeaderCarriesSizesTimeAndName) {
    TempDir dir;
    std::string content = std::string(70000, 'q');
    std::string src = dir.File("data.bin");
    WriteBytes(src, content);
    TFileTimestamps ts;
    ts.Valid = true;
    ts.LastWriteTime = ts.LastAccessTime = UnixToFileTime(1600000000) + 6000000; // +0.6 s
    SetFileTimestamps(src, ts);
    TGZipThread worker(src, dir.File("data.gz"));
    ASSERT_EQ(test::RunWorker(worker), 0u);
    std::string gz = ReadBytes(dir.File("data.gz"));
    TGzHeaderInfo info = HeaderOf(gz);
    EXPECT_EQ(info.FileName, "data.bin");
    EXPECT_EQ(info.MTime, 1600000001u); // rounded
    EXPECT_EQ(info.UncompressedSize, 70000u);
    // Worked: 32 header bytes, 9 for data.bin and its NUL and the 8-byte trailer come off; the
    // rest is the deflate body.
    EXPECT_EQ(info.CompressedSize, gz.size() - 32 - 9 - 8);
    EXPECT_TRUE(info.HasSizes);
    EXPECT_EQ(info.KeyMode, -1);
    // Crc reports the zlib crc32 of the uncompressed source bytes.
    EXPECT_EQ(worker.Crc(), static_cast<uint32_t>(
                                crc32(0, reinterpret_cast<const Bytef*>(content.data()), 70000)));
    // Ratio is the compressed size in thousandths of the source size, rounded half up: 35000 is
    // half of 70000.
    EXPECT_EQ(worker.Ratio(), static_cast<int>((1000 * info.CompressedSize + 35000) / 70000));
}

TEST(GZipFormat, NameEncodingFollowsTheCharacters) {
    TempDir dir;
    struct Case {
        std::string name;
        uint8_t os;
        std::string stored;
    };
    const std::vector<Case> cases = {
        {"\xC3\x84.txt", 0, "\xC4.txt"},              // Ä: one ANSI byte
        {"\xCE\xA9.txt", 11, "\xCE\xA9.txt"},         // Ω: UTF-8
        {"\xE2\x82\xAC.txt", 11, "\xE2\x82\xAC.txt"}, // € lies above U+00FF
        {"plain.txt", 0, "plain.txt"},
    };
    for (const auto& c : cases) {
        std::string gz = GZipOf(dir, c.name, "x");
        // OS byte 0 marks a name stored one byte per character, and 11 marks a UTF-8 name. A
        // character above U+00FF forces UTF-8 for the whole name, and the reader gives back UTF-8
        // either way.
        EXPECT_EQ(static_cast<uint8_t>(gz[9]), c.os) << c.name;
        EXPECT_EQ(gz.substr(32, c.stored.size() + 1), c.stored + '\0') << c.name;
        EXPECT_EQ(HeaderOf(gz).FileName, c.name);
    }
}

TEST(GZipFormat, ForeignHeaders) {
    const std::string data = "foreign data\n";
    const std::string body = test::RawDeflate(data) + test::GzTrailer(data);
    // gzip -n style: no extra field, no name.
    TGzHeaderInfo plain = HeaderOf(std::string("\x1F\x8B\x08\x00\0\0\0\0\0\x03", 10) + body);
    // Without the size subfield HasSizes is false, yet both sizes still come out. The uncompressed
    // size equals the data, and the compressed size is what lies between header and 8-byte
    // trailer.
    EXPECT_FALSE(plain.HasSizes);
    EXPECT_EQ(plain.UncompressedSize, data.size());
    EXPECT_EQ(plain.CompressedSize, body.size() - 8);
    // Name, comment, header CRC and an unknown subfield.
    std::string rich = std::string("\x1F\x8B\x08\x1E\x01\0\0\0\0\x03", 10) +
                       std::string("\x07\x00"
                                   "AB\x03\x00xyz",
                                   9) +
                       "n.txt" + '\0' + "note" + '\0' + "cc" + body;
    // Flags 0x1E set header CRC, extra, name and comment. XLEN 7 spans the id AB, length 3 and
    // xyz. The two bytes cc stand where the header CRC goes and are accepted as they are.
    TGzHeaderInfo info = HeaderOf(rich);
    EXPECT_EQ(info.FileName, "n.txt");
    EXPECT_EQ(info.MTime, 1u);
    EXPECT_EQ(info.CompressedSize, body.size() - 8);
    // The key-mode subfield counts only with the encryption flag.
    std::string keyed = std::string("\x1F\x8B\x08\x24\0\0\0\0\0\x00", 10) +
                        std::string("\x06\x00QZ\x02\x00\x03\x00", 8) + body;
    // Flag byte 0x24 is FEXTRA plus the encryption flag 0x20, and the QZ subfield carries mode 3.
    EXPECT_EQ(HeaderOf(keyed).KeyMode, 3);
    keyed[3] = 0x04;
    // With FEXTRA alone, the same subfield is ignored and KeyMode stays -1, the value an
    // unencrypted copy reports.
    EXPECT_EQ(HeaderOf(keyed).KeyMode, -1);
    keyed[3] = 0x20; // encrypted without the subfield: automatic mode
    EXPECT_EQ(HeaderOf(keyed).KeyMode, 0);
}

TEST(GZipFormat, BrokenHeaders) {
    const std::string body = test::RawDeflate("abc") + test::GzTrailer("abc");
    const std::string head = std::string("\x1F\x8B\x08\x08\0\0\0\0\0\0", 10);
    struct Case {
        const char* what;
        std::string bytes;
        uint32_t code;
    };
    // Input that ends too early gives ekRead: the cut stubs, a name with no NUL, an XLEN of 65535
    // and seven bytes where the 8-byte trailer belongs. Wrong magic and a 70000-byte name that
    // does end give ekHeader.
    const std::vector<Case> cases = {
        {"empty", "", ekRead},
        {"short", "\x1F\x8B\x08", ekRead},
        {"wrong magic", std::string("\x1F\x8C\x08\x00\0\0\0\0\0\0", 10) + body, ekHeader},
        {"name without end", head + std::string(100, 'a'), ekRead},
        {"endless name", head + std::string(70000, 'a') + '\0' + body, ekHeader},
        {"extra field beyond the end",
         std::string("\x1F\x8B\x08\x04\0\0\0\0\0\0\xFF\xFF", 12) + body, ekRead},
        {"no room for the trailer", head + "n" + '\0' + "1234567", ekRead},
    };
    for (const auto& c : cases)
        HeaderOf(c.bytes, c.code);
}

TEST(GZipFormat, ExtensionsAreCaseInsensitive) {
    // Extensions match regardless of case, .gz and .gze are told apart, and the bare word zip is
    // not a zip name.
    EXPECT_TRUE(IsGzipCopyName("/b/REPORT.GZ"));
    EXPECT_FALSE(IsGzipCopyName("/b/report.gze"));
    EXPECT_TRUE(IsEncryptedGzipCopyName("a.GzE"));
    EXPECT_TRUE(IsEncryptedCopyName("a.ENC"));
    EXPECT_TRUE(IsZipName("r.txt.Zip"));
    EXPECT_FALSE(IsZipName("zip"));
}

} // namespace
} // namespace tx
