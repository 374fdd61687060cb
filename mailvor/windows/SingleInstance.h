#pragma once
// The user's running Mailvor answers later starts on a local socket: each brings its
// window to the front.

#include <string>

class QLocalServer;
class QWidget;

namespace tx {

// Asks the running instance at 'socketPath' to bring its window to the front; false when
// none answered.
bool ShowRunningInstance(const std::string& socketPath);

// Listens on 'socketPath' (a socket left there by a crashed instance is replaced); every
// connection brings 'window' to the front while it is shown.
void ListenForLaterStarts(QLocalServer& server, const std::string& socketPath, QWidget& window);

} // namespace tx
