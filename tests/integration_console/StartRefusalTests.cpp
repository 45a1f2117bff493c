// A start that ends at once tells why on the screen (and so does one that
// goes on without its settings file): each start is a child
// process of this binary (--start-child) that runs the real program on
// Qt, with the display of an X server of the test's own (Xvfb), and prints
// every popup that the program shows ("popup: TITLE | TEXT") before it
// closes it as the operator would. The exit codes are those of a start
// without the popups; under the offscreen platform (no display a person
// sees) nothing is shown.
#include "OtherUserListener.h"
#include "TestWorkDir.h"
#include "Unprivileged.h"
#include "XvfbServer.h"

#include "console/QMGen2Main.h"
#include "platform/qt/RuntimeQt.h"
#include "platform/ui.h"
#include "programstate/QMGen2Texts.h"

#include <QApplication>
#include <QMessageBox>
#include <QProcess>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr int deadlineMs = 30000;
const char kLock[] = "QuillmereGen2.lock";

int StartChild(int argc, char *argv[]) {
    QApplication app(argc, argv); // the program's InitCVIRTE takes it as its own
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isVisible())
            return;
        std::printf("popup: %s | %s\n", box->windowTitle().toUtf8().constData(),
                    box->text().toUtf8().constData());
        std::fflush(stdout);
        box->done(QMessageBox::Ok);
        // A start that goes on after its popup is ended as by QUIT.
        QTimer::singleShot(200, [] { QuitUserInterface(0); });
    });
    watch.start(20);
    return QMGen2_Main(argc, argv);
}

std::unique_ptr<XvfbServer> xvfb;

std::string Formatted(const char *format, const std::string &path) {
    char text[4096];
    std::snprintf(text, sizeof text, format, path.c_str());
    return text;
}

std::string Canonical(const TestWorkDir &dir, const std::string &name = "") {
    const fs::path at = fs::canonical(dir.path());
    return (name.empty() ? at : at / name).string();
}

struct Refusal {
    const char *name;
    bool onDisplay;   // false: the offscreen platform
    bool needsNobody; // arranged with another user, or started as one
    // Prepares the working directory (the panels in it) and what stands
    // around it; returns what must live while the start runs (nullptr for
    // the cases that hold nothing, or when it could not be set up).
    std::function<std::shared_ptr<void>(TestWorkDir &)> arrange;
    bool holds; // arrange gives something to hold
    bool startAsNobody;
    int exitCode;
    std::function<std::string(const TestWorkDir &)> popup; // "" none
    const char *stderrHas;                                 // nullptr: no check
};

void PrintTo(const Refusal &c, std::ostream *out) {
    *out << c.name;
}

std::shared_ptr<void> NoPanelFile(TestWorkDir &d) {
    fs::remove(d.file("QuillmereGen2.uir"));
    return nullptr;
}

std::shared_ptr<void> DirectoryAtTheLock(TestWorkDir &d) {
    fs::create_directory(d.file(kLock));
    return nullptr;
}

std::string NoPanelPopup(const TestWorkDir &d) {
    return Formatted(QMGEN2_TEXT_START_NO_PANEL, Canonical(d, "QuillmereGen2.uir"));
}

std::string NoPopup(const TestWorkDir &) {
    return "";
}

// Another user's instance: its lock held, its listener another user's.
struct OtherInstance {
    int lock = -1;
    std::unique_ptr<OtherUserListener> listener;
    ~OtherInstance() {
        if (lock >= 0)
            close(lock);
    }
};

