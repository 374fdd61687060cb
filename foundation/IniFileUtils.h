#pragma once
// The settings store of the suite: INI files written whole as UTF-16 little-endian with
// byte-order mark, carrying "Encoding=UTF-16LE" in section "Unicode". Its files (jobs
// with their passwords among them) are readable by their owner only.
//
// A store made by CreateForWrite writes its file when it is destroyed, silently. A caller
// that must tell the user about a failed save calls UpdateFile() first and catches
// EWriteError; the destructor then writes only what changed after that call.

#include "foundation/MemIniFile.h"

#include <string>
#include <string_view>

namespace tx {

class TUnicodeIniFile : public TMemIniFile {
public:
    // Loads the file (a missing file gives an empty store); never writes it back.
    static TUnicodeIniFile CreateForRead(const std::string& fileName);
    // Loads the file (all sections dropped when clearEntries) and writes it back as
    // UTF-16 LE when destroyed or updated.
    static TUnicodeIniFile CreateForWrite(const std::string& fileName, bool clearEntries = false);

    TUnicodeIniFile(TUnicodeIniFile&& other) noexcept;
    TUnicodeIniFile& operator=(TUnicodeIniFile&&) = delete;
    ~TUnicodeIniFile() override;

    bool ReadOnly() const { return FReadOnly; }

    // Writes Ident = Value into section "Unicode" ("Program", "Version").
    void WriteProgramInfo(std::string_view ident, std::string_view value);

    // Writes the file unless the store is read-only, readable by its owner only (a
    // stricter mode the file had stays). Throws EWriteError.
    void UpdateFile() override;

private:
    TUnicodeIniFile(const std::string& fileName, bool readOnly);

    bool FReadOnly;
    bool FSaveAttempted = false;
    uint64_t FSavedChangeCount = 0;
};

// Reads one Boolean from an INI file without keeping the file.
bool ReadIniBool(const std::string& fileName, std::string_view section, std::string_view ident,
                 bool defaultValue);

} // namespace tx
