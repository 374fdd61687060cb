/*
 * Checks the message text built from a numeric transfer error code, an optional file name and an
 * optional detail, and the text for a system error number. The table fixes the exact output. A
 * quoted name and a bracketed detail are appended when present. Some codes add a tool suffix such
 * as "(-> Zip)", and codes with no message print as "Unknown error code" with eight hex digits.
 */
#include "formats/FileErrors.h"

#include <gtest/gtest.h>

namespace tx {
namespace {

struct ErrorTextCase {
    uint32_t code;
    std::string file;
    std::string detail;
    std::string expected;
};

TEST(TransferErrorText, Table) {
    // Rows with % in the name or detail show those strings are copied as they are, not used as a
    // format. A detail given without a file name is dropped, as the second 0x1180 row shows.
    const std::vector<ErrorTextCase> cases = {
        {0, "", "", "Success"},
        {0, "a.txt", "", "Success: \"a.txt\""},
        {0x4020, "/b/x.zip", "", "Illegal zip signature: \"/b/x.zip\" (-> Zip)"},
        {0x1180, "", "", "Error - Terminated by user (-> Copy)"},
        {0x1180, "", "ignored without a name", "Error - Terminated by user (-> Copy)"},
        {0x39, "", "", "Unknown error code ($00000039)"},
        {0x10027, "", "", "Unknown error code ($00010027)"},
        {0x7104, "/d/a.txt", "T", "Error - Could not read from file: \"/d/a.txt\" (T) (-> Unzip)"},
        {0x104, "100% sure.txt", "", "Error - Could not read from file: \"100% sure.txt\""},
        {0x104, "%s%d", "50%", "Error - Could not read from file: \"%s%d\" (50%)"},
        {0x20F, "r.txt", "EPERM", "Warning - Timestamp could not be set: \"r.txt\" (EPERM)"},
        {0x304, "", "", "Error(2) - Could not read from file"},
        {0x40E, "", "", "File not found"},
        {0x810E, "", "", "Error - File not found"},
        {0x2107, "big.iso", "", "Error - Low disk space: \"big.iso\" (-> gzip)"},
        {0x3109, "c.gz", "", "Error - Corrupt file: \"c.gz\" (-> gunzip)"},
        {0x6126, "", "", "Error - Error deleting file (-> Decrypt)"},
        {0x510A, "", "", "Error - Encryption failed (-> Encrypt)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TransferErrorText(c.code, c.file, c.detail), c.expected)
            << std::hex << c.code << " " << c.file;
}

TEST(SystemErrorText, CarriesTextAndCode) {
    // The system's message for the error number comes first, then the number itself as eight
    // lowercase hex digits.
    EXPECT_EQ(SystemErrorText(2), "System error: No such file or directory (0x00000002)");
    EXPECT_EQ(SystemErrorText(28), "System error: No space left on device (0x0000001c)");
}

} // namespace
} // namespace tx
