// DeviceCommands.cpp - the acknowledged exchange, the numeric read, and the
// rules by which a device's line is read.
#include "comm/DeviceCommands.h"

#include "comm/HostDevComm.h"
#include "comm/SerialCom.h"
#include "programstate/QMGen2State.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace {

constexpr int kAttempts = 5;
constexpr uint32_t kFirstLineSeconds = 10;
constexpr int kFurtherWaits = 10;
constexpr uint32_t kFurtherLineSeconds = 5;
constexpr int kQuotedChars = 60; // of the device's line, before "..."

// The device names itself in this mark (the handshake's answer, its boot
// banner); no calibration command is ever answered with it.
constexpr std::string_view kDeviceMark = "QMG2";

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The line's text without its line end and the spaces around it.
std::string_view Trimmed(const char *line) {
    std::string_view t(line);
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
LineKind KindOf(const char *line, std::string_view command) {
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

struct Exchange {
    DeviceExchange *out;
    std::string_view command;
    void end(DeviceAnswer answer, const char *line = nullptr) {
        if (out == nullptr)
            return;
        out->answer = answer;
        if (line != nullptr)
            DEVICE_QuoteLine(line, out->line, sizeof out->line);
    }
};

// Before a command goes out: anything still unread answers no request.
bool UnreadInputBefore(Exchange &x) {
    const char *unread = nullptr;
    if (HOST_DEV_COMM_TakeUnreadInput(&unread) != 1)
        return false;
    x.end(DEVICE_UNASKED, unread);
    return true;
}

// After an answer that followed a re-send, the device may still answer the
// send it was thought to have missed: listen for it as long as the sends lay
// apart (a first-line wait), and a tick more.
bool SecondAnswerAfterReSend(Exchange &x) {
    const char *late = nullptr;
    if (WaitForReply(&late, kFirstLineSeconds + 1) != 1 || late == nullptr)
        return false;
    x.end(DEVICE_UNASKED, late);
    return true;
}

} // namespace

void DEVICE_QuoteLine(const char *line, char *out, int size) {
    if (size <= 0)
        return;
    std::string_view t(line != nullptr ? line : "");
    while (!t.empty() && (t.back() == '\r' || t.back() == '\n'))
        t.remove_suffix(1);
    int length = 0;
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
        if (shown == kQuotedChars || length + n + 4 > size) {
            std::snprintf(out + length, static_cast<size_t>(size - length), "...");
            return;
        }
        std::memcpy(out + length, piece, static_cast<size_t>(n));
        length += n;
        ++shown;
    }
    out[length] = '\0';
}

