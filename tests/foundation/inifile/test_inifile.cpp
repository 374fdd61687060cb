/*
 * Exercises the INI store from writing a marked UTF-16LE file, through reading files in each
 * supported encoding, to rewriting files in place. TUnicodeIniFile opens a path for reading or for
 * writing and writes in UpdateFile or in its destructor. TMemIniFile holds the entries in memory,
 * takes text through SetText and gives it back through GetText. Files go to a TempDir and are
 * checked byte for byte with ReadBytes, so the tests pin down line breaks, marks, file modes and
 * the exact text of errors. Section and key lookups in these tests ignore letter case.
 */
#include "foundation/IniFileUtils.h"
#include "platform/CodePages.h"
#include "tests/common/TempDir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace tx {
namespace {

using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;

const std::string kMueller = "M\xC3\xBCller \xE2\x82\xAC \xF0\x9F\x98\x80"; // u-umlaut, euro, emoji

// Encodes UTF-8 as UTF-16 code units, low byte first and with no mark, so expected file contents
// can be spelled in UTF-8; a character outside the basic plane gives two units, which is four
// bytes.
std::string Utf16LE(const std::string& utf8) {
    std::string out;
    for (char16_t u : Utf8ToUtf16(utf8)) {
        out += static_cast<char>(u & 0xFF);
        out += static_cast<char>(u >> 8);
    }
    return out;
}

TEST(UnicodeIniFile, WritesUtf16LEWithMarkAndReadsBack) {
    TempDir dir;
    std::string path = dir.File("Mailvor.ini");
    {
        // The inner scope ends the writer, so its destructor has written the file before the bytes
        // are read below.
        auto ini = TUnicodeIniFile::CreateForWrite(path);
        // WriteProgramInfo puts the [Unicode] section, its Encoding line and the program line
        // first, in this order, which is the run of text the search below expects.
        ini.WriteProgramInfo("Program", "Mailvor");
        ini.WriteString("Config", "MailProfile", kMueller);
        ini.WriteInt64("Config", "Size", -1234567890123);
        ini.WriteBool("Config", "Hide", true);
    }
    std::string bytes = ReadBytes(path);
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
    EXPECT_NE(bytes.find(Utf16LE("[Unicode]\r\nEncoding=UTF-16LE\r\nProgram=Mailvor\r\n")),
              std::string::npos);
    EXPECT_NE(bytes.find(Utf16LE("Hide=1")), std::string::npos);

    // Section and key names are read back in other letter case; the 64-bit value and the boolean
    // come back as written.
    auto ini = TUnicodeIniFile::CreateForRead(path);
    EXPECT_EQ(ini.Encoding(), ieUtf16LE);
    EXPECT_EQ(ini.ReadString("config", "MAILPROFILE", ""), kMueller);
    EXPECT_EQ(ini.ReadInt64("Config", "Size", 0), -1234567890123);
    EXPECT_TRUE(ini.ReadBool("Config", "Hide", false));
    // Sections keep the order they were written in, so the one WriteProgramInfo adds comes first.
    EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"Unicode", "Config"}));
}

// One row of the encoding table: the raw file bytes and the encoding the reader must report for
// them; the name also names the test instance.
struct EncodedFile {
    const char* name;
    std::string bytes;
    TIniEncoding encoding;
    friend std::ostream& operator<<(std::ostream& out, const EncodedFile& f) {
        return out << f.name;
    }
};

class ReadsEveryEncoding : public testing::TestWithParam<EncodedFile> {};

// Every row holds the same section, with a name containing a non-ASCII letter and the number 7, so
// the rows differ only in how the bytes must be decoded.
TEST_P(ReadsEveryEncoding, SameValues) {
    TempDir dir;
    std::string path = dir.File("x.ini");
    WriteBytes(path, GetParam().bytes);
    auto ini = TUnicodeIniFile::CreateForRead(path);
    EXPECT_EQ(ini.Encoding(), GetParam().encoding);
    EXPECT_EQ(ini.ReadString("S", "Name", "?"), "M\xC3\xBCller");
    EXPECT_EQ(ini.ReadInteger("S", "N", 0), 7);
}

