#pragma once
// The lists the mail settings dialog offers, kept in the engine's settings file: the
// address book (section "MailTo", keys Address0, Address1 ..., newest first, at most 50)
// and the histories of the server, user and subject fields (sections "SmtpServer",
// "MailUser" and "Subjects", keys History0 ..., at most 15; an entry of one blank is
// stored as "?").

#include <cstddef>
#include <string>
#include <vector>

namespace tx {

inline constexpr size_t kMaxMailAddresses = 50;
inline constexpr size_t kMaxMailHistory = 15;

struct TMailHistories {
    std::vector<std::string> Addresses;
    std::vector<std::string> Servers;
    std::vector<std::string> Users;
    std::vector<std::string> Subjects;
};

TMailHistories LoadMailHistories(const std::string& engineIni);
// Erases the four sections and writes the lists again. Throws EWriteError.
void SaveMailHistories(const std::string& engineIni, const TMailHistories& histories);

// Moves text to the top of the list (inserting it when new, ASCII case ignored) and drops
// what lies beyond limit. An empty text changes nothing.
void AddToMailHistory(std::vector<std::string>& list, const std::string& text, size_t limit);

} // namespace tx
