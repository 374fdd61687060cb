#pragma once
// TMatchList: a sorted list of names that ignores duplicates. Names that are not paths
// (extensions, folder masks) compare without regard to case; paths compare exactly, as
// the file system does, so "A.txt" and "a.txt" stay two entries.

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace tx {

class TMatchList {
public:
    explicit TMatchList(bool ignoreCase) : FIgnoreCase(ignoreCase) {}

    // False when the name was present already.
    bool Add(const std::string& name);
    // False when the name was not present.
    bool Remove(const std::string& name);
    bool Contains(std::string_view name) const;
    void Clear() { FItems.clear(); }
    size_t Count() const { return FItems.size(); }
    bool Empty() const { return FItems.empty(); }
    // The names in the list's order.
    std::vector<std::string> Items() const;
    // Splits a comma-separated text and adds each non-empty item.
    void SetCommaText(std::string_view text);

private:
    std::string KeyOf(std::string_view name) const;

    bool FIgnoreCase;
    std::map<std::string, std::string> FItems; // key -> name as added
};

} // namespace tx
