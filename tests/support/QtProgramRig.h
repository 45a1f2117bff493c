// QtProgramRig.h - the real program on Qt (offscreen) in this process,
// driven by clicks: its working directory with a fast one-second timer,
// qmg2-sim children serving COMn on pseudo-terminals, the operator's
// script on a QTimer, and what the main panel shows.
#pragma once

#include "TestWorkDir.h"

#include <QAction>
#include <QByteArray>
#include <QColor>
#include <QElapsedTimer>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QmLed;

namespace rig {

// The program's argc/argv ("QuillmereGen2"), for QApplication and QMGen2_Main.
int &ProgramArgc();
char **ProgramArgv();

// ---- the working directory --------------------------------------------------

// A fresh working directory with the resource files for one run. TMPDIR
// (where the single-instance guard lives) is put back when it goes.
class ProgramDir {
  public:
    ProgramDir();
    ~ProgramDir();
    ProgramDir(const ProgramDir &) = delete;
    ProgramDir &operator=(const ProgramDir &) = delete;

    // TMPDIR to the directory, the offscreen platform, and the resource's
    // one-second timer firing every `tickMs`. Asserts each.
    void prepare(int tickMs);

    std::unique_ptr<TestWorkDir> dir;

  private:
    std::string savedTmpDir;
    bool hadTmpDir = false;
};

// The fixture of a suite's station on Qt: the prepared working directory
// (`dir`, its one-second timer firing every TickMs), gone with the test.
template <int TickMs> class StationTest : public ::testing::Test {
  protected:
    void SetUp() override {
        program = std::make_unique<ProgramDir>();
        dir = program->dir.get();
        ASSERT_NO_FATAL_FAILURE(program->prepare(TickMs));
    }
    void TearDown() override { program.reset(); }

    std::unique_ptr<ProgramDir> program;
    TestWorkDir *dir = nullptr;
};

// The resource's one-second timer fires every `tickMs` instead.
void UseFastTimer(const TestWorkDir &dir, int tickMs);
// COM<port> leads nowhere (a dangling link), so the scan never reaches a system port.
void DeadLink(const TestWorkDir &dir, int port);
void DeadLinks(const TestWorkDir &dir, int from, int to);
// The remembered port and baud rate, through the settings module; asserts.
void SaveSettings(int port, int baud);

// ---- the program's panels ---------------------------------------------------

QWidget *MainPanel(); // nullptr before start-up
// The main panel's control `id`, through the toolkit.
QWidget *Control(int id);
// The child of `top` whose "ctrlId" property is `id`, as the resource names it.
QWidget *ControlById(QWidget *top, int id);
QAction *MenuActionById(QWidget *top, int id);
// The text of a text box or label ("" for other widgets).
QString TextOf(QWidget *w);

bool PanelUp(); // the main panel is shown
std::string Messages();
bool Enabled(int id);
QmLed *Led(int id);
QColor LedColour(int id); // invalid when `id` is no LED
// "Disconnect Connect Led Blank Solution Stop Quit", e.g. "dim on 0 dim dim dim on".
std::string ControlStates();

void Click(QWidget *w);
void Click(int id); // a main panel control

// ---- the operator -----------------------------------------------------------

// One step: when `ready` holds, `act` runs from a fresh event (a click may
// run a whole search or calibration inside its callback, which must not
// block the script).
struct Step {
    const char *what;
    std::function<bool()> ready;
    std::function<void()> act;
};

// Checks the next step every `pollMs`. After `deadlineMs` of real time it
// gives up and ends every wait and loop of the program so that the test reports.
class Script {
  public:
    explicit Script(std::vector<Step> steps, int deadlineMs = 60000, int pollMs = 10);
    bool finished() const { return done_ == steps_.size(); }
    // The step waited for and the message box then; "" when finished.
    std::string stuckAt() const;

  private:
    void next();

    std::vector<Step> steps_;
    size_t done_ = 0;
    int deadlineMs_;
    QTimer poll_;
    QElapsedTimer clock_;
};

// ---- children ---------------------------------------------------------------

// qmg2-sim serving COM<com> of the directory; everything it printed is kept.
class Sim {
  public:
    Sim(const TestWorkDir &dir, int com, const QStringList &extra = {});
    ~Sim() { stop(); }
    Sim(const Sim &) = delete;
    Sim &operator=(const Sim &) = delete;

    bool ready() const { return !slave_.empty(); }
    const std::string &slave() const { return slave_; } // its pty's path
    // Whether it has received `command` by now; never waits.
    bool heard(const std::string &command);
    // Its output lines that begin with `prefix`, without it, once it has
    // been quiet for a moment.
    std::vector<std::string> lines(const char *prefix);
    // All it printed so far.
    std::string output();
    // Gone at once, like a pulled cable: no chance to tidy up.
    void kill();
    // Terminated; true once it has ended (or was not running).
    bool stop();

  private:
    void collect() { output_ += process_.readAllStandardOutput(); }
    QProcess process_;
    QByteArray output_;
    std::string slave_;
};

} // namespace rig
