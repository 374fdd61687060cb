/*
 * Keeps an INI file as an ordered list of sections, each an ordered list of entries, with hash
 * indexes from the folded name (trimmed, line breaks blanked, lower case) to a vector position.
 * The constructor reads the raw bytes, decodes them, remembers the file's line break and hands the
 * text to SetText, which feeds each line to ParseLine. Readers go through FindSection and
 * FindEntry, writers through WriteString, and UpdateFile writes GetText back. The stored positions
 * must be rebuilt whenever an element is removed, which DeleteKey and EraseSection do through
 * IndexKeys and IndexSections. FChangeCount rises with each change, and a set FLoadError blocks
 * writing.
 */
#include "foundation/MemIniFile.h"

#include "formats/SafeFormat.h"
#include "platform/AtomicFile.h"
#include "platform/TextCase.h"
#include "platform/Translation.h"

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <iterator>

namespace tx {

namespace {

constexpr std::string_view kBlanks = " \t";

// Strips spaces and tabs only; an all-blank text gives an empty view. The result views into s, so
// s must outlive it.
std::string_view Trim(std::string_view s) {
    size_t first = s.find_first_not_of(kBlanks);
    if (first == std::string_view::npos)
        return {};
    return s.substr(first, s.find_last_not_of(kBlanks) - first + 1);
}

// Line breaks inside a key or value would split its line in the file.
std::string OneLine(std::string_view s) {
    std::string out(s);
    std::replace_if(
        out.begin(), out.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
    return out;
}

// The form in which a section or key name is compared.
std::string FoldName(std::string_view name) {
    // Trimming comes before line breaks are blanked, so a trailing "\r" turns into a trailing
    // space that stays part of the folded name.
    return LowerCaseUtf8(OneLine(Trim(name)));
}

// Gives the break of the first line: "\n", "\r\n" or a lone "\r"; a text without any break gets
// "\r\n". GetText writes every line with this one break, so mixed breaks in a file become uniform.
std::string LineBreakOf(std::string_view text) {
    size_t pos = text.find_first_of("\r\n");
    if (pos == std::string_view::npos)
        return "\r\n";
    if (text[pos] == '\n')
        return "\n";
    return pos + 1 < text.size() && text[pos + 1] == '\n' ? "\r\n" : "\r";
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Rejects more digits than bits/4, so a 32-bit value takes at most 8 digits. For 32 bits the value
// is reinterpreted as signed: "FFFFFFFF" gives -1 and "80000000" gives -2147483648; at 64 bits,
// sixteen F's likewise give -1.
bool ParseHex(std::string_view digits, int bits, int64_t& value) {
    if (digits.empty() || digits.size() > static_cast<size_t>(bits / 4))
        return false;
    uint64_t v = 0;
    for (char c : digits) {
        int d = HexDigit(c);
        if (d < 0)
            return false;
        v = (v << 4) | static_cast<uint64_t>(d);
    }
    if (bits == 32)
        value = static_cast<int32_t>(static_cast<uint32_t>(v));
    else
        value = static_cast<int64_t>(v);
    return true;
}

// The limit is 2^(bits-1)-1 for positive values and 2^(bits-1) for negative ones, checked after
// each digit: with 32 bits "2147483648" fails but "-2147483648" passes. A lone sign, or a second
// sign such as "+-5", is rejected.
bool ParseDecimal(std::string_view text, int bits, int64_t& value) {
    bool negative = !text.empty() && text[0] == '-';
    if (!text.empty() && (text[0] == '-' || text[0] == '+'))
        text.remove_prefix(1);
    if (text.empty())
        return false;
    uint64_t limit = (uint64_t{1} << (bits - 1)) - (negative ? 0 : 1);
    uint64_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + static_cast<uint64_t>(c - '0');
        if (v > limit)
            return false;
    }
    // 0 - v wraps in unsigned arithmetic and converts to -v; v = 2^63 yields the lowest int64_t.
    value = negative ? static_cast<int64_t>(0 - v) : static_cast<int64_t>(v);
    return true;
}

// Reads the file, or nothing when it cannot be read. A file over maxBytes is not read:
// tooLarge is set instead.
std::string ReadWholeFile(const std::string& fileName, int64_t maxBytes, bool& tooLarge) {
    // Opened in binary so the line breaks reach LineBreakOf and SetText unchanged.
    std::ifstream in(fileName, std::ios::binary);
    tooLarge = false;
    if (!in)
        return {};
    try {
        std::string data;
        char chunk[65536];
        // The second condition keeps the last partial chunk: read fails on it, but gcount still
        // reports the bytes it delivered. The size is tested after each append, so at most one
        // chunk past maxBytes is held before giving up.
        while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
            data.append(chunk, static_cast<size_t>(in.gcount()));
            if (data.size() > static_cast<size_t>(maxBytes)) {
                tooLarge = true;
                return {};
            }
        }
        // A stream that stopped only at end-of-file returns the data; a bad stream returns
        // nothing, as an unreadable file does.
        return in.bad() ? std::string() : data;
    } catch (const std::ios_base::failure&) {
        return {}; // a read error, such as a folder in place of the file
    }
}

} // namespace

namespace Internal {

bool ParseIniNumber(std::string_view text, int bits, int64_t& value) {
    text = Trim(text);
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        return ParseHex(text.substr(2), bits, value);
    if (text.size() > 1 && text[0] == '$')
        return ParseHex(text.substr(1), bits, value);
    return ParseDecimal(text, bits, value);
}

} // namespace Internal

// The message text is translated before the file name is inserted; the error code is kept apart
// for callers.
EWriteError::EWriteError(const std::string& fileName, int errorCode)
    : std::runtime_error(SafeFormat(_("Error writing to \"%s\""), {fileName})), FFileName(fileName),
      FErrorCode(errorCode) {}

// An ieAuto request leaves FEncoding at UTF-8 until the bytes are decoded; the request itself
// still goes to DecodeIniBytes along with FEncoding.
TMemIniFile::TMemIniFile(std::string fileName, TIniEncoding encoding)
    : FFileName(std::move(fileName)), FEncoding(encoding == ieAuto ? ieUtf8 : encoding) {
    bool tooLarge = false;
    std::string bytes = ReadWholeFile(FFileName, kIniMaxFileBytes, tooLarge);
    // A too-large file also comes back empty, so the store stays empty and this message alone
    // records why.
    if (tooLarge)
        FLoadError = _("The file is larger than 16 MiB");
    // Missing, unreadable and empty files all end here, with the default "\r\n" break and no
    // sections.
    if (bytes.empty())
        return;
    std::string text = DecodeIniBytes(bytes, encoding, FEncoding);
    FLineBreak = LineBreakOf(text);
    SetText(text);
    // SetText's Clear counted a change; loading is not one, so the count restarts at zero.
    FChangeCount = 0;
}

// Splits at "\r", "\n" or "\r\n", so "a\r\nb" gives two lines, not three. current carries over
// between lines so entries land in the latest section. The section limit is checked after each
// line, so 100001 headers are rejected at the last one.
void TMemIniFile::SetText(std::string_view utf8) {
    Clear();
    TSection* current = nullptr;
    while (!utf8.empty()) {
        size_t end = utf8.find_first_of("\r\n");
        ParseLine(utf8.substr(0, end), current);
        if (FSections.size() > kIniMaxSections) {
            Clear();
            FLoadError = _("The file holds more than 100000 sections");
            return;
        }
        // A last line without a break ends the loop here; a text ending in a break ends once utf8
        // is empty.
        if (end == std::string_view::npos)
            break;
        size_t next = end + 1;
        if (utf8[end] == '\r' && next < utf8.size() && utf8[next] == '\n')
            ++next;
        utf8.remove_prefix(next);
    }
}

// Lines before the first header are dropped. Lines starting with ";" or lacking "=" become Plain
// entries holding the whole trimmed line. A repeated header reopens the existing section. A
// key=value line splits at the first "=", so "a=b=c" has the value "b=c".
void TMemIniFile::ParseLine(std::string_view line, TSection*& current) {
    line = Trim(line);
    if (line.empty())
        return;
    // Needs both brackets: "[]" is a section with an empty name, while "[abc" falls through as a
    // plain line.
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
        std::string_view name = Trim(line.substr(1, line.size() - 2));
        current = FindSection(name);
        if (current == nullptr)
            current = &AddSection(name);
        return;
    }
    if (current == nullptr)
        return;
    size_t eq = line.find('=');
    if (line.front() == ';' || eq == std::string_view::npos) {
        current->Entries.push_back({std::string(line), {}, {}, true});
        return;
    }
    std::string_view key = Trim(line.substr(0, eq));
    // AddEntry keeps the index on the first line of a repeated key, so that line is read while
    // later duplicates are still written back.
    AddEntry(*current,
             {std::string(key), FoldName(key), std::string(Trim(line.substr(eq + 1))), false});
}

