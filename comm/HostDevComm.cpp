// HostDevComm.cpp - command framing, the transmit queue, reply line assembly
// and the request/response wait.
//
// Invariants: the transmit queue is a 400-byte ring whose count is the
// number of queued bytes; it is empty between requests. The reply line
// holds at most HOST_DEV_COMM_LINE_MAX bytes plus a NUL; its packet state
// says whether it is being received, complete, or taken. The assembler
// state (idle / collecting / one end-of-line byte seen) lives beside it and
// survives connects, disconnects and emptying of the receive ring; only the
// discard before a new request starts both afresh.
#include "comm/HostDevComm.h"

#include "comm/SerialCom.h"
#include "genutil/GenUtil.h"
#include "platform/ui.h"

#include <cstring>

namespace {

// Prefix of each command code; index 0 is unused.
constexpr const char *kCommandPrefix[] = {
    nullptr, "PC2DEV", "SDP=", "IDP=", "DDP=", "RS", "SV=", "GB", "VER"};
constexpr uint8_t kCommandCount = sizeof kCommandPrefix / sizeof kCommandPrefix[0];
constexpr char kTerminator = '\r';

// The longest prefix (6), a decimal payload of any int (11), CR and NUL.
constexpr int kCommandTextSize = 32;
char commandText[kCommandTextSize];

struct TxInfo {
    uint32_t count;
    uint32_t readIndex;
    uint32_t writeIndex;
    uint8_t bytes[HOST_DEV_COMM_TX_QUEUE_SIZE];
};
TxInfo hostDeviceTxInfo;

// The open port's reply line.
comm::ReplyLine hostDeviceRxInfo;

constexpr uint8_t kAssemblerIdle = 1;
constexpr uint8_t kAssemblerCollecting = 4;
constexpr uint8_t kAssemblerOneEol = 5;

uint32_t NoClock() {
    return 0;
}
int NothingRequested() {
    return 0;
}
comm::LinkHooks hooks = {NoClock, NothingRequested, NothingRequested};

bool isEndOfLine(uint8_t c) {
    return c == '\r' || c == '\n';
}

// Stores a byte of the line. `reserve` slots stay free for the end-of-line
// bytes still to come, so that a line too long for the buffer still ends
// with its terminators. A full line keeps its first bytes and its newest
// ones: a reply that follows bytes without a line end (a device's garbage,
// a line cut off when its port closed) is still found in it.
void storeLineByte(comm::ReplyLine &line, uint8_t c, int reserve) {
    char *text = line.text;
    int32_t &length = line.length;
    if (length < HOST_DEV_COMM_LINE_MAX - reserve) {
        text[length++] = static_cast<char>(c);
        return;
    }
    std::memmove(text + HOST_DEV_COMM_LINE_HEAD, text + HOST_DEV_COMM_LINE_HEAD + 1,
                 static_cast<size_t>(length - HOST_DEV_COMM_LINE_HEAD - 1));
    text[length - 1] = static_cast<char>(c);
}

} // namespace

namespace comm {

void InstallHooks(const LinkHooks &installed) {
    hooks.seconds = installed.seconds != nullptr ? installed.seconds : NoClock;
    hooks.stopRequested = installed.stopRequested != nullptr ? installed.stopRequested : NothingRequested;
    hooks.quitRequested = installed.quitRequested != nullptr ? installed.quitRequested : NothingRequested;
}

bool StopRequested(void) {
    return hooks.stopRequested() == 1;
}

bool QuitRequested(void) {
    return hooks.quitRequested() == 1;
}

const char *CommandPrefix(uint8_t code) {
    return code < kCommandCount ? kCommandPrefix[code] : nullptr;
}

} // namespace comm

void HOST_DEV_COMM_Init(void) {
    SerialCom_Init();
    comm::ResetLine(&hostDeviceRxInfo);
    hostDeviceTxInfo.count = 0;
    hostDeviceTxInfo.readIndex = 0;
    hostDeviceTxInfo.writeIndex = 0;
}

