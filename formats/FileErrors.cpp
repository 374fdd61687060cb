/*
 * Turns a transfer error code into a translated message by splitting it into severity, kind and
 * operation, each looked up apart. The file name, the detail and the operation are added as they
 * are present. It also wraps strerror_r for errno values.
 */
#include "formats/FileErrors.h"

#include "formats/SafeFormat.h"
#include "platform/Translation.h"

#include <array>
#include <cstring>

namespace tx {

namespace {

// Texts of error kinds 1 to 38; kind 128 is handled apart.
constexpr std::array<const char*, 38> kKindTexts = {
    "Could not create file",
    "Could not open file",
    "Could not close file",
    "Could not read from file",
    "Could not write to file",
    "Attributes could not be set",
    "Low disk space",
    "Illegal file header",
    "Corrupt file",
    "Encryption failed",
    "Decryption failed",
    "Verification failed",
    "Path too long",
    "File not found",
    "Timestamp could not be set",
    "Error copying document summary",
    "Timeout error on copying file",
    "Undefined stream",
    "Permissions could not be copied",
    "File already exists",
    "Size mismatch",
    "Could not open destination file for verification",
    "Could not create directory",
    "Could not read from FTP",
    "Could not write to FTP",
    "Could not connect to FTP server",
    "FTP connection was closed by server",
    "Could not open FTP data connection",
    "Timeout error on copying file via FTP",
    "Different content",
    "Error creating new zip segment",
    "Illegal zip signature",
    "Could not extract file",
    "Unsupported file format",
    "Could not rename temporary file",
    "Error reading next zip segment",
    "Error copying alternate data streams",
    "Error deleting file",
};

// Indexed by the operation bits shifted down by 12, so eoZip 0x4000 gives 4, "Zip"; index 0 is
// empty, which adds no "(-> ...)".
constexpr std::array<const char*, 8> kOperationNames = {"",    "Copy",    "gzip",    "gunzip",
                                                        "Zip", "Encrypt", "Decrypt", "Unzip"};

std::string SeverityPrefix(uint32_t code) {
    // Severity 0, or any value not listed, gives no prefix.
    switch (ErrorSeverity(code)) {
    case esError:
        return _("Error - ");
    case esWarning:
        return _("Warning - ");
    case esError2:
        return _("Error(2) - ");
    default:
        return {};
    }
}

std::string KindText(uint32_t code) {
    uint32_t kind = ErrorKind(code);
    if (kind == ekUserBreak)
        return _("Terminated by user");
    // Kind k reads entry k - 1, so ekWrite 5 gives "Could not write to file"; kinds 39 to 255
    // other than 128 show the whole code in hex.
    if (kind >= 1 && kind <= kKindTexts.size())
        return _(kKindTexts[kind - 1]);
    return SafeFormat(_("Unknown error code ($%.8x)"), {code});
}

std::string OperationName(uint32_t code) {
    uint32_t op = ErrorOperation(code) >> 12;
    return op < kOperationNames.size() ? std::string(kOperationNames[op]) : std::string();
}

} // namespace

std::string TransferErrorText(uint32_t code, const std::string& fileName,
                              const std::string& detail) {
    // A code of kind 0 shows the system's message for 0 instead of a severity and kind text.
    std::string message =
        ErrorKind(code) == ekNone ? OsErrorMessage(0) : SeverityPrefix(code) + KindText(code);
    std::string op = OperationName(code);
    if (!fileName.empty()) {
        // The file name comes first, then the detail, then the operation. For example, 0x4105 for
        // "a.txt" gives Error - Could not write to file: "a.txt" (-> Zip).
        if (!detail.empty() && !op.empty())
            return SafeFormat(message + _(": \"%s\" (%s) (-> %s)"), {fileName, detail, op});
        if (!op.empty())
            return SafeFormat(message + _(": \"%s\" (-> %s)"), {fileName, op});
        if (!detail.empty())
            return SafeFormat(message + _(": \"%s\" (%s)"), {fileName, detail});
        return SafeFormat(message + _(": \"%s\""), {fileName});
    }
    if (!op.empty())
        message += " (-> " + op + ")";
    return message;
}

std::string OsErrorMessage(int code) {
    char buffer[256];
    // Relies on the GNU strerror_r, which returns a pointer to the message, which need not be
    // buffer.
    return strerror_r(code, buffer, sizeof buffer);
}

std::string SystemErrorText(int code) {
    return SafeFormat(_("System error: %s"), {OsErrorMessage(code)}) +
           SafeFormat(" (0x%.8x)", {static_cast<uint32_t>(code)});
}

} // namespace tx
