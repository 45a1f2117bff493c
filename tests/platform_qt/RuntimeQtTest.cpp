// The single-instance guard across real processes (this binary started
// with --guard-child), the program's start without a display, and the
// browser launch.
#include "OtherUserListener.h"
#include "TestWorkDir.h"
#include "Unprivileged.h"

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

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#ifdef __linux__
#include <cerrno>
#include <cstddef>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <unistd.h>
#endif

#ifdef __linux__
namespace {

// --swap-lock-at-flock=NAME: when the guard first locks its lock file, the
// file NAME is renamed onto the lock's name just before, as another start
// or a person may do at that moment. The lock then taken is on a file that
// is no longer at the name.
std::string swapInAtFlock;

bool IsInstanceLockFile(int fd) {
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char target[4096];
    const ssize_t length = readlink(link, target, sizeof target - 1);
    const std::string name = "/QuillmereGen2.lock";
    return length >= static_cast<ssize_t>(name.size()) &&
           std::string(target, static_cast<size_t>(length)).ends_with(name);
}

} // namespace

// Stands in for the C library's flock in this binary, so that a guard child
// can swap the file at the lock's name between the guard's open and its lock.
extern "C" int flock(int fd, int operation) {
    if (!swapInAtFlock.empty() && IsInstanceLockFile(fd)) {
        std::rename(swapInAtFlock.c_str(), "QuillmereGen2.lock");
        swapInAtFlock.clear();
    }
    return static_cast<int>(syscall(SYS_flock, fd, operation));
}
#endif

// One start of a program: takes the guard, prints what the check said and,
// while it holds the guard, whether it listens for raise requests and
// "activated" on each request to come forward. With --end-on-activation it
// then ends normally, as after QUIT.
int GuardChildMain(int argc, char *argv[]) {
    bool endOnActivation = false;
    for (int i = 2; i < argc; ++i) {
        const std::string option = argv[i];
        endOnActivation = endOnActivation || option == "--end-on-activation";
#ifdef __linux__
        if (option.starts_with("--swap-lock-at-flock="))
            swapInAtFlock = option.substr(option.find('=') + 1);
#endif
    }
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
    std::printf("listening=%d\n", RuntimeQt_RaiseChannelListens() ? 1 : 0);
    std::fflush(stdout);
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

namespace fs = std::filesystem;

constexpr int deadlineMs = 20000;
const char kLock[] = "QuillmereGen2.lock";

// One start of `program` (by default this binary as a guard child) in the
// working directory `workDir` with TMPDIR `tmpDir`.
class Start {
  public:
    Start(const std::string &workDir, const std::string &tmpDir, const QStringList &options = {}) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("TMPDIR", QString::fromStdString(tmpDir));
        env.insert("QT_QPA_PLATFORM", "offscreen");
        process_.setProcessEnvironment(env);
        process_.setWorkingDirectory(QString::fromStdString(workDir));
        process_.start(QCoreApplication::applicationFilePath(), QStringList{"--guard-child"} + options);
    }
    Start(const QString &program, const std::string &workDir, const QProcessEnvironment &env) {
        process_.setProcessEnvironment(env);
        process_.setWorkingDirectory(QString::fromStdString(workDir));
        process_.start(program, QStringList{});
    }
    ~Start() {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(deadlineMs);
        }
    }

    // Waits until the output holds `text` `times` times; false at the
    // deadline or exit.
    bool saw(const char *text, qsizetype times = 1) { return readUntil(text, times, deadlineMs); }
    // How often the output holds `text` once the process has had `ms` more
    // milliseconds to write.
    qsizetype countAfter(const char *text, int ms) {
        readUntil(nullptr, 0, ms);
        return output_.count(text);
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
    // Standard error once the process has ended (its output then is whole too).
    std::string errors() {
        process_.waitForFinished(deadlineMs);
        output_ += process_.readAllStandardOutput();
        return process_.readAllStandardError().toStdString();
    }

  private:
    bool readUntil(const char *text, qsizetype times, int ms) {
        QElapsedTimer clock;
        clock.start();
        const auto enough = [&] { return text != nullptr && output_.count(text) >= times; };
        while (!enough() && clock.elapsed() < ms) {
            if (!process_.waitForReadyRead(
                    std::min<qint64>(100, std::max<qint64>(1, ms - clock.elapsed()))) &&
                process_.state() == QProcess::NotRunning) {
                output_ += process_.readAllStandardOutput();
                break;
            }
            output_ += process_.readAllStandardOutput();
        }
        return enough();
    }

    QProcess process_;
    QByteArray output_;
};