// Swaps each byte pair of the little-endian form; the i + 1 bound skips a lone last byte, which
// Utf16LE never leaves.
std::string Utf16BE(const std::string& utf8) {
    std::string le = Utf16LE(utf8);
    for (size_t i = 0; i + 1 < le.size(); i += 2)
        std::swap(le[i], le[i + 1]);
    return le;
}

// Text shared by most rows, with CRLF breaks; the win1252 and cr_only rows spell their own
// variants.
const std::string kText = "[S]\r\nName=M\xC3\xBCller\r\nN=7\r\n";

// The last row has no mark and the reader reports ANSI for it, yet the test still expects the same
// name and number. The cr_only row has CR breaks alone and no final break.
INSTANTIATE_TEST_SUITE_P(
    IniFile, ReadsEveryEncoding,
    testing::Values(EncodedFile{"utf16le", "\xFF\xFE" + Utf16LE(kText), ieUtf16LE},
                    EncodedFile{"utf16be", "\xFE\xFF" + Utf16BE(kText), ieUtf16BE},
                    EncodedFile{"utf8bom", "\xEF\xBB\xBF" + kText, ieUtf8Bom},
                    EncodedFile{"utf8", kText, ieUtf8},
                    EncodedFile{"win1252", "[S]\nName=M\xFCller\nN=7\n", ieAnsi},
                    EncodedFile{"cr_only", "[S]\rName=M\xC3\xBCller\rN=7", ieUtf8},
                    EncodedFile{"utf16_no_mark", Utf16LE(kText), ieAnsi}),
    [](const auto& info) { return std::string(info.param.name); });

// Without a mark the given encoding decides. Read as ANSI, each of the two bytes of the UTF-8
// letter becomes a character of its own, so the value grows by two bytes. With a UTF-8 mark, the
// mark wins over ieAnsi.
TEST(MemIniFile, ExplicitEncodingAppliesOnlyWithoutMark) {
    TempDir dir;
    std::string path = dir.File("profiles.ini");
    WriteBytes(path, "[P]\nName=M\xC3\xBCller\n");
    EXPECT_EQ(TMemIniFile(path, ieAnsi).ReadString("P", "Name", ""), "M\xC3\x83\xC2\xBCller");
    EXPECT_EQ(TMemIniFile(path, ieUtf8).ReadString("P", "Name", ""), "M\xC3\xBCller");
    WriteBytes(path, "\xEF\xBB\xBF[P]\nName=M\xC3\xBCller\n");
    EXPECT_EQ(TMemIniFile(path, ieAnsi).ReadString("P", "Name", ""), "M\xC3\xBCller");
}

TEST(MemIniFile, KeepsEncodingAndLineBreaksOfTheFileItRewrites) {
    TempDir dir;
    std::string path = dir.File("profiles.ini");
    // The source is ANSI with LF breaks. The rewrite keeps both, turns the UTF-8 value into a
    // single ANSI byte, appends the new key at the end of its section and ends every section with
    // a blank line.
    WriteBytes(path, "[General]\nStartWithLastProfile=1\n\n[Profile0]\nName=M\xFCller\n");
    TMemIniFile ini(path, ieAnsi);
    ini.WriteString("Profile0", "Path", "/data/m\xC3\xBC");
    ini.UpdateFile();
    EXPECT_EQ(ReadBytes(path), "[General]\nStartWithLastProfile=1\n\n"
                               "[Profile0]\nName=M\xFCller\nPath=/data/m\xFC\n\n");
}

