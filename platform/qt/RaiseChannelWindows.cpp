// RaiseChannelWindows.cpp - the raise channel of the single-instance guard
// on Windows (RuntimeQtOs.h): a QLocalServer, that is a named pipe whose
// access rights keep other users out, and the user of the pipe's peer
// (RaiseChannelWindows.h): the pipe names the peer's process, whose access
// token names its user, compared by SID with ours.
#include "RaiseChannelWindows.h"

#include "RuntimeQtOs.h"

#include <QCoreApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

#include <windows.h>

#include <vector>

namespace {

// The TOKEN_USER of `token`; empty when it cannot be read.
std::vector<unsigned char> tokenUser(HANDLE token) {
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    if (size == 0)
        return {};
    std::vector<unsigned char> user(size);
    if (!GetTokenInformation(token, TokenUser, user.data(), size, &size))
        return {};
    return user;
}

std::vector<unsigned char> processUser(HANDLE process) {
    HANDLE token = nullptr;
    if (!OpenProcessToken(process, TOKEN_QUERY, &token))
        return {};
    std::vector<unsigned char> user = tokenUser(token);
    CloseHandle(token);
    return user;
}

} // namespace

bool RaiseChannelPipePeerIsThisUser(void *pipe, bool peerIsServer) {
    if (pipe == nullptr || pipe == INVALID_HANDLE_VALUE)
        return false;
    ULONG pid = 0;
    const BOOL known = peerIsServer ? GetNamedPipeServerProcessId(static_cast<HANDLE>(pipe), &pid)
                                    : GetNamedPipeClientProcessId(static_cast<HANDLE>(pipe), &pid);
    if (!known || pid == 0)
        return false;
    HANDLE peer = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (peer == nullptr)
        return false; // another user's process is commonly closed to us
    const std::vector<unsigned char> theirs = processUser(peer);
    CloseHandle(peer);
    const std::vector<unsigned char> ours = processUser(GetCurrentProcess());
    if (theirs.empty() || ours.empty())
        return false;
    const auto *theirUser = reinterpret_cast<const TOKEN_USER *>(theirs.data());
    const auto *ourUser = reinterpret_cast<const TOKEN_USER *>(ours.data());
    return EqualSid(theirUser->User.Sid, ourUser->User.Sid) != FALSE;
}

namespace {

void serve(QLocalSocket *socket, const QByteArray &request, const std::function<void()> &onRequest) {
    const auto drop = [socket] {
        socket->abort();
        socket->deleteLater();
    };
    // The pipe's access rights keep other users out; a client process of
    // another user that got in all the same is closed unread.
    if (!RaiseChannelPipePeerIsThisUser(reinterpret_cast<void *>(socket->socketDescriptor()), false)) {
        drop();
        return;
    }
    // As on Linux: a line longer than the channel bears, or a connection
    // that stays silent, is dropped. The read buffer holds one such line at
    // most, so a peer that never ends its line cannot fill our memory.
    socket->setReadBufferSize(RAISE_CHANNEL_MAX_LINE);
    auto *idle = new QTimer(socket);
    idle->setSingleShot(true);
    QObject::connect(idle, &QTimer::timeout, socket, drop);
    idle->start(RAISE_CHANNEL_IDLE_MS);
    QObject::connect(socket, &QLocalSocket::readyRead, socket, [socket, idle, drop, request, onRequest] {
        idle->start(RAISE_CHANNEL_IDLE_MS);
        while (socket->canReadLine())
            if (socket->readLine() == request)
                onRequest();
        if (socket->bytesAvailable() >= RAISE_CHANNEL_MAX_LINE)
            drop();
    });
    QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
}

} // namespace

QObject *RaiseChannelListen(const QString &name, const QByteArray &request, std::function<void()> onRequest,
                            QObject *parent) {
    auto *server = new QLocalServer(parent);
    // The caller holds the instance lock, so a pipe of that name is a crashed instance's.
    QLocalServer::removeServer(name);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(name)) {
        delete server;
        return nullptr;
    }
    QObject::connect(server, &QLocalServer::newConnection, server, [server, request, onRequest] {
        while (QLocalSocket *socket = server->nextPendingConnection())
            serve(socket, request, onRequest);
    });
    return server;
}

RaiseChannelAnswer RaiseChannelAsk(const QString &name, const QByteArray &request, int timeoutMs) {
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(timeoutMs))
        return RaiseChannelAnswer::NotSent;
    // The pipe's server process must run as this user before a byte goes out.
    if (!RaiseChannelPipePeerIsThisUser(reinterpret_cast<void *>(socket.socketDescriptor()), true)) {
        socket.abort();
        return RaiseChannelAnswer::ServerOfAnotherUser;
    }
    socket.write(request);
    const bool sent = socket.waitForBytesWritten(timeoutMs);
    socket.disconnectFromServer();
    return sent ? RaiseChannelAnswer::Sent : RaiseChannelAnswer::NotSent;
}