#ifdef __linux__
// The raise channel's other end on a plain Unix socket in the abstract
// namespace, as another program would reach it.
class ChannelSocket {
  public:
    // Listening on `name`; not open when someone holds the name.
    static ChannelSocket Listen(const std::string &name, int backlog) {
        ChannelSocket s(name);
        if (s.fd_ >= 0 && (bind(s.fd_, s.address(), s.length_) != 0 || listen(s.fd_, backlog) != 0))
            s.close();
        return s;
    }
    // Connected to `name`; not open when that fails or (non-blocking) its
    // queue is full.
    static ChannelSocket Connect(const std::string &name, bool nonBlocking = false) {
        ChannelSocket s(name, nonBlocking ? SOCK_NONBLOCK : 0);
        if (s.fd_ >= 0 && connect(s.fd_, s.address(), s.length_) != 0)
            s.close();
        return s;
    }
    ChannelSocket(ChannelSocket &&other) noexcept
        : fd_(std::exchange(other.fd_, -1)), addr_(other.addr_), length_(other.length_) {}
    ChannelSocket &operator=(ChannelSocket &&) = delete;
    ~ChannelSocket() { close(); }

    bool open() const { return fd_ >= 0; }
    // Errors are left to the checks that follow (a dropped peer cannot write).
    void send(const std::string &bytes) const {
        if (open())
            (void)::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    }
    // Whether the other end closes the connection within `ms` (by an end of
    // file or a reset); what it sends meanwhile is skipped.
    bool closedWithin(int ms) const {
        QElapsedTimer clock;
        clock.start();
        while (open() && clock.elapsed() < ms) {
            pollfd p = {fd_, POLLIN, 0};
            if (poll(&p, 1, static_cast<int>(std::max<qint64>(1, ms - clock.elapsed()))) <= 0)
                continue;
            char skipped[256];
            const ssize_t got = read(fd_, skipped, sizeof skipped);
            if (got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN))
                return true;
        }
        return false;
    }
    void close() {
        if (fd_ >= 0)
            ::close(std::exchange(fd_, -1));
    }

  private:
    ChannelSocket(const std::string &name, int flags = 0) : fd_(socket(AF_UNIX, SOCK_STREAM | flags, 0)) {
        const std::size_t size = std::min(name.size(), sizeof addr_.sun_path - 1);
        addr_.sun_family = AF_UNIX; // sun_path[0] stays NUL: the abstract namespace
        std::memcpy(addr_.sun_path + 1, name.data(), size);
        length_ = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + size);
    }
    const sockaddr *address() const { return reinterpret_cast<const sockaddr *>(&addr_); }

    int fd_;
    sockaddr_un addr_ = {};
    socklen_t length_ = 0;
};

// Asks the instance on `name` to raise, as a later start does.
void AskToRaise(const std::string &name) {
    ChannelSocket asker = ChannelSocket::Connect(name);
    ASSERT_TRUE(asker.open()) << name;
    asker.send("raise\n");
}
#endif

// Where a case starts its two programs.
struct Places {
    std::string firstDir, firstTmp;
    std::string secondDir, secondTmp;
};

struct GuardCase {
    const char *name;
    // Given a scratch directory with an empty "rig", "other-rig" and "tmp"
    // in it, prepares what the case needs and says where the starts run.
    std::function<Places(const TestWorkDir &)> arrange;
    bool secondRunsToo; // a second instance of its own (another rig)
};

void PrintTo(const GuardCase &c, std::ostream *out) {
    *out << c.name;
}

