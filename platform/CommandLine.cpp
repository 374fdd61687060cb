/*
 * Turns argument lists into one line and back under a single quoting rule: only blanks, tabs and
 * double quotes force quotes, and a quote inside is doubled. SplitCommandLine reverses
 * QuoteArgument, so joining and then splitting gives the same arguments back.
 */
#include "platform/CommandLine.h"

namespace tx {

std::string QuoteArgument(std::string_view argument) {
    // An empty argument is still quoted, as a pair of double quotes, so splitting keeps it as an
    // empty argument.
    if (!argument.empty() && argument.find_first_of(" \t\"") == std::string_view::npos)
        return std::string(argument);
    std::string quoted = "\"";
    for (char c : argument) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

std::string JoinCommandLine(const std::vector<std::string>& arguments) {
    std::string line;
    for (const auto& argument : arguments) {
        if (!line.empty())
            line += ' ';
        line += QuoteArgument(argument);
    }
    return line;
}

std::vector<std::string> SplitCommandLine(std::string_view commandLine) {
    std::vector<std::string> arguments;
    std::string current;
    bool inArgument = false;
    bool quoted = false;
    for (size_t i = 0; i < commandLine.size(); ++i) {
        char c = commandLine[i];
        if (c == '"') {
            // A doubled quote is a literal quote only inside quotes; outside, the pair just opens
            // and closes a quoted part.
            if (quoted && i + 1 < commandLine.size() && commandLine[i + 1] == '"') {
                current += '"';
                ++i;
            } else {
                quoted = !quoted;
            }
            // Marks the argument as started, so a bare pair of quotes yields an empty argument.
            inArgument = true;
        } else if (!quoted && (c == ' ' || c == '\t')) {
            if (inArgument)
                arguments.push_back(std::move(current));
            current.clear();
            inArgument = false;
        } else {
            current += c;
            inArgument = true;
        }
    }
    if (inArgument)
        arguments.push_back(std::move(current));
    return arguments;
}

} // namespace tx
