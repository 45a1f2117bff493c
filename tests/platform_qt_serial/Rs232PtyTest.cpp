// Tests of the COM ports on Qt (platform/rs232.h) on real pseudo-terminals:
// a device model served in-process on a pty of our own, and the qmg2-sim
// program as a child process, both reached through COMn links in a fresh
// working directory.
#include "platform/rs232.h"
#include "platform/ui.h"

#include "TestWorkDir.h"
#include "device/DeviceModel.h"
#include "sim/SimProcess.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <memory>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

const std::string kSim = QMG2_SIM_BINARY;
constexpr long kBaud = 2400;

bool inEventProcessing = false;

// What a port's callback received, read the way the serial transport reads.
struct Received {
    std::string bytes;
    std::vector<int> masks;
    bool calledOutsideEventProcessing = false;
};

void recordCallback(int portNumber, int eventMask, void *data) {
    auto *received = static_cast<Received *>(data);
    received->masks.push_back(eventMask);
    received->calledOutsideEventProcessing |= !inEventProcessing;
    for (int n = GetInQLen(portNumber); n > 0;) {
        char chunk[100];
        const int got = ComRd(portNumber, chunk, std::min(n, 100));
        if (got <= 0)
            break;
        received->bytes.append(chunk, static_cast<std::size_t>(got));
        n -= got;
    }
}

double cpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// Sleeps in event processing until `done` or `ms` have passed; a 20 ms
// timer keeps WaitForSystemEvents from sleeping past the deadline.
bool waitUntil(const std::function<bool()> &done, int ms) {
    QTimer tick;
    tick.start(20);
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done() && std::chrono::steady_clock::now() < end) {
        inEventProcessing = true;
        WaitForSystemEvents();
        inEventProcessing = false;
    }
    return done();
}

// A device model on a pty of our own, linked into the working directory.
class PtyDevice {
  public:
    explicit PtyDevice(const std::string &link, qmg2sim::DeviceConfig config = {}) : model(config) {
        master_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0)
            return;
        slave_ = ptsname(master_);
        fs::create_symlink(slave_, link);
        notifier_ = std::make_unique<QSocketNotifier>(master_, QSocketNotifier::Read);
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { serve(); });
    }
    ~PtyDevice() {
        notifier_.reset();
        if (master_ >= 0)
            close(master_);
    }
    const std::string &slave() const { return slave_; }
    termios lineSettings() const {
        termios t{};
        tcgetattr(master_, &t); // on Linux: the slave's settings
        return t;
    }
    qmg2sim::DeviceModel model;

  private:
    void serve() {
        char buffer[512];
        const ssize_t n = read(master_, buffer, sizeof buffer);
        if (n <= 0) {
            if (n == 0 || errno != EAGAIN)
                notifier_->setEnabled(false); // the host closed its side
            return;
        }
        for (const qmg2sim::SimOutput &out :
             model.feed(std::string_view(buffer, n), static_cast<int>(kBaud))) {
            const int fd = master_;
            QTimer::singleShot(out.delayMs, notifier_.get(),
                               [fd, bytes = out.bytes] { (void)!write(fd, bytes.data(), bytes.size()); });
        }
    }
    int master_ = -1;
    std::string slave_;
    std::unique_ptr<QSocketNotifier> notifier_;
};

int openPort(int number, const std::string &name, long baud = kBaud) {
    return OpenComConfig(number, name.c_str(), baud, 0, 8, 1, 2000, 2000);
}

int send(int port, const std::string &text) {
    return ComWrt(port, text.data(), static_cast<int>(text.size()));
}

class Rs232Pty : public ::testing::Test {
  protected:
    void TearDown() override {
        for (int port = 1; port <= 9; ++port)
            CloseCom(port);
        ProcessSystemEvents(); // deferred deletions
    }
    TestWorkDir dir;
};

} // namespace