Places Same(const TestWorkDir &d, const std::string &tmp) {
    return {d.file("rig"), tmp, d.file("rig"), tmp};
}

const GuardCase guardCases[] = {
    {"SameDirectorySameTmp", [](const TestWorkDir &d) { return Same(d, d.file("tmp")); }, false},
    {"SameDirectoryOtherTmp",
     [](const TestWorkDir &d) {
         fs::create_directory(d.file("tmp2"));
         return Places{d.file("rig"), d.file("tmp"), d.file("rig"), d.file("tmp2")};
     },
     false},
    {"OtherDirectory",
     [](const TestWorkDir &d) {
         return Places{d.file("rig"), d.file("tmp"), d.file("other-rig"), d.file("tmp")};
     },
     true},
    // Someone else's files under the temporary directory: the names an
    // instance guard could be expected at, and a file at the raise
    // channel's name. None of them is the guard.
    {"FilesPlantedInTheTmp",
     [](const TestWorkDir &d) {
         fs::create_directory(d.file("tmp/qmg2-QuillmereGen2-root.lock"));
         d.write("tmp/" + RuntimeQt_RaiseChannelName(d.file("rig")), "");
         d.write("tmp/QuillmereGen2.lock", "");
         return Same(d, d.file("tmp"));
     },
     false},
    // A lock file of no meaning that no process holds: taken over.
    {"LockFileOfNoProcess",
     [](const TestWorkDir &d) {
         d.write(std::string("rig/") + kLock, "garbage\n");
         return Same(d, d.file("tmp"));
     },
     false},
    {"TmpIsAFile",
     [](const TestWorkDir &d) {
         d.write("tmp-file", "");
         return Same(d, d.file("tmp-file"));
     },
     false},
    {"TmpMissing", [](const TestWorkDir &d) { return Same(d, d.file("missing")); }, false},
    // Longer than a socket path may be.
    {"TmpLong",
     [](const TestWorkDir &d) {
         const std::string tmp = d.file("tmp/" + std::string(60, 'a') + "/" + std::string(60, 'b'));
         fs::create_directories(tmp);
         return Same(d, tmp);
     },
     false},
};

class RuntimeQtGuard : public ::testing::TestWithParam<GuardCase> {
  protected:
    TestWorkDir scratch;
    void SetUp() override {
        for (const char *name : {"rig", "other-rig", "tmp"})
            fs::create_directory(scratch.file(name));
    }
};

TEST_P(RuntimeQtGuard, OneInstancePerWorkingDirectory) {
    const Places at = GetParam().arrange(scratch);
    Start first(at.firstDir, at.firstTmp);
    ASSERT_TRUE(first.saw("check=0 other=0")) << first.output();
    EXPECT_TRUE(first.saw("listening=1")) << first.output();

    Start second(at.secondDir, at.secondTmp);
    if (GetParam().secondRunsToo) {
        ASSERT_TRUE(second.saw("check=0 other=0")) << second.output();
        // Each is the one instance of its own directory.
        Start third(at.secondDir, at.firstTmp);
        ASSERT_TRUE(third.saw("check=0 other=1")) << third.output();
        EXPECT_EQ(third.exitCode(), 0);
        EXPECT_TRUE(second.saw("activated")) << second.output();
        return;
    }
    ASSERT_TRUE(second.saw("check=0 other=1")) << second.output();
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(second.errors().find("cannot start"), std::string::npos);
    EXPECT_TRUE(first.saw("activated")) << first.output();
}

INSTANTIATE_TEST_SUITE_P(Cases, RuntimeQtGuard, ::testing::ValuesIn(guardCases),
                         [](const ::testing::TestParamInfo<GuardCase> &param) { return param.param.name; });

