// DeviceCommands.cpp - the acknowledged exchange, the numeric read, and the
// rules by which a device's line is read.
//
// Invariant: stoppedOutstanding counts the sends whose answer a stop kept
// the exchange from waiting for; only CollectStoppedAnswers (and a
// new Init of the link) brings it back to 0.
#include "comm/DeviceCommands.h"

#include "comm/HostDevComm.h"
#include "comm/SerialCom.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace comm {

namespace {

constexpr int kAttempts = 5;
constexpr uint32_t kFirstLineSeconds = 10;
constexpr int kFurtherWaits = 10;
constexpr uint32_t kFurtherLineSeconds = 5;
constexpr int kQuotedChars = 60; // of the device's line, before "..."
// How long each answer of a stopped request is waited for: a device answers
// within a fraction of a second; one that is silent keeps the panel waiting
// no longer than this after a stop.
constexpr uint32_t kStoppedAnswerSeconds = 2;

// The device names itself in this mark (the handshake's answer, its boot
// banner); no calibration command is ever answered with it.
constexpr std::string_view kDeviceMark = "QMG2";

int stoppedOutstanding = 0;

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The line's bytes: those that the link assembled when `reply` is its line
// (so that a NUL inside it is seen), else the text up to its NUL.
std::string_view BytesOf(const char *reply) {
    const char *bytes = nullptr;
    const int length = LineBytes(&bytes);
    if (reply != nullptr && reply == bytes && length >= 0)
        return std::string_view(bytes, static_cast<size_t>(length));
    return std::string_view(reply != nullptr ? reply : "");
}

std::string_view WithoutLineEnd(std::string_view t) {
    while (!t.empty() && (t.back() == '\r' || t.back() == '\n'))
        t.remove_suffix(1);
    return t;
}

// A NUL, a tab, a CR inside the line or any other control byte.
bool HoldsControlByte(std::string_view line) {
    for (char ch : WithoutLineEnd(line)) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7F)
            return true;
    }
    return false;
}

// The line's text without its line end and the spaces around it.
std::string_view Trimmed(std::string_view t) {
    while (!t.empty() && IsBlank(t.front()))
        t.remove_prefix(1);
    while (!t.empty() && IsBlank(t.back()))
        t.remove_suffix(1);
    return t;
}

bool StartsWith(std::string_view t, std::string_view prefix) {
    return t.substr(0, prefix.size()) == prefix;
}

enum class LineKind { Ack, Refusal, Unasked, Echo, Other };

// What a line says in answer to `command` (its text without CR).
LineKind KindOf(std::string_view line, std::string_view command) {
    const std::string_view t = Trimmed(line);
    if (t == "ACK")
        return LineKind::Ack;
    if (t == command)
        return LineKind::Echo;
    if (t.find(kDeviceMark) != std::string_view::npos)
        return LineKind::Unasked;
    static const std::string_view refusals[] = {"NAK", "NACK", "ERR", "FAIL"};
    for (std::string_view word : refusals)
        if (StartsWith(t, word))
            return LineKind::Refusal;
    // ACK beside or inside other text ("ACKERR", "ERR ACK", "xACKx").
    if (t.find("ACK") != std::string_view::npos)
        return LineKind::Refusal;
    return LineKind::Other;
}

// A whole decimal integer that fits an int: an optional minus, digits only.
bool ReadInteger(std::string_view t, long long *value) {
    bool negative = false;
    if (!t.empty() && t.front() == '-') {
        negative = true;
        t.remove_prefix(1);
    }
    if (t.empty() || t.size() > 10)
        return false;
    long long v = 0;
    for (char c : t) {
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + (c - '0');
    }
    v = negative ? -v : v;
    if (v < INT_MIN || v > INT_MAX)
        return false;
    *value = v;
    return true;
}

// The exchange in progress, and the caller's record of it (when asked for).
struct Running {
    DeviceExchange *out;
    std::string_view command;
    Answer answer = Answer::NotAnswered;
    Answer end(Answer how, std::string_view line = {}) {
        answer = how;
        if (out == nullptr)
            return how;
        out->answer = how;
        if (line.data() != nullptr)
            QuoteLine(line.data(), out->line, sizeof out->line, static_cast<int>(line.size()));
        return how;
    }
};

WaitRule RuleFor(StopRule rule, uint32_t seconds) {
    return WaitRule{seconds, rule == StopRule::EndsWaits};
}

bool StopEnds(StopRule rule) {
    return rule == StopRule::EndsWaits && StopRequested();
}

// Before a command goes out: anything still unread answers no request.
bool UnreadInputBefore(Running &x) {
    const char *unread = nullptr;
    if (!TakeUnreadInput(&unread))
        return false;
    x.end(Answer::Unasked, BytesOf(unread));
    return true;
}

