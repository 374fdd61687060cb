#pragma once
// Runs the peer tools (gzip, pigz, zip, unzip, 7z) through the shell.

#include <array>
#include <cstdio>
#include <string>
#include <sys/wait.h>

namespace tx::test {

// Single-quotes a word for the shell.
inline std::string Quote(const std::string& s) {
    std::string out = "'";
    for (char c : s)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Runs the command with its standard input from /dev/null, so that a tool asking a question
// fails instead of waiting; returns its exit status and appends its standard output to output.
inline int Shell(const std::string& command, std::string* output = nullptr) {
    FILE* p = ::popen(("exec </dev/null\n" + command).c_str(), "r");
    if (!p)
        return -1;
    std::array<char, 65536> buf;
    size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0)
        if (output)
            output->append(buf.data(), n);
    int status = ::pclose(p);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace tx::test
