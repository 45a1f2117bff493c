// DeviceCommands.cpp - the acknowledged exchange and the numeric read.
#include "comm/DeviceCommands.h"

#include "comm/HostDevComm.h"
#include "programstate/QMGen2State.h"

#include <cctype>
#include <climits>
#include <cstdio>

namespace {

constexpr int kAttempts = 5;
constexpr uint32_t kFirstLineSeconds = 10;
constexpr int kFurtherWaits = 10;
constexpr uint32_t kFurtherLineSeconds = 5;
constexpr char kAck[] = "ACK";

// Reads a decimal number from the start of a line the way "%d" does:
// white space (CR and LF included) skipped, an optional sign, digits. A line
// without a number gives 0; a number beyond int saturates instead of
// overflowing.
int readLeadingNumber(const char *line) {
    const unsigned char *p = reinterpret_cast<const unsigned char *>(line);
    while (std::isspace(*p))
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    long long value = 0;
    for (; std::isdigit(*p); ++p) {
        value = value * 10 + (*p - '0');
        if (value > static_cast<long long>(INT_MAX) + 1)
            value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative)
        value = -value;
    if (value > INT_MAX)
        value = INT_MAX;
    return static_cast<int>(value);
}

// Whether "%d" finds a number at the start of the line: white space, an
// optional sign, then a digit.
bool beginsWithNumber(const char *line) {
    const unsigned char *p = reinterpret_cast<const unsigned char *>(line);
    while (std::isspace(*p))
        ++p;
    if (*p == '+' || *p == '-')
        ++p;
    return std::isdigit(*p) != 0;
}

} // namespace

int DEVICE_AcknowledgedExchange(uint8_t code, int n) {
    const bool isSave = code == HOST_DEV_CMD_SV;
    if (isSave && QMGen2_StopRequest == 1)
        return 1;
    char payload[16];
    int length = std::snprintf(payload, sizeof payload, "%d", n);
    HOST_DEV_COMM_DiscardStaleInput();

    // Once SV= has gone out the device saves whatever the operator does
    // next, so a stop no longer cuts its exchange short: its answer decides.
    const auto send = isSave ? SendCommandAndWaitReplyThroughStop : SendCommandAndWaitReply;
    const auto waitFurther = isSave ? WaitForReplyThroughStop : WaitForReply;
    bool acknowledged = false;
    for (int attempt = 0; attempt < kAttempts && !acknowledged; ++attempt) {
        const char *reply = nullptr;
        int result = send(code, payload, length, &reply, kFirstLineSeconds);
        if (result == -1)
            continue; // silence: send again
        if (reply == nullptr)
            break; // stopped or quit
        if (CheckReplyPattern(reply, kAck, 3) == 1) {
            acknowledged = true;
            break;
        }
        // Something else came first (an echo, a late line): listen on.
        for (int wait = 0; wait < kFurtherWaits; ++wait) {
            if (!isSave && QMGen2_StopRequest == 1)
                break;
            if (waitFurther(&reply, kFurtherLineSeconds) == -1)
                break;
            if (reply != nullptr && CheckReplyPattern(reply, kAck, 3) == 1) {
                acknowledged = true;
                break;
            }
        }
    }
    if (!isSave && QMGen2_StopRequest == 1)
        return 1;
    return acknowledged ? 1 : -1;
}

int DEVICE_NumericRead(uint8_t code, uint32_t *value) {
    uint32_t reading = 0;
    bool taken = false;
    HOST_DEV_COMM_DiscardStaleInput();
    for (int attempt = 0; attempt < kAttempts && !taken; ++attempt) {
        const char *reply = nullptr;
        if (SendCommandAndWaitReply(code, nullptr, 0, &reply, kFirstLineSeconds) != 1 || reply == nullptr)
            continue; // silence, or stopped or quit: send again
        // A line without a number is no reading: an ACK that came late for the
        // command before, or noise. Taken as 0 it would pass a blank
        // calibration that never ran. Listen on as the acknowledged exchange does.
        for (int wait = 0; reply != nullptr && !beginsWithNumber(reply); ++wait) {
            if (wait == kFurtherWaits || WaitForReply(&reply, kFurtherLineSeconds) != 1)
                reply = nullptr;
        }
        if (reply != nullptr) {
            reading = static_cast<uint32_t>(readLeadingNumber(reply));
            taken = true;
        }
    }
    if (QMGen2_StopRequest == 1)
        return 1;
    if (!taken) {
        *value = 0;
        return -1;
    }
    *value = reading;
    return 1;
}
