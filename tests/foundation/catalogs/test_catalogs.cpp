/*
 * Checks that the /lang: argument passed to InitProgram picks the message catalog. German replaces
 * both the file-error and engine-result texts. A text with no translation, English, or an unknown
 * code such as xx leaves the source text unchanged.
 */
#include "foundation/InitProg.h"
#include "foundation/MemIniFile.h"
#include "foundation/TxUtils.h"
#include "platform/Translation.h"

#include <gtest/gtest.h>

namespace tx {
namespace {

// The catalogs are built into <build>/share/locale, beside the programs' bin folder.
void StartWith(const std::vector<std::string>& arguments) {
    // InitProgram is called again for each language, and each call switches the catalog in use.
    InitProgram(
        {"Mailvor", arguments, "/nonexistent/Tresorix6", "Tresorix.cfg", {"Units"}, TX_BIN_DIR});
}

TEST(Catalogs, LangOptionSwitchesTheTexts) {
    StartWith({"/lang:de"});
    EXPECT_EQ(Startup().LangCode, "de");
    EXPECT_EQ(EWriteError("/x/Mailvor.ini", 5).what(),
              std::string("Fehler beim Schreiben in \"/x/Mailvor.ini\""));
    // The engine's exit code 4 is marked by ORing in kEngineErrorFlag.
    EXPECT_EQ(EngineResultMessage({0, 4 | kEngineErrorFlag}),
              "Von Tresorix gemeldeter Fehler: Fehler bei der Sicherung!");
    EXPECT_EQ(_("A text without translation"), "A text without translation");

    StartWith({"/lang:en"});
    EXPECT_EQ(_("Errors during backup"), "Errors during backup");
    StartWith({"/lang:xx"});
    EXPECT_EQ(_("Errors during backup"), "Errors during backup");
}

} // namespace
} // namespace tx
