#pragma once
// An INI file held in memory: loaded whole when created, written whole by UpdateFile.
// Sections and keys compare without regard to case and keep the order of the file;
// a repeated section continues the first one, a repeated key is read from its first line.
// Sections and keys are found through indexes, so loading takes time in proportion to
// the file. A file beyond kIniMaxFileBytes or kIniMaxSections is not loaded (LoadError).

#include "foundation/IniEncoding.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tx {

constexpr int64_t kIniMaxFileBytes = 16 << 20;
constexpr size_t kIniMaxSections = 100000;

// Raised when an INI file cannot be written; the message is the user's text
// "Error writing to "<file>"".
class EWriteError : public std::runtime_error {
public:
    EWriteError(const std::string& fileName, int errorCode);
    const std::string& FileName() const { return FFileName; }
    int ErrorCode() const { return FErrorCode; }

private:
    std::string FFileName;
    int FErrorCode;
};

using TIniValues = std::vector<std::pair<std::string, std::string>>;

class TMemIniFile {
public:
    // An empty store that belongs to no file.
    TMemIniFile() = default;
    // Loads the file; a missing or unreadable file gives an empty store. The encoding
    // only matters for a file without byte-order mark (see DecodeIniBytes). A file over
    // the limits gives an empty store and a LoadError.
    explicit TMemIniFile(std::string fileName, TIniEncoding encoding = ieAuto);
    virtual ~TMemIniFile() = default;
    TMemIniFile(TMemIniFile&&) = default;
    TMemIniFile& operator=(TMemIniFile&&) = default;

    const std::string& FileName() const { return FFileName; }
    // The encoding the file was read in, and in which UpdateFile writes.
    TIniEncoding Encoding() const { return FEncoding; }
    void SetEncoding(TIniEncoding encoding) { FEncoding = encoding; }

    // Why the file was not loaded (a user's text), or empty. While it is set, UpdateFile
    // refuses to replace the file; Clear and SetText start a new content and reset it.
    const std::string& LoadError() const { return FLoadError; }

    // Replaces the content by the parsed UTF-8 text / gives the content as text. A text
    // with more than kIniMaxSections sections leaves the store empty with a LoadError.
    void SetText(std::string_view utf8);
    std::string GetText() const;
    void Clear();

    std::string ReadString(std::string_view section, std::string_view ident,
                           std::string_view defaultValue) const;
    void WriteString(std::string_view section, std::string_view ident, std::string_view value);
    // Decimal, or hexadecimal after "0x" or "$"; Default when the text is no number.
    int ReadInteger(std::string_view section, std::string_view ident, int defaultValue) const;
    void WriteInteger(std::string_view section, std::string_view ident, int value);
    int64_t ReadInt64(std::string_view section, std::string_view ident, int64_t defaultValue) const;
    void WriteInt64(std::string_view section, std::string_view ident, int64_t value);
    // A number other than 0, or "true", is true; written as "1" and "0".
    bool ReadBool(std::string_view section, std::string_view ident, bool defaultValue) const;
    void WriteBool(std::string_view section, std::string_view ident, bool value);

    std::vector<std::string> ReadSections() const;
    std::vector<std::string> ReadSection(std::string_view section) const;
    TIniValues ReadSectionValues(std::string_view section) const;
    bool SectionExists(std::string_view section) const;
    bool ValueExists(std::string_view section, std::string_view ident) const;
    void DeleteKey(std::string_view section, std::string_view ident);
    void EraseSection(std::string_view section);
    // Removes every key of the section but keeps the section.
    void EraseSectionValues(std::string_view section);

    // Writes the whole store to FileName in Encoding, replacing the file only once the
    // new content is complete. The file is readable by its owner only (or keeps a
    // stricter mode it had). Throws EWriteError.
    virtual void UpdateFile();

protected:
    // Counts the changes made to the content since the store was created.
    uint64_t ChangeCount() const { return FChangeCount; }

private:
    struct TEntry {
        std::string Key; // the whole line for a line that is not key=value
        std::string Fold;
        std::string Value;
        bool Plain = false;
    };
    using TIndex = std::unordered_map<std::string, size_t>; // folded name -> position
    struct TSection {
        std::string Name;
        std::string Fold;
        std::vector<TEntry> Entries;
        TIndex Keys; // the first entry of every key
    };

    TSection* FindSection(std::string_view name);
    const TSection* FindSection(std::string_view name) const;
    TSection& AddSection(std::string_view name);
    static void AddEntry(TSection& section, TEntry entry);
    static void IndexKeys(TSection& section);
    void IndexSections();
    TEntry* FindEntry(std::string_view section, std::string_view ident);
    const TEntry* FindEntry(std::string_view section, std::string_view ident) const;
    int64_t ReadNumber(std::string_view section, std::string_view ident, int bits,
                       int64_t defaultValue) const;
    void ParseLine(std::string_view line, TSection*& current);

    std::string FFileName;
    TIniEncoding FEncoding = ieUtf8;
    std::string FLineBreak = "\r\n";
    std::vector<TSection> FSections;
    TIndex FSectionIndex;
    std::string FLoadError;
    uint64_t FChangeCount = 0;
};

namespace Internal {
// Parses a whole number: optional sign and decimal digits, or hexadecimal digits after
// "0x", "0X" or "$" (read as the two's complement of 'bits' bits). False when it is none
// or does not fit.
bool ParseIniNumber(std::string_view text, int bits, int64_t& value);
} // namespace Internal

} // namespace tx
