// Rs232Ports.h - what the COM port backends (Rs232Linux.cpp on QSerialPort,
// Rs232Windows.cpp on the Win32 API) share: the functions of
// platform/rs232.h over a table of open ports, with the checks of every
// call's arguments and the receive callback's bookkeeping. A backend is a
// type that meets Rs232Backend: its Line (the object that owns one open
// device; a QObject, so that a queued call dies with it) and what the table
// asks of a Line. Rs232ModuleOver turns a backend's table into the struct
// of functions that the build calls (Rs232Module.h).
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

#include "platform/qt/serial/Rs232Module.h"
#include "platform/rs232.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QString>
#include <QTimer>

#include <algorithm>
#include <concepts>
#include <map>
#include <memory>
#include <type_traits>

inline constexpr int rs232Failed = -1;
inline constexpr int rs232MaxErrorsInARow = 100; // errors without a byte between: the device is gone

// What the table of ports asks of a backend B about one of its Lines.
template <typename B>
concept Rs232Backend = requires(typename B::Line *line, const typename B::Line *constLine, int portNumber,
                                char *buffer, const char *bytes, qint64 count) {
    // Bytes received and not yet read.
    { B::waiting(constLine) } -> std::same_as<qint64>;
    // Takes in what the system has received for the line and no event has
    // handed on yet, without telling anyone: true when bytes joined the
    // waiting ones.
    { B::takeIn(portNumber, line) } -> std::same_as<bool>;
    // The first `count` of them, left waiting.
    { B::peek(line, count) } -> std::same_as<QByteArray>;
    // Takes up to `count` of them into `buffer`: how many, -1 on failure.
    { B::read(line, buffer, count) } -> std::same_as<qint64>;
    // Takes all `count` bytes for sending; false when it cannot.
    { B::write(portNumber, line, bytes, count) } -> std::same_as<bool>;
    // Discards what is not sent yet.
    B::discardOutput(line);
    // Discards what is received and not read yet (and reads on).
    B::discardInput(portNumber, line);
    // Opens and configures the device, as OpenComConfig (the settings
    // checked): nullptr when it cannot.
    { B::open(portNumber, bytes, long{}, 0, 0, 0, 0, 0) } -> std::same_as<typename B::Line *>;
    // The Line is in the table: its events go to the table from now on.
    B::listen(portNumber, line);
    // Stops the Line for good, its unsent bytes discarded, and deletes it
    // later (never on the stack of its own event).
    B::retire(line);
    // The system's name of the device that a "COMn" name stands for now,
    // "" for none (GetComPortDevice).
    { B::deviceOf(bytes) } -> std::same_as<QString>;
    // The group that would let this user open it, "" when he may or none
    // would (GetComPortMissingGroup).
    { B::missingGroup(bytes) } -> std::same_as<QString>;
};

// A name of the system into a caller's buffer (GetComPortDevice and
// GetComPortMissingGroup): 1 with it, 0 for none, -1 for a bad argument.
inline int Rs232NameOut(const QString &name, char *out, int size) {
    if (out == nullptr || size < 1)
        return rs232Failed;
    const QByteArray bytes = name.toUtf8();
    qsizetype n = std::min<qsizetype>(bytes.size(), size - 1);
    while (n > 0 && n < bytes.size() && (static_cast<unsigned char>(bytes[n]) & 0xC0) == 0x80)
        --n; // never half a character
    std::copy(bytes.constData(), bytes.constData() + n, out);
    out[n] = '\0';
    return name.isEmpty() ? 0 : 1;
}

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

