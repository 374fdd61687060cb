#pragma once
// The program's texts are English and serve as keys into GNU gettext catalogs (.mo).
// Catalogs are loaded once at start-up, before any thread exists; lookups afterwards
// need no lock.

#include <string>
#include <string_view>
#include <vector>

namespace tx {

// The translation of an English text in the loaded catalogs, else the text itself.
std::string _(std::string_view english);

// Drops every loaded translation (the language becomes English).
void ClearCatalogs();

// Loads "<localeDir>/<lang>/LC_MESSAGES/<domain>.mo" for each domain; a missing or
// unreadable catalog is skipped. Returns how many catalogs were loaded.
int LoadCatalogs(const std::string& localeDir, const std::string& lang,
                 const std::vector<std::string>& domains);

// Reads one .mo file into the lookup table; false when it is not a valid catalog.
bool LoadMoFile(const std::string& path);

} // namespace tx
