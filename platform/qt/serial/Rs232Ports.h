// Rs232Ports.h - what the COM port backends (Rs232Qt.cpp on Linux,
// Rs232Windows.cpp on Windows) share: the table of open ports, the checks of
// the line settings, and the receive callback's bookkeeping, over a backend's
// Line (the object that owns one open device; a QObject, so that a queued
// call dies with it). A backend gives two functions for its Line:
//   qint64 BytesWaiting(const Line *line)          received, not yet read
//   QByteArray PeekWaiting(Line *line, qint64 n)   the first n of them
//
// Invariants:
// - The table maps a port number to its entry while it is open or was closed
//   under us because its device vanished ("gone"); a gone entry only answers
//   with failures until CloseCom or a new open of that number replaces it.
// - Every handler of a Line's events finds its entry by port number and
//   checks that the entry still owns that Line, so a late event of a port
//   that was closed or replaced does nothing.
// - The receive callback runs only from a Line's event or from a queued
//   call, that is from event processing.
// - scanned counts the bytes at the front of the waiting ones that have
//   already been searched for the event character.
#pragma once

#include "platform/rs232.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <map>
#include <memory>

inline constexpr int rs232Failed = -1;
inline constexpr int rs232MaxErrorsInARow = 100; // errors without a byte between: the device is gone

template <typename Line> struct Rs232Port {
    Line *line = nullptr;
    bool gone = false; // closed by us because the device vanished
    ComCallbackPtr callback = nullptr;
    void *callbackData = nullptr;
    int eventMask = 0;
    int notifyCount = 1;
    int eventCharacter = -1;
    qint64 scanned = 0;
    bool eventCharacterSeen = false;
    bool readDuringCallback = false;
    bool notifyQueued = false;
    int errorsInARow = 0; // read or write errors since the last byte arrived
};

// The settings that OpenComConfig accepts (8 data bits and the like are the
// device's; these are the port's limits), with an application to run the
// port's events.
inline bool Rs232SettingsValid(const char *deviceName, long baudRate, int parity, int dataBits,
                               int stopBits) {
    return QCoreApplication::instance() != nullptr && deviceName != nullptr && baudRate > 0 &&
           baudRate <= 0x7FFFFFFF && parity >= 0 && parity <= 4 && dataBits >= 5 && dataBits <= 8 &&
           stopBits >= 1 && stopBits <= 2;
}

template <typename Line> class Rs232Ports {
  public:
    using Port = Rs232Port<Line>;

    // The entry of an open port, nullptr for one that is closed or gone.
    Port *open(int portNumber) {
        auto it = ports_.find(portNumber);
        if (it == ports_.end() || it->second->gone || it->second->line == nullptr)
            return nullptr;
        return it->second.get();
    }

    Port *ownerOf(int portNumber, const Line *line) {
        Port *port = open(portNumber);
        return port != nullptr && port->line == line ? port : nullptr;
    }

    void add(int portNumber, Line *line) {
        auto port = std::make_unique<Port>();
        port->line = line;
        ports_[portNumber] = std::move(port);
    }

    // Takes the entry out; the caller retires its Line. False when there is none.
    bool remove(int portNumber, Line *&line) {
        auto it = ports_.find(portNumber);
        if (it == ports_.end())
            return false;
        line = it->second->line;
        ports_.erase(it);
        return true;
    }

    // The device vanished: the entry stays, gone, until CloseCom.
    void markGone(Port &port) {
        port.gone = true;
        port.line = nullptr;
    }

    int install(int portNumber, int eventMask, int notifyCount, int eventCharacter, ComCallbackPtr callback,
                void *callbackData) {
        Port *port = open(portNumber);
        if (port == nullptr)
            return rs232Failed;
        port->callback = callback;
        port->callbackData = callbackData;
        port->eventMask = eventMask;
        port->notifyCount = std::max(1, notifyCount);
        port->eventCharacter = eventCharacter >= 0 && eventCharacter <= 255 ? eventCharacter : -1;
        port->scanned = 0;
        port->eventCharacterSeen = false;
        // Bytes that are already waiting are announced too.
        if (callback != nullptr && BytesWaiting(port->line) > 0)
            queueNotify(portNumber, *port);
        return 0;
    }

    // Bytes arrived: note an event character among the new ones, then tell
    // the callback what applies.
    void notify(int portNumber, Line *line) {
        Port *port = ownerOf(portNumber, line);
        if (port == nullptr)
            return;
        port->notifyQueued = false;
        if (port->callback == nullptr)
            return;
        const qint64 waiting = BytesWaiting(line);
        if (waiting > port->scanned) {
            if (port->eventCharacter >= 0 &&
                PeekWaiting(line, waiting).indexOf(static_cast<char>(port->eventCharacter), port->scanned) >=
                    0)
                port->eventCharacterSeen = true;
            port->scanned = waiting;
        }
        int mask = 0;
        if (waiting > 0 && waiting >= port->notifyCount)
            mask |= LWRS_RECEIVE;
        if (port->eventCharacterSeen)
            mask |= LWRS_RXFLAG;
        mask &= port->eventMask;
        if (mask == 0)
            return;
        port->eventCharacterSeen = false;
        port->readDuringCallback = false;
        port->callback(portNumber, mask, port->callbackData);

        // Bytes that came while the callback ran get their own call. Only
        // when the callback did read: one that leaves its bytes waiting is
        // not called again and again.
        port = ownerOf(portNumber, line);
        if (port != nullptr && port->readDuringCallback && BytesWaiting(line) > 0)
            queueNotify(portNumber, *port);
    }

    // Bytes joined the waiting ones outside the Line's own event (GetInQLen
    // took in what the system held): the callback hears of them from event
    // processing, as of any others.
    void announce(int portNumber) {
        Port *port = open(portNumber);
        if (port != nullptr && port->callback != nullptr)
            queueNotify(portNumber, *port);
    }

    // ComRd took n bytes from the front.
    static void consumed(Port &port, qint64 n) {
        port.scanned = std::max<qint64>(0, port.scanned - n);
        port.readDuringCallback = port.readDuringCallback || n > 0;
    }

    // FlushInQ discarded everything waiting.
    static void flushed(Port &port) {
        port.scanned = 0;
        port.eventCharacterSeen = false;
    }

  private:
    void queueNotify(int portNumber, Port &port) {
        if (port.notifyQueued)
            return;
        port.notifyQueued = true;
        Line *line = port.line;
        QTimer::singleShot(0, line, [this, portNumber, line] { notify(portNumber, line); });
    }

    std::map<int, std::unique_ptr<Port>> ports_;
};
