// SerialCom.cpp - the serial transport: one COM port, a receive ring filled
// by the port's callback and a transmit ring written out on request.
//
// Invariants: indices run 0..SERIAL_COM_RING_SIZE-1; a ring is empty when
// its read and write indices are equal, so it holds at most size - 1 bytes.
// Only the callback advances the receive write index; only GetChar and
// RestoreGetChar move the receive read index.
#include "comm/SerialCom.h"

#include "platform/rs232.h"

#include <cstdio>

namespace {

struct Ring {
    uint8_t bytes[SERIAL_COM_RING_SIZE];
    int readIndex;
    int writeIndex;
};

Ring rxRing;
Ring txRing;
int txCommandBeginIndex = 0;
int portOpen = 0;
int portNumber = 1;

// The line settings of the device: 8 data bits, no parity, 1 stop bit, and
// platform queues of the ring's size.
constexpr int kParityNone = 0;
constexpr int kDataBits = 8;
constexpr int kStopBits = 1;
constexpr int kQueueSize = SERIAL_COM_RING_SIZE;
constexpr int kCallbackMask = LWRS_RXFLAG | LWRS_RECEIVE;
constexpr int kNotifyCount = 1;
constexpr int kEventChar = 10; // line feed

int next(int index) {
    return (index + 1) % SERIAL_COM_RING_SIZE;
}

void appendReceived(uint8_t c) {
    rxRing.bytes[rxRing.writeIndex] = c;
    rxRing.writeIndex = next(rxRing.writeIndex);
    if (rxRing.writeIndex == rxRing.readIndex) // full: drop the oldest unread byte
        rxRing.readIndex = next(rxRing.readIndex);
}

} // namespace

void SerialCom_Init(void) {
    rxRing.readIndex = rxRing.writeIndex = 0;
    txRing.readIndex = txRing.writeIndex = 0;
    txCommandBeginIndex = 0;
    portOpen = 0;
    portNumber = 1;
}

namespace comm {

bool PortName(int port, char *name, int size) {
    // "COM%d" in 8 bytes: port numbers of more than four digits have no name.
    char deviceName[8];
    int n = std::snprintf(deviceName, sizeof deviceName, "COM%d", port);
    if (n < 0 || n >= static_cast<int>(sizeof deviceName) || name == nullptr || size <= n)
        return false;
    std::snprintf(name, static_cast<size_t>(size), "%s", deviceName);
    return true;
}

PortOpen OpenAside(int port, int baud, ComCallbackPtr callback, void *callbackData) {
    char deviceName[8];
    if (!PortName(port, deviceName, sizeof deviceName))
        return PortOpen::NoName;
    if (OpenComConfig(port, deviceName, baud, kParityNone, kDataBits, kStopBits, kQueueSize, kQueueSize) < 0)
        return PortOpen::Refused;
    InstallComCallback(port, kCallbackMask, kNotifyCount, kEventChar, callback, callbackData);
    FlushOutQ(port);
    FlushInQ(port);
    return PortOpen::Opened;
}

bool Adopt(int port) {
    if (portOpen == 1)
        return false;
    InstallComCallback(port, kCallbackMask, kNotifyCount, kEventChar, SerialCom_Callback, nullptr);
    portOpen = 1;
    portNumber = port;
    return true;
}

PortOpen OpenPort(int port, int baud) {
    const PortOpen opened = OpenAside(port, baud, SerialCom_Callback, nullptr);
    if (opened == PortOpen::Opened) {
        portOpen = 1;
        portNumber = port;
    }
    return opened;
}

} // namespace comm

int SerialCom_Open(int port, int baud) {
    return comm::OpenPort(port, baud) == comm::PortOpen::Opened ? 1 : -1;
}

void SerialCom_Close(void) {
    if (portOpen != 1)
        return;
    CloseCom(portNumber);
    portOpen = 0;
    portNumber = 0;
}

void SerialCom_Callback(int port, int eventMask, void * /*callbackData*/) {
    if ((eventMask & (LWRS_RXFLAG | LWRS_RECEIVE)) == 0)
        return;
    // Bytes that arrive while this runs are left for the next call.
    int pending = GetInQLen(port);
    while (pending > 0) {
        int chunk = pending > SERIAL_COM_CHUNK ? SERIAL_COM_CHUNK : pending;
        pending -= chunk;
        char buffer[SERIAL_COM_CHUNK];
        int got = ComRd(port, buffer, chunk);
        for (int i = 0; i < got && i < chunk; ++i)
            appendReceived(static_cast<uint8_t>(buffer[i]));
    }
}

int SerialCom_GetChar(uint8_t *c) {
    if (rxRing.readIndex == rxRing.writeIndex)
        return -1;
    *c = rxRing.bytes[rxRing.readIndex];
    rxRing.readIndex = next(rxRing.readIndex);
    return 1;
}

namespace comm {

void DiscardReceived(void) {
    if (portOpen == 1)
        FlushInQ(portNumber);
    rxRing.readIndex = rxRing.writeIndex;
}

void ReceivePending(void) {
    if (portOpen == 1)
        SerialCom_Callback(portNumber, LWRS_RECEIVE, nullptr);
}

bool LinkUp(void) {
    return portOpen == 1 && GetInQLen(portNumber) >= 0;
}

} // namespace comm

void SerialCom_RestoreGetChar(void) {
    if (rxRing.readIndex == 0)
        rxRing.readIndex = SERIAL_COM_RING_SIZE;
    --rxRing.readIndex;
}

int SerialCom_PutChar(uint8_t c) {
    txRing.bytes[txRing.writeIndex] = c;
    txRing.writeIndex = next(txRing.writeIndex);
    return 1;
}

void SerialCom_TransmitBuffer(void) {
    if (portOpen != 1)
        return;
    while (txRing.readIndex != txRing.writeIndex) {
        char chunk[SERIAL_COM_CHUNK];
        int length = 0;
        while (length < SERIAL_COM_CHUNK && txRing.readIndex != txRing.writeIndex) {
            chunk[length++] = static_cast<char>(txRing.bytes[txRing.readIndex]);
            txRing.readIndex = next(txRing.readIndex);
        }
        // A short or failed write loses this chunk; later bytes wait for the next call.
        if (ComWrt(portNumber, chunk, length) != length)
            return;
    }
}

void SerialCom_SaveBeginCommandIndex(void) {
    txCommandBeginIndex = txRing.writeIndex;
}

void SerialCom_ReSendLastCommand(void) {
    if (portOpen != 1)
        return;
    txRing.readIndex = txCommandBeginIndex;
    // Each pass sends at least one chunk or ends on a failed write; a dead
    // port must not keep us here.
    while (txRing.readIndex != txRing.writeIndex) {
        int before = txRing.readIndex;
        SerialCom_TransmitBuffer();
        if (txRing.readIndex == before || portOpen != 1)
            break;
    }
}

namespace comm {

bool PortIsOpen(void) {
    return portOpen == 1;
}

int PortNumber(void) {
    return portNumber;
}

} // namespace comm
