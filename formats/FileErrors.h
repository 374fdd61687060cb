#pragma once
// Transfer error codes: one 32-bit value that every worker and archive reader hands
// back. Bits 0-7 hold the error kind, bits 8-11 the severity, bits 12-15 the operation.

#include <cstdint>
#include <string>

namespace tx {

// Error kinds (bits 0-7).
constexpr uint32_t ekNone = 0;
constexpr uint32_t ekCreate = 1;
constexpr uint32_t ekOpen = 2;
constexpr uint32_t ekClose = 3;
constexpr uint32_t ekRead = 4;
constexpr uint32_t ekWrite = 5;
constexpr uint32_t ekAttributes = 6;
constexpr uint32_t ekDiskFull = 7;
constexpr uint32_t ekHeader = 8;
constexpr uint32_t ekCorrupt = 9;
constexpr uint32_t ekEncrypt = 10;
constexpr uint32_t ekDecrypt = 11;
constexpr uint32_t ekVerify = 12;
constexpr uint32_t ekPathTooLong = 13;
constexpr uint32_t ekNotFound = 14;
constexpr uint32_t ekTimestamp = 15;
constexpr uint32_t ekSummary = 16;
constexpr uint32_t ekTimeout = 17;
constexpr uint32_t ekStream = 18;
constexpr uint32_t ekPermissions = 19;
constexpr uint32_t ekExists = 20;
constexpr uint32_t ekSize = 21;
constexpr uint32_t ekVerifyOpen = 22;
constexpr uint32_t ekCreateDir = 23;
constexpr uint32_t ekFtpRead = 24;
constexpr uint32_t ekFtpWrite = 25;
constexpr uint32_t ekFtpConnect = 26;
constexpr uint32_t ekFtpClosed = 27;
constexpr uint32_t ekFtpData = 28;
constexpr uint32_t ekFtpTimeout = 29;
constexpr uint32_t ekContent = 30;
constexpr uint32_t ekNewSegment = 31;
constexpr uint32_t ekZipSignature = 32;
constexpr uint32_t ekExtract = 33;
constexpr uint32_t ekFormat = 34;
constexpr uint32_t ekRename = 35;
constexpr uint32_t ekNextSegment = 36;
constexpr uint32_t ekAltStreams = 37;
constexpr uint32_t ekDelete = 38;
constexpr uint32_t ekUserBreak = 128;

// Severities (bits 8-11).
constexpr uint32_t esError = 0x100;
constexpr uint32_t esWarning = 0x200;
constexpr uint32_t esError2 = 0x300; // concerns the second file of a two-file operation

// Operations (bits 12-15).
constexpr uint32_t eoCopy = 0x1000;
constexpr uint32_t eoGZip = 0x2000;
constexpr uint32_t eoGUnZip = 0x3000;
constexpr uint32_t eoZip = 0x4000;
constexpr uint32_t eoEncrypt = 0x5000;
constexpr uint32_t eoDecrypt = 0x6000;
constexpr uint32_t eoUnzip = 0x7000;

constexpr uint32_t ErrorKind(uint32_t code) {
    return code & 0xFF;
}
constexpr uint32_t ErrorSeverity(uint32_t code) {
    return code & 0xF00;
}
constexpr uint32_t ErrorOperation(uint32_t code) {
    return code & 0xF000;
}

// The message for a transfer error code, with the file name, the detail text and the
// operation when present (an empty file name shows neither file nor detail).
std::string TransferErrorText(uint32_t code, const std::string& fileName = {},
                              const std::string& detail = {});

// The operating system's message for an errno value (thread-safe).
std::string OsErrorMessage(int code);

// "System error: <text of errno code> (0x0000001c)".
std::string SystemErrorText(int code);

} // namespace tx
