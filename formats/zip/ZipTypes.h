#pragma once
// The records of zip entries shared by the archive reader, its workers and the writers,
// and the exception of the zip classes.

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace tx {

// One central-directory entry as read.
struct TPkHeader {
    std::string FName;   // name bytes as stored, or the decrypted name
    std::string EBuffer; // extra bytes of a writer; empty when read
    uint32_t ErrCode = 0;
    uint32_t TimeStamp = 0; // DOS time (low word) and date (high word)
    uint32_t CRC = 0;
    uint16_t PkVersion = 0;
    uint16_t GpFlag = 0;
    uint16_t Attr = 0;
    uint16_t Mode = 0; // permission bits of an entry made on Unix; 0 otherwise
    uint16_t CompMethod = 0;
    uint16_t Tag = 0;
    uint32_t DirLength = 0; // 46 + name length + extra length
    uint16_t Segment = 0;
    uint16_t EncMode = 0; // AES key strength 1..3, 0 without AES field
    uint16_t EncVers = 0; // AE-1 or AE-2
    uint16_t EncMeth = 0; // the method under the encryption
    uint64_t Offset = 0;  // of the local header in its segment
    uint64_t CSize = 0;
    uint64_t USize = 0;
    bool IsDir = false;
    bool IsAE2 = false;
    bool Zip64 = false;

    // This entry with a new local-header offset.
    void Assign(const TPkHeader& APkHeader, uint64_t Ofs);
};

// One local header as the workers need it.
struct TZipFileInfo {
    std::string Filename;
    uint16_t Flag = 0;
    uint16_t Method = 0; // for an AES entry the method under the encryption
    uint32_t TimeStamp = 0;
    uint32_t Crc = 0;
    uint64_t CSize = 0;
    uint64_t USize = 0;
    int KeyMode = 0; // AES strength of the local AES field, 0 without one
};

// The AES extra field as a record.
struct TPKExtraEncField {
    uint16_t Tag = 0x9901;
    uint16_t ESize = 7;
    uint16_t Version = 2;
    uint16_t Vendor = 0x4541; // "AE"
    uint8_t Mode = 3;
    uint16_t Method = 8;
};

struct TZipDirEntry {
    std::string Name; // decoded, "/" as delimiter
    TPkHeader Header;
};
using TZipDirectory = std::vector<TZipDirEntry>;

// Called once per entry while a directory is read: (index, decoded name).
using TDirStat = std::function<void(int Index, const std::string& Name)>;
// Asked while waiting for a worker; true stops waiting.
using TTimeOutEvent = std::function<bool()>;
// Lets a window handle its pending events during long work on its thread.
using TProcessEvents = std::function<void()>;

class EZipError : public std::runtime_error {
public:
    EZipError(const std::string& Msg, uint32_t AZipError, int ASysError = 0,
              std::string ASysErrorMsg = {})
        : std::runtime_error(Msg), ZipError(AZipError | 0x4000), SysError(ASysError),
          SysErrorMsg(std::move(ASysErrorMsg)) {}
    uint32_t ZipError;
    int SysError;
    std::string SysErrorMsg;
};

} // namespace tx