const Refusal refusals[] = {
    {"NoPanelFile", true, false, NoPanelFile, false, false, 255, NoPanelPopup, nullptr},
    {"LockInTheWay", true, false, DirectoryAtTheLock, false, false, 255,
     [](const TestWorkDir &d) { return Formatted(QMGEN2_TEXT_START_LOCK_IN_THE_WAY, Canonical(d, kLock)); },
     "in the way of the instance lock"},
    {"NoPermissionForTheLock", true, true,
     [](TestWorkDir &d) -> std::shared_ptr<void> {
         fs::permissions(d.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                       fs::perms::others_read | fs::perms::others_exec);
         return nullptr;
     },
     false, true, 255,
     [](const TestWorkDir &d) {
         return Formatted(QMGEN2_TEXT_START_LOCK_NO_PERMISSION, Canonical(d, kLock));
     },
     "no permission to create the instance lock"},
    {"AnotherUsersInstance", true, true,
     [](TestWorkDir &d) -> std::shared_ptr<void> {
         auto other = std::make_shared<OtherInstance>();
         other->lock = open(d.file(kLock).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
         if (other->lock < 0 || flock(other->lock, LOCK_EX | LOCK_NB) != 0)
             return nullptr;
         other->listener = std::make_unique<OtherUserListener>(RuntimeQt_RaiseChannelName(d.path()));
         return other->listener->listening() ? other : nullptr;
     },
     true, false, 0,
     [](const TestWorkDir &d) { return Formatted(QMGEN2_TEXT_START_OTHER_USER, Canonical(d)); },
     "belongs to another user"},
    // Not a refusal: the program runs on without its stored values.
    {"SettingsFileIsAFolder", true, false,
     [](TestWorkDir &d) -> std::shared_ptr<void> {
         fs::create_directory(d.file("QMGEN2_Test_Info.txt"));
         return nullptr;
     },
     false, false, 0,
     [](const TestWorkDir &d) {
         return Formatted(QMGEN2_TEXT_START_SETTINGS_UNREADABLE,
                          Canonical(d, "QMGEN2_Test_Info.txt") + " is not a regular file.");
     },
     nullptr},
    // Without a display a person sees, nothing changes.
    {"NoPanelFileOffscreen", false, false, NoPanelFile, false, false, 255, NoPopup, nullptr},
    {"LockInTheWayOffscreen", false, false, DirectoryAtTheLock, false, false, 255, NoPopup,
     "in the way of the instance lock"},
};

class StartRefusal : public ::testing::TestWithParam<Refusal> {};

TEST_P(StartRefusal, SaysWhyOnTheScreenAndEndsWithItsExitCode) {
    const Refusal &c = GetParam();
    if (c.needsNobody && geteuid() != 0)
        GTEST_SKIP() << "this case needs a second user: the tests become nobody only as root";
    TestWorkDir dir(true);
    const std::shared_ptr<void> held = c.arrange(dir);
    if (c.holds) {
        ASSERT_NE(held, nullptr) << "what the case needs could not be set up";
    }

    QProcess start;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", c.onDisplay ? "xcb" : "offscreen");
    env.insert("DISPLAY", QString::fromStdString(xvfb->display()));
    start.setProcessEnvironment(env);
    start.setWorkingDirectory(QString::fromStdString(dir.path()));
    const QString self = QString::fromStdString(fs::canonical("/proc/self/exe").string());
    if (c.startAsNobody)
        start.start("setpriv", {"--reuid=65534", "--regid=65534", "--clear-groups", self, "--start-child"});
    else
        start.start(self, {"--start-child"});
    ASSERT_TRUE(start.waitForFinished(deadlineMs)) << "the start did not end (a popup left open?)";
    const std::string out = start.readAllStandardOutput().toStdString();
    const std::string errors = start.readAllStandardError().toStdString();
    EXPECT_EQ(start.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(start.exitCode(), c.exitCode) << out << errors;

    const std::string popup = c.popup(dir);
    if (popup.empty()) {
        EXPECT_EQ(out.find("popup:"), std::string::npos) << out;
    } else {
        EXPECT_EQ(out, std::string("popup: ") + QMGEN2_TEXT_START_TITLE + " | " + popup + "\n") << errors;
    }
    if (c.stderrHas != nullptr) {
        EXPECT_NE(errors.find(c.stderrHas), std::string::npos) << errors;
    }
    fs::permissions(dir.path(), fs::perms::owner_all); // removable again
}

INSTANTIATE_TEST_SUITE_P(Cases, StartRefusal, ::testing::ValuesIn(refusals),
                         [](const ::testing::TestParamInfo<Refusal> &param) { return param.param.name; });

} // namespace

int main(int argc, char **argv) {
    if (argc >= 2 && std::strcmp(argv[1], "--start-child") == 0)
        return StartChild(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    xvfb = std::make_unique<XvfbServer>(XVFB_PATH, "1280x1024x24");
    if (xvfb->display().empty()) {
        std::fprintf(stderr, "Xvfb did not start\n");
        return 1;
    }
    const int result = RUN_ALL_TESTS();
    xvfb.reset();
    return result;
}
