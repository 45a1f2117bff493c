// RuntimeQtWindows.cpp - the single-instance guard's lock on Windows
// (RuntimeQtOs.h): a QLockFile with stale time 0, so that only a dead owner
// makes it stale, never its age.
#include "RuntimeQtOs.h"

#include "platform/runtime.h"

#include <QFileInfo>
#include <QLockFile>

#include <cstdio>

#include <windows.h>

#include <lmcons.h>

struct InstanceLock::Held {
    std::unique_ptr<QLockFile> file; // unlocking removes the file
};

InstanceLock::InstanceLock() = default;
InstanceLock::~InstanceLock() = default;

InstanceLock::Taken InstanceLock::take(const QString &path) {
    auto file = std::make_unique<QLockFile>(path);
    file->setStaleLockTime(0);
    // tryLock itself takes over a lock whose owner PID is dead. What it
    // misses (the PID reused by another program of the same name, a renamed
    // host, a file of no meaning) removeStaleLockFile catches: it removes the
    // file only when no process holds the lock's native file lock, so a live
    // owner keeps it.
    bool locked = file->tryLock(0);
    if (!locked && file->error() == QLockFile::LockFailedError && file->removeStaleLockFile())
        locked = file->tryLock(0);
    if (locked) {
        held_.reset(new Held{std::move(file)});
        return Taken::Ours;
    }
    if (file->error() == QLockFile::LockFailedError)
        return QFileInfo(path).isFile() ? Taken::HeldByAnother : Taken::NotAFile;
    return file->error() == QLockFile::PermissionError ? Taken::NoPermission : Taken::Failed;
}

QString RaiseChannelKey(const QString &canonicalDir) {
    return canonicalDir.toLower(); // one directory, however its name is spelt
}

std::string DisplayMissingDetail() {
    return ""; // the desktop is always there
}

QByteArray DisplayPlatformOptions() {
    // Wine's ntdll says so; a real Windows keeps its own font engine.
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    const bool wine = ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
    return wine ? QByteArrayLiteral("windows:fontengine=freetype") : QByteArray();
}

void AttachToStartingConsole(void) {
    // A GUI program gets no console; one redirected to a file or pipe has
    // its handles already. Only a program started from a prompt without
    // redirection needs the prompt's console.
    if (GetStdHandle(STD_OUTPUT_HANDLE) != nullptr && GetStdHandle(STD_OUTPUT_HANDLE) != INVALID_HANDLE_VALUE)
        return;
    if (!AttachConsole(ATTACH_PARENT_PROCESS))
        return;
    FILE *ignored = nullptr;
    freopen_s(&ignored, "CONOUT$", "w", stdout);
    freopen_s(&ignored, "CONOUT$", "w", stderr);
}

QString AccountName() {
    wchar_t name[UNLEN + 1];
    DWORD size = UNLEN + 1;
    if (GetUserNameW(name, &size) == 0 || size == 0)
        return QString();
    return QString::fromWCharArray(name, static_cast<int>(size) - 1);
}