namespace comm {

void ResetLine(ReplyLine *line) {
    line->packetState = HOST_DEV_PACKET_NONE;
    line->length = 0;
    line->text[0] = '\0';
    line->assembler = kAssemblerIdle;
}

bool AssembleLineByte(ReplyLine *line, uint8_t c) {
    switch (line->assembler) {
    case kAssemblerIdle:
        // The first byte begins the line whatever it is.
        line->length = 0;
        line->packetState = HOST_DEV_PACKET_RECEIVING;
        storeLineByte(*line, c, 2);
        line->assembler = kAssemblerCollecting;
        return false;
    case kAssemblerCollecting:
        if (isEndOfLine(c)) {
            storeLineByte(*line, c, 1);
            line->packetState = HOST_DEV_PACKET_ONE_EOL;
            line->assembler = kAssemblerOneEol;
        } else {
            storeLineByte(*line, c, 2);
        }
        return false;
    case kAssemblerOneEol:
        if (isEndOfLine(c)) {
            storeLineByte(*line, c, 0);
            line->text[line->length] = '\0';
            line->packetState = HOST_DEV_PACKET_READY;
            line->assembler = kAssemblerIdle;
            return true;
        }
        storeLineByte(*line, c, 1);
        return false;
    default:
        line->assembler = kAssemblerIdle;
        return false;
    }
}

const char *FrameCommand(uint8_t code, const char *payload, int length) {
    const char *prefix = CommandPrefix(code);
    if (prefix == nullptr)
        return nullptr;
    char *end = GEN_UTIL_StrCpy(commandText, prefix);
    if (payload != nullptr && length != 0) {
        int room = kCommandTextSize - static_cast<int>(end - commandText) - 2; // CR and NUL
        if (length < 0 || length > room)
            return nullptr;
        end = GEN_UTIL_StrnCpy(end, payload, static_cast<uint32_t>(length));
    }
    // The payload ends at its first NUL: append the terminator there.
    end = commandText + std::strlen(commandText);
    end[0] = kTerminator;
    end[1] = '\0';
    return commandText;
}

} // namespace comm

int HOST_DEV_COMM_BuildAndSendReqCommand(uint8_t code, const char *payload, int length) {
    if (comm::FrameCommand(code, payload, length) == nullptr)
        return -1;
    uint16_t textLength = static_cast<uint16_t>(std::strlen(commandText));
    return HOST_DEV_COMM_AddToTXQueue(reinterpret_cast<const uint8_t *>(commandText), textLength);
}

int HOST_DEV_COMM_AddToTXQueue(const uint8_t *bytes, uint32_t length) {
    if (bytes == nullptr || length == 0)
        return -1;
    if (length > HOST_DEV_COMM_TX_QUEUE_SIZE - hostDeviceTxInfo.count)
        return -1; // would overwrite queued bytes
    for (uint32_t i = 0; i < length; ++i) {
        hostDeviceTxInfo.bytes[hostDeviceTxInfo.writeIndex] = bytes[i];
        hostDeviceTxInfo.writeIndex = (hostDeviceTxInfo.writeIndex + 1) % HOST_DEV_COMM_TX_QUEUE_SIZE;
        ++hostDeviceTxInfo.count;
    }
    return 1;
}

void HOST_DEV_COMM_SendDataInTXQueue(void) {
    while (hostDeviceTxInfo.count > 0) {
        SerialCom_PutChar(hostDeviceTxInfo.bytes[hostDeviceTxInfo.readIndex]);
        --hostDeviceTxInfo.count;
        hostDeviceTxInfo.readIndex = (hostDeviceTxInfo.readIndex + 1) % HOST_DEV_COMM_TX_QUEUE_SIZE;
    }
    SerialCom_TransmitBuffer();
}

void HOST_DEV_COMM_SendString(const char *text) {
    if (text == nullptr)
        return;
    for (const char *p = text; *p != '\0'; ++p)
        SerialCom_PutChar(static_cast<uint8_t>(*p));
}

int HOST_DEV_COMM_BuildRXPacket(void) {
    uint8_t c;
    while (SerialCom_GetChar(&c) == 1)
        if (comm::AssembleLineByte(&hostDeviceRxInfo, c))
            return 1;
    return 0;
}

const char *HOST_DEV_COMM_ProcessRXPacket(void) {
    if (hostDeviceRxInfo.packetState < HOST_DEV_PACKET_READY)
        return nullptr;
    hostDeviceRxInfo.packetState = HOST_DEV_PACKET_TAKEN;
    return hostDeviceRxInfo.text;
}

