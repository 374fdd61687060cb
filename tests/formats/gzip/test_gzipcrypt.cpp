/*
 * Tests the encrypted side of the gzip workers: TGZipThread and TGUnZipThread given a TEncryption,
 * plus the encrypted copy made by TWinCopyThread and undone by TDecryptThread. Each test writes a
 * source into a TempDir, runs the writing worker through RunWorker, then inspects or damages the
 * bytes. It then runs the reading worker and compares the returned code and the restored file. A
 * TEncryption outlives the workers that borrow it, so one cipher serves several runs, and the
 * tests check what a destroyed worker leaves on it. Codes are compared as raw numbers, with 0 for
 * success.
 */
#include "formats/ExtFileTools/DecryptThread.h"
#include "formats/ExtFileTools/GUnZipThread.h"
#include "formats/ExtFileTools/GZipFormat.h"
#include "formats/ExtFileTools/WinCopyThread.h"
#include "tests/common/TempDir.h"
#include "tests/formats/SampleData.h"
#include "tests/formats/WorkerRun.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace tx {
namespace {

using test::ReadBytes;
using test::RunWorker;
using test::TempDir;
using test::WriteBytes;

TEST(EncryptedGZip, RoundTripInEveryKeyMode) {
    TempDir dir;
    std::string content = test::SampleText(300000);
    WriteBytes(dir.File("s.txt"), content);
    // Each key mode from 1 to 3 gets a fresh writer. Overwrite is on because every pass writes the
    // same s.gze.
    for (int mode = 1; mode <= 3; ++mode) {
        TEncryption writer("secret", mode, 65536);
        TGZipThread zip(dir.File("s.txt"), dir.File("s.gze"), &writer, 65536);
        zip.SetOverwrite(true);
        ASSERT_EQ(RunWorker(zip), 0u);
        std::string gze = ReadBytes(dir.File("s.gze"));
        EXPECT_EQ(gze[3], '\x2C'); // FEXTRA | FNAME | encrypted
        // XLEN is 26 here: the 20 bytes of extra field that a plain copy carries plus a 6-byte
        // key-mode subfield, so the header grows from 32 to 38 bytes.
        EXPECT_EQ(gze.substr(10, 2), std::string("\x1A\x00", 2));
        // Offset 32 follows the first 20 bytes of extra field. There sit the id QZ, its 2-byte
        // length and the key mode as a little-endian 16-bit value.
        EXPECT_EQ(gze.substr(32, 6), std::string("QZ\x02\x00", 4) + char(mode) + '\0');
        EXPECT_EQ(gze.substr(gze.size() - 8, 4), std::string(4, '\0')); // no CRC
        TGzHeaderInfo info;
        TMemoryStream s;
        s.Write(gze.data(), gze.size());
        ASSERT_EQ(ReadGzHeader(s, info), 0u);
        // Worked: the 38 header bytes, 6 bytes for the name s.txt with its NUL and the 8-byte
        // trailer come off the file size. What remains is the compressed, encrypted body.
        EXPECT_EQ(info.CompressedSize, gze.size() - 38 - 6 - 8);
        // The reader's cipher starts in another mode: the header decides.
        TEncryption reader("secret", mode == 3 ? 1 : 3, 65536);
        {
            // The braces end this worker's life before the checks below, which look at the cipher
            // after the worker is gone.
            TGUnZipThread unzip(dir.File("s.gze"), dir.File("out" + std::to_string(mode)), &reader);
            // A do-nothing handler is set so that the worker has a handler to take back when it is
            // destroyed.
            unzip.SetOnProgress([](TFileAction, int64_t, bool) {});
            // Constructing the worker with the cipher already hands the cipher a pause event,
            // before any run.
            EXPECT_NE(reader.Event(), nullptr);
            ASSERT_EQ(RunWorker(unzip), 0u) << mode;
        }
        EXPECT_EQ(ReadBytes(dir.File("out" + std::to_string(mode))), content);
        // The reader was built in another mode, so a match here shows the mode came from the
        // header subfield.
        EXPECT_EQ(reader.KeyMode(), mode);
        // The freed worker took back its pause event and handler; the cipher lives on.
        EXPECT_EQ(reader.Event(), nullptr);
        EXPECT_FALSE(reader.OnProgress());
    }
}

TEST(EncryptedGZip, WrongPasswordAndDamage) {
    TempDir dir;
    WriteBytes(dir.File("s"), test::SampleText(50000));
    TEncryption writer("right", 1, 65536);
    TGZipThread zip(dir.File("s"), dir.File("s.gze"), &writer);
    ASSERT_EQ(RunWorker(zip), 0u);
    TEncryption wrong("wrong", 1, 65536);
    TGUnZipThread w1(dir.File("s.gze"), dir.File("o1"), &wrong);
    // A wrong password fails with 0x310B, and the same code comes back below for the right
    // password on a copy with one flipped bit in its middle.
    EXPECT_EQ(RunWorker(w1), 0x310Bu);
    std::string damaged = ReadBytes(dir.File("s.gze"));
    damaged[damaged.size() / 2] ^= 0x40;
    WriteBytes(dir.File("d.gze"), damaged);
    TEncryption right("right", 1, 65536);
    TGUnZipThread w2(dir.File("d.gze"), dir.File("o2"), &right);
    EXPECT_EQ(RunWorker(w2), 0x310Bu);
    EXPECT_EQ(ReadBytes(dir.File("o2")), ""); // nothing unauthenticated reaches the file
}

// A stored (level 0) copy grows by a fixed amount; the name pads the file to the size.
std::string GZeOfSize(const TempDir& dir, TEncryption& cipher, size_t total) {
    // The fixed seed 7 gives the same data on every call, so the two make runs below differ only
    // in the name.
    std::string data = test::RandomBytes(1048576 - 400, 7);
    WriteBytes(dir.File("data"), data);
    auto make = [&](const std::string& name) {
        TGZipThread zip(dir.File("data"), dir.File("t.gze"), &cipher);
        zip.SetCompressionLevel(zcNone);
        zip.SetFilename(name);
        zip.SetOverwrite(true);
        EXPECT_EQ(RunWorker(zip), 0u);
        return ReadBytes(dir.File("t.gze")).size();
    };
    // Worked: if the copy named n is F bytes, a name of 1 + total - F letters adds total - F
    // bytes, making the file exactly total. The caller asserts that size.
    size_t first = make("n");
    make(std::string(1 + total - first, 'n'));
    return data;
}

TEST(EncryptedGZip, IntermediateDataInMemoryUpToOneMebibyte) {
    TempDir dir, temp;
    TEncryption cipher("pw", 2, 65536);
    // One size is exactly 1 MiB and one is a byte more, on either side of the limit for keeping
    // intermediate data in memory.
    for (size_t total : {size_t{1048576}, size_t{1048577}}) {
        std::string data = GZeOfSize(dir, cipher, total);
        ASSERT_EQ(ReadBytes(dir.File("t.gze")).size(), total);
        TGUnZipThread unzip(dir.File("t.gze"), dir.File("o"), &cipher);
        unzip.SetTempDir(temp.Path().string());
        unzip.SetOverwrite(true);
        bool usedFile = false;
        // The acUnCompress call with a negative count comes before expansion starts. If
        // encrypt.tmp exists at that moment, the decrypted data went through a file.
        unzip.SetOnProgress([&](TFileAction a, int64_t n, bool) {
            if (a == acUnCompress && n < 0)
                usedFile = FileExists(temp.File("encrypt.tmp"));
        });
        ASSERT_EQ(RunWorker(unzip), 0u);
        EXPECT_EQ(usedFile, total > 1048576) << total;
        EXPECT_EQ(ReadBytes(dir.File("o")), data);
        EXPECT_TRUE(std::filesystem::is_empty(temp.Path())); // nothing left behind
    }
}

TEST(EncryptedGZip, CancelDuringDecryption) {
    TempDir dir;
    WriteBytes(dir.File("s"), test::RandomBytes(400000, 3));
    TEncryption cipher("pw", 3, 65536);
    TGZipThread zip(dir.File("s"), dir.File("s.gze"), &cipher);
    ASSERT_EQ(RunWorker(zip), 0u);
    TGUnZipThread unzip(dir.File("s.gze"), dir.File("o"), &cipher);
    unzip.SetOnProgress([&](TFileAction a, int64_t n, bool) {
        // Only acDecrypt reports with a positive count cancel, so the stop lands inside
        // decryption. The code is the same 0x3080 that a cancelled plain expansion gives.
        if (a == acDecrypt && n > 0)
            unzip.CancelThread();
    });
    EXPECT_EQ(RunWorker(unzip), 0x3080u);
}

TEST(EncryptedCopy, RestoresWithHeaderTimeAndAttributes) {
    TempDir dir;
    std::string content = test::SampleText(100000);
    WriteBytes(dir.File("s"), content);
    TFileTimestamps ts;
    ts.Valid = true;
    ts.LastWriteTime = ts.LastAccessTime = UnixToFileTime(1234567890);
    SetFileTimestamps(dir.File("s"), ts);
    SetFileAttr(dir.File("s"), faReadOnly | faArchive);
    TEncryption cipher("pw", 3, 65536);
    // The copy gets the cipher and options to overwrite and keep the time stamp. ErrorType reads
    // 0x5000 here, and 0x6000 for the decrypting worker, before either runs.
    TWinCopyThread enc(dir.File("s"), dir.File("s.enc"), &cipher, {coOverwrite, coTimeStamp});
    EXPECT_EQ(enc.ErrorType(), 0x5000u);
    ASSERT_EQ(RunWorker(enc), 0u);
    TDecryptThread dec(dir.File("s.enc"), dir.File("restored"), &cipher);
    EXPECT_EQ(dec.ErrorType(), 0x6000u);
    ASSERT_EQ(RunWorker(dec), 0u);
    EXPECT_EQ(ReadBytes(dir.File("restored")), content);
    TFileData d;
    GetFileData(dir.File("restored"), d);
    // Both the time and the read-only and archive attributes come back on the restored file.
    EXPECT_EQ(d.TimeStamps.LastWriteTime, UnixToFileTime(1234567890));
    EXPECT_EQ(d.FileAttr, faReadOnly | faArchive);

    TEncryption wrong("other", 3, 65536);
    TDecryptThread bad(dir.File("s.enc"), dir.File("r2"), &wrong);
    EXPECT_EQ(RunWorker(bad), 0x610Bu);
    // A file holding only the two letters QZ is too short for an encrypted copy and fails with
    // 0x6004.
    WriteBytes(dir.File("tiny.enc"), "QZ");
    TDecryptThread tiny(dir.File("tiny.enc"), dir.File("r3"), &cipher);
    EXPECT_EQ(RunWorker(tiny), 0x6004u);
    // With no cipher, TDecryptThread reports 0x1000 and copies the file unchanged.
    TDecryptThread plain(dir.File("s"), dir.File("r4"), nullptr);
    EXPECT_EQ(plain.ErrorType(), 0x1000u);
    ASSERT_EQ(RunWorker(plain), 0u);
    EXPECT_EQ(ReadBytes(dir.File("r4")), content);
}

} // namespace
} // namespace tx
