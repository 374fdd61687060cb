/*
 * Reports the user name, the host name and environment variables. It also expands %NAME%
 * references in text. An expansion tries an exact getenv first, then a case-insensitive scan of
 * environ through SameText.
 */
#include "platform/UserInfo.h"

#include "platform/TextCase.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

extern char** environ;

namespace tx {

namespace {

// The value of the variable whose name equals 'name' without regard to case.
std::string GetEnvNoCase(std::string_view name) {
    // The scan guards against a null environ and stops at its terminating null entry.
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        std::string_view text(*entry);
        size_t eq = text.find('=');
        // The first variable in environment order whose name matches, ignoring case, wins.
        if (eq != std::string_view::npos && SameText(text.substr(0, eq), name))
            return std::string(text.substr(eq + 1));
    }
    return "";
}

} // namespace

std::string UserName() {
    // The password entry of the effective user comes first, then USER, then LOGNAME.
    if (struct passwd* pw = ::getpwuid(::geteuid()); pw != nullptr && pw->pw_name != nullptr)
        return pw->pw_name;
    std::string name = GetEnv("USER");
    return name.empty() ? GetEnv("LOGNAME") : name;
}

std::string ComputerName() {
    char name[256] = {};
    // The buffer starts zeroed and gethostname may fill only size - 1 bytes, so the last byte
    // always stays a terminator.
    return ::gethostname(name, sizeof name - 1) == 0 ? name : "";
}

std::string GetEnv(std::string_view name) {
    const char* value = std::getenv(std::string(name).c_str());
    return value != nullptr ? value : "";
}

std::string ExpandEnvironmentRefs(std::string_view text) {
    std::string out;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t open = text.find('%', pos);
        // Trace of "a%B%c" with B=1: open=1, close=3, "a" then "1" are appended, pos=4. No further
        // "%" is found, so "c" is appended, giving "a1c".
        size_t close = open == std::string_view::npos ? open : text.find('%', open + 1);
        if (close == std::string_view::npos) {
            out += text.substr(pos);
            break;
        }
        out += text.substr(pos, open - pos);
        std::string name(text.substr(open + 1, close - open - 1));
        // An empty name, as in "%%", skips getenv and goes straight to the case-insensitive scan.
        const char* exact = name.empty() ? nullptr : std::getenv(name.c_str());
        out += exact != nullptr ? std::string(exact) : GetEnvNoCase(name);
        pos = close + 1;
    }
    return out;
}

} // namespace tx
