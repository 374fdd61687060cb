#include "foundation/IniFileUtils.h"

namespace tx {

namespace {
constexpr std::string_view kUnicodeSection = "Unicode";
} // namespace

TUnicodeIniFile::TUnicodeIniFile(const std::string& fileName, bool readOnly)
    : TMemIniFile(fileName), FReadOnly(readOnly) {}

TUnicodeIniFile::TUnicodeIniFile(TUnicodeIniFile&& other) noexcept
    : TMemIniFile(std::move(other)), FReadOnly(other.FReadOnly),
      FSaveAttempted(other.FSaveAttempted), FSavedChangeCount(other.FSavedChangeCount) {
    other.FReadOnly = true;
}

TUnicodeIniFile TUnicodeIniFile::CreateForRead(const std::string& fileName) {
    return TUnicodeIniFile(fileName, true);
}

TUnicodeIniFile TUnicodeIniFile::CreateForWrite(const std::string& fileName, bool clearEntries) {
    TUnicodeIniFile ini(fileName, false);
    if (clearEntries)
        ini.Clear();
    ini.SetEncoding(ieUtf16LE);
    if (!ini.ValueExists(kUnicodeSection, "Encoding"))
        ini.WriteString(kUnicodeSection, "Encoding", "UTF-16LE");
    return ini;
}

TUnicodeIniFile::~TUnicodeIniFile() {
    if (FReadOnly || (FSaveAttempted && FSavedChangeCount == ChangeCount()))
        return;
    try {
        UpdateFile();
    } catch (...) {
        // A failed save must not end the program; callers that report it call UpdateFile.
    }
}

void TUnicodeIniFile::WriteProgramInfo(std::string_view ident, std::string_view value) {
    WriteString(kUnicodeSection, ident, value);
}

void TUnicodeIniFile::UpdateFile() {
    if (FReadOnly)
        return;
    FSaveAttempted = true;
    FSavedChangeCount = ChangeCount();
    TMemIniFile::UpdateFile();
}

bool ReadIniBool(const std::string& fileName, std::string_view section, std::string_view ident,
                 bool defaultValue) {
    return TUnicodeIniFile::CreateForRead(fileName).ReadBool(section, ident, defaultValue);
}

} // namespace tx
