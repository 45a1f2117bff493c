// qmg2_sim_main.cpp - qmg2-sim: serves the device model on a pseudo-terminal.
//
// The pty's slave is linked as <dir>/COM<n>, so the program (and the tests)
// open it like any COM port. Host bytes go into the model; its replies go
// back after their delays, optionally paced at the baud rate that the host
// set on the slave (10 bits a byte). Every command received is printed as
// "RX <command>", every save as "SAVED SV=<n> reading=<r>".
//
// Invariants: nothing is written while no host holds the slave open (bytes
// written then would greet the next host); every wait is a ppoll() with a
// time-out or a signal, never a spin; the link is removed on every normal
// end, and only while it still points at our pty.
#include "device/DeviceModel.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using qmg2sim::DeviceConfig;
using qmg2sim::DeviceModel;

volatile std::sig_atomic_t stopSignal = 0;

void onSignal(int signal) {
    stopSignal = signal;
}

struct Options {
    DeviceConfig config;
    std::string dir = ".";
    int com = 1;
    bool pace = false;
    std::vector<std::pair<std::string, std::vector<std::string>>> scripts;
};

// ---- command line --------------------------------------------------------

bool parseInt(const char *text, long long low, long long high, long long &value) {
    char *end = nullptr;
    errno = 0;
    value = std::strtoll(text, &end, 10);
    return errno == 0 && end != text && *end == '\0' && value >= low && value <= high;
}

std::vector<std::string> splitList(const std::string &text) {
    std::vector<std::string> items;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = text.find(',', start);
        items.push_back(text.substr(start, comma - start));
        if (comma == std::string::npos)
            return items;
        start = comma + 1;
    }
}

// Text with the escapes \r \n \t \\ and \xHH.
bool unescape(const std::string &text, std::string &out) {
    out.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        if (++i == text.size())
            return false;
        switch (text[i]) {
        case 'r':
            out += '\r';
            break;
        case 'n':
            out += '\n';
            break;
        case 't':
            out += '\t';
            break;
        case '\\':
            out += '\\';
            break;
        case 'x': {
            if (i + 2 >= text.size())
                return false;
            const std::string hex = text.substr(i + 1, 2);
            char *end = nullptr;
            const long v = std::strtol(hex.c_str(), &end, 16);
            if (hex.size() != 2 || *end != '\0')
                return false;
            out += static_cast<char>(v);
            i += 2;
            break;
        }
        default:
            return false;
        }
    }
    return true;
}

struct OptionDef {
    const char *name;
    const char *argName; // nullptr: a flag
    const char *help;
    bool (*apply)(Options &o, const char *arg);
};

// "PREFIX:LINE" into its two parts; the prefix must not be empty.
bool splitPair(const char *arg, std::string &prefix, std::string &line) {
    const std::string text = arg;
    const std::size_t colon = text.find(':');
    if (colon == std::string::npos || colon == 0)
        return false;
    prefix = text.substr(0, colon);
    return unescape(text.substr(colon + 1), line);
}

template <typename T> bool setInt(T &field, const char *arg, long long low, long long high) {
    long long v = 0;
    if (!parseInt(arg, low, high, v))
        return false;
    field = static_cast<T>(v);
    return true;
}

constexpr long long kIntMax = 2147483647LL;

// A decimal number ("1.5", "-0.25") within low..high.
bool setDecimal(double &field, const char *arg, double low, double high) {
    char *end = nullptr;
    errno = 0;
    const double v = std::strtod(arg, &end);
    if (errno != 0 || end == arg || *end != '\0' || !(v >= low && v <= high))
        return false;
    field = v;
    return true;
}

