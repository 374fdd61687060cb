/*
 * Lets a second start hand over to the first. The running instance listens on a local socket; for
 * each connection it raises its window and writes a short reply. ShowRunningInstance treats any
 * data arriving within the timeout as proof that an instance answered.
 */
#include "mailvor/windows/SingleInstance.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QWidget>

namespace tx {

namespace {

// Used for both the connection and the reply, so an instance that never answers delays a new start
// by about four seconds at most.
constexpr int kAnswerMs = 2000;

void BringToFront(QWidget& window) {
    if (!window.isVisible())
        return;
    window.setWindowState((window.windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window.raise();
    window.activateWindow();
}

} // namespace

bool ShowRunningInstance(const std::string& socketPath) {
    if (socketPath.empty())
        return false;
    QLocalSocket socket;
    socket.connectToServer(QString::fromStdString(socketPath));
    if (!socket.waitForConnected(kAnswerMs))
        return false;
    // The instance answers once it has seen the request.
    const bool answered = socket.waitForReadyRead(kAnswerMs);
    socket.disconnectFromServer();
    return answered;
}

void ListenForLaterStarts(QLocalServer& server, const std::string& socketPath, QWidget& window) {
    if (socketPath.empty())
        return;
    // Removing the name first lets listen succeed over a stale socket file. UserAccessOption
    // limits connections to the same user.
    QLocalServer::removeServer(QString::fromStdString(socketPath));
    server.setSocketOptions(QLocalServer::UserAccessOption);
    server.listen(QString::fromStdString(socketPath));
    QObject::connect(&server, &QLocalServer::newConnection, &window, [&server, &window] {
        while (QLocalSocket* socket = server.nextPendingConnection()) {
            BringToFront(window);
            socket->write("shown\n");
            socket->flush();
            // Each socket is freed once the client disconnects, which ShowRunningInstance does
            // after reading the reply.
            QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
}

} // namespace tx