TEST(MemIniFile, NamesIgnoreCaseAndKeepTheirOrder) {
    TMemIniFile ini;
    // Sections B and b merge under the first spelling, and ReadSection lists every key line in
    // order, duplicates included; the non-ASCII section is also found when its letters are in
    // other case.
    ini.SetText("[B]\nz=1\ny=2\n[a]\nx=3\n[b]\nw=4\ny=5\n[\xC3\x84rger]\nK=6\n");
    EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"B", "a", "\xC3\x84rger"}));
    EXPECT_EQ(ini.ReadSection("b"), (std::vector<std::string>{"z", "y", "w", "y"}));
    EXPECT_EQ(ini.ReadString("B", "Y", ""), "2") << "the first of two equal keys counts";
    EXPECT_EQ(ini.ReadString("\xC3\xA4RGER", "k", ""), "6");
    // Writing an existing key replaces its value but keeps the stored spelling x; a new key is
    // appended with the spelling given.
    ini.WriteString("A", "X", "new");
    ini.WriteString("a", "v", "added");
    EXPECT_EQ(ini.ReadSectionValues("A"), (TIniValues{{"x", "new"}, {"v", "added"}}));
    EXPECT_TRUE(ini.ValueExists("a", "V"));
    EXPECT_FALSE(ini.ValueExists("a", "u"));
    EXPECT_FALSE(ini.SectionExists("c"));
}

TEST(MemIniFile, SpacesAroundNamesAndValuesDoNotCount) {
    TMemIniFile ini;
    // Whitespace is trimmed around the brackets, inside them, around keys and around values; a key
    // with an empty value returns the empty string, not the default.
    ini.SetText("  [ Config ]  \n\t Top =  12 \n Empty=\n");
    EXPECT_EQ(ini.ReadInteger("Config", "Top", 0), 12);
    EXPECT_EQ(ini.ReadString("Config", "Empty", "default"), "");
    EXPECT_EQ(ini.ReadString("Config", "Missing", "default"), "default");
}

TEST(MemIniFile, DeletingKeysAndSections) {
    TMemIniFile ini;
    ini.SetText("[A]\nk=1\nl=2\n[B]\nm=3\n[C]\nn=4\n");
    // DeleteKey on a missing section does nothing. EraseSection removes the section,
    // EraseSectionValues leaves it empty, and GetText writes CRLF breaks with a blank line after
    // each section.
    ini.DeleteKey("a", "K");
    ini.EraseSection("b");
    ini.EraseSectionValues("C");
    ini.DeleteKey("none", "k");
    EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"A", "C"}));
    EXPECT_EQ(ini.ReadSection("A"), std::vector<std::string>{"l"});
    EXPECT_TRUE(ini.SectionExists("C"));
    EXPECT_TRUE(ini.ReadSection("C").empty());
    EXPECT_EQ(ini.GetText(), "[A]\r\nl=2\r\n\r\n[C]\r\n\r\n");
}

TEST(MemIniFile, CommentsAndPlainLinesSurviveARewrite) {
    TMemIniFile ini;
    // Text before the first section is dropped on rewrite. A comment and a plain line inside a
    // section keep their place, but only key lines count as keys.
    ini.SetText("stray line before any section\n[A]\n; note\nplain\nk=1\n");
    ini.WriteString("A", "k", "2");
    EXPECT_EQ(ini.GetText(), "[A]\r\n; note\r\nplain\r\nk=2\r\n\r\n");
    EXPECT_EQ(ini.ReadSection("A"), std::vector<std::string>{"k"});
}

TEST(MemIniFile, LineBreaksInValuesCannotAddKeys) {
    TMemIniFile ini;
    // Each CR and LF in a written value is stored as a space, so x followed by CRLF gives two
    // spaces; when the text is read back, no section B appears.
    ini.WriteString("A", "name", "x\r\n[B]\nevil=1");
    TMemIniFile again;
    again.SetText(ini.GetText());
    EXPECT_FALSE(again.SectionExists("B"));
    EXPECT_EQ(again.ReadString("A", "name", ""), "x  [B] evil=1");
}

// Text of a value and the results ReadInt64 and ReadInteger must give for it; -99 is the default,
// returned for text that does not parse.
struct NumberCase {
    const char* text;
    int64_t int64Value;
    int intValue;
    friend std::ostream& operator<<(std::ostream& out, const NumberCase& c) {
        return out << '"' << c.text << '"';
    }
};

class ReadsNumbers : public testing::TestWithParam<NumberCase> {};

