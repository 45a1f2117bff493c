// InetOpenWindows.cpp - opening a local document in the desktop's viewer on
// Windows (platform/inet.h): the shell's opener for the file's type
// (ShellExecuteEx), watched, so that its failure is heard as on Linux.
//
// The shell says at once when no program is registered for the type or the
// registered one cannot be started (its file is missing): the call fails.
// When it started a viewer process, that process is watched from the event
// loop: an exit status other than 0 within the first half minute, the time
// in which a viewer that cannot start has said so, reaches the caller's
// callback; a viewer that ends badly later was started and used. A viewer
// that takes the file over by DDE (an instance already running) leaves no
// process to watch: it has the file. Nothing here waits for the viewer, and
// a viewer still open when the program ends stays open.
#include "platform/inet.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTimer>
#include <QWinEventNotifier>

#include <string>

#include <windows.h>

#include <shellapi.h>

namespace {

constexpr int failureWindowMs = 30000;

// One started viewer, watched until it ends or the window has passed; it
// deletes itself then, and lets the process handle go.
class ViewerWatch : public QObject {
  public:
    ViewerWatch(HANDLE process, std::string path, InetOpenFailedCallback onFailure)
        : process_(process), path_(std::move(path)), onFailure_(onFailure), notifier_(process) {
        started_.start();
        QObject::connect(&notifier_, &QWinEventNotifier::activated, this, [this] { ended(); });
        QTimer::singleShot(failureWindowMs, this, [this] { finish(); });
    }
    ~ViewerWatch() override { CloseHandle(process_); }

  private:
    void ended() {
        DWORD status = 0;
        const bool failed = GetExitCodeProcess(process_, &status) && status != 0 && status != STILL_ACTIVE;
        if (failed && started_.elapsed() < failureWindowMs && onFailure_ != nullptr)
            onFailure_(path_.c_str());
        finish();
    }
    void finish() {
        notifier_.setEnabled(false);
        deleteLater();
    }

    HANDLE process_;
    std::string path_;
    InetOpenFailedCallback onFailure_;
    QWinEventNotifier notifier_;
    QElapsedTimer started_;
};

} // namespace

int InetOpenLocalDocument(const char *path, InetOpenFailedCallback onFailure) {
    if (path == nullptr || *path == '\0' ||
        qobject_cast<QGuiApplication *>(QCoreApplication::instance()) == nullptr)
        return -1;
    const std::wstring file = QDir::toNativeSeparators(QString::fromUtf8(path)).toStdWString();
    SHELLEXECUTEINFOW info = {};
    info.cbSize = sizeof info;
    // The process to watch; no dialog of the shell's own (the program says
    // what failed); the DDE conversation over before the call returns.
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI | SEE_MASK_NOASYNC;
    info.lpVerb = L"open";
    info.lpFile = file.c_str();
    info.nShow = SW_SHOWNORMAL;
    if (!ShellExecuteExW(&info))
        return -1; // no viewer for the type, or its program cannot be started
    if (info.hProcess != nullptr)
        new ViewerWatch(info.hProcess, path, onFailure); // deletes itself
    return 0;
}