// After an answer that followed a re-send, the device may still answer the
// send it was thought to have missed: listen for it as long as the sends lay
// apart (a first-line wait), and a tick more.
bool SecondAnswerAfterReSend(Running &x) {
    const char *late = nullptr;
    if (WaitForReply(&late, kFirstLineSeconds + 1) != 1 || late == nullptr)
        return false;
    x.end(Answer::Unasked, BytesOf(late));
    return true;
}

} // namespace

StopRule StopRuleOf(uint8_t code) {
    return code == HOST_DEV_CMD_SV ? StopRule::ThroughSave : StopRule::EndsWaits;
}

void QuoteLine(const char *line, char *out, int size, int length) {
    if (size <= 0)
        return;
    std::string_view t = line == nullptr ? std::string_view()
                         : length < 0    ? std::string_view(line)
                                         : std::string_view(line, static_cast<size_t>(length));
    t = WithoutLineEnd(t);
    int used = 0;
    int shown = 0;
    for (char ch : t) {
        const unsigned char c = static_cast<unsigned char>(ch);
        char piece[8];
        if (c == '"' || c == '\\')
            std::snprintf(piece, sizeof piece, "\\%c", c);
        else if (c >= 0x20 && c < 0x7F)
            std::snprintf(piece, sizeof piece, "%c", c);
        else
            std::snprintf(piece, sizeof piece, "\\x%02X", c);
        const int n = static_cast<int>(std::strlen(piece));
        if (shown == kQuotedChars || used + n + 4 > size) {
            std::snprintf(out + used, static_cast<size_t>(size - used), "...");
            return;
        }
        std::memcpy(out + used, piece, static_cast<size_t>(n));
        used += n;
        ++shown;
    }
    out[used] = '\0';
}

bool LooksLikeVersion(const char *line, int length) {
    if (line == nullptr || length <= 0)
        return false;
    const std::string_view t = WithoutLineEnd(std::string_view(line, static_cast<size_t>(length)));
    static constexpr std::string_view punctuation = " .-_+/():";
    bool digit = false;
    for (char c : t) {
        const bool alnum = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        if (!alnum && punctuation.find(c) == std::string_view::npos)
            return false;
        digit = digit || (c >= '0' && c <= '9');
    }
    return digit && !Trimmed(t).empty();
}

namespace {

enum class Listened { Acknowledged, SendAgain, Decided };

// The lines after one send of an acknowledged command, from `reply` on:
// an echo or any other line is listened past, up to the further waits.
Listened ListenForAck(Running &x, const char *reply, StopRule rule) {
    for (int wait = 0;; ++wait) {
        const std::string_view line = BytesOf(reply);
        const LineKind kind = reply != nullptr ? KindOf(line, x.command) : LineKind::Other;
        if (kind == LineKind::Ack)
            return Listened::Acknowledged;
        if (kind == LineKind::Refusal || kind == LineKind::Unasked) {
            x.end(kind == LineKind::Refusal ? Answer::Refused : Answer::Unasked, line);
            return Listened::Decided;
        }
        // A stop ends the further waits (the next attempt's send is then
        // not waited for); a wait ended without a line counts as one of them.
        if (wait == kFurtherWaits || StopEnds(rule) ||
            WaitForLine(&reply, RuleFor(rule, kFurtherLineSeconds)) == Waited::TimedOut)
            return Listened::SendAgain;
    }
}

// How an acknowledged exchange that no line decided ends.
Answer EndAcknowledged(Running &x, bool acknowledged, StopRule rule, bool linkBefore) {
    if (StopEnds(rule))
        return x.end(Answer::Stopped);
    if (acknowledged)
        return x.end(Answer::Answered);
    // Nobody can know whether a save that went out over a link that is now
    // gone was made.
    if (rule == StopRule::ThroughSave && linkBefore && (!LinkUp() || QuitRequested()))
        return x.end(Answer::LinkLost);
    return x.end(Answer::NotAnswered);
}

// The caller's record of the exchange, emptied and named after the command.
void BeginRecord(DeviceExchange *out, std::string_view command) {
    if (out == nullptr)
        return;
    *out = DeviceExchange{};
    std::snprintf(out->command, sizeof out->command, "%.*s", static_cast<int>(command.size()),
                  command.data());
}

} // namespace