// Blank lines of the source were not kept, so the output has exactly one empty line after each
// section; headers use the stored spelling.
std::string TMemIniFile::GetText() const {
    std::string text;
    for (const auto& section : FSections) {
        text += "[" + section.Name + "]" + FLineBreak;
        for (const auto& entry : section.Entries)
            text += (entry.Plain ? entry.Key : entry.Key + "=" + entry.Value) + FLineBreak;
        text += FLineBreak;
    }
    return text;
}

// Counts as a change even on an empty store, and clears LoadError so a store that failed to load
// can be refilled and written.
void TMemIniFile::Clear() {
    FSections.clear();
    FSectionIndex.clear();
    FLoadError.clear();
    ++FChangeCount;
}

TMemIniFile::TSection* TMemIniFile::FindSection(std::string_view name) {
    // Reuses the const lookup and drops const from the result, which is valid because the object
    // itself is non-const here.
    return const_cast<TSection*>(std::as_const(*this).FindSection(name));
}

const TMemIniFile::TSection* TMemIniFile::FindSection(std::string_view name) const {
    auto it = FSectionIndex.find(FoldName(name));
    // The index holds positions, so it survives reallocation of FSections; the returned pointer is
    // good only until a section is added or erased.
    return it == FSectionIndex.end() ? nullptr : &FSections[it->second];
}

