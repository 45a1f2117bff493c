// Fuzz target: the whole program on the in-memory platform, connected to a
// device whose every reply, delay, silence, echo, duplicate and stray line
// the input chooses, runs one to three blank and solution calibrations with
// the operator's entry and Stop at chosen moments. After each run the rules
// of CalibrationTruth.h judge what the panel, the wire and the record show.
//
// The device keeps a true state (a reading per channel that IDP= and DDP=
// move by an amount the input chooses, its GB value, its saves) and tells
// the truth about it whenever it gives a value: a reading is the one it has
// when it speaks. Its misbehaviour is in timing and in extra lines. Stray
// lines that begin with a number are never sent while the last command it
// received is RS or GB, and no stray line or noise holds "ACK": such a line
// would be indistinguishable from an answer, to any program; for the same
// reason a late RS, GB or VER answer is lost once another command has
// reached the device. Replies come at most 12 s late, and the operator waits
// at least 13 s between runs.
//
// Input: a script (device state, version, runs, for each run the button,
// the idle time before it, the entry, Stop, a retyped entry), then three
// bytes per command the device receives (what it does with it). An input
// that runs out reads as zeros: a well-behaved device from there on.
#include "CalibrationTruth.h"
#include "FuzzScratch.h"
#include "MemPlatform.h"
#include "console/QMGen2Main.h"
#include "platform/ui.h"
#include "programstate/QMGen2State.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kPort = 1;
constexpr long long kMaxReplyDelayMs = 12000;
constexpr long long kIdleAfterMs = 13000;
const char kRecordFile[] = "rec/QMG2_Calibration_Record.csv";
const char kSettings[] = "QMG2 Test Information\r\n\r\nCom Port: 1\r\nBaud Rate: 2400\r\n"
                         "Operator's Name: Fuzz\r\nCertificate Storage Location: rec\r\n"
                         "Product's Name: QM\r\nPart Number: 1\r\nBlank Current (mA): 4.0\r\n"
                         "Solution Current (mA): 14.9\r\n";

const char *const kVersions[] = {"2.07.013", "V1.11", "QMG2 2.0", ""};
const char *const kEntries[] = {"14.9", "6", "19.5", " 1 2 . 5", "12.5.3", "5.99", "19.51", "",
                                "abc",  ".", "  ",   "14.9\0x",  ".5",     "17",   "8.25",  "10"};
// Lines a device may put on the line on its own.
const char *const kStrayLines[] = {"x",   "BOOT OK",  "ERR",      "ack", "QMG2 ready", "",
                                   "NAK", "?",        "\x80\xff", "RS",  "SV=2",       "IDP=20",
                                   "5",   "2.07.013", "  57",     "-5"};
const char kNoiseBytes[] = "xyz~!#\x7f\x80\xfe"; // no digit, sign, space, line end or letter of ACK

bool BeginsWithNumber(const std::string &line) {
    size_t i = line.find_first_not_of(" \t\r\n\v\f");
    if (i != std::string::npos && (line[i] == '+' || line[i] == '-'))
        ++i;
    return i < line.size() && line[i] >= '0' && line[i] <= '9';
}

class Input {
  public:
    Input(const uint8_t *data, size_t size) : data_(data), size_(size) {}
    uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
    unsigned Word() { return Byte() | (Byte() << 8u); }

  private:
    const uint8_t *data_;
    size_t size_;
    size_t at_ = 0;
};

// The device behind COM1.
class FuzzedDevice {
  public:
    explicit FuzzedDevice(Input &in) : in_(in) {}

    uint32_t gb = 0;
    int readings[3] = {0, 0, 0}; // by channel 1 (blank), 2 (solution)
    int selected = 2;
    std::string version;
    std::vector<truth::WireCommand> commands;
    std::vector<truth::DeviceLine> lines;
    std::function<void()> onCommand;      // after each command received
    std::vector<truth::DeviceSave> saves; // every SV= the device acted on

    void Write(const std::string &bytes) {
        for (char c : bytes) {
            if (c == '\n')
                continue;
            if (c != '\r') {
                if (pending_.size() < 256)
                    pending_.push_back(c);
                continue;
            }
            commands.push_back({mem::NowMs(), pending_});
            Handle(pending_);
            pending_.clear();
            if (onCommand)
                onCommand();
        }
    }

  private:
    struct Reply {
        std::string text;
        bool isValue = false;
    };

    static int Payload(const std::string &command, size_t from) { return std::atoi(command.c_str() + from); }

    void Adjust(int sign, int k, uint8_t effect) {
        const int multiplier = effect % 4;
        const int drift = (effect / 4) % 7 - 3;
        int &r = readings[selected];
        r = std::clamp(r + sign * k * multiplier + drift, 0, 1023);
    }

