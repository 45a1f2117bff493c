// RaiseChannelLinux.h - the raise channel of the single-instance guard on
// Linux: a stream socket in the abstract namespace, served from the event
// loop with QtCore alone (no Qt Network, which brings Kerberos and libproxy
// into every start).
#pragma once

#include <QtGlobal>

#ifdef Q_OS_LINUX

#include <QByteArray>
#include <QObject>
#include <QSocketNotifier>
#include <QString>
#include <QTimer>

#include <functional>

// Listens on a name; serves connections from processes of this user (a
// peer of another user is closed before anything is read), calls
// onRequest for each line equal to `request` and closes the listening
// socket (which frees the name) when it goes.
class RaiseChannelServer : public QObject {
  public:
    // nullptr when the name is held already (by anyone) or no socket can be
    // made: the caller runs on without the channel.
    static RaiseChannelServer *listen(const QString &name, const QByteArray &request,
                                      std::function<void()> onRequest, QObject *parent);
    ~RaiseChannelServer() override;

    RaiseChannelServer(const RaiseChannelServer &) = delete;
    RaiseChannelServer &operator=(const RaiseChannelServer &) = delete;

  private:
    RaiseChannelServer(int fd, const QByteArray &request, std::function<void()> onRequest, QObject *parent);
    void acceptPending();

    int fd_;
    QSocketNotifier notifier_;
    const QByteArray request_;
    const std::function<void()> onRequest_;
};

// What became of a request.
enum class RaiseChannelAnswer {
    Sent,               // the request went out to a server of this user
    NotSent,            // no server on the name, or it did not take the request in time
    ServerOfAnotherUser // a process of another user listens on the name: nothing was sent
};

// Sends `request` to the server on `name` and closes the connection, but
// only to a server of this user: the kernel's word on the listener
// (SO_PEERCRED, the credentials it had when it began to listen) decides
// before a byte is written. Waits at most timeoutMs for the connection and
// the write together.
RaiseChannelAnswer RaiseChannelAsk(const QString &name, const QByteArray &request, int timeoutMs);

#endif
