/*
 * Tests InitProgram's choice of configuration file from the command line, the start-up values it
 * records, and the language it takes from an option, the configuration file or the locale
 * variables. Each case calls InitProgram again through Init, and the results are read back through
 * Startup().
 */
#include "foundation/IniFileUtils.h"
#include "foundation/InitProg.h"
#include "tests/foundation/startup/StartupFixture.h"

#include <cstdlib>

namespace tx {
namespace {

using Args = std::vector<std::string>;

class InitProgramTest : public test::StartupTest {
protected:
    // Program name, the Units list and the fixture's program folder stay fixed, so that only the
    // arguments, the settings path and the cfg name vary.
    void Init(const Args& arguments, const std::string& settingsPath = "Tresorix6/",
              const std::string& cfgName = "Tresorix.cfg") {
        InitProgram({"Mailvor", arguments, settingsPath, cfgName, {"Units"}, ProgramDir()});
    }
};

TEST_F(InitProgramTest, ConfigurationFileFromTheCommandLine) {
    ::setenv("TXCFGDIR", "/etc/tx", 1);
    struct Case {
        Args arguments;
        std::string cfgFile; // "P" program folder, "A" suite folder, "C" current folder
    };
    // With portable, /ini's name counts and its extension becomes .cfg, placed below the program
    // folder. Without portable, only /ini's folder part counts, the name stays Tresorix.cfg, and
    // relative folders start at the current folder. An undefined variable expands to nothing, so
    // %TX_UNDEFINED_VAR%/x/ gives /x/. Plain arguments and a bare slash or dash change nothing.
    const Case cases[] = {
        {{}, "A/Tresorix.cfg"},
        {{"/por"}, "P/Tresorix.cfg"},
        {{"/i:/d/cfg/"}, "/d/cfg/Tresorix.cfg"},
        {{"/portable", "/ini:my.ini"}, "P/my.cfg"},
        {{"/ini:my.ini", "-portable"}, "P/my.cfg"},
        {{"/portable", "/ini:sub/x.ini"}, "P/sub/x.cfg"},
        {{"/portable", "/ini:mine"}, "P/mine.cfg"},
        {{"/ini:my.ini"}, "A/Tresorix.cfg"},
        {{"/ini:/abs/set/mine.ini"}, "/abs/set/Tresorix.cfg"},
        {{"/ini:/mine.ini"}, "/Tresorix.cfg"},
        {{"/ini:sub/x.ini"}, "C/sub/Tresorix.cfg"},
        {{"/ini:cfgdir/"}, "C/cfgdir/Tresorix.cfg"},
        {{"-ini:%TXCFGDIR%/"}, "/etc/tx/Tresorix.cfg"},
        {{"/ini:%TX_UNDEFINED_VAR%/x/"}, "/x/Tresorix.cfg"},
        {{"/", "-", "/home/ann/file", "plain"}, "A/Tresorix.cfg"},
        {{"/ini:"}, "A/Tresorix.cfg"},
    };
    for (const auto& c : cases) {
        Init(c.arguments);
        std::string expected = c.cfgFile;
        // Absolute entries are used as written. Otherwise the first letter picks the base folder
        // and the two-character prefix is dropped, so P/my.cfg becomes ProgramDir() + my.cfg.
        if (expected[0] != '/')
            expected = std::string(expected[0] == 'P'   ? ProgramDir()
                                   : expected[0] == 'A' ? AppData()
                                                        : Cwd()) +
                       expected.substr(2);
        EXPECT_EQ(Startup().CfgFile, expected) << testing::PrintToString(c.arguments);
    }
}

TEST_F(InitProgramTest, SettingsPathAndStartupValues) {
    // An absolute settings path is used directly, with a slash added (/srv/tx gives /srv/tx/) and
    // no subfolder recorded. The empty cfg name falls back to the program name plus .cfg.
    Init({"a", "/force"}, "/srv/tx", "");
    EXPECT_EQ(Startup().CfgFile, "/srv/tx/Mailvor.cfg");
    EXPECT_EQ(Startup().SettingsSubfolder, "");
    EXPECT_EQ(Startup().ProgramName, "Mailvor");
    EXPECT_EQ(Startup().ProgramDir, ProgramDir());
    EXPECT_EQ(Startup().Arguments, (Args{"a", "/force"}));
    // The locale folder sits beside the program folder's parent: prog/bin/ gives
    // prog/share/locale.
    EXPECT_EQ(Startup().LocaleDir, Home() + "prog/share/locale");
    Init({});
    EXPECT_EQ(Startup().SettingsSubfolder, "Tresorix6/");
    EXPECT_EQ(GetSettingsPath("Tresorix6/"), "Tresorix6/");
}

TEST_F(InitProgramTest, LanguageFromOptionThenConfigurationThenSystem) {
    ::setenv("LANG", "it_IT.UTF-8", 1);
    ::unsetenv("LC_ALL");
    ::unsetenv("LC_MESSAGES");
    // Three-letter and upper-case values come out as two lower-case letters (deu gives de, FR
    // gives fr), and /L: is accepted for /lang:.
    Init({"/lang:deu"});
    EXPECT_EQ(Startup().LangCode, "de");
    Init({"/L:FR"});
    EXPECT_EQ(Startup().LangCode, "fr");
    Init({});
    EXPECT_EQ(Startup().LangCode, "it");
    std::filesystem::create_directories(AppData());
    // Once LangID is written into the suite folder's cfg file, the configuration outranks LANG,
    // and only the /lang option still overrides it.
    TUnicodeIniFile::CreateForWrite(AppData() + "Tresorix.cfg")
        .WriteString("Language", "LangID", "es_ES");
    Init({});
    EXPECT_EQ(Startup().LangCode, "es");
    Init({"/lang:pl"});
    EXPECT_EQ(Startup().LangCode, "pl");
}

TEST(SystemLanguage, FromTheLocaleVariables) {
    struct Case {
        const char* language;
        const char* lcAll;
        const char* lcMessages;
        const char* lang;
        const char* code;
    };
    // LC_ALL is checked before LC_MESSAGES, then LANG, with empty values skipped. C, POSIX and
    // languages without a code give en. LANGUAGE's colon list yields its first known entry (xx is
    // skipped, pt_BR gives pt) but is ignored when the locale is C. nb maps to no.
    const Case cases[] = {
        {"", "", "", "de_DE.UTF-8", "de"},
        {"", "", "", "he_IL.UTF-8", "en"}, // a language the suite has no code for
        {"", "", "", "", "en"},
        {"", "C.UTF-8", "", "de_DE.UTF-8", "en"},
        {"", "POSIX", "", "", "en"},
        {"", "", "fr_FR", "de_DE", "fr"},
        {"", "sv_SE", "fr_FR", "de_DE", "sv"},
        {"xx:pt_BR:de", "", "", "en_US.UTF-8", "pt"},
        {"de", "", "", "C", "en"},
        {"", "", "", "nb_NO.UTF-8", "no"},
        {"", "", "", "gd_GB", "gd"},
    };
    // Every variable is set for every case, and an empty value is expected to count as absent.
    for (const auto& c : cases) {
        ::setenv("LANGUAGE", c.language, 1);
        ::setenv("LC_ALL", c.lcAll, 1);
        ::setenv("LC_MESSAGES", c.lcMessages, 1);
        ::setenv("LANG", c.lang, 1);
        EXPECT_EQ(SystemLanguage(), c.code)
            << c.language << "|" << c.lcAll << "|" << c.lcMessages << "|" << c.lang;
    }
    EXPECT_TRUE(IsKnownLanguage("ku"));
    EXPECT_FALSE(IsKnownLanguage("he"));
}

} // namespace
} // namespace tx
