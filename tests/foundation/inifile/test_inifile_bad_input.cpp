/*
 * Feeds the INI reader broken, truncated and random input and checks that every entry still reads
 * without failing. Files go through TUnicodeIniFile::CreateForRead, and raw bytes go through
 * DecodeIniBytes and TMemIniFile::SetText; ReadEverything then walks all sections and values.
 * Where one value can still be made out, its expected text is compared.
 */
#include "foundation/IniFileUtils.h"
#include "platform/CodePages.h"
#include "tests/common/TempDir.h"

#include <gtest/gtest.h>
#include <random>

namespace tx {
namespace {

using test::TempDir;
using test::WriteBytes;

// Reads every value of the store, so that a broken entry would show under the sanitizers.
void ReadEverything(const TMemIniFile& ini) {
    for (const auto& section : ini.ReadSections())
        for (const auto& [key, value] : ini.ReadSectionValues(section)) {
            // Every key and value must come out as valid UTF-8, whatever the input bytes were.
            EXPECT_TRUE(IsValidUtf8(key + value));
            ini.ReadInt64(section, key, 0);
            ini.ReadBool(section, key, false);
        }
}

// The bytes of a literal that holds NUL characters.
template <size_t N> std::string Bytes(const char (&literal)[N]) {
    // N - 1 drops only the terminating NUL, so NULs inside the literal stay; a std::string built
    // from the bare pointer would stop at the first one.
    return std::string(literal, N - 1);
}

struct BadFile {
    const char* name;
    std::string bytes;
    const char* expectedK; // value of [A] k, nullptr when nothing can be read
    friend std::ostream& operator<<(std::ostream& out, const BadFile& f) { return out << f.name; }
};

class BadIniFiles : public testing::TestWithParam<BadFile> {};

TEST_P(BadIniFiles, ReadAsFarAsPossible) {
    TempDir dir;
    std::string path = dir.File("bad.ini");
    WriteBytes(path, GetParam().bytes);
    auto ini = TUnicodeIniFile::CreateForRead(path);
    ReadEverything(ini);
    // Rows with nullptr only require that reading does not fail.
    if (GetParam().expectedK != nullptr) {
        EXPECT_EQ(ini.ReadString("A", "k", "?"), GetParam().expectedK);
    }
}

// In the odd-length file the stray last byte is dropped, and in nul_bytes the NUL bytes vanish
// from the lines. The unclosed [A line starts no section, so only the later k=w counts. The lone
// surrogate and the Latin-1 byte in a UTF-8-marked file give the same replacement bytes, and the
// surrogate case keeps the v after it.
INSTANTIATE_TEST_SUITE_P(
    IniFile, BadIniFiles,
    testing::Values(BadFile{"empty", "", nullptr}, BadFile{"bom_only", "\xFF\xFE", nullptr},
                    BadFile{"utf16_odd_length", Bytes("\xFF\xFE[\0A\0]\0\n\0k\0=\0v\0x"), "v"},
                    BadFile{"utf16_lone_surrogate", Bytes("\xFF\xFE[\0A\0]\0\n\0k\0=\0\x00\xD8v\0"),
                            "\xEF\xBF\xBDv"},
                    BadFile{"utf8_bom_with_latin1", "\xEF\xBB\xBF[A]\nk=\xFC\n", "\xEF\xBF\xBD"},
                    BadFile{"nul_bytes", Bytes("[A]\n\0k=v\0\n"), "v"},
                    BadFile{"unclosed_section", "[A\nk=v\n[A]\nk=w", "w"},
                    BadFile{"brackets_only", "[]\n[\n]\n[[]]\n=\n==\n", nullptr},
                    BadFile{"binary", Bytes("\x89PNG\r\n\x1A\n\0\0\0\rIHDR"), nullptr},
                    BadFile{"long_line", "[A]\nk=" + std::string(1 << 20, 'x') + "\n", nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BadIniFiles, EveryTruncationOfAUtf16FileReads) {
    std::string text = "[Unicode]\r\nEncoding=UTF-16LE\r\n[A]\r\nk=\xC3\xA4\xF0\x9F\x98\x80\r\n";
    std::string bytes = "\xFF\xFE";
    // The emoji becomes two UTF-16 units, so the cuts below fall inside the mark, inside a unit
    // and between the two halves of a pair; length 0 gives empty input.
    for (char16_t u : Utf8ToUtf16(text)) {
        bytes += static_cast<char>(u & 0xFF);
        bytes += static_cast<char>(u >> 8);
    }
    for (size_t length = 0; length <= bytes.size(); ++length) {
        TMemIniFile ini;
        TIniEncoding used = ieAuto;
        // ieAuto lets the bytes decide, and DecodeIniBytes reports the encoding it chose through
        // used.
        ini.SetText(DecodeIniBytes(bytes.substr(0, length), ieAuto, used));
        ReadEverything(ini);
    }
}

TEST(BadIniFiles, RandomBytesNeverCrash) {
    // A fixed seed makes every run see the same 500 inputs.
    std::mt19937 random(20240607);
    std::uniform_int_distribution<int> byte(0, 255);
    static const char kAlphabet[] = "[]=;\r\n\xFF\xFE\xEF\xBB\xBF\xC3\xD8\xDC\x80\x00 ab";
    // sizeof minus one drops the terminator but keeps the NUL byte inside the alphabet.
    const std::string alphabet(kAlphabet, sizeof kAlphabet - 1);
    std::uniform_int_distribution<size_t> pick(0, alphabet.size() - 1);
    for (int round = 0; round < 500; ++round) {
        std::string bytes;
        // The length, from 0 to 255, is drawn from the byte distribution.
        size_t length = static_cast<size_t>(byte(random));
        for (size_t i = 0; i < length; ++i)
            bytes += round % 2 ? static_cast<char>(byte(random)) : alphabet[pick(random)];
        TMemIniFile ini;
        TIniEncoding used = ieAuto;
        ini.SetText(DecodeIniBytes(bytes, ieAuto, used));
        ReadEverything(ini);
        TMemIniFile again;
        // The first store's GetText, read again, must give the same text, so one rewrite already
        // reaches a stable form.
        again.SetText(ini.GetText());
        EXPECT_EQ(again.GetText(), ini.GetText()) << "a rewrite must read back the same";
    }
}

} // namespace
} // namespace tx
