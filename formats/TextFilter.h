#pragma once
// File-name and folder filters: a list of wildcard masks or one regular expression,
// either off, including (what matches passes) or excluding (what matches is rejected).

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tx {

enum TFilterMode { fmOff = 0, fmInclude = 1, fmExclude = 2 };

class EFilterError : public std::runtime_error {
public:
    explicit EFilterError(const std::string& errString) : std::runtime_error(errString) {}
};

namespace Internal {
class CompiledPattern;
}

// Wildcard matching without regard to case: "*" any run of characters, "?" one
// character, "[a-f]" one character of a set, "[!a-f]" one character outside it.
// Returns false for a mask that is not well formed (sets *legal to false then).
bool MatchesMask(std::string_view text, std::string_view mask, bool* legal = nullptr);

// Why the regular-expression engine rejects the pattern, with the offset where it did
// ("missing closing parenthesis at offset 1"); empty when the pattern compiles.
std::string RegularExpressionError(const std::string& pattern);

class TTextFilter {
public:
    TTextFilter(bool isFileFilter, bool ignoreCase);
    ~TTextFilter();
    TTextFilter(const TTextFilter&) = delete;
    TTextFilter& operator=(const TTextFilter&) = delete;

    void Reset();
    void Assign(const TTextFilter& other);

    // The pattern when regular, else the mask list.
    std::string Filter() const;
    // Raises EFilterError and falls back to a filter that passes everything when the
    // text cannot be used.
    void SetFilter(const std::string& value);

    TFilterMode Mode() const { return FMode; }
    void SetMode(TFilterMode mode) { FMode = mode; }
    bool Regular() const { return FRegExp; }
    void SetRegular(bool regular) { FRegExp = regular; }
    std::string MatchAll() const { return FRegExp ? "." : "*"; }
    const std::string& Separator() const { return FSep; }
    void SetSeparator(const std::string& sep);
    bool IsFileFilter() const { return FIsFileFilter; }

    bool MatchesFilter(std::string_view text) const;

private:
    struct Mask {
        std::string text;
        bool negated = false;
        std::shared_ptr<Internal::CompiledPattern> compiled; // empty: the mask is illegal
    };

    std::vector<std::string> SplitMasks(std::string_view list) const;
    void SetPattern(const std::string& pattern);
    void CompileMasks();
    bool MaskMatches(const Mask& mask, std::string_view text) const;

    bool FRegExp = false;
    bool FIsFileFilter;
    TFilterMode FMode = fmOff;
    std::string FMask = "*";
    std::string FSep = "|";
    bool FIgnoreCase;
    std::string FPattern = ".";
    std::shared_ptr<Internal::CompiledPattern> FRegex;
    bool FAllOf = false;
    std::vector<Mask> FMasks;
};

} // namespace tx
