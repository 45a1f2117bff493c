// The single-instance guard across real processes (this binary started
// with --guard-child), and the browser launch.
#include "TestWorkDir.h"

#include "platform/inet.h"
#include "platform/qt/RuntimeQt.h"
#include "platform/runtime.h"
#include "platform/ui.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

// One start of a program: takes the guard, prints what the check said and,
// while it holds the guard, "activated" on each request to come forward.
// With --end-on-activation it then ends normally, as after QUIT.
int GuardChildMain(int argc, char *argv[]) {
    if (InitCVIRTE(argc, argv) == 0)
        return -1;
    int other = -1;
    const int result = CheckForDuplicateAppInstance(1, &other);
    std::printf("check=%d other=%d\n", result, other);
    std::fflush(stdout);
    if (result < 0)
        return -1;
    if (other == 1)
        return 0;
    const bool endOnActivation = argc >= 3 && std::strcmp(argv[2], "--end-on-activation") == 0;
    int reported = 0;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        for (; reported < RuntimeQt_ActivationRequests(); ++reported) {
            std::printf("activated\n");
            std::fflush(stdout);
            if (endOnActivation)
                QuitUserInterface(0);
        }
    });
    watch.start(10);
    return RunUserInterface(); // until the test kills it
}

namespace {

constexpr int deadlineMs = 20000;

class Start {
  public:
    explicit Start(const QString &tmpDir, const QStringList &options = {}) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("TMPDIR", tmpDir);
        env.insert("QT_QPA_PLATFORM", "offscreen");
        process_.setProcessEnvironment(env);
        process_.start(QCoreApplication::applicationFilePath(), QStringList{"--guard-child"} + options);
    }
    ~Start() {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(deadlineMs);
        }
    }

    // Waits until the output holds `text`; false at the deadline or exit.
    bool saw(const char *text) {
        QElapsedTimer clock;
        clock.start();
        while (!output_.contains(text) && clock.elapsed() < deadlineMs) {
            if (!process_.waitForReadyRead(100) && process_.state() == QProcess::NotRunning) {
                output_ += process_.readAllStandardOutput();
                break;
            }
            output_ += process_.readAllStandardOutput();
        }
        return output_.contains(text);
    }
    int exitCode() {
        process_.waitForFinished(deadlineMs);
        return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1000;
    }
    void crash() {
        process_.kill(); // SIGKILL: nothing is cleaned up
        process_.waitForFinished(deadlineMs);
    }
    std::string output() const { return output_.toStdString(); }

  private:
    QProcess process_;
    QByteArray output_;
};

} // namespace

TEST(RuntimeQtGuard, SecondStartAsksTheFirstToComeForwardAndEndsWithZero) {
    TestWorkDir tmp;
    const QString tmpDir = QString::fromStdString(tmp.path());
    Start first(tmpDir);
    ASSERT_TRUE(first.saw("check=0 other=0")) << first.output();

    Start second(tmpDir);
    ASSERT_TRUE(second.saw("check=0 other=1")) << second.output();
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(first.saw("activated")) << first.output();
}

TEST(RuntimeQtGuard, NormalEndReleasesTheGuard) {
    TestWorkDir tmp;
    const QString tmpDir = QString::fromStdString(tmp.path());
    Start first(tmpDir, {"--end-on-activation"});
    ASSERT_TRUE(first.saw("check=0 other=0")) << first.output();
    Start second(tmpDir);
    ASSERT_TRUE(second.saw("check=0 other=1")) << second.output();
    ASSERT_TRUE(first.saw("activated")) << first.output();
    EXPECT_EQ(first.exitCode(), 0);
    // Ours only: Qt keeps its own runtime directory there too.
    EXPECT_EQ(QDir(tmpDir).entryList({"qmg2-*"}, QDir::AllEntries | QDir::System | QDir::Hidden),
              QStringList{})
        << "lock file or socket left after a normal end";
}

TEST(RuntimeQtGuard, GuardLeftByACrashDoesNotBlockTheNextStart) {
    TestWorkDir tmp;
    const QString tmpDir = QString::fromStdString(tmp.path());
    Start crashed(tmpDir);
    ASSERT_TRUE(crashed.saw("check=0 other=0")) << crashed.output();
    crashed.crash();
    EXPECT_FALSE(QDir(tmpDir).entryList({"*.lock"}, QDir::Files | QDir::Hidden).isEmpty())
        << "the crash should have left its lock file (a dead PID) behind";

    Start next(tmpDir);
    ASSERT_TRUE(next.saw("check=0 other=0")) << next.output();
    // Its own server replaced the dead one's socket: a later start reaches it.
    Start later(tmpDir);
    ASSERT_TRUE(later.saw("check=0 other=1")) << later.output();
    EXPECT_EQ(later.exitCode(), 0);
    EXPECT_TRUE(next.saw("activated")) << next.output();
}

TEST(RuntimeQtGuard, UnusableTemporaryDirectoryFailsTheCheck) {
    TestWorkDir tmp;
    tmp.write("not-a-directory", "");
    // Neither a regular file (no lock fits under it, root or not) nor a
    // missing directory may send the guard elsewhere.
    for (const std::string &where : {tmp.file("not-a-directory"), tmp.file("missing")}) {
        Start start(QString::fromStdString(where));
        EXPECT_TRUE(start.saw("check=-1")) << where << ": " << start.output();
        EXPECT_EQ(start.exitCode(), 255);
    }
    EXPECT_EQ(QDir(QString::fromStdString(tmp.path())).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{"not-a-directory"});
}

TEST(RuntimeQtGuard, CheckNeedsItsOutFlag) {
    EXPECT_LT(CheckForDuplicateAppInstance(1, nullptr), 0);
}

namespace {

class UrlCatcher : public QObject {
    Q_OBJECT
  public:
    QList<QUrl> urls;
  public slots:
    void open(const QUrl &url) { urls.append(url); }
};

} // namespace

TEST(InetQt, HandsTheAddressToTheDesktopAndRefusesNonAddresses) {
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler("http", &catcher, "open");
    EXPECT_GE(InetLaunchDefaultWebBrowser("http://docs.example.invalid/t2/doc/manuals/998-2820.pdf"), 0);
    QDesktopServices::unsetUrlHandler("http");
    ASSERT_EQ(catcher.urls.size(), 1);
    EXPECT_EQ(catcher.urls[0].toString(), "http://docs.example.invalid/t2/doc/manuals/998-2820.pdf");

    for (const char *bad : {"", "no address at all", "http://exa mple.invalid/"})
        EXPECT_LT(InetLaunchDefaultWebBrowser(bad), 0) << bad;
    EXPECT_LT(InetLaunchDefaultWebBrowser(nullptr), 0);
}

#include "RuntimeQtTest.moc"
