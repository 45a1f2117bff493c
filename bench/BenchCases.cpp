// BenchCases.cpp - rows 1 to 5 of the bench (see BenchCases.h).
//
// Every case drives the program from inside its own event loop
// (RunUserInterface), as a click would: the callbacks and waits run exactly
// as in the program. Times come from the steady clock; the moment a request
// leaves the transmit queue and the bytes that arrive are taken from the
// record of platform calls (BenchLink.h).
#include "BenchCases.h"

#include "BenchLink.h"
#include "BenchReport.h"
#include "BenchRig.h"

#include "calibration/QMGen2Calibration.h"
#include "comm/DeviceCommands.h"
#include "comm/HostDevComm.h"
#include "comm/SerialCom.h"
#include "console/QMGen2Connection.h"
#include "console/QMGen2Main.h"
#include "platform/qt/QmTimer.h"
#include "platform/qt/UiQt.h"
#include "platform/ui.h"
#include "testinfo/QMGen2TestInfo.h"

#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <functional>
#include <sys/resource.h>

namespace {

// Both texts are handed to the simulator and also give the expected reply lengths: 19 characters
// plus CR LF make 21 bytes, 8 plus CR LF make 10. A change here alters the wire times of row 3 by
// itself, but the byte counts in row 2's closing note are written out as text and have to be
// changed with it.
const char handshakeText[] = "QMG2 Quillmere Gen2";
const char versionText[] = "2.07.013";
constexpr int lineEndBytes = 2; // every reply ends with CR LF
constexpr int bitsPerByte = 10; // start, 8 data, stop

// The simulator for rows 2 to 5: replies paced at the host's baud rate and
// sent as soon as the command is in.
std::vector<std::string> PacedSimArgs() {
    return {"--pace", "--reply-delay", "0", "--handshake", handshakeText, "--version", versionText};
}

// Multiplies before dividing, in floating point, so fractions of a millisecond survive. 21 bytes
// at 2400 baud give 21 x 10 x 1000 / 2400 = 87.5 ms, and at 9600 baud about 21.9 ms.
double WireMs(size_t bytes, int baud) {
    return static_cast<double>(bytes) * bitsPerByte * 1000.0 / baud;
}

double Ms(int64_t ns) {
    return static_cast<double>(ns) / 1e6;
}

// Keeps the row in the table when there is no number for it. The 1 it returns is the exit code for
// "could not measure", so a case can return this call's result directly.
int Unmeasured(const std::string &id, const std::string &what, const std::string &why) {
    BenchEmitRow({id, what, "-", "-", "-", "not measured: " + why});
    return 1;
}

const char *Verdict(bool met) {
    return met ? "met" : "MISSED";
}

// Runs `body` inside the program's event loop, as a click's callback runs,
// and returns its result.
int InEventLoop(const std::function<int()> &body) {
    // Stays 1 if the loop ends before `body` has run. The timer's lambda may hold references to
    // locals because RunUserInterface blocks here until the loop is quit. The cases below pass
    // their outcome through captured variables and do not look at this return value.
    int result = 1;
    QTimer::singleShot(0, [&] {
        result = body();
        QuitUserInterface(0);
    });
    RunUserInterface();
    return result;
}

// Lets the event loop idle for about `ms` (sleeping in it), as between two
// clicks of an operator.
void IdleFor(int ms) {
    // The cast comes before the multiplication because an int would overflow from 2148 ms on. The
    // end is tested only between two waits, so the idle time can run over `ms` by the length of
    // the last wait.
    const int64_t end = BenchNowNs() + static_cast<int64_t>(ms) * 1000000;
    while (BenchNowNs() < end)
        WaitForSystemEvents();
}

// The callback is called directly and not posted as an event, so this returns only when the
// callback has finished. Clock readings taken just before and after it therefore span the whole
// callback.
int Commit(CtrlCallbackPtr callback, int control) {
    return callback(QMGen2_PanelHandle, control, EVENT_COMMIT, nullptr, 0, 0);
}

// ---- row 1 ------------------------------------------------------------------

struct Usage {
    // A snapshot of running totals. Single values say nothing about a wait; the case subtracts two
    // snapshots taken around it.
    int64_t wallNs;
    int64_t cpuNs;
    long wakeUps; // voluntary context switches: the times the process slept
};

// tv_sec is widened before it is turned into nanoseconds, so the product is formed in 64 bits. The
// three sources are read one after the other, not at one instant, a shift that hardly counts over
// a wait of 10 s.
Usage UsageNow() {
    timespec cpu{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return {BenchNowNs(), static_cast<int64_t>(cpu.tv_sec) * 1000000000 + cpu.tv_nsec, ru.ru_nvcsw};
}

// The wait as a literal reading gives it: every pass processes events once
// and polls the receive ring, without sleeping. Returns the passes made.
long PollingWait(uint32_t timeout) {
    // Ends on the time-out, on a quit or stop request, or on a processed packet. ProcessRXPacket
    // is called only after BuildRXPacket has returned 1. A pass is counted before the receive
    // check, so the one that finds a packet is included, while the check that finds the time-out
    // expired adds none.
    const uint32_t stamp = TakeSystemTimeStamp();
    long passes = 0;
    for (;;) {
        if (IsSystemTimerExpired(stamp, timeout) == 1)
            return passes;
        if (QMGen2_QuitRequest == 1 || QMGen2_StopRequest == 1)
            return passes;
        ProcessSystemEvents();
        HOST_DEV_COMM_SendDataInTXQueue();
        ++passes;
        if (HOST_DEV_COMM_BuildRXPacket() == 1 && HOST_DEV_COMM_ProcessRXPacket() != nullptr)
            return passes;
    }
}

} // namespace

// Runs two waits of 10 s one after the other in the same event loop and on the same open port:
// first the program's own wait, then PollingWait as the reference. The simulator is started with
// --silent, so both should end by time-out. Usage snapshots around each wait give its CPU share,
// and only the share of the program's own wait decides the verdict.
int BenchCaseSilentWait() {
    const char what[] = "CPU time of a 10 s wait on a silent port, share of one core";
    BenchRig rig(0);
    // The order matters: the simulator is started before the program, and the chain stops at the
    // first step that fails, so the later ones are not tried. The row then carries rig.error() as
    // its reason.
    if (!rig.error().empty() || !rig.StartSim(1, {"--pace", "--silent"}) || !rig.StartProgram())
        return Unmeasured("1", what, rig.error());
    if (SerialCom_Open(1, 2400) != 1)
        return Unmeasured("1", what, "COM1 did not open");

    Usage w0{}, w1{}, p0{}, p1{};
    int waitResult = 0;
    long passes = 0;
    InEventLoop([&] {
        CalibrationPause(1); // start-up's own events are over by then
        const char *line = nullptr;
        w0 = UsageNow();
        waitResult = SendCommandAndWaitReply(HOST_DEV_CMD_PC2DEV, nullptr, 0, &line, 10);
        w1 = UsageNow();

        // PollingWait sends no request of its own, so one is built and pushed out here. That
        // happens before p0 is taken, which keeps the cost of sending out of the reference's
        // share.
        HOST_DEV_COMM_BuildAndSendReqCommand(HOST_DEV_CMD_PC2DEV, nullptr, 0);
        HOST_DEV_COMM_SendDataInTXQueue();
        p0 = UsageNow();
        passes = PollingWait(10);
        p1 = UsageNow();
        return 0;
    });
    SerialCom_Close();
    // -1 is the result expected from a wait that timed out. With another result the wait may have
    // ended early, and its CPU share would not stand for 10 s of silence, so no figure is
    // reported.
    if (waitResult != -1)
        return Unmeasured("1", what, "the wait did not run into its time-out");

    // CPU time over wall time: 20 ms of CPU in a wait of 10 s give 0.2 %, which meets the limit of
    // 0.5 %. The CPU time is summed over the threads of the process, so several busy threads could
    // push a share above 100 %.
    const double waitShare =
        100.0 * static_cast<double>(w1.cpuNs - w0.cpuNs) / static_cast<double>(w1.wallNs - w0.wallNs);
    const double pollShare =
        100.0 * static_cast<double>(p1.cpuNs - p0.cpuNs) / static_cast<double>(p1.wallNs - p0.wallNs);
    const double pollSeconds = Ms(p1.wallNs - p0.wallNs) / 1000.0;
    BenchEmitRow({"1", what,
                  BenchFormat("%.3f %% (%.1f ms CPU in %.2f s)", waitShare, Ms(w1.cpuNs - w0.cpuNs),
                              Ms(w1.wallNs - w0.wallNs) / 1000.0),
                  BenchFormat("%.1f %% (polling without sleeping: %.1f ms CPU in %.2f s)", pollShare,
                              Ms(p1.cpuNs - p0.cpuNs), pollSeconds),
                  "<= 0.5 %", Verdict(waitShare <= 0.5)});
    BenchEmitNote("1", BenchFormat("SendCommandAndWaitReply(PC2DEV, 10 s) to qmg2-sim --silent at 2400 baud, "
                                   "real 1000 ms tick; the process slept %ld times in it. The polling "
                                   "reference made %.0f passes a second and slept %ld times.",
                                   w1.wakeUps - w0.wakeUps, static_cast<double>(passes) / pollSeconds,
                                   p1.wakeUps - p0.wakeUps));
    BenchEmitNote("1", "CPU: CLOCK_PROCESS_CPUTIME_ID (all threads) over the steady clock's wall time.");
    return 0;
}

// ---- row 2 ------------------------------------------------------------------

namespace {

// The result points into the vector passed in, so it holds only while that vector stays alive and
// unchanged. It is nullptr when nothing was written, which callers have to check.
const LinkEvent *FirstWrite(const std::vector<LinkEvent> &events) {
    for (const LinkEvent &e : events)
        if (e.call == LinkCall::Write)
            return &e;
    return nullptr;
}

// overheadMs already has the wire time taken off. cpuWaitMs is not taken off; it is kept beside
// the overhead to help explain an exchange that came in late.
struct ExchangeTimes {
    double overheadMs; // delivered - written - wire time
    double wireMs;
    double cpuWaitMs; // program and simulator runnable but waiting for a CPU meanwhile
};

// Exchanges on the open port: a warm-up round, then `rounds` rounds of the
// four requests without payload. False on a missing reply.
bool MeasureExchanges(const BenchRig &rig, int baud, int rounds, std::vector<ExchangeTimes> &times) {
    // Appends four entries per counted round, so 25 rounds give 100. Round -1 is the warm-up: its
    // times are dropped, but a missing reply in it still ends the measurement with false.
    static const uint8_t codes[] = {HOST_DEV_CMD_PC2DEV, HOST_DEV_CMD_VER, HOST_DEV_CMD_RS, HOST_DEV_CMD_GB};
    for (int round = -1; round < rounds; ++round) {
        for (uint8_t code : codes) {
            // The record is emptied before each request, so the first write found afterwards
            // belongs to this request and not to an earlier one.
            BenchLinkClear();
            const int64_t waitedBefore = rig.RunQueueWaitNs();
            const char *line = nullptr;
            const int result = SendCommandAndWaitReply(code, nullptr, 0, &line, 10);
            // Read straight after the reply, before the run-queue figure is fetched and the record
            // searched, so that this bookkeeping does not count as overhead.
            const int64_t delivered = BenchNowNs();
            const int64_t waited = rig.RunQueueWaitNs() - waitedBefore;
            const LinkEvent *write = FirstWrite(BenchLinkEvents());
            if (result != 1 || line == nullptr || write == nullptr)
                return false;
            if (round < 0)
                continue;
            // A 10-byte reply at 2400 baud has a wire time of 41.67 ms. If it is delivered 42.5 ms
            // after the write was entered, the overhead stored is about 0.83 ms.
            const double wire = WireMs(std::strlen(line), baud);
            times.push_back({Ms(delivered - write->enterNs) - wire, wire, Ms(waited)});
        }
    }
    return true;
}

} // namespace

// One simulator and one program instance serve both baud rates; the port is opened and closed anew
// for each. A rate that fails gets its own "not measured" row and the loop goes on to the next,
// but `code` is not set back, so the process still ends with 1.
int BenchCaseExchange(int tickMs) {
    const char what[] = "Request leaving the transmit queue to reply line delivered, less wire time";
    BenchRig rig(tickMs);
    if (!rig.error().empty() || !rig.StartSim(1, PacedSimArgs()) || !rig.StartProgram())
        return Unmeasured("2", what, rig.error());
    struct Line {
        const char *id;
        int baud;
    };
    const Line lines[] = {{"2a", 2400}, {"2b", 9600}};
    constexpr int rounds = 25;
    int code = 0;
    for (const Line &l : lines) {
        const std::string whatAt = BenchFormat("%s, %d baud", what, l.baud);
        std::vector<ExchangeTimes> times;
        bool ok = false;
        InEventLoop([&] {
            if (SerialCom_Open(1, l.baud) != 1)
                return 1;
            // Drops what is left in the receive buffer, so that old bytes cannot be taken for part
            // of the first reply.
            HOST_DEV_COMM_EmptyRXBuffer();
            ok = MeasureExchanges(rig, l.baud, rounds, times);
            // Closed whether or not the exchanges succeeded, since the next baud rate opens the
            // same port again. The idle time after it lets pending events run before that.
            SerialCom_Close();
            IdleFor(100);
            return 0;
        });
        if (!ok) {
            code = Unmeasured(l.id, whatAt, "COM1 did not open, or a request went unanswered");
            continue;
        }
        // With `ok` set there are 100 entries here, so the minimum and maximum below have values
        // to work on. The limit for listing an exchange as late is the one used for the verdict,
        // so a MISSED row comes with a note that names the exchanges behind it. Change both limits
        // together.
        std::vector<double> overheads, wires;
        std::string late;
        for (const ExchangeTimes &t : times) {
            overheads.push_back(t.overheadMs);
            wires.push_back(t.wireMs);
            if (t.overheadMs > 2.0)
                late += BenchFormat("%s%.2f ms (waited %.2f ms for a CPU meanwhile)",
                                    late.empty() ? "" : ", ", t.overheadMs, t.cpuWaitMs);
        }
        const double worst = BenchMax(overheads);
        BenchEmitRow(
            {l.id, whatAt,
             BenchFormat("median %.3f ms, p95 %.3f ms, max %.3f ms (%zu exchanges)", BenchMedian(overheads),
                         BenchPercentile(overheads, 95), worst, overheads.size()),
             BenchFormat("wire time of the reply %.1f to %.1f ms",
                         *std::min_element(wires.begin(), wires.end()), BenchMax(wires)),
             "<= 2 ms each", Verdict(worst <= 2.0)});
        if (!late.empty())
            BenchEmitNote(l.id,
                          "Exchanges over 2 ms: " + late +
                              ". Waited for a CPU: the run delay (schedstat) of the program's thread and "
                              "of qmg2-sim during the exchange, time the machine's other load took.");
    }
    BenchEmitNote("2",
                  "Requests PC2DEV, VER, RS and GB in turn, replies of 21, 10, 5 and 4 bytes. Start: the "
                  "platform write of the request (ComWrt, the bytes have left the transmit queue and the "
                  "serial ring); end: SendCommandAndWaitReply returns with the line. Wire time: the reply's "
                  "bytes x 10 bits / baud, the time qmg2-sim --pace takes to send them (requests cross the "
                  "pseudo-terminal at once; the simulator adds no processing delay).");
    return code;
}

// ---- row 3 ------------------------------------------------------------------

namespace {

// Pieces fills the fields except cpuWaitMs, which its caller sets. The pieces do not add up to
// totalMs: the time from the open to the first write and from the last read to the return is in
// none of them, while syncMs and cpuWaitMs overlap the others. ReportConnects initialises this
// struct by position, so the order of the fields matters.
struct ConnectTimes {
    double totalMs;     // callback start to return
    double openMs;      // OpenComConfig of the saved port
    double toOpenMs;    // callback start to the open (settings reads)
    double handshakeMs; // PC2DEV written to its reply's last byte read
    double savesMs;     // reply read to VER written (settings saves)
    double versionMs;   // VER written to its reply's last byte read
    double syncMs;      // in fsync (the saves)
    double cpuWaitMs;   // program and simulator runnable but waiting for a CPU
};

// The pieces of one connect, from the record of calls.
bool Pieces(int64_t start, int64_t end, const std::vector<LinkEvent> &events, ConnectTimes &t) {
    const LinkEvent *open = nullptr, *hs = nullptr, *ver = nullptr;
    int64_t hsRead = 0, verRead = 0;
    for (const LinkEvent &e : events) {
        if (e.call == LinkCall::Open && e.result >= 0 && open == nullptr)
            open = &e;
        else if (e.call == LinkCall::Write)
            (hs == nullptr ? hs : ver) = &e;
        else if (e.call == LinkCall::Read && e.result > 0)
            (ver == nullptr ? hsRead : verRead) = e.leaveNs;
    }
    // A time of 0 means that no such read was seen. If a piece is missing the function gives up
    // before it writes to `t`, because the differences below would be meaningless.
    if (open == nullptr || hs == nullptr || ver == nullptr || hsRead == 0 || verRead == 0)
        return false;
    t.totalMs = Ms(end - start);
    t.openMs = Ms(open->leaveNs - open->enterNs);
    t.toOpenMs = Ms(open->enterNs - start);
    t.handshakeMs = Ms(hsRead - hs->enterNs);
    t.savesMs = Ms(ver->enterNs - hsRead);
    t.versionMs = Ms(verRead - ver->enterNs);
    t.syncMs = Ms(BenchLinkTimeNs(events, LinkCall::Sync));
    return true;
}

// The wire times printed beside the measured pieces come from the lengths of the simulator's
// texts, not from the record: 87.5 ms for the handshake and 41.7 ms for the version at 2400 baud.
std::string PiecesText(const ConnectTimes &t, int baud) {
    return BenchFormat(
        "settings read %.2f ms, open %.2f ms, PC2DEV to its reply %.2f ms (wire %.1f), reply to "
        "VER sent %.2f ms (saving port and baud rate, %.2f ms of it in fsync), VER to its reply "
        "%.2f ms (wire %.1f); waited %.2f ms for a CPU",
        t.toOpenMs, t.openMs, t.handshakeMs, WireMs(std::strlen(handshakeText) + lineEndBytes, baud),
        t.savesMs, t.syncMs, t.versionMs, WireMs(std::strlen(versionText) + lineEndBytes, baud), t.cpuWaitMs);
}

// `reps` connects (after one that is not counted) at `baud` on the saved
// port. Returns "" with `times` filled, or what went wrong.
std::string MeasureConnects(BenchRig &rig, int baud, int reps, std::vector<ConnectTimes> &times) {
    // Doubles as the loop's stop flag: the first round that fails sets it and no further round
    // starts. The uncounted round -1 is checked like the others, so a failure there also leaves
    // the row unmeasured.
    std::string failure;
    InEventLoop([&] {
        QMGEN2_Test_Info_SaveItemValue(QMGEN2_TEST_INFO_COM_PORT, 1, nullptr);
        QMGEN2_Test_Info_SaveItemValue(QMGEN2_TEST_INFO_BAUD_RATE, baud, nullptr);
        for (int rep = -1; rep < reps && failure.empty(); ++rep) {
            // Idling comes before the record is cleared, so what the previous disconnect still
            // causes in the event loop falls outside the record and the timed span.
            IdleFor(200);
            BenchLinkClear();
            const int64_t waitedBefore = rig.RunQueueWaitNs();
            const int64_t start = BenchNowNs();
            Commit(ConnectToDeviceButtonCallback, PANEL_CONNECT);
            const int64_t end = BenchNowNs();
            ConnectTimes t{};
            t.cpuWaitMs = Ms(rig.RunQueueWaitNs() - waitedBefore);
            if (BenchMessages() != "Device is now connected" || QMGen2_DeviceConnected != 1)
                failure = "message box: " + BenchMessages();
            else if (!Pieces(start, end, BenchLinkEvents(), t))
                failure = "unexpected traffic";
            else if (rep >= 0)
                times.push_back(t);
            // Runs after a failed round too. The next round, or the next baud rate, has to start
            // disconnected for the connect to go through its full sequence again.
            Commit(DisconnectDeviceButtonCallback, PANEL_DISCONNECT);
        }
        return 0;
    });
    return failure;
}

// Row `id` and its notes from the measured connects.
void ReportConnects(const char *id, const std::string &whatAt, int baud,
                    const std::vector<ConnectTimes> &times, size_t replyBytes) {
    // `times` must not be empty, since the slowest entry is dereferenced. The slowest connect
    // decides the verdict, not the median: 31 reply bytes at 2400 baud take 129.2 ms, so it may
    // last up to 149.2 ms in total.
    const double wire = WireMs(replyBytes, baud);
    // Takes the median of one field over the connects, chosen by a pointer to member. As each
    // field is handled alone, the medians may come from different connects and need not add up to
    // the median total.
    auto median = [&](double ConnectTimes::*field) {
        std::vector<double> v;
        for (const ConnectTimes &t : times)
            v.push_back(t.*field);
        return BenchMedian(v);
    };
    // Filled by position: the calls must follow the order in which ConnectTimes declares its
    // fields, or the figures end up under the wrong names without a compiler error.
    const ConnectTimes medians = {median(&ConnectTimes::totalMs),  median(&ConnectTimes::openMs),
                                  median(&ConnectTimes::toOpenMs), median(&ConnectTimes::handshakeMs),
                                  median(&ConnectTimes::savesMs),  median(&ConnectTimes::versionMs),
                                  median(&ConnectTimes::syncMs),   median(&ConnectTimes::cpuWaitMs)};
    const ConnectTimes &slowest =
        *std::max_element(times.begin(), times.end(),
                          [](const ConnectTimes &a, const ConnectTimes &b) { return a.totalMs < b.totalMs; });
    const double worst = slowest.totalMs - wire;
    BenchEmitRow(
        {id, whatAt,
         BenchFormat("median %.1f ms, max %.1f ms: %.1f ms over the wire time at most (%zu connects)",
                     medians.totalMs, slowest.totalMs, worst, times.size()),
         BenchFormat("wire time of the handshake and version replies %.1f ms (%zu bytes)", wire, replyBytes),
         "<= 20 ms over it", Verdict(worst <= 20.0)});
    BenchEmitNote(id, "Median pieces: " + PiecesText(medians, baud) + ".");
    if (worst > 20.0)
        BenchEmitNote(id, "The slowest connect: " + PiecesText(slowest, baud) + ".");
}

} // namespace

// Row 3 for both baud rates on one rig. MeasureConnects saves port and rate before its first
// connect, so the second rate does not depend on settings left by the first. A rate that fails
// makes the exit code 1 but does not keep the other from being measured.
int BenchCaseConnect(int tickMs) {
    const char what[] = "Connect on the saved port, callback start to \"Device is now connected\"";
    BenchRig rig(tickMs);
    if (!rig.error().empty() || !rig.StartSim(1, PacedSimArgs()) || !rig.StartProgram())
        return Unmeasured("3", what, rig.error());
    struct Line {
        const char *id;
        int baud;
    };
    const Line lines[] = {{"3a", 2400}, {"3b", 9600}};
    constexpr int reps = 10;
    // 19 + 8 characters and two line ends of 2 bytes each make 31 bytes, the traffic whose wire
    // time is taken off the connect time.
    const size_t replyBytes = std::strlen(handshakeText) + std::strlen(versionText) + 2 * lineEndBytes;
    int code = 0;
    for (const Line &l : lines) {
        const std::string whatAt = BenchFormat("%s, %d baud", what, l.baud);
        std::vector<ConnectTimes> times;
        const std::string failure = MeasureConnects(rig, l.baud, reps, times);
        if (!failure.empty()) {
            code = Unmeasured(l.id, whatAt, failure);
            continue;
        }
        ReportConnects(l.id, whatAt, l.baud, times, replyBytes);
    }
    BenchEmitNote("3",
                  "The callback is called from the event loop as a click calls it; the end is its return, "
                  "right after the message (and the input modes that follow it). The open includes the lock "
                  "file that QSerialPort takes in /var/lock and syncs (fdatasync); the settings file lies in "
                  "the working directory on the machine's disk.");
    return code;
}

// ---- row 4 ------------------------------------------------------------------

int BenchCaseScan(int tickMs) {
    // Puts a dangling link in place of COM1 to COM49, starts the simulator on COM50 and times the
    // Connect callback's scan from the record of opens. The links are made before the program
    // starts. One uncounted round and five counted ones are run, and a failure in one of them
    // leaves the whole row unmeasured.
    const char what[] = "Scan over COM1..COM49 that cannot be opened, before the device on COM50";
    constexpr int devicePort = 50;
    BenchRig rig(tickMs);
    for (int port = 1; port < devicePort; ++port)
        rig.Dangle(port);
    if (!rig.error().empty() || !rig.StartSim(devicePort, PacedSimArgs()) || !rig.StartProgram())
        return Unmeasured("4", what, rig.error());
    constexpr int reps = 5;
    std::vector<double> costs, totals, before;
    std::string failure;
    InEventLoop([&] {
        // Port and baud rate are saved again in each round because a connect stores the port it
        // found. Without that, a later round would begin with COM50 as its saved port and there
        // would be no scan to time.
        for (int rep = -1; rep < reps && failure.empty(); ++rep) {
            // No saved port: phase 1 tries COM0, which cannot be opened, and the scan begins.
            QMGEN2_Test_Info_SaveItemValue(QMGEN2_TEST_INFO_COM_PORT, 0, nullptr);
            QMGEN2_Test_Info_SaveItemValue(QMGEN2_TEST_INFO_BAUD_RATE, 2400, nullptr);
            IdleFor(200);
            BenchLinkClear();
            const int64_t start = BenchNowNs();
            Commit(ConnectToDeviceButtonCallback, PANEL_CONNECT);
            const int64_t end = BenchNowNs();
            // 0 stands for "not seen" in both times and is tested for below. The span runs from
            // entering the open of COM1 to entering the open of COM50, so it holds the failed
            // opens between them but not the successful one.
            int64_t first = 0, device = 0;
            int failedOpens = 0;
            for (const LinkEvent &e : BenchLinkEvents()) {
                if (e.call != LinkCall::Open)
                    continue;
                if (e.port == 1)
                    first = e.enterNs;
                if (e.port == devicePort && e.result >= 0)
                    device = e.enterNs;
                if (e.port >= 1 && e.port < devicePort && e.result < 0)
                    ++failedOpens;
            }
            // The port number is checked while the program is still connected, before the
            // disconnect below. It shows that the connection was made on COM50 and not on some
            // other port.
            if (BenchMessages() != "Device is now connected" || comm::PortNumber() != devicePort)
                failure = "message box: " + BenchMessages();
            else if (first == 0 || device == 0 || failedOpens != devicePort - 1)
                failure = "the scan did not try COM1..COM49 once each";
            else if (rep >= 0) {
                // The span covers 49 failed opens, so a cost of 9.8 ms would be shown as 200 us a
                // port. The limit of 20 ms applies to the whole span of the slowest scan.
                costs.push_back(Ms(device - first));
                totals.push_back(Ms(end - start));
                before.push_back(Ms(first - start));
            }
            Commit(DisconnectDeviceButtonCallback, PANEL_DISCONNECT);
        }
        return 0;
    });
    if (!failure.empty())
        return Unmeasured("4", what, failure);
    const double worst = BenchMax(costs);
    BenchEmitRow(
        {"4", what,
         BenchFormat("median %.3f ms, max %.3f ms (%zu scans; %.1f us a port)", BenchMedian(costs), worst,
                     costs.size(), BenchMedian(costs) * 1000.0 / (devicePort - 1)),
         BenchFormat("the whole Connect took %.1f ms (median), wire time included", BenchMedian(totals)),
         "<= 20 ms in all", Verdict(worst <= 20.0)});
    BenchEmitNote("4",
                  BenchFormat("From the open of COM1 to the open of COM50 (each COMn a dangling link in the "
                              "working directory). Before the scan: settings reads and the saved port "
                              "COM0, %.2f ms (median).",
                              BenchMedian(before)));
    return 0;
}

// ---- row 5 ------------------------------------------------------------------

namespace {

// One request with the size of its answer, as LeastNs needs them: the command decides the pause
// and the byte count the wire time.
struct Exchange {
    std::string command; // without its CR
    size_t replyBytes;   // bytes read until the next request
};

// Takes each write as one whole request and credits the reads after it to that request until the
// next write. A write of "GB" and its line end, followed by reads of 2 and 3 bytes, becomes {"GB",
// 5}. Bytes read before the first write belong to no request and are dropped.
std::vector<Exchange> ExchangesOf(const std::vector<LinkEvent> &events) {
    std::vector<Exchange> exchanges;
    for (const LinkEvent &e : events) {
        if (e.call == LinkCall::Write) {
            std::string command = e.bytes;
            while (!command.empty() && (command.back() == '\r' || command.back() == '\n'))
                command.pop_back();
            exchanges.push_back({command, 0});
        } else if (e.call == LinkCall::Read && e.result > 0 && !exchanges.empty()) {
            exchanges.back().replyBytes += static_cast<size_t>(e.result);
        }
    }
    return exchanges;
}

// The pause that the solution calibration makes after a request.
struct PauseRule {
    // The tick counts have to match the pauses that the calibration really makes. If a pause
    // changes there and not here, the least duration is wrong and so is the ratio judged in row 5.
    const char *prefix;
    int ticks;
};
const PauseRule pauseRules[] = {{"SDP=", 5}, {"IDP=", 4}, {"DDP=", 4}};

// rfind with position 0 can match only at the start, so this tests for a prefix. "SDP=2" gives 5
// ticks, and a command without a rule, such as "GB", gives 0.
int PauseAfter(const std::string &command) {
    for (const PauseRule &rule : pauseRules)
        if (command.rfind(rule.prefix, 0) == 0)
            return rule.ticks;
    return 0;
}

// The timer's ticks lie on a grid base + k * period (Qt's precise timer
// keeps its schedule); a late tick only lies after its grid point, so the
// grid is found from the earliest ones.
struct TickGrid {
    // base and period are in nanoseconds, jitterMs in milliseconds. NextAfter returns a grid point
    // strictly later than `t`: with base 0 and a period of 100 ms, 250 ms gives 300 ms, and
    // exactly 300 ms gives 400 ms.
    double base = 0;
    double period = 0;
    double jitterMs = 0; // the latest tick's lateness
    double NextAfter(double t) const { return base + (std::floor((t - base) / period) + 1) * period; }
};

// Needs at least one tick and a tickMs above 0. Each tick's distance from its nearest grid point
// is measured from the first tick. At a period of 100 ms, ticks at 0, 100.4 and 199.7 ms lie off
// by 0, 0.4 and -0.3 ms, so the base moves 0.3 ms back and the jitter is 0.7 ms. This holds while
// ticks are less than half a period late; beyond that, rounding assigns them to the next point.
TickGrid GridOf(const std::vector<int64_t> &ticks, int tickMs) {
    TickGrid grid;
    grid.period = tickMs * 1e6;
    const double t0 = static_cast<double>(ticks.front());
    double earliest = 0, latest = 0;
    for (int64_t tick : ticks) {
        const double t = static_cast<double>(tick) - t0;
        const double offset = t - std::round(t / grid.period) * grid.period;
        earliest = std::min(earliest, offset);
        latest = std::max(latest, offset);
    }
    grid.base = t0 + earliest;
    grid.jitterMs = (latest - earliest) / 1e6;
    return grid;
}

// The least duration: each reply takes its wire time, and each pause of N
// ticks ends at the (N+1)-th tick of the grid after the exchange before it
// (the pause ends once more than N ticks have passed since its stamp).
double LeastNs(int64_t start, const std::vector<Exchange> &exchanges, const TickGrid &grid, int baud) {
    // With grid points at 0, 100, 200 ms and so on, and a start at 0, an SDP= request with a
    // 4-byte reply at 2400 baud brings t to 16.7 ms. The next tick is at 100 ms and five more end
    // the pause at 600 ms, the sixth tick. The program's own computing time is not added, which is
    // what makes this a lower bound.
    double t = static_cast<double>(start);
    for (const Exchange &e : exchanges) {
        t += WireMs(e.replyBytes, baud) * 1e6;
        const int n = PauseAfter(e.command);
        if (n > 0)
            t = grid.NextAfter(t) + n * grid.period;
    }
    return t - static_cast<double>(start);
}

// Puts the simulated reading back where a run starts, so that every run
// makes the same steps.
bool ResetReading(uint32_t wanted, int countsPerStep) {
    // Sends SDP, reads the value and then corrects it in one request, with DDP if it is too low
    // and IDP if it is too high. From 760 to a wanted 700 at 2 counts per step, that is IDP with
    // 30. The subtraction follows the comparison, so the unsigned difference cannot wrap. An odd
    // remainder is lost in the division, and the value is not read back afterwards.
    uint32_t reading = 0;
    if (!comm::GoesOn(comm::AcknowledgedExchange(HOST_DEV_CMD_SDP, 2)) ||
        !comm::GoesOn(comm::NumericRead(HOST_DEV_CMD_RS, &reading)))
        return false;
    if (reading < wanted)
        return comm::GoesOn(
            comm::AcknowledgedExchange(HOST_DEV_CMD_DDP, static_cast<int>(wanted - reading) / countsPerStep));
    if (reading > wanted)
        return comm::GoesOn(
            comm::AcknowledgedExchange(HOST_DEV_CMD_IDP, static_cast<int>(reading - wanted) / countsPerStep));
    return true;
}

// One run's figures; row 5 judges measuredMs / leastMs and uses the others to explain it.
// MeasureCalibrationRun fills the struct by position, so a new or moved field needs the same
// change there.
struct CalibrationRun {
    double measuredMs;
    double leastMs;
    double wireMs;
    int pauseTicks;
    size_t exchanges;
    double jitterMs;
    double toFirstRequestMs; // callback start to the GB request: the entry checked and stored
    double syncMs;           // in fsync (storing the entry)
    double cpuWaitMs;        // program and simulator runnable but waiting for a CPU
};

std::string Joined(const std::vector<Exchange> &exchanges) {
    std::string text;
    for (const Exchange &e : exchanges)
        text += (text.empty() ? "" : " ") + e.command;
    return text;
}

} // namespace

namespace {

// Kept outside the functions because both the report and the "not measured" rows of the case use
// it as their label.
constexpr char calibrationWhat[] =
    "Solution calibration (14.9 mA), measured duration over the least it requires";

// One solution calibration from the reading `startReading`, timed from the
// button's callback to its return. Returns "" with `r` and `sequence`
// filled, or what went wrong.
std::string MeasureCalibrationRun(BenchRig &rig, std::vector<int64_t> &ticks, int tickMs, int baud,
                                  uint32_t startReading, int countsPerStep, CalibrationRun &r,
                                  std::string &sequence) {
    // The reset talks to the device as well, so it has to come before the records are cleared and
    // the clock is started.
    if (!ResetReading(startReading, countsPerStep))
        return "the reading could not be reset";
    IdleFor(300);
    // The result is thrown away on purpose: this empties the simulator's list of received commands
    // of those the reset sent, so that the comparison after the run sees the calibration's
    // commands alone.
    rig.TakeReceived(100);
    SetCtrlVal(QMGen2_PanelHandle, PANEL_SOLUTION_CURRENT, "14.9");
    // Link record and tick list are cleared together, right before the start, so both describe
    // this run only. Older ticks would also enter the grid fit.
    BenchLinkClear();
    ticks.clear();
    const int64_t waitedBefore = rig.RunQueueWaitNs();
    const int64_t start = BenchNowNs();
    Commit(DoSolutionCalibrationButtonCallBack, PANEL_SOLUTION_CAL);
    const int64_t end = BenchNowNs();
    const double cpuWaitMs = Ms(rig.RunQueueWaitNs() - waitedBefore);
    const std::vector<Exchange> exchanges = ExchangesOf(BenchLinkEvents());
    std::vector<std::string> sent;
    for (const Exchange &e : exchanges)
        sent.push_back(e.command);
    if (BenchMessages() != "Solution Calibration was done successfully.")
        return "message box: " + BenchMessages();
    // Compares the two lists command by command and in order. The least duration is built from
    // what the program wrote, so it is used only if the device received exactly that.
    if (rig.TakeReceived(200) != sent)
        return "the device saw other commands than the program sent";
    // The grid fit reads the first tick and the initialiser below dereferences the first write, so
    // both must exist before the code goes on.
    if (ticks.size() < 2 || FirstWrite(BenchLinkEvents()) == nullptr)
        return "the timer did not tick";
    const TickGrid grid = GridOf(ticks, tickMs);
    const LinkEvent *first = FirstWrite(BenchLinkEvents());
    r = CalibrationRun{Ms(end - start),
                       LeastNs(start, exchanges, grid, baud) / 1e6,
                       0,
                       0,
                       exchanges.size(),
                       grid.jitterMs,
                       Ms(first->enterNs - start),
                       Ms(BenchLinkTimeNs(BenchLinkEvents(), LinkCall::Sync)),
                       cpuWaitMs};
    // Adds up the two figures that were left at 0 in the initialiser. They are only shown in the
    // report; leastMs was worked out by walking the sequence, since a pause's true length depends
    // on where it starts on the grid.
    for (const Exchange &e : exchanges) {
        r.wireMs += WireMs(e.replyBytes, baud);
        r.pauseTicks += PauseAfter(e.command);
    }
    sequence = Joined(exchanges);
    return "";
}

// Row 5 and its notes from the measured runs.
void ReportCalibration(const std::vector<CalibrationRun> &results, const std::string &sequence, int tickMs,
                       int baud) {
    // Needs at least one run, because the last result is read. The worst ratio decides the
    // verdict: 1005 ms measured against a least of 1000 ms is 1.005 and meets 1.01. The least
    // time, pauses and wire time in the row, and the sequence in the note, are those of the last
    // run; the per-run note lists the others.
    std::vector<double> ratios;
    for (const CalibrationRun &r : results)
        ratios.push_back(r.measuredMs / r.leastMs);
    const double worst = BenchMax(ratios);
    const CalibrationRun &last = results.back();
    BenchEmitRow({"5", BenchFormat("%s, %d baud, tick %d ms", calibrationWhat, baud, tickMs),
                  BenchFormat("ratio median %.4f, max %.4f (%zu runs; last %.1f ms)", BenchMedian(ratios),
                              worst, results.size(), last.measuredMs),
                  BenchFormat("least %.1f ms: pauses of %d ticks on the tick grid + wire %.1f ms",
                              last.leastMs, last.pauseTicks, last.wireMs),
                  "<= 1.01", Verdict(worst <= 1.01)});
    std::string perRun;
    for (const CalibrationRun &r : results)
        perRun += BenchFormat(
            "%s%.1f / %.1f ms = %.4f (%.2f ms to the first request, %.2f ms of it in fsync; ticks "
            "up to %.2f ms late; waited %.2f ms for a CPU)",
            perRun.empty() ? "" : "; ", r.measuredMs, r.leastMs, r.measuredMs / r.leastMs, r.toFirstRequestMs,
            r.syncMs, r.jitterMs, r.cpuWaitMs);
    BenchEmitNote("5", "Runs, measured / least: " + perRun);
    BenchEmitNote("5",
                  "Sequence the device saw (" + std::to_string(last.exchanges) + " requests): " + sequence);
    BenchEmitNote("5",
                  BenchFormat("Least = walk the sequence from the callback's start: each reply adds its "
                              "wire time (bytes x 10 / %d baud; requests cross at once, no device delay); "
                              "after SDP= a pause of 5, after IDP=/DDP= a pause of 4 ticks ends at the "
                              "(N+1)-th tick of the timer's grid after that moment (a pause of N lasts "
                              "between N and N+1 ticks; the grid says which). Grid: the %d ms ticks "
                              "recorded in the run, fitted to the earliest.",
                              baud, tickMs));
}

} // namespace

// Connects once and makes the runs on that connection, each reset to the same reading first.
// `runs` must be at least 1 and tickMs above 0, as the report reads the last result and the grid
// divides by the period. The first failure ends the loop and replaces the whole row, even if
// earlier runs succeeded.
int BenchCaseCalibration(int tickMs, int runs) {
    const char *what = calibrationWhat;
    constexpr int baud = 2400;
    constexpr int countsPerStep = 2;
    constexpr uint32_t startReading = 700;
    BenchRig rig(tickMs);
    std::vector<std::string> args = PacedSimArgs();
    // The simulator gets the same step size and start reading that ResetReading works with later.
    // If they differed, the corrections would miss the start value and the runs would not make the
    // same steps.
    args.insert(args.end(), {"--counts-per-step", std::to_string(countsPerStep), "--solution-reading",
                             std::to_string(startReading)});
    if (!rig.error().empty() || !rig.StartSim(1, args) || !rig.StartProgram())
        return Unmeasured("5", what, rig.error());

    // The timer belongs to the program's panel, so it can be looked up only after StartProgram.
    // The cast gives nullptr if the control is absent or of another type, and without ticks there
    // is no grid to measure against.
    auto *timer = qobject_cast<QmTimer *>(UiQt_ControlWidget(QMGen2_PanelHandle, PANEL_SECOND_TIMER));
    if (timer == nullptr)
        return Unmeasured("5", what, "no timer control");
    std::vector<int64_t> ticks;
    // Ticks arrive while the calibration's own waits process events, so the list fills during the
    // timed callback. The slot just stores the time, which keeps its effect on the run small.
    QObject::connect(timer, &QmTimer::ticked, [&ticks] { ticks.push_back(BenchNowNs()); });

    std::vector<CalibrationRun> results;
    std::string failure, sequence;
    InEventLoop([&] {
        QMGEN2_Test_Info_SaveItemValue(QMGEN2_TEST_INFO_COM_PORT, 1, nullptr);
        QMGEN2_Test_Info_SaveItemValue(QMGEN2_TEST_INFO_BAUD_RATE, baud, nullptr);
        Commit(ConnectToDeviceButtonCallback, PANEL_CONNECT);
        // Nothing has been timed yet, so the lambda leaves at once. The returned 1 is not looked
        // at; it is `failure` that makes the case report the row as unmeasured.
        if (QMGen2_DeviceConnected != 1) {
            failure = "no connection: " + BenchMessages();
            return 1;
        }
        for (int run = 0; run < runs && failure.empty(); ++run) {
            CalibrationRun r{};
            failure =
                MeasureCalibrationRun(rig, ticks, tickMs, baud, startReading, countsPerStep, r, sequence);
            if (failure.empty())
                results.push_back(r);
        }
        // Reached after a failed run too, so the connection is ended before the event loop quits.
        Commit(DisconnectDeviceButtonCallback, PANEL_DISCONNECT);
        return 0;
    });
    if (!failure.empty())
        return Unmeasured("5", what, failure);
    ReportCalibration(results, sequence, tickMs, baud);
    return 0;
}