namespace {

enum class Listened { Acknowledged, SendAgain, Decided };

// The lines after one send of an acknowledged command, from `reply` on:
// an echo or any other line is listened past, up to the further waits.
Listened ListenForAck(Exchange &x, const char *reply, bool isSave) {
    const auto waitFurther = isSave ? WaitForReplyThroughStop : WaitForReply;
    for (int wait = 0;; ++wait) {
        const LineKind kind = reply != nullptr ? KindOf(reply, x.command) : LineKind::Other;
        if (kind == LineKind::Ack)
            return Listened::Acknowledged;
        if (kind == LineKind::Refusal || kind == LineKind::Unasked) {
            x.end(kind == LineKind::Refusal ? DEVICE_REFUSED : DEVICE_UNASKED, reply);
            return Listened::Decided;
        }
        // A wait ended without a line (a stop, a quit) counts as one of them.
        if (wait == kFurtherWaits || (!isSave && QMGen2_StopRequest == 1) ||
            waitFurther(&reply, kFurtherLineSeconds) == -1)
            return Listened::SendAgain;
    }
}

// How an acknowledged exchange that no line decided ends.
int EndAcknowledged(Exchange &x, bool acknowledged, bool isSave, bool linkBefore) {
    if (!isSave && QMGen2_StopRequest == 1) {
        x.end(DEVICE_STOPPED);
        return 1;
    }
    if (acknowledged) {
        x.end(DEVICE_ANSWERED);
        return 1;
    }
    // Nobody can know whether a save that went out over a link that is now
    // gone was made.
    if (isSave && linkBefore && (SerialCom_LinkUp() != 1 || QMGen2_QuitRequest == 1))
        x.end(DEVICE_LINK_LOST);
    else
        x.end(DEVICE_NOT_ANSWERED);
    return -1;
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

int DEVICE_AcknowledgedExchange(uint8_t code, int n, DeviceExchange *out) {
    const bool isSave = code == HOST_DEV_CMD_SV;
    char payload[16];
    const int length = std::snprintf(payload, sizeof payload, "%d", n);
    char command[24];
    std::snprintf(command, sizeof command, "%s%s", HOST_DEV_COMM_CommandPrefix(code), payload);
    BeginRecord(out, command);
    Exchange x{out, command};
    if (isSave && QMGen2_StopRequest == 1) {
        x.end(DEVICE_STOPPED);
        return 1;
    }
    if (UnreadInputBefore(x))
        return -1;

    // Once SV= has gone out the device saves whatever the operator does
    // next, so a stop no longer cuts its exchange short: its answer decides.
    const auto send = isSave ? SendCommandAndWaitReplyThroughStop : SendCommandAndWaitReply;
    const bool linkBefore = SerialCom_LinkUp() == 1;
    bool acknowledged = false;
    int sends = 0;
    for (int attempt = 0; attempt < kAttempts && !acknowledged; ++attempt) {
        const char *reply = nullptr;
        ++sends;
        if (send(code, payload, length, &reply, kFirstLineSeconds) == -1) {
            if (isSave && SerialCom_LinkUp() != 1)
                break; // the link is gone: sending again reaches nobody
            continue;  // silence: send again
        }
        if (reply == nullptr)
            break; // stopped or quit
        const Listened listened = ListenForAck(x, reply, isSave);
        if (listened == Listened::Decided)
            return -1;
        acknowledged = listened == Listened::Acknowledged;
    }
    if (acknowledged && sends > 1 && !isSave && QMGen2_StopRequest != 1 && SecondAnswerAfterReSend(x))
        return -1;
    return EndAcknowledged(x, acknowledged, isSave, linkBefore);
}

int DEVICE_NumericRead(uint8_t code, uint32_t *value, DeviceExchange *out) {
    const std::string_view command = HOST_DEV_COMM_CommandPrefix(code);
    BeginRecord(out, command);
    Exchange x{out, command};
    const auto fail = [value] {
        *value = 0;
        return -1;
    };
    if (UnreadInputBefore(x))
        return fail();
    long long reading = 0;
    bool taken = false;
    int sends = 0;
    for (int attempt = 0; attempt < kAttempts && !taken; ++attempt) {
        const char *reply = nullptr;
        ++sends;
        if (SendCommandAndWaitReply(code, nullptr, 0, &reply, kFirstLineSeconds) != 1 || reply == nullptr)
            continue; // silence, or stopped or quit: send again
        for (int wait = 0; reply != nullptr && KindOf(reply, command) == LineKind::Echo; ++wait)
            if (wait == kFurtherWaits || WaitForReply(&reply, kFurtherLineSeconds) != 1)
                reply = nullptr;
        if (reply == nullptr)
            continue;
        if (!ReadInteger(Trimmed(reply), &reading)) {
            x.end(KindOf(reply, command) == LineKind::Unasked ? DEVICE_UNASKED : DEVICE_NOT_A_READING, reply);
            return fail();
        }
        taken = true;
    }
    if (taken && sends > 1 && QMGen2_StopRequest != 1 && SecondAnswerAfterReSend(x))
        return fail();
    if (QMGen2_StopRequest == 1) {
        x.end(DEVICE_STOPPED);
        return 1;
    }
    if (!taken) {
        x.end(DEVICE_NOT_ANSWERED);
        return fail();
    }
    x.end(DEVICE_ANSWERED);
    *value = static_cast<uint32_t>(static_cast<int32_t>(reading));
    return 1;
}