TEST_F(Rs232Pty, RequestIsAnsweredThroughTheCallback) {
    PtyDevice device(dir.file("COM3"));
    ASSERT_EQ(openPort(3, "COM3"), 0);
    const termios line = device.lineSettings();
    EXPECT_EQ(cfgetospeed(&line), B2400);
    EXPECT_EQ(line.c_cflag & (CSIZE | PARENB | CSTOPB | CRTSCTS), static_cast<tcflag_t>(CS8));
    EXPECT_EQ(line.c_iflag & (IXON | IXOFF), 0u);

    Received received;
    ASSERT_EQ(InstallComCallback(3, LWRS_RECEIVE | LWRS_RXFLAG, 1, '\n', recordCallback, &received), 0);
    EXPECT_EQ(send(3, "PC2DEV\r"), 7);
    ASSERT_TRUE(waitUntil([&] { return received.bytes.size() >= 21; }, 3000));
    EXPECT_EQ(received.bytes, "QMG2 Quillmere Gen2\r\n");
    EXPECT_EQ(device.model.commands(), std::vector<std::string>{"PC2DEV"});
    EXPECT_FALSE(received.calledOutsideEventProcessing);
    ASSERT_FALSE(received.masks.empty());
    EXPECT_NE(received.masks.back() & LWRS_RXFLAG, 0); // the line feed came with the last bytes
    for (int mask : received.masks)
        EXPECT_NE(mask & LWRS_RECEIVE, 0);

    // A callback that asked only for the event character hears of it only then.
    Received flagOnly;
    InstallComCallback(3, LWRS_RXFLAG, 1, '\n', recordCallback, &flagOnly);
    device.model.scriptReplies("VER", {"2.07"});
    send(3, "VER\r");
    ASSERT_TRUE(waitUntil([&] { return flagOnly.bytes == "2.07\r\n"; }, 3000));
    for (int mask : flagOnly.masks)
        EXPECT_EQ(mask, LWRS_RXFLAG);

    // A lone byte, no line feed, is announced as soon as it is there.
    qmg2sim::DeviceConfig oneByte;
    oneByte.endlessLineBytes = 1;
    PtyDevice terse(dir.file("COM4"), oneByte);
    ASSERT_EQ(openPort(4, "COM4"), 0);
    Received lone;
    ASSERT_EQ(InstallComCallback(4, LWRS_RECEIVE | LWRS_RXFLAG, 1, '\n', recordCallback, &lone), 0);
    send(4, "RS\r");
    ASSERT_TRUE(waitUntil([&] { return !lone.bytes.empty(); }, 3000));
    EXPECT_EQ(lone.bytes.size(), 1u);
    EXPECT_EQ(lone.masks, std::vector<int>{LWRS_RECEIVE});
}

TEST_F(Rs232Pty, SimulatorProgramServesThePort) {
    SimProcess sim(kSim, {"--dir", dir.path(), "--com", "4", "--pace", "--blank-reading", "77"});
    ASSERT_TRUE(sim.ok());
    ASSERT_EQ(openPort(4, "COM4", 9600), 0);
    Received received;
    InstallComCallback(4, LWRS_RECEIVE | LWRS_RXFLAG, 1, '\n', recordCallback, &received);
    send(4, "SDP=1\r");
    ASSERT_TRUE(waitUntil([&] { return received.bytes == "ACK\r\n"; }, 3000)) << received.bytes;
    send(4, "RS\r");
    ASSERT_TRUE(waitUntil([&] { return received.bytes == "ACK\r\n77\r\n"; }, 3000)) << received.bytes;
    EXPECT_EQ(sim.waitLine("RX "), "RX SDP=1");
    EXPECT_EQ(sim.waitLine("RX "), "RX RS");

    // Closed and opened again, at another baud rate: still served.
    CloseCom(4);
    ASSERT_EQ(openPort(4, "COM4", 2400), 0);
    InstallComCallback(4, LWRS_RECEIVE, 1, '\n', recordCallback, &received);
    send(4, "GB\r");
    ASSERT_TRUE(waitUntil([&] { return received.bytes == "ACK\r\n77\r\n25\r\n"; }, 3000)) << received.bytes;
}

