// RaiseChannelLinux.cpp - the raise channel on a plain Unix stream socket in
// the abstract namespace (RaiseChannelLinux.h).
//
// The abstract namespace has no file and so no file modes: the kernel's
// word on the peer (SO_PEERCRED) decides who is served, and a connection of
// another user is closed before anything is read, and a start that asks
// sends nothing to a listener of another user. A served connection may
// hold only a short unfinished line and may stay silent only a few seconds,
// so that no peer can make the instance buffer without end or keep a
// connection open for ever.
#include "RaiseChannelLinux.h"

#include <QByteArrayView>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstring>

#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

constexpr int backlog = 16;
constexpr int acceptRetryMs = 100; // after a failure such as no descriptor left

// The address of `name` in the abstract namespace: a leading NUL, then the
// name without a terminating one (as QLocalServer spells it, so that both
// meet on one name).
bool abstractAddress(const QString &name, sockaddr_un &address, socklen_t &length) {
    const QByteArray bytes = name.toUtf8();
    if (bytes.isEmpty() || static_cast<std::size_t>(bytes.size()) + 1 > sizeof address.sun_path)
        return false;
    address = {};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path + 1, bytes.constData(), static_cast<std::size_t>(bytes.size()));
    length =
        static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + static_cast<std::size_t>(bytes.size()));
    return true;
}

bool peerIsThisUser(int fd) {
    struct ucred cred = {};
    socklen_t length = sizeof cred;
    return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &length) == 0 && cred.uid == geteuid();
}

// One accepted connection: reads lines and answers each request line.
class Connection : public QObject {
  public:
    Connection(int fd, const QByteArray &request, const std::function<void()> &onRequest, QObject *parent)
        : QObject(parent), fd_(fd), notifier_(fd, QSocketNotifier::Read), request_(request),
          onRequest_(onRequest) {
        QObject::connect(&notifier_, &QSocketNotifier::activated, this, [this] { readSome(); });
        idle_.setSingleShot(true);
        QObject::connect(&idle_, &QTimer::timeout, this, [this] { drop(); });
        idle_.start(RAISE_CHANNEL_IDLE_MS);
    }
    ~Connection() override {
        if (fd_ >= 0) {
            notifier_.setEnabled(false);
            ::close(fd_);
        }
    }
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

  private:
    // One read per notification: the notifier fires again while more waits.
    void readSome() {
        char chunk[512];
        const ssize_t got = ::read(fd_, chunk, sizeof chunk);
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
            return;
        if (got <= 0) { // the peer closed, or the connection failed
            drop();
            return;
        }
        idle_.start(RAISE_CHANNEL_IDLE_MS);
        pending_.append(chunk, static_cast<qsizetype>(got));
        for (qsizetype end = pending_.indexOf('\n'); end >= 0; end = pending_.indexOf('\n')) {
            if (end + 1 > RAISE_CHANNEL_MAX_LINE) {
                drop();
                return;
            }
            const bool isRequest = QByteArrayView(pending_).first(end + 1) == QByteArrayView(request_);
            pending_.remove(0, end + 1);
            if (isRequest)
                onRequest_();
        }
        if (pending_.size() > RAISE_CHANNEL_MAX_LINE)
            drop();
    }

    // Closes at once; the object goes once the notification that led here
    // has returned.
    void drop() {
        if (fd_ < 0)
            return;
        notifier_.setEnabled(false);
        idle_.stop();
        ::close(fd_);
        fd_ = -1;
        deleteLater();
    }

    int fd_;
    QSocketNotifier notifier_;
    QTimer idle_;
    QByteArray pending_;
    const QByteArray &request_;              // the server's, which outlives its connections
    const std::function<void()> &onRequest_; // likewise
};