const OptionDef kOptions[] = {
    {"--dir", "DIR", "directory that gets the COM<n> link (default .)",
     [](Options &o, const char *a) { return (o.dir = a), true; }},
    {"--com", "N", "port number of the link name COM<N> (default 1)",
     [](Options &o, const char *a) { return setInt(o.com, a, 1, 9999); }},
    {"--pace", nullptr, "send replies at the host's baud rate (10 bits a byte)",
     [](Options &o, const char *) { return (o.pace = true), true; }},
    {"--answers-at-baud", "B", "answer only at this baud rate; garbage at others",
     [](Options &o, const char *a) { return setInt(o.config.answersAtBaud, a, 0, kIntMax); }},
    {"--gb", "N", "reply to GB (default 25)",
     [](Options &o, const char *a) { return setInt(o.config.gb, a, 0, 4294967295LL); }},
    {"--blank-reading", "N", "RS reading of channel 1 at start (default 120)",
     [](Options &o, const char *a) { return setInt(o.config.blankReading, a, 0, 1023); }},
    {"--solution-reading", "N", "RS reading of channel 2 at start (default 700)",
     [](Options &o, const char *a) { return setInt(o.config.solutionReading, a, 0, 1023); }},
    {"--counts-per-step", "X", "counts that one IDP/DDP step moves the reading, fractional too (default 2)",
     [](Options &o, const char *a) { return setDecimal(o.config.countsPerStep, a, 0, 1023); }},
    {"--noise", "N", "uniform +-N counts on each RS reply (default 0)",
     [](Options &o, const char *a) { return setInt(o.config.noise, a, 0, 1023); }},
    {"--seed", "N", "seed of the noise (default 1)",
     [](Options &o, const char *a) { return setInt(o.config.seed, a, 0, 4294967295LL); }},
    {"--reply-delay", "MS", "processing time before each reply (default 5)",
     [](Options &o, const char *a) { return setInt(o.config.replyDelayMs, a, 0, kIntMax); }},
    {"--version", "TEXT", "reply to VER (default 2.07.013)",
     [](Options &o, const char *a) { return (o.config.version = a), true; }},
    {"--handshake", "TEXT", "reply to PC2DEV (default \"QMG2 Quillmere Gen2\")",
     [](Options &o, const char *a) { return (o.config.handshakeLine = a), true; }},
    {"--silent", nullptr, "fault: never answer",
     [](Options &o, const char *) { return (o.config.silent = true), true; }},
    {"--echo", nullptr, "fault: echo the command line before every ACK",
     [](Options &o, const char *) { return (o.config.echoBeforeAck = true), true; }},
    {"--lower-ack", nullptr, "fault: answer ack instead of ACK",
     [](Options &o, const char *) { return (o.config.lowerCaseAck = true), true; }},
    {"--cr-only", nullptr, "fault: end replies with CR alone",
     [](Options &o, const char *) { return (o.config.crOnly = true), true; }},
    {"--noise-bytes", "TEXT", "fault: bytes sent before every reply (escapes \\r \\n \\t \\\\ \\xHH)",
     [](Options &o, const char *a) { return unescape(a, o.config.noiseBefore); }},
    {"--late", "MS", "fault: extra delay on every reply",
     [](Options &o, const char *a) { return setInt(o.config.lateReplyMs, a, 0, kIntMax); }},
    {"--unplug-after", "N", "fault: vanish on the N-th command, unanswered (the link goes, the pty closes)",
     [](Options &o, const char *a) { return setInt(o.config.unplugAfterCommands, a, 0, kIntMax); }},
    {"--endless-line", "N", "fault: answer every command with N bytes and no line end",
     [](Options &o, const char *a) { return setInt(o.config.endlessLineBytes, a, 1, 1 << 20); }},
    {"--drift", "X", "fault: every IDP/DDP step also moves the reading by X counts (negative: down)",
     [](Options &o, const char *a) { return setDecimal(o.config.driftPerStep, a, -1023, 1023); }},
    {"--echo-all", nullptr, "fault: echo every command line before its reply",
     [](Options &o, const char *) { return (o.config.echoCommands = true), true; }},
    {"--double", nullptr, "fault: send every reply twice",
     [](Options &o, const char *) { return (o.config.doubleReplies = true), true; }},
    {"--idle-line", "TEXT",
     "fault: unsolicited line sent while idle (escapes as --noise-bytes; needs --idle-after)",
     [](Options &o, const char *a) { return unescape(a, o.config.idleLine); }},
    {"--idle-lines", "N", "how many times --idle-line is sent (default 1)",
     [](Options &o, const char *a) { return setInt(o.config.idleLineCount, a, 1, 100000); }},
    {"--idle-after", "N", "send the idle lines after the reply to the N-th command",
     [](Options &o, const char *a) { return setInt(o.config.idleAfterCommand, a, 1, kIntMax); }},
    {"--idle-delay", "MS", "delay of the idle lines after that reply (default 500)",
     [](Options &o, const char *a) { return setInt(o.config.idleDelayMs, a, 0, kIntMax); }},
    {"--refuse", "PREFIX:LINE",
     "fault: refuse commands beginning with PREFIX with LINE, not acting on them (\"SV=:NACK\")",
     [](Options &o, const char *a) { return splitPair(a, o.config.refusePrefix, o.config.refuseLine); }},
    {"--answer", "PREFIX:LINE",
     "fault: answer commands beginning with PREFIX with LINE, acting as usual (\"RS:12abc\")",
     [](Options &o, const char *a) { return splitPair(a, o.config.answerPrefix, o.config.answerLine); }},
    {"--reboot-after", "N",
     "fault: restart after the reply to the N-th command (selection and readings lost)",
     [](Options &o, const char *a) { return setInt(o.config.rebootAfterCommand, a, 1, kIntMax); }},
    {"--reboot-banner", "TEXT", "the line sent after a restart (default \"QMG2 Quillmere Gen2 boot\")",
     [](Options &o, const char *a) { return unescape(a, o.config.rebootBanner); }},
    {"--unplug-on-save", nullptr, "fault: save on SV=, then vanish before its ACK (the pty closes)",
     [](Options &o, const char *) { return (o.config.unplugOnSave = true), true; }},
    {"--script-rs", "LIST", "the next RS replies, comma-separated (\"250,300\"), then the model",
     [](Options &o, const char *a) { return o.scripts.emplace_back("RS", splitList(a)), true; }},
    {"--script", "PREFIX:LIST",
     "the next replies to commands beginning with PREFIX (\"SDP=:,NAK\": none, then NAK)",
     [](Options &o, const char *a) {
         const std::string text = a;
         const std::size_t colon = text.find(':');
         if (colon == std::string::npos || colon == 0)
             return false;
         o.scripts.emplace_back(text.substr(0, colon), splitList(text.substr(colon + 1)));
         return true;
     }},

    // ---- how the reading responds to steps and time ----
    {"--saturation", "N", "steps move the reading less and less within N counts of 0 and 1023 (max 511)",
     [](Options &o, const char *a) { return setInt(o.config.saturationCounts, a, 0, 511); }},
    {"--lag", "P", "each RS shows only (100-P)% of the way to the true reading (0..99): a step shows late",
     [](Options &o, const char *a) { return setInt(o.config.lagPercent, a, 0, 99); }},
    {"--drift-per-reading", "X", "the reading moves X counts by itself before each RS reply",
     [](Options &o, const char *a) { return setDecimal(o.config.driftPerReading, a, -1023, 1023); }},
    {"--creep", "P", "after a step of m counts the reading creeps on by P% of m, half of what is left per RS",
     [](Options &o, const char *a) { return setInt(o.config.creepPercent, a, 0, 1000); }},
    {"--gain-growth", "X", "every step multiplies the counts a step moves by X (1.5: a gain that grows)",
     [](Options &o, const char *a) { return setDecimal(o.config.gainGrowth, a, 0.1, 10); }},
    {"--dead-band", "N", "a step against the one before (or the first) loses N counts first (backlash)",
     [](Options &o, const char *a) { return setInt(o.config.deadBandCounts, a, 0, 1023); }},

    // ---- misleading answers around the save and the version ----
    {"--after-save", "LINE",
     "fault: send LINE after the ACK of every SV= (\"ERR\": the save is contradicted)",
     [](Options &o, const char *a) { return unescape(a, o.config.lineAfterSaveAck); }},
    {"--after-save-delay", "MS", "how long after that ACK the --after-save line goes out (default 0)",
     [](Options &o, const char *a) { return setInt(o.config.lineAfterSaveMs, a, 0, 60000); }},
    {"--shift-at-save", "N", "fault: the reading moves N counts when SV= is saved (negative: down)",
     [](Options &o, const char *a) { return setInt(o.config.shiftAtSave, a, -1023, 1023); }},
    {"--nul-in-reading", nullptr, "fault: every RS reply carries a NUL byte after its first character",
     [](Options &o, const char *) { return o.config.nulInReading = true; }},
    {"--before-version", "LINE", "fault: send LINE (escapes as --noise-bytes) before the answer to VER",
     [](Options &o, const char *a) { return unescape(a, o.config.lineBeforeVersion); }},
};