TEST_P(ReadsNumbers, Int64AndInteger) {
    TMemIniFile ini;
    ini.WriteString("N", "v", GetParam().text);
    EXPECT_EQ(ini.ReadInt64("N", "v", -99), GetParam().int64Value);
    EXPECT_EQ(ini.ReadInteger("N", "v", -99), GetParam().intValue);
}

// Hex takes 0x, 0X or $. A lone sign, a prefix with no digits, an inner space or a stray letter
// fails, while a trailing space is trimmed. For ReadInteger a 32-bit hex value keeps its bit
// pattern, so 0xFFFFFFFF gives -1, while decimal 2147483648 does not fit and gives the default.
// ReadInt64 likewise takes 0x8000000000000000 as INT64_MIN but rejects decimal 9223372036854775808
// and the 17-digit hex value.
INSTANTIATE_TEST_SUITE_P(IniFile, ReadsNumbers,
                         testing::Values(NumberCase{"0x1F", 31, 31}, NumberCase{"0x", -99, -99},
                                         NumberCase{"0X1f", 31, 31}, NumberCase{"$10", 16, 16},
                                         NumberCase{"42", 42, 42}, NumberCase{"-7", -7, -7},
                                         NumberCase{"+7", 7, 7}, NumberCase{"", -99, -99},
                                         NumberCase{"12 ", 12, 12}, NumberCase{"1 2", -99, -99},
                                         NumberCase{"abc", -99, -99}, NumberCase{"0x1G", -99, -99},
                                         NumberCase{"-", -99, -99},
                                         NumberCase{"0xFFFFFFFF", 0xFFFFFFFF, -1},
                                         NumberCase{"2147483648", 2147483648, -99},
                                         NumberCase{"-2147483648", -2147483648LL, -2147483647 - 1},
                                         NumberCase{"9223372036854775807", INT64_MAX, -99},
                                         NumberCase{"9223372036854775808", -99, -99},
                                         NumberCase{"0x8000000000000000", INT64_MIN, -99},
                                         NumberCase{"0x10000000000000000", -99, -99}));

TEST(MemIniFile, ReadsBooleans) {
    TMemIniFile ini;
    // Nonzero numbers and True read as true, and 0 and false as false. For bad, empty and missing,
    // the default and the expected result agree, so only the other keys are decided by their text.
    ini.SetText("[B]\none=1\nzero=0\ntwo=2\nword=True\nno=false\nbad=yes\nempty=\n");
    EXPECT_TRUE(ini.ReadBool("B", "one", false));
    EXPECT_FALSE(ini.ReadBool("B", "zero", true));
    EXPECT_TRUE(ini.ReadBool("B", "two", false));
    EXPECT_TRUE(ini.ReadBool("B", "word", false));
    EXPECT_FALSE(ini.ReadBool("B", "no", true));
    EXPECT_TRUE(ini.ReadBool("B", "bad", true));
    EXPECT_FALSE(ini.ReadBool("B", "empty", false));
    EXPECT_TRUE(ini.ReadBool("B", "missing", true));
}

// A reader made by CreateForRead keeps writes in memory only: UpdateFile leaves the file as it
// was, and a missing path is not created when the reader ends.
TEST(UnicodeIniFile, CreateForReadNeverWrites) {
    TempDir dir;
    std::string path = dir.File("a.ini");
    WriteBytes(path, "[A]\nk=1\n");
    {
        auto ini = TUnicodeIniFile::CreateForRead(path);
        ini.WriteString("A", "k", "2");
        ini.UpdateFile();
    }
    EXPECT_EQ(ReadBytes(path), "[A]\nk=1\n");
    { auto missing = TUnicodeIniFile::CreateForRead(dir.File("missing.ini")); }
    EXPECT_FALSE(std::filesystem::exists(dir.File("missing.ini")));
}

