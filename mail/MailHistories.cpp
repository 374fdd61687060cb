/*
 * Loads and saves the four lists of the mail dialog in the engine's settings file. One table maps
 * each list to its section, key stem and limit, and both Load and Save loop over it. Load reads
 * numbered keys until the first missing one. Save erases each section and writes the list anew, so
 * entries removed in memory disappear from the file. AddToMailHistory keeps a list newest first,
 * with no duplicates that differ only in ASCII case.
 */
#include "mail/MailHistories.h"

#include "foundation/IniFileUtils.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace tx {

namespace {

struct TListPlace {
    std::string_view Section;
    std::string_view Key;
    size_t Limit;
    // This is a pointer to the member of TMailHistories that holds the list, so one loop serves
    // all four lists.
    std::vector<std::string> TMailHistories::*List;
};

constexpr TListPlace kPlaces[] = {
    {"MailTo", "Address", kMaxMailAddresses, &TMailHistories::Addresses},
    {"SmtpServer", "History", kMaxMailHistory, &TMailHistories::Servers},
    {"MailUser", "History", kMaxMailHistory, &TMailHistories::Users},
    {"Subjects", "History", kMaxMailHistory, &TMailHistories::Subjects}};

bool SameText(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

} // namespace

TMailHistories LoadMailHistories(const std::string& engineIni) {
    TMailHistories histories;
    auto ini = TUnicodeIniFile::CreateForRead(engineIni);
    for (const auto& place : kPlaces) {
        auto& list = histories.*place.List;
        // The loop stops at the first missing key or at the limit; a key that exists but is empty
        // is skipped without ending it, so History0 empty and History1 "x" give one entry.
        for (size_t n = 0; list.size() < place.Limit; ++n) {
            std::string key = std::string(place.Key) + std::to_string(n);
            if (!ini.ValueExists(place.Section, key))
                break;
            std::string item = ini.ReadString(place.Section, key, "");
            if (!item.empty())
                list.push_back(item == "?" ? " " : item);
        }
    }
    return histories;
}

void SaveMailHistories(const std::string& engineIni, const TMailHistories& histories) {
    auto ini = TUnicodeIniFile::CreateForWrite(engineIni);
    for (const auto& place : kPlaces) {
        ini.EraseSection(place.Section);
        const auto& list = histories.*place.List;
        for (size_t n = 0; n < list.size() && n < place.Limit; ++n)
            ini.WriteString(place.Section, std::string(place.Key) + std::to_string(n),
                            list[n] == " " ? "?" : list[n]);
    }
    ini.UpdateFile();
}

void AddToMailHistory(std::vector<std::string>& list, const std::string& text, size_t limit) {
    if (text.empty())
        return;
    // Any earlier copy is removed first, so adding "SMTP" over "smtp" leaves one entry at the top,
    // in the new spelling.
    std::erase_if(list, [&](const std::string& item) { return SameText(item, text); });
    list.insert(list.begin(), text);
    // With a limit of 15 and 15 entries, a new text makes 16, and the oldest one is cut.
    if (list.size() > limit)
        list.resize(limit);
}

} // namespace tx