void printHelp(std::FILE *to) {
    std::fprintf(to, "Usage: qmg2-sim [options]\n"
                     "Serves a simulated QMG2 device on a pseudo-terminal linked as DIR/COM<N>.\n"
                     "Prints READY <link> <pty>, then RX <command> for each command and\n"
                     "SAVED SV=<n> reading=<r> for each save. Ends on SIGINT, SIGTERM or SIGHUP.\n\n"
                     "What it models: an instrument with two channels, 1 blank and 2 solution,\n"
                     "selected with SDP=1 and SDP=2. IDP=k lowers the selected channel's reading\n"
                     "by k steps and DDP=k raises it (2 counts a step unless --counts-per-step),\n"
                     "within 0 to 1023; RS reads it, GB answers the stored blank value, VER the\n"
                     "firmware version. Each channel starts at its saved setting (the readings\n"
                     "below); SV=1 saves the blank channel and SV=2 the solution channel, and a\n"
                     "save reloads the other channel from its saved setting. So steps that were\n"
                     "never saved (the blank set-up's IDP=64 on the solution channel, a run that\n"
                     "failed or was stopped) do not pile up: blank and solution calibrations with\n"
                     "the defaults succeed in any order, as often as you run them. A restart\n"
                     "(--reboot-after) goes back to the configured readings. The response,\n"
                     "timing and fault options below change that instrument.\n\n");
    for (const OptionDef &d : kOptions) {
        std::string left = std::string(d.name) + (d.argName ? std::string(" ") + d.argName : "");
        std::fprintf(to, "  %-22s %s\n", left.c_str(), d.help);
    }
    std::fprintf(to, "  %-22s %s\n", "--help", "this text");
}

