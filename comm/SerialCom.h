// SerialCom.h - the serial transport: the one open COM port, its receive
// ring (filled by the port's callback) and its transmit ring.
//
// Invariants: both rings are 2000 bytes and hold at most 1999 bytes (empty
// when read index == write index). The receive ring keeps the newest 1999
// unread bytes: a byte arriving into a full ring discards the oldest unread
// one. Opening and closing a port never touches the rings; only
// SerialCom_Init resets them. All functions run on the user-interface thread.
#pragma once

#include "platform/rs232.h"

#include <cstdint>

inline constexpr int SERIAL_COM_RING_SIZE = 2000;
inline constexpr int SERIAL_COM_CHUNK = 100; // bytes per platform read or write

// Empties both rings, marks the port closed, port number 1.
void SerialCom_Init(void);

namespace comm {

// How opening a port went.
enum class PortOpen {
    Opened,  // open, with the receive callback installed
    NoName,  // the number has no "COM%d" name of at most 7 characters (more than four digits)
    Refused, // the platform did not open it (no such port, busy, not permitted); the state is unchanged
};

// Opens COM<port> at `baud`, 8N1, installs the receive callback and flushes
// the platform's queues. Does not close a port that is already open.
[[nodiscard]] PortOpen OpenPort(int port, int baud);

// "COM<port>", the name by which the platform knows the port, into `name`
// (8 bytes hold any port's): false when it has none (more than four
// digits) or does not fit.
[[nodiscard]] bool PortName(int port, char *name, int size);

// Opens COM<port> as OpenPort does (8N1, the queues flushed), but for a
// caller of its own: `callback` receives for it, and it is not the
// transport's port (the connection search asks several side by side). The
// caller closes it with CloseCom, or hands it over (Adopt).
[[nodiscard]] PortOpen OpenAside(int port, int baud, ComCallbackPtr callback, void *callbackData);

// Makes COM<port>, opened aside and still open, the transport's open port:
// its bytes go to the receive ring from now on. False when a port is open
// already.
[[nodiscard]] bool Adopt(int port);

} // namespace comm

// comm::OpenPort: 1 when open, -1 when not (state unchanged).
int SerialCom_Open(int port, int baud);

// Closes the open port, if any.
void SerialCom_Close(void);

// The platform's receive callback; nothing else calls it.
void SerialCom_Callback(int port, int eventMask, void *callbackData);

// Takes the next unread byte: 1, or -1 when the ring is empty (*c untouched).
int SerialCom_GetChar(uint8_t *c);

// Steps the receive read index back one byte (0 steps back to 1999).
void SerialCom_RestoreGetChar(void);

// Appends a byte to the transmit ring; always 1. Callers keep fewer than
// 2000 bytes pending.
int SerialCom_PutChar(uint8_t c);

// Writes every pending transmit byte to the open port, in chunks of at most
// 100. Does nothing while closed. A failed or short write loses that chunk
// and leaves later bytes for the next call.
void SerialCom_TransmitBuffer(void);

// Remembers the transmit write index as the start of a command.
void SerialCom_SaveBeginCommandIndex(void);
// Sends everything from the remembered start up to the write index again.
void SerialCom_ReSendLastCommand(void);

namespace comm {

// Discards every received byte not yet read: the receive ring's and those
// that the platform still holds for the open port.
void DiscardReceived(void);

// Moves what the platform holds for the open port into the receive ring,
// as the callback does; nothing while closed.
void ReceivePending(void);

// While the open port still reaches a line: false once the platform lost it
// (a USB adapter pulled, a port error) or after a close.
[[nodiscard]] bool LinkUp(void);

// While a port is open. Number of the open port (0 after a close).
[[nodiscard]] bool PortIsOpen(void);
[[nodiscard]] int PortNumber(void);

} // namespace comm