// Without the second argument the writer keeps every entry, even an Encoding value it did not
// write; with true it clears them, and the file then holds only its own [Unicode] section.
TEST(UnicodeIniFile, CreateForWriteKeepsOrClearsEntries) {
    TempDir dir;
    std::string path = dir.File("a.ini");
    WriteBytes(path, "[Unicode]\nEncoding=custom\n[A]\nk=1\n");
    { auto kept = TUnicodeIniFile::CreateForWrite(path); }
    auto reread = TUnicodeIniFile::CreateForRead(path);
    EXPECT_EQ(reread.ReadString("Unicode", "Encoding", ""), "custom");
    EXPECT_EQ(reread.ReadString("A", "k", ""), "1");
    { auto cleared = TUnicodeIniFile::CreateForWrite(path, true); }
    auto empty = TUnicodeIniFile::CreateForRead(path);
    EXPECT_EQ(empty.ReadSections(), std::vector<std::string>{"Unicode"});
    EXPECT_EQ(empty.ReadString("Unicode", "Encoding", ""), "UTF-16LE");
}

// The first writer's UpdateFile writes the file, which is then deleted; its destructor writes
// nothing because nothing changed after the update. The second writer changes a value after its
// update, and its destructor writes that change.
TEST(UnicodeIniFile, DestructorWritesOnlyWhatChangedAfterAnUpdate) {
    TempDir dir;
    std::string path = dir.File("a.ini");
    {
        auto ini = TUnicodeIniFile::CreateForWrite(path);
        ini.UpdateFile();
        std::filesystem::remove(path);
    }
    EXPECT_FALSE(std::filesystem::exists(path)) << "nothing changed after the update";
    {
        auto ini = TUnicodeIniFile::CreateForWrite(path);
        ini.UpdateFile();
        ini.WriteString("A", "late", "1");
    }
    EXPECT_EQ(TUnicodeIniFile::CreateForRead(path).ReadString("A", "late", ""), "1");
}

TEST(UnicodeIniFile, WriteFailureRaisesTheUserMessage) {
    TempDir dir;
    // A regular file stands where the folder should be, so writing the path below it fails with
    // ENOTDIR.
    WriteBytes(dir.File("file"), "not a folder");
    std::string path = dir.File("file/Mailvor.ini");
    auto ini = TUnicodeIniFile::CreateForWrite(path);
    ini.WriteString("Config", "Top", "1");
    try {
        ini.UpdateFile();
        FAIL() << "no error raised";
    } catch (const EWriteError& e) {
        EXPECT_EQ(std::string(e.what()), "Error writing to \"" + path + "\"");
        EXPECT_EQ(e.ErrorCode(), ENOTDIR);
    }
    ini.WriteString("Config", "Top", "2"); // the destructor tries again and stays quiet
}

// The rewrite goes through the link to its target and leaves the link a link. It narrows 0640 to
// 0600 and leaves only the two original entries in the folder.
TEST(UnicodeIniFile, RewriteLeavesTheFileToItsOwnerAndFollowsLinks) {
    TempDir dir;
    std::string target = dir.File("real.ini");
    std::string link = dir.File("link.ini");
    WriteBytes(target, "[A]\nk=1\n");
    ::chmod(target.c_str(), 0640);
    std::filesystem::create_symlink(target, link);
    { TUnicodeIniFile::CreateForWrite(link).WriteString("A", "k", "2"); }
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(TUnicodeIniFile::CreateForRead(target).ReadString("A", "k", ""), "2");
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()),
                            std::filesystem::directory_iterator()),
              2)
        << "no temporary file is left behind";
}

TEST(UnicodeIniFile, ReadIniBoolReadsOneValue) {
    TempDir dir;
    std::string path = dir.File("Tresorix.cfg");
    // ReadIniBool opens a file for one value and ignores case in both names; a missing file gives
    // the default.
    WriteBytes(path, "\xFF\xFE" + Utf16LE("[Config]\r\nDarkMode=1\r\n"));
    EXPECT_TRUE(ReadIniBool(path, "config", "darkmode", false));
    EXPECT_FALSE(ReadIniBool(dir.File("missing.cfg"), "Config", "DarkMode", false));
}

} // namespace
} // namespace tx