// 1 parsed, 0 help shown, -1 error.
int parseArgs(int argc, char **argv, Options &o) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            printHelp(stdout);
            return 0;
        }
        const OptionDef *def = nullptr;
        for (const OptionDef &d : kOptions)
            if (std::strcmp(argv[i], d.name) == 0)
                def = &d;
        if (def == nullptr) {
            std::fprintf(stderr, "qmg2-sim: unknown option %s (see --help)\n", argv[i]);
            return -1;
        }
        const char *arg = nullptr;
        if (def->argName != nullptr) {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "qmg2-sim: %s needs %s\n", def->name, def->argName);
                return -1;
            }
            arg = argv[++i];
        }
        if (!def->apply(o, arg)) {
            std::fprintf(stderr, "qmg2-sim: bad value for %s: %s\n", def->name, arg ? arg : "");
            return -1;
        }
    }
    return 1;
}

// ---- output --------------------------------------------------------------

void say(const std::string &line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

std::string printable(const std::string &text) {
    std::string out;
    for (unsigned char c : text) {
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            out += static_cast<char>(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
    }
    return out;
}

// ---- the line --------------------------------------------------------------

int baudOf(speed_t speed) {
    static const struct {
        speed_t code;
        int baud;
    } table[] = {
        {B50, 50},         {B75, 75},         {B110, 110},       {B134, 134},       {B150, 150},
        {B200, 200},       {B300, 300},       {B600, 600},       {B1200, 1200},     {B1800, 1800},
        {B2400, 2400},     {B4800, 4800},     {B9600, 9600},     {B19200, 19200},   {B38400, 38400},
        {B57600, 57600},   {B115200, 115200}, {B230400, 230400}, {B460800, 460800}, {B500000, 500000},
        {B576000, 576000}, {B921600, 921600},
    };
    for (const auto &entry : table)
        if (entry.code == speed)
            return entry.baud;
    return 0;
}

// The baud rate that the host configured on the slave; on Linux the
// master's termios calls act on the slave's settings.
int hostBaud(int master) {
    termios t{};
    if (tcgetattr(master, &t) != 0)
        return 0;
    return baudOf(cfgetospeed(&t));
}

// True while no process holds the slave open.
bool hungUp(int master) {
    pollfd p{master, 0, 0};
    return poll(&p, 1, 0) == 1 && (p.revents & POLLHUP) != 0;
}

struct Piece {
    Clock::time_point due;
    std::string bytes;
    std::size_t sent = 0;
};

class Server {
  public:
    Server(const Options &o, int master) : options_(o), model_(o.config), master_(master) {
        for (const auto &[prefix, lines] : o.scripts)
            model_.scriptReplies(prefix, lines);
    }

    // Returns the exit code.
    int run() {
        bool hostOpen = false;
        while (stopSignal == 0) {
            if (model_.unplugged()) {
                // Taken away at once, like the in-memory platform's ports:
                // the reply to the last command never arrives.
                vanished_ = true;
                return 0;
            }
            if (!hostOpen) {
                if (hungUp(master_)) {
                    sleepFor(std::chrono::milliseconds(50));
                    continue;
                }
                hostOpen = true;
                say("HOST OPEN");
            }
            pollfd p{master_, static_cast<short>(POLLIN | (wire_.empty() ? 0 : POLLOUT)), 0};
            std::optional<Clock::duration> wait = nextWrite();
            if (wait && *wait < Clock::duration::zero())
                wait = Clock::duration::zero();
            timespec ts{};
            if (wait) {
                const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(*wait).count();
                ts.tv_sec = static_cast<time_t>(ns / 1000000000);
                ts.tv_nsec = static_cast<long>(ns % 1000000000);
            }
            const int n = ppoll(&p, 1, wait ? &ts : nullptr, &waitMask_);
            if (n < 0 && errno != EINTR)
                return fail("poll");
            if (n > 0 && (p.revents & POLLIN) != 0 && !receive()) {
                hostOpen = false;
            } else if (n > 0 && (p.revents & (POLLHUP | POLLERR)) != 0) {
                hostOpen = false;
            }
            if (!hostOpen) {
                queue_.clear();
                wire_.clear();
                say("HOST CLOSED");
                continue;
            }
            if (!model_.unplugged())
                transmit();
        }
        return 0;
    }

    void setWaitMask(const sigset_t &mask) { waitMask_ = mask; }
    // True when run() ended because of the unplug fault.
    bool vanished() const { return vanished_; }

  private:
    void sleepFor(Clock::duration d) {
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(d).count();
        timespec ts{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
        ppoll(nullptr, 0, &ts, &waitMask_);
    }

    // Reads what the host wrote and hands it to the model. False when the
    // host has closed the slave.
    bool receive() {
        char buffer[4096];
        for (;;) {
            const ssize_t n = read(master_, buffer, sizeof buffer);
            if (n > 0) {
                deliver(std::string_view(buffer, static_cast<std::size_t>(n)));
                if (model_.unplugged())
                    return true;
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
        }
    }

    void deliver(std::string_view bytes) {
        const Clock::time_point now = Clock::now();
        baud_ = hostBaud(master_);
        for (qmg2sim::SimOutput &out : model_.feed(bytes, baud_))
            queue_.push_back({now + std::chrono::milliseconds(out.delayMs), std::move(out.bytes)});
        const auto &commands = model_.commands();
        for (; printed_ < commands.size(); ++printed_)
            say("RX " + printable(commands[printed_]));
        if (model_.saveCount() != saves_) {
            saves_ = model_.saveCount();
            say("SAVED SV=" + std::to_string(model_.savedSV()) +
                " reading=" + std::to_string(model_.reading()));
        }
    }

    Clock::duration byteTime() const {
        const int baud = baud_ > 0 ? baud_ : 9600;
        return std::chrono::nanoseconds(10LL * 1000000000LL / baud);
    }

    // When the next byte of the queue may go out.
    std::optional<Clock::time_point> nextDue() const {
        if (queue_.empty())
            return std::nullopt;
        const Piece &p = queue_.front();
        if (!options_.pace)
            return p.due;
        return std::max(p.due, lineFree_) + byteTime();
    }

    std::optional<Clock::duration> nextWrite() const {
        if (!wire_.empty())
            return std::nullopt; // POLLOUT wakes us
        if (auto due = nextDue())
            return *due - Clock::now();
        return std::nullopt;
    }

    // Moves every byte that is due onto the wire and writes what the pty takes.
    void transmit() {
        const Clock::time_point now = Clock::now();
        for (auto due = nextDue(); due && *due <= now; due = nextDue()) {
            Piece &p = queue_.front();
            if (options_.pace) {
                wire_ += p.bytes[p.sent++];
                lineFree_ = *due;
            } else {
                wire_ += p.bytes.substr(p.sent);
                p.sent = p.bytes.size();
            }
            if (p.sent == p.bytes.size())
                queue_.pop_front();
        }
        while (!wire_.empty()) {
            const ssize_t n = write(master_, wire_.data(), wire_.size());
            if (n > 0) {
                wire_.erase(0, static_cast<std::size_t>(n));
            } else if (n < 0 && errno == EINTR) {
                continue;
            } else {
                if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
                    wire_.clear(); // the host went away; its close is seen next
                break;
            }
        }
    }

    int fail(const char *what) {
        std::fprintf(stderr, "qmg2-sim: %s: %s\n", what, std::strerror(errno));
        return 1;
    }

    const Options &options_;
    DeviceModel model_;
    int master_;
    sigset_t waitMask_{};
    std::deque<Piece> queue_;
    std::string wire_;
    Clock::time_point lineFree_{};
    int baud_ = 0;
    std::size_t printed_ = 0;
    int saves_ = 0;
    bool vanished_ = false;
};

// ---- pty and link ----------------------------------------------------------

int openMaster(std::string &slaveName) {
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0)
        return -1;
    char name[128];
    if (ptsname_r(master, name, sizeof name) != 0)
        return -1;
    slaveName = name;
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    fcntl(master, F_SETFD, FD_CLOEXEC);
    // Raw until the host configures it: a plain open() then passes bytes
    // unchanged. Opening the slave once also puts the master into the
    // hung-up state that tells "no host" until a host opens it.
    const int slave = open(name, O_RDWR | O_NOCTTY);
    if (slave < 0)
        return -1;
    termios t{};
    if (tcgetattr(slave, &t) == 0) {
        cfmakeraw(&t);
        cfsetspeed(&t, B9600);
        tcsetattr(slave, TCSANOW, &t);
    }
    close(slave);
    return master;
}

// Points `link` at `target`, replacing an earlier link atomically. Refuses
// to replace anything that is not a symbolic link.
bool makeLink(const std::string &link, const std::string &target) {
    struct stat st {};
    if (lstat(link.c_str(), &st) == 0 && !S_ISLNK(st.st_mode)) {
        std::fprintf(stderr, "qmg2-sim: %s exists and is not a link; not replacing it\n", link.c_str());
        return false;
    }
    const std::string temp = link + ".qmg2-sim." + std::to_string(getpid());
    unlink(temp.c_str());
    if (symlink(target.c_str(), temp.c_str()) != 0 || rename(temp.c_str(), link.c_str()) != 0) {
        std::fprintf(stderr, "qmg2-sim: cannot link %s: %s\n", link.c_str(), std::strerror(errno));
        unlink(temp.c_str());
        return false;
    }
    return true;
}

// Removes the link if it is still ours.
void removeLink(const std::string &link, const std::string &target) {
    char buffer[4096];
    const ssize_t n = readlink(link.c_str(), buffer, sizeof buffer - 1);
    if (n >= 0 && std::string(buffer, static_cast<std::size_t>(n)) == target)
        unlink(link.c_str());
}

} // namespace

int main(int argc, char **argv) {
    Options options;
    const int parsed = parseArgs(argc, argv, options);
    if (parsed <= 0)
        return parsed == 0 ? 0 : 2;

    // The stop signals stay blocked except inside ppoll(), so none is lost
    // between a test of the flag and the next wait.
    sigset_t stopSet, waitMask;
    sigemptyset(&stopSet);
    sigaddset(&stopSet, SIGINT);
    sigaddset(&stopSet, SIGTERM);
    sigaddset(&stopSet, SIGHUP);
    sigprocmask(SIG_BLOCK, &stopSet, &waitMask);
    sigdelset(&waitMask, SIGINT);
    sigdelset(&waitMask, SIGTERM);
    sigdelset(&waitMask, SIGHUP);
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    for (int s : {SIGINT, SIGTERM, SIGHUP})
        sigaction(s, &action, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    std::string slaveName;
    const int master = openMaster(slaveName);
    if (master < 0) {
        std::fprintf(stderr, "qmg2-sim: cannot open a pseudo-terminal: %s\n", std::strerror(errno));
        return 1;
    }
    const std::string link = options.dir + "/COM" + std::to_string(options.com);
    if (!makeLink(link, slaveName))
        return 1;
    say("READY " + link + " " + slaveName);

    Server server(options, master);
    server.setWaitMask(waitMask);
    const int code = server.run();
    removeLink(link, slaveName);
    close(master);
    if (server.vanished())
        say("UNPLUGGED");
    return code;
}