    void Handle(const std::string &command) {
        if (command == "PC2DEV") { // the handshake always works: the runs are what is fuzzed
            Emit(5, "QMG2 Quillmere Gen2\r\n", command, false);
            return;
        }
        const uint8_t how = in_.Byte();
        const long long delay = std::min<long long>(in_.Byte() * 50LL, kMaxReplyDelayMs);
        const uint8_t extra = in_.Byte();
        const bool numeric = command == "RS" || command == "GB";
        readInProgress_ = numeric;
        if (command.rfind("SDP=", 0) == 0) {
            const int n = Payload(command, 4);
            if (n == 1 || n == 2)
                selected = n;
        } else if (command.rfind("IDP=", 0) == 0) {
            Adjust(-1, Payload(command, 4), extra);
        } else if (command.rfind("DDP=", 0) == 0) {
            Adjust(1, Payload(command, 4), extra);
        } else if (command.rfind("SV=", 0) == 0) {
            saves.push_back({Payload(command, 3), selected, static_cast<uint32_t>(readings[selected])});
        } else if (!(numeric || command == "VER")) {
            return; // not understood: no reply
        }
        const bool isAckCommand = !numeric && command != "VER";
        const int kind = how % 8;
        if (kind == 1)
            return;     // silent
        if (how & 0x10) // joins the reply's line
            Emit(delay, std::string(1 + how % 3, kNoiseBytes[extra % (sizeof kNoiseBytes - 1)]), "", false);
        if (kind == 2)
            Emit(0, command + "\r\n", "", false); // echo
        const char *end = kind == 4 ? "\r" : "\r\n";
        if (kind == 5) {
            Emit(delay, std::string(isAckCommand ? "ack" : "ERR") + end, command, false);
        } else {
            for (int copy = 0; copy < (kind == 3 ? 2 : 1); ++copy)
                EmitReply(delay, command, end);
        }
        if (how & 0x20)
            Emit(delay + extra * 13LL, std::string(kStrayLines[(how / 64 + extra) % 16]) + "\r\n", "", false);
    }

    // The answer is made when it is sent, so that a reading is the one the
    // device has then.
    void EmitReply(long long delay, const std::string &command, const char *end) {
        const std::string lineEnd = end;
        mem::At(mem::NowMs() + delay, [this, command, lineEnd] {
            // A value that comes after the next command reached the device
            // would pass for that command's answer: such a late one is lost.
            const bool carriesValue = command == "RS" || command == "GB" || command == "VER";
            if (carriesValue && (commands.empty() || commands.back().text != command))
                return;
            std::string text;
            uint32_t value = 0;
            if (command == "RS")
                text = std::to_string(value = static_cast<uint32_t>(readings[selected]));
            else if (command == "GB")
                text = std::to_string(value = gb);
            else if (command == "VER")
                text = version;
            else
                text = "ACK";
            Send(text + lineEnd, command, command == "RS" || command == "GB", value);
        });
    }

    void Emit(long long delay, const std::string &bytes, const std::string &answers, bool isValue) {
        mem::At(mem::NowMs() + delay, [this, bytes, answers, isValue] {
            // A line beginning with a number while a read may still wait (the
            // last command was RS or GB: its answer may have been lost in noise
            // or joined to another line) would be its answer to anyone: the
            // device sends noise instead.
            if (answers.empty() && readInProgress_ && BeginsWithNumber(bytes))
                Send("x\r\n", "", false, 0);
            else
                Send(bytes, answers, isValue, 0);
        });
    }

    void Send(const std::string &bytes, const std::string &answers, bool isValue, uint32_t value) {
        truth::DeviceLine line{mem::NowMs(), commands.size(), bytes, answers, isValue, value};
        lines.push_back(line);
        mem::DeliverBytes(kPort, bytes, mem::NowMs());
    }

    Input &in_;
    std::string pending_;
    bool readInProgress_ = false;
};

// The record's header row, split into its column names.
std::vector<std::string> RecordHeader() {
    std::ifstream in(kRecordFile, std::ios::binary);
    std::string line;
    std::getline(in, line);
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return truth::CsvFields(line);
}

