/*
 * Reads the program's arguments in two steps. ParseRestoreCommandLine sorts each argument into an
 * option or a file name. ResolveRestoreStart then turns that result into the folder, archive and
 * names the window opens with. OptionText decides whether an argument is an option. Its word is
 * matched by prefix against five keywords, and a word that matches none is ignored.
 */
#include "restore/RestoreCommandLine.h"

#include "formats/FileUtils.h"
#include "formats/PathUtils.h"
#include "foundation/CommandLineOptions.h"
#include "platform/TextCase.h"

#include <array>
#include <filesystem>
#include <string_view>

namespace tx {

namespace {

enum class TWord { Dir, Sched, Zip, Path, Dark, None };

// The first keyword that begins with the word (an empty word begins every keyword).
TWord MatchWord(const std::string& word) {
    static constexpr std::array<std::pair<std::string_view, TWord>, 5> keywords{{
        {"dir", TWord::Dir},
        {"sched", TWord::Sched},
        {"zip", TWord::Zip},
        {"path", TWord::Path},
        {"dark", TWord::Dark},
    }};
    // Matching ignores case. Keywords are tried in array order, so "d" gives dir before dark, "da"
    // gives dark, and a word longer than every keyword it starts, such as "dirs", gives None.
    const std::string lower = LowerCaseUtf8(word);
    for (const auto& [keyword, value] : keywords)
        if (lower.size() <= keyword.size() && keyword.substr(0, lower.size()) == lower)
            return value;
    return TWord::None;
}

std::string Absolute(const std::string& name, const std::string& base) {
    namespace fs = std::filesystem;
    const fs::path path(name);
    // An absolute name is returned unchanged.
    if (path.is_absolute())
        return name;
    const fs::path root = base.empty() ? fs::current_path() : fs::path(base);
    // lexically_normal resolves "." and ".." as text, without touching the disk: "a/../b.zip" with
    // base "/data" gives "/data/b.zip".
    return (root / path).lexically_normal().string();
}

bool HasZipExtension(const std::string& name) {
    return HasExtension(name, ".zip");
}

} // namespace

TRestoreCommandLine ParseRestoreCommandLine(const std::vector<std::string>& arguments) {
    TRestoreCommandLine line;
    line.Any = !arguments.empty();
    for (const std::string& argument : arguments) {
        const std::optional<std::string_view> optionText = OptionText(argument);
        if (!optionText) {
            // Only the first file keeps its path: "/x/a.txt" then "/y/b.txt" are stored as
            // "/x/a.txt" and "b.txt".
            line.Files.push_back(line.Files.empty()
                                     ? argument
                                     : std::filesystem::path(argument).filename().string());
            continue;
        }
        const std::string option(*optionText);
        const size_t colon = option.find(':');
        // Without a colon, substr(0, npos) takes the whole option as the word.
        const std::string word = option.substr(0, colon);
        switch (MatchWord(word)) {
        case TWord::Dir:
            line.Mode = rmWholeDir;
            break;
        case TWord::Sched:
            line.Mode = rmSchedule;
            break;
        case TWord::Zip:
            line.Zip = true;
            break;
        case TWord::Path:
            // A path option without a colon leaves Path as it was; "/path:" sets it empty.
            if (colon != std::string::npos)
                line.Path = option.substr(colon + 1);
            break;
        case TWord::Dark:
            line.Dark = true;
            break;
        case TWord::None:
            break;
        }
    }
    // Any is set by any argument, so options alone, such as "/zip", still select rmSelected when
    // neither dir nor sched was given.
    if (line.Any && !line.Mode)
        line.Mode = rmSelected;
    return line;
}

TRestoreStart ResolveRestoreStart(const TRestoreCommandLine& line) {
    TRestoreStart start;
    start.Zip = line.Zip;
    if (!line.Files.empty()) {
        const std::string first = Absolute(line.Files.front(), line.Path);
        // Only the first file's extension decides zip mode; the other files are then ignored.
        if (HasZipExtension(first)) {
            start.Zip = true;
            start.Archive = first;
            return start;
        }
        start.Source = std::filesystem::path(first).parent_path().string();
        // Marked includes the first file too, by name only.
        for (const std::string& file : line.Files)
            start.Marked.push_back(std::filesystem::path(file).filename().string());
        return start;
    }
    // A path option that is not an existing folder is ignored, so Source stays empty.
    if (!line.Path.empty() && DirectoryExists(line.Path)) {
        start.Source = line.Path;
        if (start.Zip)
            start.Archive = AddPath(line.Path, "*.zip");
    }
    return start;
}

} // namespace tx
