// HostDevComm.h - command framing, the transmit queue, reply line assembly
// and the bounded request/response wait.
//
// A command is its prefix (by code, below), an optional payload and CR. A
// reply line is complete at the second end-of-line byte (CR or LF) after its
// first byte and keeps both; its text stays valid until the first byte of
// the next line is assembled. A line longer than HOST_DEV_COMM_LINE_MAX keeps
// its first HOST_DEV_COMM_LINE_HEAD bytes and its newest bytes, its
// end-of-line bytes included; the bytes in between are dropped.
//
// The waits count in ticks of the one-second clock that start-up installs
// (comm::InstallHooks): a time-out of t seconds ends after t + 1
// ticks. A quit request ends every wait at once; a stop request ends those
// whose rule says so (WaitRule). While nothing can change before the next
// event they sleep in the event loop; a line already received is taken at
// once.
#pragma once

#include <cstdint>

// Command codes.
inline constexpr uint8_t HOST_DEV_CMD_PC2DEV = 1;
inline constexpr uint8_t HOST_DEV_CMD_SDP = 2;
inline constexpr uint8_t HOST_DEV_CMD_IDP = 3;
inline constexpr uint8_t HOST_DEV_CMD_DDP = 4;
inline constexpr uint8_t HOST_DEV_CMD_RS = 5;
inline constexpr uint8_t HOST_DEV_CMD_SV = 6;
inline constexpr uint8_t HOST_DEV_CMD_GB = 7;
inline constexpr uint8_t HOST_DEV_CMD_VER = 8;

// Packet states of the reply line.
inline constexpr uint8_t HOST_DEV_PACKET_NONE = 1; // no line begun since start-up
inline constexpr uint8_t HOST_DEV_PACKET_RECEIVING = 4;
inline constexpr uint8_t HOST_DEV_PACKET_ONE_EOL = 5; // first end-of-line byte seen
inline constexpr uint8_t HOST_DEV_PACKET_READY = 6;   // complete, not taken
inline constexpr uint8_t HOST_DEV_PACKET_TAKEN = 8;

inline constexpr int HOST_DEV_COMM_TX_QUEUE_SIZE = 400;
inline constexpr int HOST_DEV_COMM_LINE_MAX = 256; // bytes of line text kept, end-of-line bytes included
inline constexpr int HOST_DEV_COMM_LINE_HEAD = 32; // first bytes that an overlong line keeps

namespace comm {

// What the waits consult, installed once at start-up by the program (and by
// a test's rig): the one-second clock and the operator's two requests. The
// device link reads no program state of its own.
struct LinkHooks {
    uint32_t (*seconds)(void);  // ticks of the one-second timer; wraps at 2^32
    int (*stopRequested)(void); // 1 while Stop Calibration is requested
    int (*quitRequested)(void); // 1 once QUIT was pressed
};
void InstallHooks(const LinkHooks &hooks);
// Whether the installed hook says 1.
[[nodiscard]] bool StopRequested(void);
[[nodiscard]] bool QuitRequested(void);

// How long a wait may last (seconds; 0: without limit, and then only a quit
// ends it) and whether a stop request ends it. A save that has gone out is
// waited for through a stop: the device acts on it whatever the operator
// does next, so only its answer says what happened.
struct WaitRule {
    uint32_t seconds;
    bool stopEnds = true;
};

// The command word of `code` ("SDP=", "RS", ...), nullptr for an unknown code.
[[nodiscard]] const char *CommandPrefix(uint8_t code);

// The bytes of the line last handed out (by a wait, ProcessRXPacket or
// TakeUnreadInput), its line end included, and how many. Unlike the
// NUL-terminated text it also holds whatever follows a NUL byte that the
// device sent inside it. Valid as long as that text is.
int LineBytes(const char **bytes);

// Called before each new request, never before its re-sends (whose late
// answers still count): discards every received byte not yet read (the
// receive ring's and the port's) and the reply line, whether complete and
// not yet taken or partly received, so that nothing that arrived before the
// request is taken as its answer. The packet state becomes
// HOST_DEV_PACKET_NONE and the assembler waits for a line's first byte.
void DiscardStaleInput(void);

// Whether the device sent anything that no request has read: a line not
// taken, a line begun, bytes in the receive ring or still held by the
// platform for the port. True with *text set to the first such line (or
// the bytes begun, without a line end), all of it then discarded as by
// DiscardStaleInput. *text stays valid until the next line is assembled.
[[nodiscard]] bool TakeUnreadInput(const char **text);

[[nodiscard]] uint8_t PacketState(void);

// How a wait for a reply line ended.
enum class Waited {
    Line,     // *reply is the line
    Ended,    // a quit, or a stop when the rule lets it end the wait; *reply nullptr
    TimedOut, // *reply nullptr
};

// Waits for one reply line under `rule`.
[[nodiscard]] Waited WaitForLine(const char **reply, WaitRule rule);
// Builds, queues and transmits the command, then WaitForLine.
[[nodiscard]] Waited SendAndWait(uint8_t code, const char *payload, int length, const char **reply,
                                 WaitRule rule);

} // namespace comm

