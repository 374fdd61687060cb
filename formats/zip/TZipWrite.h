#pragma once
// Writes zip archives of many entries: stored or deflated, optionally AES-encrypted
// (AE-2) with encrypted entry names, Zip64 where sizes, offsets or counts need it, and
// optionally split into segments of a given size. Failures raise EZipError.

#include "formats/ExtFileTools/CopyThread.h"
#include "formats/zip/TZip.h"
#include "formats/zip/ZipRecords.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tx {

namespace Internal {
class TSegmentWriter;
}

struct TZipEntryOptions {
    bool Compress = true;
    TZCompressionLevel Level = zcDefault;
    uint32_t DosTime = 0x00210000; // 1980-01-01 00:00
    uint32_t Attr = 0x20;          // Windows attributes
    // POSIX permission bits; when set the entry is marked as made on Unix and carries
    // them, and a non-ASCII name is stored as UTF-8.
    uint32_t Mode = 0;
    bool Encrypt = true;  // when the archive has a password
    bool ZipCopy = false; // marks the one entry of a single-file zip copy
};

// The data of an entry taken as it is from another archive (compressed, and encrypted
// when the entry is), with what a reader needs to expand it.
struct TRawEntry {
    uint16_t Method = 0; // as stored: 0, 8 or 99 (AES)
    bool Encrypted = false;
    uint16_t AesVersion = 0;
    uint8_t AesStrength = 0;
    uint16_t AesMethod = 0; // the method under the encryption
    uint32_t Crc = 0;
    uint64_t CSize = 0;
    uint64_t USize = 0;
};

class TZipWrite : public TZip {
public:
    // SegmentSize 0 writes one file; else segments of that size (at least 64 KiB).
    // With a password entries are encrypted with AKeyMode (AES-256 by default), and with
    // EncryptNames their names too.
    TZipWrite(const std::string& ZipName, const std::string& Password = {}, int AKeyMode = 3,
              bool EncryptNames = false, uint64_t SegmentSize = 0, int ABufSize = 0);
    ~TZipWrite() override;

    // Adds the rest of Source (from its position) under Name ("/" as delimiter).
    void AddStream(const std::string& Name, TStream& Source, const TZipEntryOptions& Options);
    void AddBytes(const std::string& Name, const std::string& Data,
                  const TZipEntryOptions& Options);
    // Adds an entry whose data was deflated beforehand (raw deflate, as zip method 8
    // stores it), so that several entries can be compressed at once and written in
    // order; Crc and USize describe the uncompressed data.
    void AddDeflated(const std::string& Name, TStream& Deflated, uint64_t USize, uint32_t Crc,
                     const TZipEntryOptions& Options);
    // Adds data prepared beforehand like AddDeflated: deflated, or the bytes as they are
    // when Options.Compress is false.
    void AddPrepared(const std::string& Name, TStream& Data, uint64_t USize, uint32_t Crc,
                     const TZipEntryOptions& Options);
    // Adds the rest of Data, encrypted beforehand as an entry of this archive: salt,
    // password check, ciphertext and authentication code, made with a copy of Cipher().
    // Several entries can so be encrypted at once and written in order; Deflated tells
    // what lies under the encryption, USize the size of the file.
    void AddEncrypted(const std::string& Name, TStream& Data, uint64_t USize, bool Deflated,
                      const TZipEntryOptions& Options);
    // The archive's cipher (null without a password), to copy for other threads.
    const TEncryption* Cipher() const { return FEncryption.get(); }
    // Adds an entry whose data is copied as it is (Raw.CSize bytes from the position of
    // Data); time, attributes and mode come from Options.
    void AddRaw(const std::string& Name, TStream& Data, const TRawEntry& Raw,
                const TZipEntryOptions& Options);
    // Adds a file with its last write time and attributes.
    void AddFile(const std::string& Name, const std::string& SourcePath, bool Compress);
    // Adds a folder entry (the name gets a trailing "/").
    void AddDirectory(const std::string& Name, uint32_t DosTime = 0x00210000);
    // Writes the central directory and the end records.
    void Close();

    int64_t EntryCount() const { return static_cast<int64_t>(FEntries.size()); }
    // A flag that ends the writing of an entry at the next buffer (EZipError ekUserBreak).
    void SetStopFlag(const std::atomic<bool>* Stop) { FStop = Stop; }

private:
    struct Written {
        ZipFormat::EntryRecord rec;
        std::string name;        // bytes as stored
        std::string extra;       // central extra fields after the Zip64 one
        std::string unicodePath; // Unicode Path field of both headers, when needed
    };
    // Data that was deflated beforehand, with the CRC of its uncompressed form.
    struct ReadyData {
        TStream* Data;
        uint32_t Crc;
        bool Deflated;
    };
    Written NewEntry(const std::string& Name, bool UnixHost);
    void WriteEntry(Written& w, TStream* Source, uint64_t Size, const TZipEntryOptions& Options,
                    const ReadyData* Ready = nullptr);
    void WriteLocalHeader(Written& w, const std::string& Aes, const std::string& Zip64Field);
    uint64_t CopyDeflated(TStream& Source, bool Encrypt);
    uint64_t CopyExactly(TStream& Source, uint64_t Size);
    void CheckStop() const;
    void AddReady(const std::string& Name, const ReadyData& Ready, uint64_t USize,
                  const TZipEntryOptions& Options);
    uint64_t WriteCipherHeader();
    uint64_t WriteCipherTrailer();
    uint64_t WriteData(TStream& Source, uint64_t Size, bool Deflate, int Level, bool Encrypt,
                       uint32_t& Crc);
    std::string EncryptedName(const std::string& Bytes);
    [[noreturn]] void Fail(uint32_t Code, const std::exception& e);

    // The copy buffer of the entries, made once.
    std::vector<uint8_t>& CopyBuffer();

    std::unique_ptr<Internal::TSegmentWriter> FOut;
    std::vector<Written> FEntries;
    std::vector<uint8_t> FCopyBuffer;
    bool FClosed = false;
    const std::atomic<bool>* FStop = nullptr;
};

} // namespace tx