// Does not look for an existing section: a second one with the same fold would not enter the index
// and could not be found, so callers search first.
TMemIniFile::TSection& TMemIniFile::AddSection(std::string_view name) {
    std::string clean = OneLine(Trim(name));
    FSections.push_back({clean, FoldName(clean), {}, {}});
    FSectionIndex.emplace(FSections.back().Fold, FSections.size() - 1);
    return FSections.back();
}

void TMemIniFile::AddEntry(TSection& section, TEntry entry) {
    // emplace does not replace, so a key already present keeps pointing at its first entry.
    section.Keys.emplace(entry.Fold, section.Entries.size());
    section.Entries.push_back(std::move(entry));
}

// Rebuilt after an erase, because each later entry's position drops by one; Plain entries are
// skipped since they carry no Fold.
void TMemIniFile::IndexKeys(TSection& section) {
    section.Keys.clear();
    for (size_t i = 0; i < section.Entries.size(); ++i)
        if (!section.Entries[i].Plain)
            section.Keys.emplace(section.Entries[i].Fold, i);
}

void TMemIniFile::IndexSections() {
    FSectionIndex.clear();
    for (size_t i = 0; i < FSections.size(); ++i)
        FSectionIndex.emplace(FSections[i].Fold, i);
}

TMemIniFile::TEntry* TMemIniFile::FindEntry(std::string_view section, std::string_view ident) {
    return const_cast<TEntry*>(std::as_const(*this).FindEntry(section, ident));
}

const TMemIniFile::TEntry* TMemIniFile::FindEntry(std::string_view section,
                                                  std::string_view ident) const {
    const TSection* s = FindSection(section);
    if (s == nullptr)
        return nullptr;
    auto it = s->Keys.find(FoldName(ident));
    return it == s->Keys.end() ? nullptr : &s->Entries[it->second];
}

std::string TMemIniFile::ReadString(std::string_view section, std::string_view ident,
                                    std::string_view defaultValue) const {
    const TEntry* entry = FindEntry(section, ident);
    // The value is copied out, so the result stays valid after later writes.
    return std::string(entry != nullptr ? std::string_view(entry->Value) : defaultValue);
}

// An existing key keeps its spelling and place and only takes the new value; a new key goes to the
// end of its section, which is itself added at the end if missing. Line breaks in the value become
// spaces, and the count rises even when the value is unchanged.
void TMemIniFile::WriteString(std::string_view section, std::string_view ident,
                              std::string_view value) {
    ++FChangeCount;
    if (TEntry* entry = FindEntry(section, ident)) {
        entry->Value = OneLine(value);
        return;
    }
    TSection* s = FindSection(section);
    if (s == nullptr)
        s = &AddSection(section);
    std::string key = OneLine(Trim(ident));
    AddEntry(*s, {key, FoldName(key), OneLine(value), false});
}

// A missing key or text that is no number of this width gives the default: "0x100000000" has nine
// digits, too many for 32 bits.
int64_t TMemIniFile::ReadNumber(std::string_view section, std::string_view ident, int bits,
                                int64_t defaultValue) const {
    const TEntry* entry = FindEntry(section, ident);
    int64_t value = 0;
    if (entry == nullptr || !Internal::ParseIniNumber(entry->Value, bits, value))
        return defaultValue;
    return value;
}