TEST(RuntimeQtGuardLife, NormalEndReleasesTheGuard) {
    TestWorkDir rig;
    Start first(rig.path(), rig.path(), {"--end-on-activation"});
    ASSERT_TRUE(first.saw("check=0 other=0")) << first.output();
    EXPECT_TRUE(fs::exists(rig.file(kLock)));
    Start second(rig.path(), rig.path());
    ASSERT_TRUE(second.saw("check=0 other=1")) << second.output();
    ASSERT_TRUE(first.saw("activated")) << first.output();
    EXPECT_EQ(first.exitCode(), 0);
    // Ours only: Qt keeps its own runtime directory there too.
    EXPECT_EQ(QDir(QString::fromStdString(rig.path()))
                  .entryList({"qmg2-*", "*.lock"}, QDir::AllEntries | QDir::System | QDir::Hidden),
              QStringList{})
        << "lock file or socket left after a normal end";
#ifdef __linux__
    EXPECT_TRUE(ChannelSocket::Listen(RuntimeQt_RaiseChannelName(rig.path()), 1).open())
        << "the raise channel's name is still held after a normal end";
#endif
}

TEST(RuntimeQtGuardLife, GuardLeftByACrashDoesNotBlockTheNextStart) {
    TestWorkDir rig;
    Start crashed(rig.path(), rig.path());
    ASSERT_TRUE(crashed.saw("check=0 other=0")) << crashed.output();
    crashed.crash();
    EXPECT_TRUE(fs::exists(rig.file(kLock)))
        << "the crash should have left its lock file (a dead PID) behind";

    Start next(rig.path(), rig.path());
    ASSERT_TRUE(next.saw("check=0 other=0")) << next.output();
    EXPECT_TRUE(next.saw("listening=1")) << next.output();
    // Its own server took the dead one's place: a later start reaches it.
    Start later(rig.path(), rig.path());
    ASSERT_TRUE(later.saw("check=0 other=1")) << later.output();
    EXPECT_EQ(later.exitCode(), 0);
    EXPECT_TRUE(next.saw("activated")) << next.output();
}

#ifdef __linux__
// The file that a start opened is replaced at the lock's name, on the same
// file system, before the start locks it: here by the running instance's
// own lock file, moved away and now moved back. The lock on the replaced
// file is no guard; the start tries again on the file at the name and finds
// the running instance.
TEST(RuntimeQtGuardLife, LockOnAFileReplacedAtItsNameIsNotTaken) {
    TestWorkDir rig;
    Start first(rig.path(), rig.path());
    ASSERT_TRUE(first.saw("check=0 other=0")) << first.output();
    ASSERT_TRUE(first.saw("listening=1")) << first.output();
    fs::rename(rig.file(kLock), rig.file("held.lock")); // still locked by the first
    rig.write(kLock, "");                               // a file of nobody's at the name

    Start second(rig.path(), rig.path(), {"--swap-lock-at-flock=held.lock"});
    ASSERT_TRUE(second.saw("check=0 other=1")) << second.output();
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(first.saw("activated")) << first.output();
    EXPECT_FALSE(fs::exists(rig.file("held.lock"))) << "the swap did not happen";
}
#endif

#ifdef __linux__
// Someone else listening on the raise channel's name blocks nothing: the
// lock decides, and the instance runs without being raisable. The squatter
// accepts nothing and its queue is full, so a later start's request cannot
// even connect: it gives up after its bounded wait.
TEST(RuntimeQtGuardLife, RaiseChannelTakenBySomeoneElseBlocksNothing) {
    TestWorkDir rig;
    const std::string name = RuntimeQt_RaiseChannelName(rig.path());
    const ChannelSocket squatter = ChannelSocket::Listen(name, 0);
    ASSERT_TRUE(squatter.open());
    std::vector<ChannelSocket> queued;
    while (queued.size() < 64) {
        ChannelSocket s = ChannelSocket::Connect(name, true);
        if (!s.open())
            break;
        queued.push_back(std::move(s));
    }
    ASSERT_LT(queued.size(), 64u) << "the squatter's queue never filled";
    Start first(rig.path(), rig.path());
    ASSERT_TRUE(first.saw("check=0 other=0")) << first.output();
    EXPECT_TRUE(first.saw("listening=0")) << first.output();
    Start second(rig.path(), rig.path());
    ASSERT_TRUE(second.saw("check=0 other=1")) << second.output();
    EXPECT_EQ(second.exitCode(), 0);
}
#endif

