/*
 * Runs the real program on Qt inside the test process and plays the operator. ProgramDir sets up
 * the directory and environment, which must happen before the program starts, as the timer's
 * interval is changed in the resource file on disk. Script then polls from a QTimer while the
 * program's event loop runs, using the panel readers for its conditions and Click for its actions.
 * Sim runs the simulated device as a child process and gathers its output for the test to search.
 */
#include "QtProgramRig.h"

#include "console/QMGen2Main.h"
#include "platform/qt/QmLed.h"
#include "platform/qt/UiQt.h"
#include "platform/ui.h"
#include "testinfo/QMGen2TestInfo.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace fs = std::filesystem;

namespace rig {

namespace {

char programName[] = "QuillmereGen2";
char *programArgv[] = {programName, nullptr};
// Handed out by reference, because QApplication keeps a reference to argc and needs it to live as
// long as the application does.
int programArgc = 1;

} // namespace

int &ProgramArgc() {
    return programArgc;
}

char **ProgramArgv() {
    return programArgv;
}

// ---- the working directory --------------------------------------------------

ProgramDir::ProgramDir() {
    const char *tmp = std::getenv("TMPDIR");
    savedTmpDir = tmp != nullptr ? tmp : "";
    // Kept apart from the text, since an unset TMPDIR and an empty one both save as "" but are put
    // back differently.
    hadTmpDir = tmp != nullptr;
    dir = std::make_unique<TestWorkDir>(true);
}

ProgramDir::~ProgramDir() {
    if (hadTmpDir)
        setenv("TMPDIR", savedTmpDir.c_str(), 1);
    else
        unsetenv("TMPDIR");
    dir.reset();
}

void ProgramDir::prepare(int tickMs) {
    ASSERT_EQ(setenv("TMPDIR", dir->path().c_str(), 1), 0);
    ASSERT_EQ(setenv("QT_QPA_PLATFORM", "offscreen", 1), 0);
    // The helper's own assertion only returns from the helper; this wrapper makes prepare stop as
    // well.
    ASSERT_NO_FATAL_FAILURE(UseFastTimer(*dir, tickMs));
}

void UseFastTimer(const TestWorkDir &dir, int tickMs) {
    std::string uir = dir.read("QuillmereGen2.uir");
    // Each search starts where the last one ended, so the number changed is the first one after
    // the interval property and not another property's.
    const size_t property = uir.find("name=\"interval\"");
    ASSERT_NE(property, std::string::npos);
    const size_t open = uir.find("<number>", property);
    ASSERT_NE(open, std::string::npos);
    const size_t close = uir.find("</number>", open);
    ASSERT_NE(close, std::string::npos);
    // 8 is the length of "<number>". With open at 0 and "1000" inside, close is 12, so the 4
    // characters from position 8 are replaced.
    uir.replace(open + 8, close - open - 8, std::to_string(tickMs));
    dir.write("QuillmereGen2.uir", uir);
}

void DeadLink(const TestWorkDir &dir, int port) {
    const fs::path link = dir.file("COM" + std::to_string(port));
    std::error_code ec;
    // The error code takes up a failed removal without throwing; if an entry is still there,
    // create_symlink throws.
    fs::remove(link, ec);
    fs::create_symlink("missing", link);
}

void DeadLinks(const TestWorkDir &dir, int from, int to) {
    for (int port = from; port <= to; ++port)
        DeadLink(dir, port);
}

void SaveSettings(int port, int baud) {
    ASSERT_EQ(QMGEN2_Test_Info_SaveItemValue(QMGEN2_TEST_INFO_COM_PORT, port, nullptr), 1);
    ASSERT_EQ(QMGEN2_Test_Info_SaveItemValue(QMGEN2_TEST_INFO_BAUD_RATE, baud, nullptr), 1);
}

// ---- the program's panels ---------------------------------------------------

QWidget *MainPanel() {
    return UiQt_PanelWidget(QMGen2_PanelHandle);
}

QWidget *Control(int id) {
    return UiQt_ControlWidget(QMGen2_PanelHandle, id);
}

QWidget *ControlById(QWidget *top, int id) {
    if (top == nullptr)
        return nullptr;
    // Searches all levels below `top`, but not `top` itself. A widget without the property reads
    // as 0, so 0 is no usable id here.
    for (QWidget *w : top->findChildren<QWidget *>())
        if (w->property("ctrlId").toInt() == id)
            return w;
    return nullptr;
}

QAction *MenuActionById(QWidget *top, int id) {
    for (QAction *action : top->findChildren<QAction *>())
        if (action->property("ctrlId").toInt() == id)
            return action;
    return nullptr;
}

QString TextOf(QWidget *w) {
    if (auto *box = qobject_cast<QPlainTextEdit *>(w))
        return box->toPlainText();
    if (auto *label = qobject_cast<QLabel *>(w))
        return label->text();
    return {};
}

bool PanelUp() {
    QWidget *connect = Control(PANEL_CONNECT);
    return connect != nullptr && connect->isVisible();
}

std::string Messages() {
    auto *box = qobject_cast<QPlainTextEdit *>(Control(PANEL_MESSAGES));
    return box != nullptr ? box->toPlainText().toStdString() : std::string();
}

bool Enabled(int id) {
    QWidget *w = Control(id);
    return w != nullptr && w->isEnabled();
}

QmLed *Led(int id) {
    return qobject_cast<QmLed *>(Control(id));
}

QColor LedColour(int id) {
    QmLed *led = Led(id);
    return led != nullptr ? led->onColor() : QColor();
}

std::string ControlStates() {
    auto mode = [](int id) { return std::string(Enabled(id) ? "on" : "dim"); };
    // A control that is missing or is no LED shows as "?", which makes the comparison fail with a
    // readable row instead of a crash.
    QmLed *led = Led(PANEL_CONNECTED_LED);
    return mode(PANEL_DISCONNECT) + " " + mode(PANEL_CONNECT) + " " +
           (led != nullptr ? std::to_string(led->value()) : "?") + " " + mode(PANEL_BLANK_CAL) + " " +
           mode(PANEL_SOLUTION_CAL) + " " + mode(PANEL_STOP_CAL) + " " + mode(PANEL_QUIT);
}

void Click(QWidget *w) {
    QTest::mouseClick(w, Qt::LeftButton);
}

void Click(int id) {
    Click(Control(id));
}

// ---- the operator -----------------------------------------------------------

Script::Script(std::vector<Step> steps, int deadlineMs, int pollMs)
    : steps_(std::move(steps)), deadlineMs_(deadlineMs) {
    QObject::connect(&poll_, &QTimer::timeout, [this] { next(); });
    poll_.start(pollMs);
    clock_.start();
}

// done_ stays on the step whose condition never held, also after the deadline, so this names it
// once the loops have ended.
std::string Script::stuckAt() const {
    return finished() ? "" : std::string(steps_[done_].what) + "; message box: " + Messages();
}

void Script::next() {
    if (finished())
        return;
    // Checked before the step's condition, so after the deadline no further step starts, even one
    // that is ready.
    if (clock_.elapsed() > deadlineMs_) {
        poll_.stop();
        QMGen2_RequestQuit(); // end every wait and loop so that the test reports
        QuitUserInterface(0);
        return;
    }
    if (!steps_[done_].ready())
        return;
    // The timer only queues the action, so done_ has moved on before it runs. If the action runs
    // an event loop of its own, polling goes on inside it with the next step: a click that starts
    // a calibration can be followed by a step that presses Stop.
    QTimer::singleShot(0, steps_[done_].act);
    ++done_;
}

// ---- children ---------------------------------------------------------------

Sim::Sim(const TestWorkDir &dir, int com, const QStringList &extra) {
    process_.start(QMG2_SIM_PATH,
                   QStringList{"--dir", QString::fromStdString(dir.path()), "--com", QString::number(com)} +
                       extra);
    if (!process_.waitForStarted(10000))
        return;
    // Output may come in pieces, so it is gathered until READY appears; each wait lasts up to 10 s
    // and a wait that brings nothing ends the loop.
    while (!output_.contains("READY") && process_.waitForReadyRead(10000))
        collect();
    const int begin = output_.indexOf("READY");
    if (begin < 0)
        return;
    const QList<QByteArray> words = output_.mid(begin, output_.indexOf('\n', begin) - begin).split(' ');
    // The third word of the READY line is the terminal's path. Without exactly three words slave_
    // stays empty, and ready() is false.
    if (words.size() == 3)
        slave_ = words[2].toStdString();
}

bool Sim::heard(const std::string &command) {
    collect();
    // The newline is part of the search, so a command is not found when it is only the beginning
    // of a longer one.
    return output_.contains(QByteArray::fromStdString("RX " + command + "\n"));
}

std::vector<std::string> Sim::lines(const char *prefix) {
    collect();
    // Goes on until 100 ms pass without output or the child has ended, so a child that keeps
    // printing keeps this waiting.
    while (process_.state() == QProcess::Running && process_.waitForReadyRead(100))
        collect();
    std::vector<std::string> found;
    for (const QByteArray &line : output_.split('\n'))
        if (line.startsWith(prefix))
            found.push_back(line.mid(static_cast<int>(std::strlen(prefix))).toStdString());
    return found;
}

std::string Sim::output() {
    collect();
    return output_.toStdString();
}

void Sim::kill() {
    process_.kill();
    // Waits until the child is really gone, then collects what it printed before its end; a later
    // stop() finds it not running and returns true.
    process_.waitForFinished(10000);
    collect();
}

bool Sim::stop() {
    if (process_.state() == QProcess::NotRunning)
        return true;
    // On Unix this sends SIGTERM, which lets the child tidy up, unlike kill(). False means it was
    // still running after 10 s.
    process_.terminate();
    const bool ended = process_.waitForFinished(10000);
    collect();
    return ended;
}

} // namespace rig