// Resets transport (SerialCom_Init), queue, line and assembler.
void HOST_DEV_COMM_Init(void);

// Builds prefix + payload (length bytes, up to its first NUL) + CR and
// queues it; does not transmit. Returns the queueing result (1), -1 for an
// unknown code or a payload that does not fit the command buffer.
int HOST_DEV_COMM_BuildAndSendReqCommand(uint8_t code, const char *payload, int length);

// Queues `length` bytes: 1, or -1 for no bytes or length 0 (or no room).
int HOST_DEV_COMM_AddToTXQueue(const uint8_t *bytes, uint32_t length);

// Moves every queued byte into the transport's ring and transmits the ring.
void HOST_DEV_COMM_SendDataInTXQueue(void);

// Puts the text straight into the transport's ring, without transmitting.
void HOST_DEV_COMM_SendString(const char *text);

// Assembles received bytes: 1 when a line was completed during the call,
// 0 when the receive ring ran empty first.
int HOST_DEV_COMM_BuildRXPacket(void);

namespace comm {

// One reply line as it is put together from a port's bytes by the rule
// above: the open port's, and one per port where the connection search
// asks several side by side.
struct ReplyLine {
    uint8_t packetState; // HOST_DEV_PACKET_*
    int32_t length;
    char text[HOST_DEV_COMM_LINE_MAX + 1];
    uint8_t assembler; // where in a line the last byte left it
};
// Empty, waiting for a line's first byte (state HOST_DEV_PACKET_NONE).
void ResetLine(ReplyLine *line);
// Takes one received byte into `line`: true when it completed the line (its
// text NUL-terminated after its end-of-line bytes, state
// HOST_DEV_PACKET_READY; the next byte begins a new one).
[[nodiscard]] bool AssembleLineByte(ReplyLine *line, uint8_t c);

// The command text of `code` with its payload and CR, as
// HOST_DEV_COMM_BuildAndSendReqCommand queues it, NUL-terminated; valid
// until the next command is built. nullptr for an unknown code or a payload
// that does not fit.
[[nodiscard]] const char *FrameCommand(uint8_t code, const char *payload, int length);

} // namespace comm

// The line text when the packet state is READY or TAKEN (it becomes TAKEN),
// else nullptr.
const char *HOST_DEV_COMM_ProcessRXPacket(void);

// Discards every unread byte of the receive ring; the line being assembled stays.
void HOST_DEV_COMM_EmptyRXBuffer(void);

// Stamp of the installed clock, and whether more than `timeout` ticks have
// passed since it (1) or not (0); right across the counter's wrap.
uint32_t TakeSystemTimeStamp(void);
int IsSystemTimerExpired(uint32_t stamp, uint32_t timeout);

// comm::WaitForLine and comm::SendAndWait with the rule that a stop ends
// the wait: `timeout` seconds, 0 without limit (then only a quit ends it).
// Results: 1 with *reply set (a line), 1 with *reply nullptr (quit or
// stop), -1 with *reply nullptr (time-out).
int WaitForReply(const char **reply, uint32_t timeout);
int SendCommandAndWaitReply(uint8_t code, const char *payload, int length, const char **reply,
                            uint32_t timeout);

// 1 when `reply` contains `expected` (case-sensitive, anywhere); 1 too when
// length is 0 or expected is nullptr; -1 otherwise and for no reply.
int CheckReplyPattern(const char *reply, const char *expected, uint8_t length);