#ifdef __linux__
// What a peer on the raise channel sends, and what the instance makes of it.
struct PeerCase {
    const char *name;
    bool otherUser;                  // the peer runs as another user (nobody)
    std::vector<std::string> writes; // sent one by one, with a pause between
    int requests;                    // raise requests the instance counts
    int droppedWithinMs;             // the instance closes the connection within this
                                     // long of the last write; 0: it keeps it open
};

void PrintTo(const PeerCase &c, std::ostream *out) {
    *out << c.name;
}

constexpr int anyTimeMs = deadlineMs; // past the instance's idle limit of a few seconds
constexpr int beforeIdleMs = 3000;    // short of it: the line's bound, not the silence, cut it off

const PeerCase peerCases[] = {
    {"RequestSplitAcrossWrites", false, {"ra", "is", "e\n"}, 1, 0},
    {"EveryRequestLineOfAConnection", false, {"raise\nhello\nraise", "\nraise\r\n"}, 2, 0},
    {"OverLongLine", false, {std::string(299, 'x') + "\nraise\n"}, 0, anyTimeMs},
    {"LineWithoutEnd", false, {std::string(1000, 'x'), "\nraise\n"}, 0, anyTimeMs},
    // Sends on and on and never ends its line: cut off once the line is
    // longer than a request line may be, not kept on as long as it talks.
    {"LineThatNeverEnds", false, std::vector<std::string>(10, std::string(100, 'x')), 0, beforeIdleMs},
    {"SilentPeer", false, {}, 0, anyTimeMs},
    {"PeerOfAnotherUser", true, {"raise\n"}, 0, anyTimeMs},
};

class RuntimeQtRaisePeer : public ::testing::TestWithParam<PeerCase> {};

// Connects to `name`, sends the case's writes and says (0) whether the
// instance then did what the case expects of the connection.
int PlayPeer(const PeerCase &c, const std::string &name) {
    ChannelSocket peer = ChannelSocket::Connect(name);
    if (!peer.open())
        return 2;
    for (const std::string &bytes : c.writes) {
        peer.send(bytes);
        usleep(50 * 1000);
    }
    const bool dropped = c.droppedWithinMs > 0;
    return peer.closedWithin(dropped ? c.droppedWithinMs : 300) == dropped ? 0 : 1;
}

TEST_P(RuntimeQtRaisePeer, OnlyWholeRequestLinesOfThisUserAreServed) {
    const PeerCase &c = GetParam();
    if (c.otherUser && geteuid() != 0)
        GTEST_SKIP() << "running a peer as another user needs root";
    TestWorkDir rig;
    const std::string name = RuntimeQt_RaiseChannelName(rig.path());
    Start first(rig.path(), rig.path());
    ASSERT_TRUE(first.saw("listening=1")) << first.output();
    const int played = c.otherUser ? RunUnprivileged([&] { return PlayPeer(c, name); }) : PlayPeer(c, name);
    EXPECT_EQ(played, 0) << (c.droppedWithinMs > 0 ? "the connection was not dropped in time"
                                                   : "the connection was dropped");
    // A request of its own after the peer's: the instance still serves, and
    // the count shows what the peer's bytes did.
    AskToRaise(name);
    EXPECT_TRUE(first.saw("activated", c.requests + 1)) << first.output();
    EXPECT_EQ(first.countAfter("activated", 300), c.requests + 1) << first.output();
}

INSTANTIATE_TEST_SUITE_P(Cases, RuntimeQtRaisePeer, ::testing::ValuesIn(peerCases),
                         [](const ::testing::TestParamInfo<PeerCase> &param) { return param.param.name; });
#endif