Answer AcknowledgedExchange(uint8_t code, int n, DeviceExchange *out) {
    const StopRule rule = StopRuleOf(code);
    char payload[16];
    const int length = std::snprintf(payload, sizeof payload, "%d", n);
    char command[24];
    std::snprintf(command, sizeof command, "%s%s", CommandPrefix(code), payload);
    BeginRecord(out, command);
    Running x{out, command};
    // A save is never begun under a stop; once it is out, a stop no longer
    // cuts it short.
    if (rule == StopRule::ThroughSave && StopRequested())
        return x.end(Answer::Stopped);
    if (UnreadInputBefore(x))
        return x.answer;

    const bool linkBefore = LinkUp();
    bool acknowledged = false;
    int sends = 0;
    for (int attempt = 0; attempt < kAttempts && !acknowledged; ++attempt) {
        const char *reply = nullptr;
        ++sends;
        if (SendAndWait(code, payload, length, &reply, RuleFor(rule, kFirstLineSeconds)) ==
            Waited::TimedOut) {
            if (rule == StopRule::ThroughSave && !LinkUp())
                break; // the link is gone: sending again reaches nobody
            continue;  // silence: send again
        }
        if (reply == nullptr) {
            stoppedOutstanding += StopEnds(rule) ? 1 : 0;
            break; // stopped or quit
        }
        const Listened listened = ListenForAck(x, reply, rule);
        if (listened == Listened::Decided)
            return x.answer;
        acknowledged = listened == Listened::Acknowledged;
    }
    if (acknowledged && sends > 1 && !StopEnds(rule) && SecondAnswerAfterReSend(x))
        return x.answer;
    return EndAcknowledged(x, acknowledged, rule, linkBefore);
}

Answer NumericRead(uint8_t code, uint32_t *value, DeviceExchange *out, StopRule rule) {
    const std::string_view command = CommandPrefix(code);
    BeginRecord(out, command);
    Running x{out, command};
    const auto fail = [value, &x] {
        *value = 0;
        return x.answer;
    };
    if (UnreadInputBefore(x))
        return fail();
    long long reading = 0;
    bool taken = false;
    int sends = 0;
    for (int attempt = 0; attempt < kAttempts && !taken; ++attempt) {
        const char *reply = nullptr;
        ++sends;
        if (SendAndWait(code, nullptr, 0, &reply, RuleFor(rule, kFirstLineSeconds)) != Waited::Line) {
            stoppedOutstanding += reply == nullptr && StopEnds(rule) ? 1 : 0;
            continue; // silence, or stopped or quit: send again
        }
        for (int wait = 0; reply != nullptr && KindOf(BytesOf(reply), command) == LineKind::Echo; ++wait)
            if (wait == kFurtherWaits ||
                WaitForLine(&reply, RuleFor(rule, kFurtherLineSeconds)) == Waited::TimedOut) {
                reply = nullptr;
            } else if (reply == nullptr) {
                stoppedOutstanding += StopEnds(rule) ? 1 : 0; // the reading after the echo is to come
            }
        if (reply == nullptr)
            continue;
        const std::string_view line = BytesOf(reply);
        if (HoldsControlByte(line) || !ReadInteger(Trimmed(line), &reading)) {
            x.end(KindOf(line, command) == LineKind::Unasked ? Answer::Unasked : Answer::NotAReading, line);
            return fail();
        }
        taken = true;
    }
    if (taken && sends > 1 && !StopEnds(rule) && SecondAnswerAfterReSend(x))
        return fail();
    if (StopEnds(rule))
        return x.end(Answer::Stopped);
    if (!taken) {
        x.end(Answer::NotAnswered);
        return fail();
    }
    *value = static_cast<uint32_t>(static_cast<int32_t>(reading));
    return x.end(Answer::Answered);
}

Answer ListenAfterSave(uint32_t seconds, DeviceExchange *out) {
    BeginRecord(out, CommandPrefix(HOST_DEV_CMD_SV));
    Running x{out, ""};
    const char *line = nullptr;
    if (WaitForLine(&line, RuleFor(StopRule::ThroughSave, seconds)) != Waited::Line)
        return x.end(Answer::Answered);
    return x.end(Answer::AfterSave, BytesOf(line));
}

void CollectStoppedAnswers(void) {
    if (stoppedOutstanding == 0)
        return;
    // An answer is an acknowledgement or a number; an echo or other line
    // around it is taken along. A silence ends the collection early.
    int answers = 0;
    for (int lines = 0; answers < stoppedOutstanding && lines < 4 * stoppedOutstanding; ++lines) {
        const char *line = nullptr;
        if (WaitForLine(&line, RuleFor(StopRule::ThroughSave, kStoppedAnswerSeconds)) != Waited::Line)
            break;
        const std::string_view t = Trimmed(BytesOf(line));
        long long number = 0;
        answers += t == "ACK" || ReadInteger(t, &number) ? 1 : 0;
    }
    stoppedOutstanding = 0;
    DiscardStaleInput();
}

int StoppedAnswersOutstanding(void) {
    return stoppedOutstanding;
}

} // namespace comm