int TMemIniFile::ReadInteger(std::string_view section, std::string_view ident,
                             int defaultValue) const {
    // With 32 bits ReadNumber returns only values within int's range or the int default, so the
    // narrowing loses nothing.
    return static_cast<int>(ReadNumber(section, ident, 32, defaultValue));
}

void TMemIniFile::WriteInteger(std::string_view section, std::string_view ident, int value) {
    WriteString(section, ident, std::to_string(value));
}

int64_t TMemIniFile::ReadInt64(std::string_view section, std::string_view ident,
                               int64_t defaultValue) const {
    return ReadNumber(section, ident, 64, defaultValue);
}

void TMemIniFile::WriteInt64(std::string_view section, std::string_view ident, int64_t value) {
    WriteString(section, ident, std::to_string(value));
}

// Tests "true" and "false" through SameText first, then any number parsed at 64 bits: "0x0" is
// false, "-1" is true, and "yes" gives the default.
bool TMemIniFile::ReadBool(std::string_view section, std::string_view ident,
                           bool defaultValue) const {
    const TEntry* entry = FindEntry(section, ident);
    if (entry == nullptr)
        return defaultValue;
    if (SameText(entry->Value, "true"))
        return true;
    if (SameText(entry->Value, "false"))
        return false;
    int64_t value = 0;
    return Internal::ParseIniNumber(entry->Value, 64, value) ? value != 0 : defaultValue;
}

void TMemIniFile::WriteBool(std::string_view section, std::string_view ident, bool value) {
    WriteString(section, ident, value ? "1" : "0");
}

// Names come back in file order and stored spelling; a repeated header appears once, since it
// reopened the first section.
std::vector<std::string> TMemIniFile::ReadSections() const {
    std::vector<std::string> names;
    for (const auto& section : FSections)
        names.push_back(section.Name);
    return names;
}

// Only key=value entries are listed, comments and plain lines are skipped, and a repeated key
// appears as often as it occurs.
std::vector<std::string> TMemIniFile::ReadSection(std::string_view section) const {
    std::vector<std::string> keys;
    if (const TSection* s = FindSection(section))
        for (const auto& entry : s->Entries)
            if (!entry.Plain)
                keys.push_back(entry.Key);
    return keys;
}

TIniValues TMemIniFile::ReadSectionValues(std::string_view section) const {
    TIniValues values;
    if (const TSection* s = FindSection(section))
        for (const auto& entry : s->Entries)
            if (!entry.Plain)
                values.emplace_back(entry.Key, entry.Value);
    return values;
}

bool TMemIniFile::SectionExists(std::string_view section) const {
    return FindSection(section) != nullptr;
}

bool TMemIniFile::ValueExists(std::string_view section, std::string_view ident) const {
    return FindEntry(section, ident) != nullptr;
}

// Removes only the first line of the key; when it repeats, IndexKeys makes the next line the one
// that is read.
void TMemIniFile::DeleteKey(std::string_view section, std::string_view ident) {
    TSection* s = FindSection(section);
    if (s == nullptr)
        return;
    std::string fold = FoldName(ident);
    auto it = std::find_if(s->Entries.begin(), s->Entries.end(),
                           [&](const TEntry& e) { return !e.Plain && e.Fold == fold; });
    if (it != s->Entries.end()) {
        s->Entries.erase(it);
        IndexKeys(*s);
        ++FChangeCount;
    }
}

// IndexSections is required because erasing shifts each later section's position; without it,
// lookups would land on the wrong section.
void TMemIniFile::EraseSection(std::string_view section) {
    std::string fold = FoldName(section);
    auto it = std::find_if(FSections.begin(), FSections.end(),
                           [&](const TSection& s) { return s.Fold == fold; });
    if (it != FSections.end()) {
        FSections.erase(it);
        IndexSections();
        ++FChangeCount;
    }
}

// The header stays and is still written by GetText, with no lines under it.
void TMemIniFile::EraseSectionValues(std::string_view section) {
    if (TSection* s = FindSection(section)) {
        s->Entries.clear();
        s->Keys.clear();
        ++FChangeCount;
    }
}

// Refuses while LoadError is set, so a file that was too large or had too many sections is never
// overwritten by the empty store; EFBIG is the code reported then. The text is built and encoded
// in full before WriteFileReplacing gets it, and a non-zero result becomes EWriteError with that
// code.
void TMemIniFile::UpdateFile() {
    if (!FLoadError.empty())
        throw EWriteError(FFileName, EFBIG); // the file was not loaded: keep it
    int rc = WriteFileReplacing(FFileName, EncodeIniText(GetText(), FEncoding));
    if (rc != 0)
        throw EWriteError(FFileName, rc);
}

} // namespace tx