template <Rs232Backend Backend> class Rs232Ports {
  public:
    using BackendType = Backend;
    using Line = typename Backend::Line;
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

    // The device vanished: the entry stays, gone, until CloseCom.
    void markGone(Port &port) {
        port.gone = true;
        port.line = nullptr;
    }

    // platform/rs232.h, function by function.
    int openComConfig(int portNumber, const char *deviceName, long baudRate, int parity, int dataBits,
                      int stopBits, int inputQueueSize, int outputQueueSize) {
        if (!Rs232SettingsValid(deviceName, baudRate, parity, dataBits, stopBits))
            return rs232Failed;
        if (open(portNumber) != nullptr)
            return rs232Failed; // already open under this number
        Line *line = Backend::open(portNumber, deviceName, baudRate, parity, dataBits, stopBits,
                                   inputQueueSize, outputQueueSize);
        if (line == nullptr)
            return rs232Failed;
        auto port = std::make_unique<Port>(); // in place of a gone one
        port->line = line;
        ports_[portNumber] = std::move(port);
        Backend::listen(portNumber, line);
        return 0;
    }

    int installComCallback(int portNumber, int eventMask, int notifyCount, int eventCharacter,
                           ComCallbackPtr callback, void *callbackData) {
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
        if (callback != nullptr && Backend::waiting(port->line) > 0)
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
        const qint64 waiting = Backend::waiting(line);
        if (waiting > port->scanned) {
            if (port->eventCharacter >= 0 &&
                Backend::peek(line, waiting)
                        .indexOf(static_cast<char>(port->eventCharacter), port->scanned) >= 0)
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
        if (port != nullptr && port->readDuringCallback && Backend::waiting(line) > 0)
            queueNotify(portNumber, *port);
    }

    int flushOutQ(int portNumber) {
        Port *port = open(portNumber);
        if (port == nullptr)
            return rs232Failed;
        Backend::discardOutput(port->line);
        return 0;
    }

    int flushInQ(int portNumber) {
        Port *port = open(portNumber);
        if (port == nullptr)
            return rs232Failed;
        Backend::discardInput(portNumber, port->line);
        port->scanned = 0;
        port->eventCharacterSeen = false;
        return 0;
    }

    int getInQLen(int portNumber) {
        Port *port = open(portNumber);
        if (port == nullptr)
            return rs232Failed;
        // What the system holds counts as soon as it is there: a line that
        // came just before a command goes out must be found then, not taken
        // as the command's answer. The callback hears of it from event
        // processing, as of any other bytes.
        if (Backend::takeIn(portNumber, port->line) && port->callback != nullptr)
            queueNotify(portNumber, *port);
        return static_cast<int>(std::min<qint64>(Backend::waiting(port->line), 0x7FFFFFFF));
    }

    int comRd(int portNumber, char *buffer, int count) {
        Port *port = open(portNumber);
        if (port == nullptr || buffer == nullptr || count < 0)
            return rs232Failed;
        const qint64 n = Backend::read(port->line, buffer, count);
        if (n < 0)
            return rs232Failed;
        port->scanned = std::max<qint64>(0, port->scanned - n);
        port->readDuringCallback = port->readDuringCallback || n > 0;
        return static_cast<int>(n);
    }

    int comWrt(int portNumber, const char *buffer, int count) {
        Port *port = open(portNumber);
        if (port == nullptr || buffer == nullptr || count < 0)
            return rs232Failed;
        if (count == 0)
            return 0;
        return Backend::write(portNumber, port->line, buffer, count) ? count : rs232Failed;
    }

    // Takes the entry out (a gone one too) and retires its Line.
    int closeCom(int portNumber) {
        auto it = ports_.find(portNumber);
        if (it == ports_.end())
            return rs232Failed;
        Line *line = it->second->line;
        ports_.erase(it);
        if (line != nullptr)
            Backend::retire(line);
        return 0;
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

// The functions of platform/rs232.h over `ports`, a backend's table that
// lives as long as the program, as the struct that the build calls.
template <auto &ports> const Rs232Module *Rs232ModuleOver() {
    static const Rs232Module table = {
        .version = rs232ModuleVersion,
        .size = sizeof(Rs232Module),
        .openComConfig =
            [](int portNumber, const char *deviceName, long baudRate, int parity, int dataBits, int stopBits,
               int inputQueueSize, int outputQueueSize) {
                return ports.openComConfig(portNumber, deviceName, baudRate, parity, dataBits, stopBits,
                                           inputQueueSize, outputQueueSize);
            },
        .installComCallback =
            [](int portNumber, int eventMask, int notifyCount, int eventCharacter, ComCallbackPtr callback,
               void *callbackData) {
                return ports.installComCallback(portNumber, eventMask, notifyCount, eventCharacter, callback,
                                                callbackData);
            },
        .flushOutQ = [](int portNumber) { return ports.flushOutQ(portNumber); },
        .flushInQ = [](int portNumber) { return ports.flushInQ(portNumber); },
        .getInQLen = [](int portNumber) { return ports.getInQLen(portNumber); },
        .comRd = [](int portNumber, char *buffer,
                    int count) { return ports.comRd(portNumber, buffer, count); },
        .comWrt = [](int portNumber, const char *buffer,
                     int count) { return ports.comWrt(portNumber, buffer, count); },
        .closeCom = [](int portNumber) { return ports.closeCom(portNumber); },
        .getComPortDevice =
            [](const char *deviceName, char *name, int nameSize) {
                using B = typename std::remove_reference_t<decltype(ports)>::BackendType;
                return deviceName == nullptr ? rs232Failed
                                             : Rs232NameOut(B::deviceOf(deviceName), name, nameSize);
            },
        .getComPortMissingGroup =
            [](const char *deviceName, char *group, int groupSize) {
                using B = typename std::remove_reference_t<decltype(ports)>::BackendType;
                if (deviceName == nullptr || B::deviceOf(deviceName).isEmpty())
                    return rs232Failed;
                return Rs232NameOut(B::missingGroup(deviceName), group, groupSize);
            },
    };
    return &table;
}