std::vector<std::vector<std::string>> RecordRows() {
    std::ifstream in(kRecordFile, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    const std::string text = s.str();
    std::vector<std::vector<std::string>> rows;
    size_t at = text.find("\r\n"); // after the header
    while (at != std::string::npos && at + 2 < text.size()) {
        const size_t end = text.find("\r\n", at + 2);
        rows.push_back(truth::CsvFields(text.substr(at + 2, end == std::string::npos ? end : end - at - 2)));
        at = end;
    }
    return rows;
}

// What the operator was told, without the line under it that says what to
// do (which the record does not keep): the message box's or a popup's text.
std::string WithoutWhatToDo(const std::string &text) {
    const size_t lineBreak = text.find('\n');
    if (lineBreak == std::string::npos)
        return text;
    const std::string first = text.substr(0, lineBreak);
    const char *whatToDo = QMGen2_WhatToDo(first.c_str());
    const size_t length = whatToDo != nullptr ? std::strlen(whatToDo) : 0;
    if (whatToDo == nullptr || text.compare(lineBreak + 1, length, whatToDo) != 0)
        return text;
    return first + text.substr(lineBreak + 1 + length); // the lines after it, if any
}

std::string Entry(Input &in) {
    const uint8_t choice = in.Byte();
    if (choice < 16 * 12) {
        const std::string_view entry =
            choice % 16 == 11 ? std::string_view("14.9\0x", 6) : kEntries[choice % 16];
        return std::string(entry);
    }
    std::string raw; // a few bytes of the input's own
    for (int n = choice % 8; n > 0; --n)
        raw.push_back(static_cast<char>(in.Byte()));
    return raw;
}

[[noreturn]] void Report(const truth::RunObservation &run, const std::vector<std::string> &violations) {
    std::fprintf(stderr, "%s calibration, entry \"%s\", GB %u, pressed at %lld ms, ended at %lld ms\n",
                 run.procedure == truth::Procedure::Blank ? "blank" : "solution", run.entry.c_str(), run.gb,
                 run.pressMs, run.endMs);
    for (const truth::WireCommand &c : run.commands) {
        const bool stop =
            run.stopAfterCommands && &c - run.commands.data() == static_cast<long>(*run.stopAfterCommands);
        std::fprintf(stderr, "%s  %8lld > %s\n", stop ? "  (Stop)\n" : "", c.atMs, c.text.c_str());
    }
    for (const truth::DeviceLine &l : run.lines) {
        std::string shown;
        for (char ch : l.bytes)
            shown += ch == '\r' ? std::string("\\r") : ch == '\n' ? std::string("\\n") : std::string(1, ch);
        std::fprintf(stderr, "  %8lld < %s%s\n", l.atMs, shown.c_str(), l.answers.empty() ? " (stray)" : "");
    }
    std::fprintf(stderr, "panel: \"%s\", colour %06X\n", run.message.c_str(), run.indicatorColour);
    for (const std::string &v : violations)
        std::fprintf(stderr, "UNTRUE: %s\n", v.c_str());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
    fuzzscratch::Enter(argc, argv, "qmg2-fuzz-calibration");
    const fs::path scratch = fuzzscratch::ScratchPath();
    for (const auto &entry : fs::directory_iterator(fs::path(QMG2_SOURCE_DIR) / "resources"))
        if (entry.path().extension() == ".uir")
            fs::copy_file(entry.path(), scratch / entry.path().filename(),
                          fs::copy_options::overwrite_existing);
    fs::create_directory(scratch / "rec");
    return 0;
}

// One calibration run of the input: which, after how long, with what entry,
// and when the operator presses Stop or retypes the entry.
struct Script {
    bool blank;
    long long idleMs;
    std::string entry;
    int stopAfter; // -1 no Stop
    long long stopDelayMs;
    long long retypeAtMs; // -1 none
    std::string retyped;
};

Script ReadScript(Input &in) {
    Script s;
    s.blank = in.Byte() % 2 == 0;
    s.idleMs = kIdleAfterMs + in.Byte() * 250LL;
    s.entry = Entry(in);
    const uint8_t stop = in.Byte();
    s.stopAfter = stop < 128 ? -1 : stop % 64;
    s.stopDelayMs = in.Byte() * 100LL;
    const uint8_t retype = in.Byte();
    s.retypeAtMs = retype < 200 ? -1 : (retype - 200) * 1000LL;
    s.retyped = s.retypeAtMs >= 0 ? Entry(in) : std::string();
    return s;
}

// Runs one script as the operator would, observes what everyone outside the
// program can see, and reports the rules the run breaks. `runNumberNow` is
// the number of the run in progress, so that an action scheduled for this
// run does nothing once a later one has begun.
void RunAndJudge(FuzzedDevice &device, const Script &s, int runNumber, const int &runNumberNow) {
    mem::RunFor(s.idleMs);
    truth::RunObservation run;
    run.procedure = s.blank ? truth::Procedure::Blank : truth::Procedure::Solution;
    run.gb = device.gb;
    const int button = s.blank ? PANEL_BLANK_CAL : PANEL_SOLUTION_CAL;
    if (!mem::Enabled(QMGen2_PanelHandle, button))
        std::abort(); // a run that ended leaves its buttons enabled
    mem::SetEntryText(QMGen2_PanelHandle, PANEL_SOLUTION_CURRENT, s.entry);
    run.entry = mem::TextOf(QMGen2_PanelHandle, PANEL_SOLUTION_CURRENT);
    const size_t commandsBefore = device.commands.size();
    const size_t linesBefore = device.lines.size();
    const size_t popupsBefore = mem::Popups().size();
    const size_t rowsBefore = RecordRows().size();
    const size_t savesBefore = device.saves.size();

    auto pressStop = [&run, &device, commandsBefore, runNumber, &runNumberNow] {
        if (runNumberNow != runNumber || !mem::Enabled(QMGen2_PanelHandle, PANEL_STOP_CAL))
            return;
        if (!run.stopAfterCommands)
            run.stopAfterCommands = device.commands.size() - commandsBefore;
        mem::Press(QMGen2_PanelHandle, PANEL_STOP_CAL);
    };
    device.onCommand = [&, stopAfter = s.stopAfter, delay = s.stopDelayMs] {
        if (stopAfter > 0 && device.commands.size() - commandsBefore == static_cast<size_t>(stopAfter))
            mem::At(mem::NowMs() + delay, pressStop);
    };
    run.pressMs = mem::NowMs();
    if (s.stopAfter == 0)
        mem::At(run.pressMs + s.stopDelayMs, pressStop);
    if (s.retypeAtMs >= 0)
        mem::At(run.pressMs + s.retypeAtMs, [retyped = s.retyped, runNumber, &runNumberNow] {
            if (runNumberNow == runNumber)
                mem::SetEntryText(QMGen2_PanelHandle, PANEL_SOLUTION_CURRENT, retyped);
        });
    mem::Press(QMGen2_PanelHandle, button);
    device.onCommand = nullptr; // it refers to this run
    run.endMs = mem::NowMs();
    run.commands.assign(device.commands.begin() + static_cast<long>(commandsBefore), device.commands.end());
    run.lines.assign(device.lines.begin() + static_cast<long>(linesBefore), device.lines.end());
    for (truth::DeviceLine &line : run.lines)
        line.afterCommands -= std::min(line.afterCommands, commandsBefore);
    run.deviceSaves = static_cast<int>(device.saves.size() - savesBefore);
    if (run.deviceSaves > 0)
        run.deviceSave = device.saves[savesBefore];
    run.message = WithoutWhatToDo(mem::TextOf(QMGen2_PanelHandle, PANEL_MESSAGES));
    run.indicatorColour =
        mem::OnColor(QMGen2_PanelHandle, s.blank ? PANEL_BLANK_CAL_LED : PANEL_SOLUTION_CAL_LED);
    for (size_t i = popupsBefore; i < mem::Popups().size(); ++i)
        run.popupMessages.push_back(WithoutWhatToDo(mem::Popups()[i].message));
    const std::vector<std::vector<std::string>> rows = RecordRows();
    run.recordHeader = RecordHeader();
    run.newRecordRows.assign(rows.begin() + static_cast<long>(std::min(rowsBefore, rows.size())), rows.end());

    const std::vector<std::string> violations = truth::Violations(run);
    if (!violations.empty())
        Report(run, violations);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzzscratch::UseScratch();
    Input in(data, size);
    mem::Reset();
    mem::SetVirtualTimeLimit(100LL * 3600 * 1000);
    std::ofstream("QMGEN2_Test_Info.txt", std::ios::binary | std::ios::trunc) << kSettings;
    fs::remove_all("rec"); // the record and the certificates of the input before
    fs::create_directory("rec");

    FuzzedDevice device(in);
    device.gb = in.Word() % 1024;
    device.readings[1] = static_cast<int>(in.Word() % 400);
    device.readings[2] = static_cast<int>(in.Word() % 1024);
    device.version = kVersions[in.Byte() % 4];
    const int runs = 1 + in.Byte() % 3;
    std::vector<Script> scripts;
    for (int i = 0; i < runs; ++i)
        scripts.push_back(ReadScript(in));

    mem::AttachListener(kPort, [&device](const std::string &bytes) { device.Write(bytes); });
    char name[] = "QuillmereGen2";
    char *argv[] = {name, nullptr};
    if (QMGen2_StartUp(1, argv) != 1)
        std::abort();
    mem::Press(QMGen2_PanelHandle, PANEL_CONNECT);
    if (QMGen2_DeviceConnected != 1)
        std::abort(); // the handshake is always answered

    int runNumber = 0;
    for (const Script &s : scripts) {
        ++runNumber;
        RunAndJudge(device, s, runNumber, runNumber);
    }
    QMGen2_ShutDown();
    mem::Reset();
    return 0;
}
