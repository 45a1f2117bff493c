// RuntimeQtOs.h - what the start-up and the single-instance guard
// (RuntimeQt.cpp) take from the operating system. One file per system
// implements it: RuntimeQtLinux.cpp and RaiseChannelLinux.cpp on Linux,
// RuntimeQtWindows.cpp and RaiseChannelWindows.cpp on Windows; a build
// compiles the files of its own system only (CMakeLists.txt).
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <string>

// The instance lock at a path. take() says whether it is now ours, held by
// another process, or cannot be had; destroying the lock releases it and
// removes the file.
class InstanceLock {
  public:
    enum class Taken { Ours, HeldByAnother, NotAFile, NoPermission, Failed };

    InstanceLock();
    InstanceLock(const InstanceLock &) = delete;
    InstanceLock &operator=(const InstanceLock &) = delete;
    ~InstanceLock();

    Taken take(const QString &path);

  private:
    struct Held; // the system's hold on the file
    std::unique_ptr<Held> held_;
};

// The spelling of a directory's canonical path from which the raise
// channel's name is made: one directory, one name, however its name is
// spelt (Windows' file names ignore case).
QString RaiseChannelKey(const QString &canonicalDir);

// What the raise channel's server bears from one connection: a line longer
// than this (far above the request), or a connection silent for this long
// (a start that asks writes at once, or gives up after 2 s), is dropped.
inline constexpr qsizetype RAISE_CHANNEL_MAX_LINE = 256;
inline constexpr int RAISE_CHANNEL_IDLE_MS = 5000;

// The raise channel's server on `name`: calls onRequest for each line equal
// to `request` that a process of this user sends. nullptr when it cannot
// listen (a name held already); the caller then runs on without it.
// Deleting the server closes it and frees the name.
QObject *RaiseChannelListen(const QString &name, const QByteArray &request, std::function<void()> onRequest,
                            QObject *parent);

// What became of a request to the server on a name.
enum class RaiseChannelAnswer {
    Sent,               // the request went out to a server of this user
    NotSent,            // no server on the name, or it did not take the request in time
    ServerOfAnotherUser // a process of another user listens on the name: nothing was sent
};

// Sends `request` to the server on `name` and closes the connection, but
// only to a server of this user. Waits at most timeoutMs for the
// connection and the write together.
RaiseChannelAnswer RaiseChannelAsk(const QString &name, const QByteArray &request, int timeoutMs);

// The platform plugin and its options (the argument of -platform) that
// this system needs when the user chose none; "" when it needs none. Under
// Wine the Windows plugin's FreeType font engine: Wine's own font engines
// draw no text in line edits, and a shortcut can pass no option.
QByteArray DisplayPlatformOptions();

// Why no display can be opened, when the system tells before the toolkit
// does (" (neither DISPLAY nor WAYLAND_DISPLAY is set)"); "" otherwise.
std::string DisplayMissingDetail();

// The name of the account that runs the program, from the system's own
// records (not from an environment variable); "" when it has none.
QString AccountName();