TEST_F(Rs232Pty, SimulatorKilledClosesThePortWithoutSpinning) {
    SimProcess sim(kSim, {"--dir", dir.path(), "--com", "2"});
    ASSERT_TRUE(sim.ok());
    ASSERT_EQ(openPort(2, "COM2"), 0);
    Received received;
    InstallComCallback(2, LWRS_RECEIVE | LWRS_RXFLAG, 1, '\n', recordCallback, &received);
    send(2, "GB\r");
    ASSERT_TRUE(waitUntil([&] { return received.bytes == "25\r\n"; }, 3000));

    sim.stop(SIGKILL);
    const std::size_t callsBefore = received.masks.size();
    const double cpuBefore = cpuSeconds();
    const auto wallStart = std::chrono::steady_clock::now();
    waitUntil([] { return false; }, 1000);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    EXPECT_LT(cpuSeconds() - cpuBefore, 0.5 * wall);

    EXPECT_LT(GetInQLen(2), 0);
    EXPECT_LT(send(2, "RS\r"), 0);
    EXPECT_EQ(received.masks.size(), callsBefore);
    // The number is free again once closed: a new device under COM2 opens.
    // (The dead simulator's link may point at a pseudo-terminal number that
    // another process has taken since, so the new one replaces the link.)
    CloseCom(2);
    SimProcess again(kSim, {"--dir", dir.path(), "--com", "2"});
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(openPort(2, "COM2"), 0);
}

TEST_F(Rs232Pty, OnlyTerminalsOpen) {
    dir.write("data.bin", "12345");
    fs::create_directory(dir.file("folder"));
    struct Case {
        const char *name;
        std::function<void(const std::string &link)> make;
    } cases[] = {
        {"link to a regular file",
         [&](const std::string &l) { fs::create_symlink(dir.file("data.bin"), l); }},
        {"regular file", [&](const std::string &l) { dir.write(fs::path(l).filename(), "12345"); }},
        {"dangling link", [&](const std::string &l) { fs::create_symlink(dir.file("gone"), l); }},
        {"link to a directory", [&](const std::string &l) { fs::create_symlink(dir.file("folder"), l); }},
        {"link to a device that is no terminal",
         [](const std::string &l) { fs::create_symlink("/dev/null", l); }},
    };
    int number = 1;
    for (const Case &c : cases) {
        const std::string name = "COM" + std::to_string(number);
        c.make(dir.file(name));
        EXPECT_LT(openPort(number, name), 0) << c.name;
        EXPECT_LT(send(number, "PC2DEV\r"), 0) << c.name;
        EXPECT_LT(GetInQLen(number), 0) << c.name;
        ++number;
    }
    EXPECT_EQ(dir.read("data.bin"), "12345");
    EXPECT_EQ(dir.read("COM2"), "12345");
}

TEST_F(Rs232Pty, SeveralPortsAtOnceButEachDeviceOnce) {
    qmg2sim::DeviceConfig other;
    other.version = "9.99";
    PtyDevice first(dir.file("COM1")), second(dir.file("COM2"), other);
    fs::create_symlink(first.slave(), dir.file("COM3"));
    ASSERT_EQ(openPort(1, "COM1"), 0);
    ASSERT_EQ(openPort(2, "COM2"), 0);
    EXPECT_LT(openPort(1, "COM2"), 0); // number in use
    EXPECT_LT(openPort(3, "COM3"), 0); // device in use under COM1

    Received one, two;
    InstallComCallback(1, LWRS_RECEIVE, 1, '\n', recordCallback, &one);
    InstallComCallback(2, LWRS_RECEIVE, 1, '\n', recordCallback, &two);
    send(1, "VER\r");
    send(2, "VER\r");
    ASSERT_TRUE(waitUntil([&] { return one.bytes == "2.07.013\r\n" && two.bytes == "9.99\r\n"; }, 3000))
        << one.bytes << "|" << two.bytes;

    // Closed: no more callbacks, writes fail; the device can be opened anew.
    EXPECT_EQ(CloseCom(1), 0);
    EXPECT_LT(send(1, "RS\r"), 0);
    ASSERT_EQ(openPort(3, "COM3"), 0);
    Received three;
    InstallComCallback(3, LWRS_RECEIVE, 1, '\n', recordCallback, &three);
    send(3, "RS\r");
    ASSERT_TRUE(waitUntil([&] { return three.bytes == "700\r\n"; }, 3000));
    EXPECT_EQ(one.bytes, "2.07.013\r\n");
}

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