void HOST_DEV_COMM_EmptyRXBuffer(void) {
    uint8_t c;
    while (SerialCom_GetChar(&c) == 1) {
    }
}

namespace comm {

void DiscardStaleInput(void) {
    DiscardReceived();
    ResetLine(&hostDeviceRxInfo);
}

bool TakeUnreadInput(const char **text) {
    *text = nullptr;
    ReceivePending();
    if (hostDeviceRxInfo.packetState != HOST_DEV_PACKET_READY && HOST_DEV_COMM_BuildRXPacket() != 1 &&
        hostDeviceRxInfo.assembler == kAssemblerIdle)
        return false;
    // A complete line ends in its NUL already; a begun one gets it here.
    if (hostDeviceRxInfo.packetState != HOST_DEV_PACKET_READY)
        hostDeviceRxInfo.text[hostDeviceRxInfo.length] = '\0';
    DiscardReceived();
    hostDeviceRxInfo.packetState = HOST_DEV_PACKET_NONE;
    hostDeviceRxInfo.assembler = kAssemblerIdle; // the next byte begins a new line (and its length) afresh
    *text = hostDeviceRxInfo.text;
    return true;
}

int LineBytes(const char **bytes) {
    *bytes = hostDeviceRxInfo.text;
    return hostDeviceRxInfo.length;
}

uint8_t PacketState(void) {
    return hostDeviceRxInfo.packetState;
}

} // namespace comm

uint32_t TakeSystemTimeStamp(void) {
    return hooks.seconds();
}

int IsSystemTimerExpired(uint32_t stamp, uint32_t timeout) {
    uint32_t elapsed = hooks.seconds() - stamp; // modulo 2^32, right across the wrap
    return elapsed > timeout ? 1 : 0;
}

namespace comm {

Waited WaitForLine(const char **reply, WaitRule rule) {
    *reply = nullptr;
    HOST_DEV_COMM_SendDataInTXQueue();
    const bool limited = rule.seconds > 0;
    const uint32_t stamp = TakeSystemTimeStamp();
    // The first pass takes what has already arrived without waiting. After a
    // pass that found the receive ring empty, nothing can change (no byte,
    // no tick, no click) before the next event, so the wait sleeps for it.
    bool firstPass = true;
    for (;;) {
        if (limited && IsSystemTimerExpired(stamp, rule.seconds) == 1)
            return Waited::TimedOut;
        if (QuitRequested() || (limited && rule.stopEnds && StopRequested()))
            return Waited::Ended;
        if (firstPass)
            ProcessSystemEvents();
        else
            WaitForSystemEvents();
        firstPass = false;
        HOST_DEV_COMM_SendDataInTXQueue();
        if (HOST_DEV_COMM_BuildRXPacket() == 1) {
            const char *line = HOST_DEV_COMM_ProcessRXPacket();
            if (line != nullptr) {
                *reply = line;
                return Waited::Line;
            }
        }
    }
}

Waited SendAndWait(uint8_t code, const char *payload, int length, const char **reply, WaitRule rule) {
    HOST_DEV_COMM_BuildAndSendReqCommand(code, payload, length);
    HOST_DEV_COMM_SendDataInTXQueue();
    return WaitForLine(reply, rule);
}

} // namespace comm

int WaitForReply(const char **reply, uint32_t timeout) {
    return comm::WaitForLine(reply, comm::WaitRule{timeout, true}) == comm::Waited::TimedOut ? -1 : 1;
}

int SendCommandAndWaitReply(uint8_t code, const char *payload, int length, const char **reply,
                            uint32_t timeout) {
    const comm::Waited waited =
        comm::SendAndWait(code, payload, length, reply, comm::WaitRule{timeout, true});
    return waited == comm::Waited::TimedOut ? -1 : 1;
}

int CheckReplyPattern(const char *reply, const char *expected, uint8_t length) {
    if (reply == nullptr)
        return -1;
    if (length == 0 || expected == nullptr)
        return 1;
    return std::strstr(reply, expected) != nullptr ? 1 : -1;
}