#ifdef __linux__
// Another user's instance in a shared directory: its lock is held and its
// listener is another user's. The second start connects, sees whose the
// listener is, sends nothing, says why on stderr and ends with 0 as before.
TEST(RuntimeQtGuardLife, NothingIsSentToAListenerOfAnotherUser) {
    if (geteuid() != 0)
        GTEST_SKIP()
            << "a listener of another user needs a second user: these tests become nobody only as root";
    TestWorkDir rig;
    // The lock, held as the other instance holds it.
    const int lock = open(rig.file(kLock).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(flock(lock, LOCK_EX | LOCK_NB), 0);
    OtherUserListener other(RuntimeQt_RaiseChannelName(rig.path()));
    ASSERT_TRUE(other.listening()) << "the other user's listener did not start";
    Start second(rig.path(), rig.path());
    EXPECT_TRUE(second.saw("check=0 other=1")) << second.output();
    EXPECT_EQ(second.exitCode(), 0);
    const std::string errors = second.errors();
    EXPECT_NE(errors.find("belongs to another user: nothing was sent to it"), std::string::npos) << errors;
    const int listened = other.result();
    EXPECT_EQ(listened, 0) << (listened == 1 ? "bytes were sent to another user's listener"
                                             : "the second start never connected");
    close(lock);
}
#endif

// When no lock can be made in the working directory, the start fails with
// -1 and says why in one line; nothing is left behind, and what stands at
// the lock's name is left as it was (a link is not followed, a FIFO does
// not block the start).
TEST(RuntimeQtGuardLife, GuardThatCannotBeSetUpFailsWithOneLine) {
    const struct {
        const char *name;
        std::function<void(const std::string &)> plant;
        std::function<bool(const fs::path &)> unchanged;
    } cases[] = {
        {"directory", [](const std::string &p) { fs::create_directory(p); },
         [](const fs::path &p) { return fs::is_directory(fs::symlink_status(p)); }},
        {"FIFO", [](const std::string &p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); },
         [](const fs::path &p) { return fs::is_fifo(fs::symlink_status(p)); }},
        {"link", [](const std::string &p) { fs::create_symlink("elsewhere", p); },
         [](const fs::path &p) {
             return fs::is_symlink(fs::symlink_status(p)) && !fs::exists(p.parent_path() / "elsewhere");
         }},
        // The lock is cut and rewritten: a second name of another file is never taken for it.
        {"hard link",
         [](const std::string &p) {
             std::ofstream(fs::path(p).parent_path() / "precious") << "precious";
             fs::create_hard_link(fs::path(p).parent_path() / "precious", p);
         },
         [](const fs::path &p) {
             std::ifstream in(p.parent_path() / "precious");
             std::string text;
             std::getline(in, text);
             return text == "precious" && fs::hard_link_count(p) == 2;
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TestWorkDir rig;
        c.plant(rig.file(kLock));
        Start start(rig.path(), rig.path());
        EXPECT_TRUE(start.saw("check=-1")) << start.output();
        EXPECT_EQ(start.exitCode(), 255);
        // Qt may add its own warnings (no XDG_RUNTIME_DIR); ours is one line.
        const std::string errors = start.errors();
        const std::string ours = "\nqmg2_platform_qt_tests: cannot start: ";
        const std::size_t at = ("\n" + errors).find(ours);
        ASSERT_NE(at, std::string::npos) << errors;
        const std::string line = errors.substr(at, errors.find('\n', at) - at);
        EXPECT_NE(line.find(rig.file(kLock)), std::string::npos) << errors;
        EXPECT_NE(line.find("in the way"), std::string::npos) << errors;
        EXPECT_EQ(("\n" + errors).find(ours, at + 1), std::string::npos) << errors;
        EXPECT_TRUE(c.unchanged(rig.file(kLock)));
    }
}

// The program itself without any display: exit code -1 (255), one line
// on stderr, no abort and so no core file; nothing else is made.
TEST(RuntimeQtGuardLife, ProgramWithoutADisplayEndsWithMinusOneAndOneLine) {
    TestWorkDir rig(true);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "WAYLAND_SOCKET"})
        env.remove(name);
    Start start(QStringLiteral(QMG2_PROGRAM_PATH), rig.path(), env);
    EXPECT_EQ(start.exitCode(), 255);
    const std::string errors = start.errors();
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
    EXPECT_NE(errors.find("no display"), std::string::npos) << errors;
    EXPECT_EQ(start.output(), "");
    std::vector<std::string> names;
    for (const auto &entry : fs::directory_iterator(rig.path()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    // Only the panel resources that the directory got: nothing was written.
    std::vector<std::string> resources;
    for (const auto &entry : fs::directory_iterator(fs::path(QMG2_SOURCE_DIR) / "resources"))
        if (entry.path().extension() == ".uir")
            resources.push_back(entry.path().filename().string());
    std::sort(resources.begin(), resources.end());
    EXPECT_EQ(names, resources);
}

TEST(RuntimeQtGuardLife, CheckNeedsItsOutFlag) {
    EXPECT_LT(CheckForDuplicateAppInstance(1, nullptr), 0);
}

} // namespace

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

#ifdef __linux__
namespace {

std::vector<std::string> failedOpens;

void RecordFailedOpen(const char *path) {
    failedOpens.emplace_back(path);
}

// PATH holds only `bin` while it lives.
class OnlyPath {
  public:
    explicit OnlyPath(const std::string &bin) : saved_(qgetenv("PATH")) { qputenv("PATH", bin.c_str()); }
    ~OnlyPath() { qputenv("PATH", saved_); }
    OnlyPath(const OnlyPath &) = delete;
    OnlyPath &operator=(const OnlyPath &) = delete;

  private:
    QByteArray saved_;
};

} // namespace

// The opener is xdg-open, given the file as its one argument. None on the
// PATH: the call fails at once. One that ends with a failure: the callback
// hears of it, once, with the path. One that succeeds: nothing is heard.
TEST(InetQt, TheOpenerOfALocalDocumentIsWatchedForItsFailure) {
    TestWorkDir bin;
    const std::string pdf = bin.file("manual with spaces.pdf");
    bin.write("manual with spaces.pdf", "%PDF-1.4\n");
    const struct {
        const char *name;
        const char *opener; // the xdg-open script; nullptr: none
        int result;
        bool heard;
    } cases[] = {
        {"NoOpener", nullptr, -1, false},
        {"OpenerFails",
         "#!/bin/sh\nprintf '%s' \"$1\" > \"$0.tmp\" && /bin/mv \"$0.tmp\" \"$0.arg\"\nexit 3\n", 0, true},
        {"OpenerDiesOfASignal",
         "#!/bin/sh\nprintf '%s' \"$1\" > \"$0.tmp\" && /bin/mv \"$0.tmp\" \"$0.arg\"\nkill -9 $$\n", 0,
         true},
        {"OpenerSucceeds",
         "#!/bin/sh\nprintf '%s' \"$1\" > \"$0.tmp\" && /bin/mv \"$0.tmp\" \"$0.arg\"\nexit 0\n", 0, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TestWorkDir path;
        if (c.opener != nullptr) {
            path.write("xdg-open", c.opener);
            fs::permissions(path.file("xdg-open"), fs::perms::owner_all);
        }
        failedOpens.clear();
        {
            OnlyPath only(path.path());
            EXPECT_EQ(InetOpenLocalDocument(pdf.c_str(), RecordFailedOpen), c.result);
        }
        if (c.opener == nullptr) {
            EXPECT_TRUE(failedOpens.empty());
            continue;
        }
        // The opener got the path whole. A failure is waited for; where none
        // should come, the event loop has a moment after the opener wrote.
        QElapsedTimer clock;
        clock.start();
        while (!fs::exists(path.file("xdg-open.arg")) && clock.elapsed() < deadlineMs)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        const qint64 until = c.heard ? deadlineMs : clock.elapsed() + 500;
        while (clock.elapsed() < until && failedOpens.empty())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        std::ifstream arg(path.file("xdg-open.arg"));
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(arg), {}), pdf);
        EXPECT_EQ(failedOpens, c.heard ? std::vector<std::string>{pdf} : std::vector<std::string>{});
    }
}
#endif

#include "RuntimeQtTest.moc"
