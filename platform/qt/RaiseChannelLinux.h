// RaiseChannelLinux.h - the raise channel of the single-instance guard on
// Linux: a stream socket in the abstract namespace, served from the event
// loop with QtCore alone (no Qt Network, which brings Kerberos and libproxy
// into every start).
#pragma once

#include "RuntimeQtOs.h"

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

// RaiseChannelAsk (RuntimeQtOs.h) on Linux: the kernel's word on the
// listener (SO_PEERCRED, the credentials it had when it began to listen)
// decides whether it is a server of this user, before a byte is written.