// Sets the socket's send timeout, which bounds a blocking connect (a server
// that accepts nothing fills its queue) as well as a write, to what is left
// until `deadline`; false when nothing is left.
bool sendTimeoutUntil(int fd, std::chrono::steady_clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::microseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0)
        return false;
    timeval timeout = {};
    timeout.tv_sec = static_cast<time_t>(left.count() / 1000000);
    timeout.tv_usec = static_cast<suseconds_t>(left.count() % 1000000);
    return setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout) == 0;
}

RaiseChannelAnswer connectAndSend(int fd, const sockaddr_un &address, socklen_t length,
                                  const QByteArray &request, std::chrono::steady_clock::time_point deadline) {
    for (;;) {
        if (!sendTimeoutUntil(fd, deadline))
            return RaiseChannelAnswer::NotSent;
        if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), length) == 0)
            break;
        if (errno != EINTR)
            return RaiseChannelAnswer::NotSent;
    }
    // On a connected stream socket the peer's credentials are the
    // listener's: whoever holds the name, not the instance we look for.
    if (!peerIsThisUser(fd))
        return RaiseChannelAnswer::ServerOfAnotherUser;
    qsizetype sent = 0;
    while (sent < request.size()) {
        if (!sendTimeoutUntil(fd, deadline))
            return RaiseChannelAnswer::NotSent;
        const ssize_t n = ::send(fd, request.constData() + sent,
                                 static_cast<std::size_t>(request.size() - sent), MSG_NOSIGNAL);
        if (n > 0)
            sent += n;
        else if (n < 0 && errno != EINTR)
            return RaiseChannelAnswer::NotSent;
    }
    return RaiseChannelAnswer::Sent;
}

} // namespace

RaiseChannelServer *RaiseChannelServer::listen(const QString &name, const QByteArray &request,
                                               std::function<void()> onRequest, QObject *parent) {
    sockaddr_un address;
    socklen_t length = 0;
    if (!abstractAddress(name, address, length))
        return nullptr;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return nullptr;
    if (::bind(fd, reinterpret_cast<const sockaddr *>(&address), length) != 0 || ::listen(fd, backlog) != 0) {
        ::close(fd);
        return nullptr;
    }
    return new RaiseChannelServer(fd, request, std::move(onRequest), parent);
}

RaiseChannelServer::RaiseChannelServer(int fd, const QByteArray &request, std::function<void()> onRequest,
                                       QObject *parent)
    : QObject(parent), fd_(fd), notifier_(fd, QSocketNotifier::Read), request_(request),
      onRequest_(std::move(onRequest)) {
    QObject::connect(&notifier_, &QSocketNotifier::activated, this, [this] { acceptPending(); });
}

RaiseChannelServer::~RaiseChannelServer() {
    notifier_.setEnabled(false);
    ::close(fd_); // frees the name; the connections, children, close with it
}

void RaiseChannelServer::acceptPending() {
    for (;;) {
        const int client = ::accept4(fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (client >= 0) {
            if (peerIsThisUser(client))
                new Connection(client, request_, onRequest_, this);
            else
                ::close(client);
            continue;
        }
        if (errno == EINTR || errno == ECONNABORTED)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) {
            // The connection waits in the queue: listen again a little later
            // rather than be woken for it at once, over and over.
            notifier_.setEnabled(false);
            QTimer::singleShot(acceptRetryMs, this, [this] { notifier_.setEnabled(true); });
        }
        return;
    }
}

RaiseChannelAnswer RaiseChannelAsk(const QString &name, const QByteArray &request, int timeoutMs) {
    sockaddr_un address;
    socklen_t length = 0;
    if (!abstractAddress(name, address, length))
        return RaiseChannelAnswer::NotSent;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return RaiseChannelAnswer::NotSent;
    const RaiseChannelAnswer sent =
        connectAndSend(fd, address, length, request,
                       std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs));
    ::close(fd); // what was sent stays queued for the server
    return sent;
}

QObject *RaiseChannelListen(const QString &name, const QByteArray &request, std::function<void()> onRequest,
                            QObject *parent) {
    return RaiseChannelServer::listen(name, request, std::move(onRequest), parent);
}
