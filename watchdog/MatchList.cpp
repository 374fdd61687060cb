/*
 * Keeps names in a map keyed by a lowercased or exact form, chosen once per list, so adding,
 * removing and lookup all go through KeyOf and duplicates collapse onto one key.
 */
#include "watchdog/MatchList.h"

#include "platform/TextCase.h"

namespace tx {

std::string TMatchList::KeyOf(std::string_view name) const {
    return FIgnoreCase ? LowerCaseUtf8(name) : std::string(name);
}

bool TMatchList::Add(const std::string& name) {
    // emplace keeps the first spelling added: adding "JPG" after "jpg" to a case-ignoring list
    // returns false and leaves "jpg".
    return FItems.emplace(KeyOf(name), name).second;
}

bool TMatchList::Remove(const std::string& name) {
    return FItems.erase(KeyOf(name)) > 0;
}

bool TMatchList::Contains(std::string_view name) const {
    return FItems.contains(KeyOf(name));
}

std::vector<std::string> TMatchList::Items() const {
    std::vector<std::string> names;
    names.reserve(FItems.size());
    for (const auto& [key, name] : FItems)
        names.push_back(name);
    return names;
}

void TMatchList::SetCommaText(std::string_view text) {
    while (!text.empty()) {
        const size_t comma = text.find(',');
        std::string_view item = text.substr(0, comma);
        // Only spaces are trimmed, and existing entries stay: " jpg , ,png" adds "jpg" and "png".
        while (!item.empty() && item.front() == ' ')
            item.remove_prefix(1);
        while (!item.empty() && item.back() == ' ')
            item.remove_suffix(1);
        if (!item.empty())
            Add(std::string(item));
        if (comma == std::string_view::npos)
            break;
        text.remove_prefix(comma + 1);
    }
}

} // namespace tx
