/*
 * Checks the exact byte layout of the headers and end records written for a zip copy, read back
 * with Le(bytes, offset, width) as little-endian fields. SetZipCopyName fills the stored name and
 * the UTF-8 flag. Zip64 and the two sizes decide which extra fields appear and which 32-bit fields
 * are replaced by 0xFFFFFFFF. Offsets follow the fixed 30-byte local header, 46-byte central
 * header and 22-byte end record.
 */
#include "formats/ExtFileTools/ZipCopyRecords.h"
#include "tests/formats/ZipBytes.h"

#include <gtest/gtest.h>
#include <zlib.h>

namespace tx {
namespace {

using test::Le;

TEST(ZipCopyRecords, NamesBeyondAsciiCarryAUnicodePath) {
    struct Case {
        std::string name, stored;
        bool utf8;
    };
    const std::vector<Case> cases = {
        {"report.txt", "report.txt", false},
        {"M\xC3\xBCller.txt", "M\x81ller.txt", false},
        {"\xCE\xA3.txt", "\xCE\xA3.txt", true},
    };
    for (const auto& c : cases) {
        TZipCopyEntry e;
        SetZipCopyName(e, c.name);
        EXPECT_EQ(e.RawName, c.stored);
        EXPECT_EQ(e.Utf8Name, c.utf8);
        // Bit 0x0080 is set for every name. Bit 0x0800 is added only when the name is stored as
        // UTF-8.
        EXPECT_EQ(e.Flags(), c.utf8 ? 0x0880 : 0x0080);
        std::string local = ZipCopyLocalHeader(e);
        std::string central = ZipCopyCentralHeader(e);
        // A plain ASCII name gets no extra field, so the local header is only its fixed part plus
        // the name.
        if (c.name == c.stored && !c.utf8) {
            EXPECT_EQ(local.size(), 30 + c.stored.size());
            continue;
        }
        // id 0x7075, size, version 1, CRC-32 of the stored name, then the UTF-8 name.
        const size_t field = 9 + c.name.size();
        ASSERT_EQ(local.size(), 30 + c.stored.size() + field);
        EXPECT_EQ(Le(local, 28, 2), field);
        size_t at = 30 + c.stored.size();
        EXPECT_EQ(Le(local, at, 2), 0x7075u);
        // The size stored in the field counts only what follows its 4-byte id and size prefix.
        EXPECT_EQ(Le(local, at + 2, 2), field - 4);
        EXPECT_EQ(Le(local, at + 4, 1), 1u);
        EXPECT_EQ(Le(local, at + 5, 4), crc32(0, reinterpret_cast<const Bytef*>(c.stored.data()),
                                              static_cast<uInt>(c.stored.size())));
        EXPECT_EQ(local.substr(at + 9), c.name);
        // The central header must carry the identical field, and nothing after it, since the
        // comparison runs to the end of both strings.
        EXPECT_EQ(central.substr(46 + c.stored.size()), local.substr(at));
    }
}

// 4278190080 is 0xFF000000, still below 0xFFFFFFFF, so the first header is plain. It has version
// 20, no extra field, and flags 0x0082 for method 8.
TEST(ZipCopyRecords, LocalHeaderAroundTheZip64Threshold) {
    TZipCopyEntry e;
    e.RawName = "big.iso";
    e.Method = 8;
    e.DosTime = 0x58E16000;
    e.Crc = 0xCAFEBABE;
    e.UncompressedSize = 4278190080;
    e.CompressedSize = 4000;
    std::string small = ZipCopyLocalHeader(e);
    // That is 30 fixed bytes plus the 7 bytes of "big.iso".
    ASSERT_EQ(small.size(), 30u + 7);
    EXPECT_EQ(Le(small, 0, 4), 0x04034B50u);
    EXPECT_EQ(Le(small, 4, 2), 20u);
    EXPECT_EQ(Le(small, 6, 2), 0x0082u);
    EXPECT_EQ(Le(small, 8, 2), 8u);
    EXPECT_EQ(Le(small, 10, 4), 0x58E16000u);
    EXPECT_EQ(Le(small, 14, 4), 0xCAFEBABEu);
    EXPECT_EQ(Le(small, 18, 4), 4000u);
    EXPECT_EQ(Le(small, 22, 4), 4278190080u);
    EXPECT_EQ(Le(small, 28, 2), 0u);

    // One more byte and Zip64 set: the version becomes 45, and both 32-bit size fields become
    // 0xFFFFFFFF even though the compressed size would fit. A 20-byte extra (id 1, size 16, two
    // 8-byte sizes) follows the name at offset 37.
    e.UncompressedSize += 1;
    e.Zip64 = true;
    std::string big = ZipCopyLocalHeader(e);
    ASSERT_EQ(big.size(), 30u + 7 + 20);
    EXPECT_EQ(Le(big, 4, 2), 45u);
    EXPECT_EQ(Le(big, 18, 4), 0xFFFFFFFFu);
    EXPECT_EQ(Le(big, 22, 4), 0xFFFFFFFFu);
    EXPECT_EQ(Le(big, 28, 2), 20u);
    EXPECT_EQ(Le(big, 37, 2), 1u);
    EXPECT_EQ(Le(big, 39, 2), 16u);
    EXPECT_EQ(Le(big, 41, 8), 4278190081u); // uncompressed first
    EXPECT_EQ(Le(big, 49, 8), 4000u);
}

// With Zip64 set, the central header always gets an extra field with id 1, even an empty one. It
// holds an 8-byte value only for each size at or above 0xFFFFFFFF, uncompressed first. For
// example, 0xFFFFFFFE fits and adds nothing, while 0xFFFFFFFF itself must go to the extra.
TEST(ZipCopyRecords, CentralExtraHoldsOnlyWhatDoesNotFit) {
    struct Case {
        uint64_t usize, csize;
        std::vector<uint64_t> extra;
    };
    const std::vector<Case> cases = {
        {4278190081, 3000, {}},           {0xFFFFFFFE, 0xFFFFFFFE, {}},
        {0xFFFFFFFF, 100, {0xFFFFFFFF}},  {6000000000, 6000100000, {6000000000, 6000100000}},
        {6000000000, 5000, {6000000000}},
    };
    for (const auto& c : cases) {
        TZipCopyEntry e;
        e.RawName = "f";
        e.Zip64 = true;
        e.UncompressedSize = c.usize;
        e.CompressedSize = c.csize;
        e.ExternalAttributes = 0x21;
        std::string h = ZipCopyCentralHeader(e);
        // That is 46 fixed bytes, the 1-byte name, the 4-byte extra prefix and 8 bytes per value
        // that did not fit.
        ASSERT_EQ(h.size(), 46 + 1 + 4 + 8 * c.extra.size()) << c.usize;
        EXPECT_EQ(Le(h, 4, 2), 45u);
        EXPECT_EQ(Le(h, 6, 2), 45u);
        EXPECT_EQ(Le(h, 20, 4), c.csize >= 0xFFFFFFFF ? 0xFFFFFFFF : c.csize);
        EXPECT_EQ(Le(h, 24, 4), c.usize >= 0xFFFFFFFF ? 0xFFFFFFFF : c.usize);
        EXPECT_EQ(Le(h, 30, 2), 4 + 8 * c.extra.size());
        EXPECT_EQ(Le(h, 38, 4), 0x21u);
        // The local header offset is 0 and fits, so it never enters the extra here.
        EXPECT_EQ(Le(h, 42, 4), 0u);
        EXPECT_EQ(Le(h, 47, 2), 1u);
        EXPECT_EQ(Le(h, 49, 2), 8 * c.extra.size());
        for (size_t i = 0; i < c.extra.size(); ++i)
            EXPECT_EQ(Le(h, 51 + 8 * i, 8), c.extra[i]);
    }
}

// The first argument is the central directory offset and the second its size. Zip64 records are
// needed only when the directory's end passes 0xFFFFFFFF. 0xFFFFFF00 + 0xFF ends exactly at
// 0xFFFFFFFF, while 0xFFFFFFC0 + 0x50 = 0x100000010 does not.
TEST(ZipCopyRecords, EndRecordsBeyondFourGibibytes) {
    std::string small = ZipCopyEndRecords(1000, 60);
    ASSERT_EQ(small.size(), 22u);
    EXPECT_EQ(Le(small, 0, 4), 0x06054B50u);
    EXPECT_EQ(Le(small, 8, 2), 1u);
    EXPECT_EQ(Le(small, 10, 2), 1u);
    EXPECT_EQ(Le(small, 12, 4), 60u);
    EXPECT_EQ(Le(small, 16, 4), 1000u);
    // The directory ends below 4 GiB: no Zip64 records even close to it.
    EXPECT_EQ(ZipCopyEndRecords(0xFFFFFF00, 0xFF).size(), 22u);

    std::string big = ZipCopyEndRecords(0xFFFFFFC0, 0x50);
    // The output is a 56-byte Zip64 end record, a 20-byte locator, then the classic 22-byte
    // record.
    ASSERT_EQ(big.size(), 56u + 20 + 22);
    EXPECT_EQ(Le(big, 0, 4), 0x06064B50u);
    // The record's size field excludes its own 12-byte signature and size, so it is 56 - 12 = 44.
    EXPECT_EQ(Le(big, 4, 8), 44u);
    EXPECT_EQ(Le(big, 12, 2), 45u);
    EXPECT_EQ(Le(big, 14, 2), 45u);
    EXPECT_EQ(Le(big, 24, 8), 1u);
    EXPECT_EQ(Le(big, 32, 8), 1u);
    EXPECT_EQ(Le(big, 40, 8), 0x50u);
    EXPECT_EQ(Le(big, 48, 8), 0xFFFFFFC0u);
    EXPECT_EQ(Le(big, 56, 4), 0x07064B50u);
    // The Zip64 record is written right after the directory, at offset plus size.
    EXPECT_EQ(Le(big, 64, 8), 0x100000010u); // where the Zip64 record starts
    EXPECT_EQ(Le(big, 72, 4), 1u);
    EXPECT_EQ(Le(big, 76, 4), 0x06054B50u);
    EXPECT_EQ(Le(big, 88, 4), 0x50u);
    // The classic record keeps the directory size, which fits, but marks its offset as 0xFFFFFFFF.
    EXPECT_EQ(Le(big, 92, 4), 0xFFFFFFFFu);
}

} // namespace
} // namespace tx
