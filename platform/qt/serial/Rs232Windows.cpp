// Rs232Windows.cpp - COM ports on the Win32 communications API (platform/rs232.h).
//
// A port is the device \\.\COMn opened for overlapped I/O: one ReadFile and
// at most one WriteFile are pending at any time, each signalling an event
// that a QWinEventNotifier watches, so that their completions (and with
// them the receive callback) arrive through event processing only.
//
// The table of ports, the checks of each call and the receive callback's
// bookkeeping are Rs232Ports.h's, over the Line of each open port. Here:
// - While a read or a write is pending, its OVERLAPPED and its buffer stay
//   where they are: every way that ends it (a flush, a close, a vanished
//   device) cancels it and waits for the cancellation first.
// - A Line is never deleted on the stack of its own notifier's signal (the
//   receive callback may close its port): retiring defers the deletion.
#include "platform/qt/serial/Rs232Ports.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QWinEventNotifier>

#include <windows.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>

namespace {

constexpr DWORD readChunk = 4096;
// A pending read waits for the first byte however long it takes, then ends
// at the first pause of this many milliseconds in the line (at 9600 baud a
// byte takes about one), so that a reply arrives whole and at once.
constexpr DWORD readPauseMs = 10;

// A manual-reset event for one kind of overlapped operation.
struct Event {
    HANDLE handle = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    Event() = default;
    Event(const Event &) = delete;
    Event &operator=(const Event &) = delete;
    ~Event() {
        if (handle != nullptr)
            CloseHandle(handle);
    }
};

// One open device and its pending operations.
class Line : public QObject {
  public:
    explicit Line(HANDLE device)
        : handle(device), readNotifier(readEvent.handle), writeNotifier(writeEvent.handle) {
        readOverlapped.hEvent = readEvent.handle;
        writeOverlapped.hEvent = writeEvent.handle;
    }
    Line(const Line &) = delete;
    Line &operator=(const Line &) = delete;
    ~Line() override { stop(); }

    bool usable() const {
        return handle != INVALID_HANDLE_VALUE && readEvent.handle != nullptr && writeEvent.handle != nullptr;
    }

    // Ends a pending operation and waits until the system has let go of
    // its buffer; returns the bytes it had moved.
    DWORD cancel(OVERLAPPED &overlapped, bool &pending) {
        DWORD moved = 0;
        if (pending) {
            CancelIoEx(handle, &overlapped);
            GetOverlappedResult(handle, &overlapped, &moved, TRUE);
            ResetEvent(overlapped.hEvent);
            pending = false;
        }
        return moved;
    }

    // Discards everything unsent and closes the device; the notifiers fall silent.
    void stop() {
        readNotifier.setEnabled(false);
        writeNotifier.setEnabled(false);
        if (handle == INVALID_HANDLE_VALUE)
            return;
        cancel(readOverlapped, reading);
        cancel(writeOverlapped, writing);
        PurgeComm(handle, PURGE_RXABORT | PURGE_RXCLEAR | PURGE_TXABORT | PURGE_TXCLEAR);
        CloseHandle(handle);
        handle = INVALID_HANDLE_VALUE;
    }

    HANDLE handle;
    Event readEvent;
    Event writeEvent;
    OVERLAPPED readOverlapped{};
    OVERLAPPED writeOverlapped{};
    QWinEventNotifier readNotifier;
    QWinEventNotifier writeNotifier;
    bool reading = false;
    bool writing = false;
    char readBuffer[readChunk];
    QByteArray received; // read from the device, not yet by the program
    QByteArray queued;   // accepted by ComWrt, not yet handed to the device
    QByteArray sending;  // the bytes of the pending write
};

void startRead(int portNumber, Line *line);
void startWrite(int portNumber, Line *line);

// What Rs232Ports.h asks of a port's Line.
struct Backend {
    using Line = ::Line;
    static qint64 waiting(const Line *line) { return line->received.size(); }
    static bool takeIn(int portNumber, Line *line);
    static QByteArray peek(Line *line, qint64 count) { return line->received.left(count); }
    static qint64 read(Line *line, char *buffer, qint64 count) {
        const qsizetype n = std::min<qsizetype>(count, line->received.size());
        std::copy_n(line->received.constData(), n, buffer);
        line->received.remove(0, n);
        return n;
    }
    // Queued here; the device takes it in the background.
    static bool write(int portNumber, Line *line, const char *bytes, qint64 count) {
        line->queued.append(bytes, count);
        startWrite(portNumber, line);
        return true;
    }
    static Line *open(int portNumber, const char *deviceName, long baudRate, int parity, int dataBits,
                      int stopBits, int inputQueueSize, int outputQueueSize);
    static void listen(int portNumber, Line *line);
    static void discardOutput(Line *line) {
        line->cancel(line->writeOverlapped, line->writing);
        PurgeComm(line->handle, PURGE_TXABORT | PURGE_TXCLEAR);
        line->queued.clear();
        line->sending.clear();
    }
    static void discardInput(int portNumber, Line *line) {
        line->cancel(line->readOverlapped, line->reading); // what it read is discarded with the rest
        PurgeComm(line->handle, PURGE_RXABORT | PURGE_RXCLEAR);
        line->received.clear();
        startRead(portNumber, line);
    }
    static void retire(Line *line) {
        if (line == nullptr)
            return;
        line->stop();
        line->deleteLater();
    }
    static QString deviceOf(const char *deviceName);
    // Windows grants a COM port to every user who may log on.
    static QString missingGroup(const char *) { return {}; }
};

using Port = Rs232Port<Line>;
Rs232Ports<Backend> ports;

// ---- port names -------------------------------------------------------------

// The device path of `name`: "COM3" is \\.\COM3 (the only spelling that
// reaches COM10 and above); a name that is a device path already is kept.
std::wstring devicePath(const char *name) {
    const std::wstring wide = QString::fromLocal8Bit(name).toStdWString();
    if (wide.rfind(L"\\\\", 0) == 0)
        return wide;
    return L"\\\\.\\" + wide;
}

// The system knows a COM port by its name: "COM3" when \\.\COM3 is a
// device the system lists, "" otherwise.
QString Backend::deviceOf(const char *deviceName) {
    const QString name = QString::fromLocal8Bit(deviceName);
    wchar_t target[512];
    if (!name.startsWith(QLatin1String("COM")) ||
        QueryDosDeviceW(reinterpret_cast<const wchar_t *>(name.utf16()), target, 512) == 0)
        return {};
    return name;
}

// ---- events -----------------------------------------------------------------

// Whether a failed operation means that the device has vanished. A USB
// adapter pulled out fails every operation, and the line's status cannot
// be read any more; an error of the line itself (framing, overrun) is
// cleared here and passes. Errors that keep coming without any byte in
// between count as a vanished device too, so that none can turn into a
// busy loop.
bool deviceVanished(Port &port, Line *line, DWORD error) {
    DWORD lineErrors = 0;
    COMSTAT status{};
    if (!ClearCommError(line->handle, &lineErrors, &status))
        return true;
    switch (error) {
    case ERROR_ACCESS_DENIED:
    case ERROR_BAD_COMMAND:
    case ERROR_BROKEN_PIPE: // the other end of the line has closed (Wine on a pseudo-terminal)
    case ERROR_DEV_NOT_EXIST:
    case ERROR_DEVICE_NOT_CONNECTED:
    case ERROR_FILE_NOT_FOUND:
    case ERROR_GEN_FAILURE:
    case ERROR_INVALID_HANDLE:
    case ERROR_NOT_READY:
        return true;
    default:
        break;
    }
    return ++port.errorsInARow >= rs232MaxErrorsInARow;
}

// An operation failed: when the device vanished, close at once and report
// nothing more; otherwise go on.
void onError(int portNumber, Line *line, DWORD error, bool inRead) {
    Port *port = ports.ownerOf(portNumber, line);
    if (port == nullptr)
        return;
    if (!deviceVanished(*port, line, error)) {
        if (inRead)
            startRead(portNumber, line);
        else
            startWrite(portNumber, line);
        return;
    }
    ports.markGone(*port);
    Backend::retire(line);
}

// Posts the next read. A failure to post is handled from the event loop,
// never on the caller's stack.
void startRead(int portNumber, Line *line) {
    if (line->reading || line->handle == INVALID_HANDLE_VALUE)
        return;
    if (ReadFile(line->handle, line->readBuffer, readChunk, nullptr, &line->readOverlapped) ||
        GetLastError() == ERROR_IO_PENDING) {
        line->reading = true;
        return;
    }
    const DWORD error = GetLastError();
    QTimer::singleShot(0, line, [portNumber, line, error] { onError(portNumber, line, error, true); });
}

// The read that ended has moved `count` bytes (more than none): they join
// the received ones, and the next read is posted.
void keepRead(int portNumber, Line *line, DWORD count) {
    ports.ownerOf(portNumber, line)->errorsInARow = 0;
    line->received.append(line->readBuffer, static_cast<qsizetype>(count));
    startRead(portNumber, line);
}

void readDone(int portNumber, Line *line) {
    if (ports.ownerOf(portNumber, line) == nullptr || !line->reading)
        return;
    DWORD count = 0;
    if (!GetOverlappedResult(line->handle, &line->readOverlapped, &count, FALSE)) {
        const DWORD error = GetLastError();
        if (error == ERROR_IO_INCOMPLETE)
            return; // a late signal of an event that a new read has reset
        line->reading = false;
        ResetEvent(line->readOverlapped.hEvent);
        onError(portNumber, line, error, true);
        return;
    }
    line->reading = false;
    ResetEvent(line->readOverlapped.hEvent);
    if (count == 0) {
        // Without a total timeout a read never ends empty, unless the line
        // reads end-of-file (under Wine, a pseudo-terminal whose other side
        // has closed).
        onError(portNumber, line, ERROR_HANDLE_EOF, true);
        return;
    }
    keepRead(portNumber, line, count);
    ports.notify(portNumber, line);
}

// Only a read that has ended with bytes is taken in; a failed or empty one
// is left to readDone in event processing.
bool Backend::takeIn(int portNumber, Line *line) {
    DWORD count = 0;
    if (!line->reading || !HasOverlappedIoCompleted(&line->readOverlapped) ||
        !GetOverlappedResult(line->handle, &line->readOverlapped, &count, FALSE) || count == 0)
        return false;
    line->reading = false;
    ResetEvent(line->readOverlapped.hEvent);
    keepRead(portNumber, line, count);
    return true;
}

// Hands everything queued to the device when no write is pending.
void startWrite(int portNumber, Line *line) {
    if (line->writing || line->queued.isEmpty() || line->handle == INVALID_HANDLE_VALUE)
        return;
    line->sending.swap(line->queued);
    line->queued.clear();
    if (WriteFile(line->handle, line->sending.constData(), static_cast<DWORD>(line->sending.size()), nullptr,
                  &line->writeOverlapped) ||
        GetLastError() == ERROR_IO_PENDING) {
        line->writing = true;
        return;
    }
    const DWORD error = GetLastError();
    line->sending.clear();
    QTimer::singleShot(0, line, [portNumber, line, error] { onError(portNumber, line, error, false); });
}

void writeDone(int portNumber, Line *line) {
    if (ports.ownerOf(portNumber, line) == nullptr || !line->writing)
        return;
    DWORD count = 0;
    if (!GetOverlappedResult(line->handle, &line->writeOverlapped, &count, FALSE)) {
        const DWORD error = GetLastError();
        if (error == ERROR_IO_INCOMPLETE)
            return;
        line->writing = false;
        line->sending.clear(); // what the failed write held is lost, as on a line that fails
        ResetEvent(line->writeOverlapped.hEvent);
        onError(portNumber, line, error, false);
        return;
    }
    line->writing = false;
    ResetEvent(line->writeOverlapped.hEvent);
    // Without write timeouts a write ends when all of it is out; a short one
    // goes first again.
    if (count < static_cast<DWORD>(line->sending.size()))
        line->queued.prepend(line->sending.mid(static_cast<qsizetype>(count)));
    line->sending.clear();
    startWrite(portNumber, line);
}

bool configure(HANDLE handle, long baudRate, int parity, int dataBits, int stopBits, int inputQueueSize,
               int outputQueueSize) {
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    // A device that has no line settings is no COM port.
    if (GetFileType(handle) != FILE_TYPE_CHAR || !GetCommState(handle, &dcb))
        return false;
    dcb.BaudRate = static_cast<DWORD>(baudRate);
    dcb.ByteSize = static_cast<BYTE>(dataBits);
    dcb.Parity =
        static_cast<BYTE>(parity); // NOPARITY .. SPACEPARITY: 0 = none, 1 odd, 2 even, 3 mark, 4 space
    dcb.StopBits = stopBits == 2 ? TWOSTOPBITS : ONESTOPBIT;
    dcb.fBinary = TRUE;
    dcb.fParity = parity != 0 ? TRUE : FALSE;
    // No flow control; DTR and RTS up, as opening a port raises them on Linux.
    dcb.fOutxCtsFlow = FALSE;
    dcb.fOutxDsrFlow = FALSE;
    dcb.fDtrControl = DTR_CONTROL_ENABLE;
    dcb.fRtsControl = RTS_CONTROL_ENABLE;
    dcb.fDsrSensitivity = FALSE;
    dcb.fOutX = FALSE;
    dcb.fInX = FALSE;
    dcb.fErrorChar = FALSE;
    dcb.fNull = FALSE;
    dcb.fAbortOnError = FALSE; // a line error must not stop every later read and write
    if (!SetCommState(handle, &dcb))
        return false;
    // A read ends at the first pause after a byte (no total timeout: no
    // read ends empty); a write ends when its bytes are out.
    COMMTIMEOUTS timeouts{};
    timeouts.ReadIntervalTimeout = readPauseMs;
    if (!SetCommTimeouts(handle, &timeouts))
        return false;
    if (inputQueueSize > 0 && outputQueueSize > 0)
        SetupComm(handle, static_cast<DWORD>(inputQueueSize), static_cast<DWORD>(outputQueueSize)); // a wish
    PurgeComm(handle, PURGE_RXABORT | PURGE_RXCLEAR | PURGE_TXABORT | PURGE_TXCLEAR);
    return true;
}

Line *Backend::open(int, const char *deviceName, long baudRate, int parity, int dataBits, int stopBits,
                    int inputQueueSize, int outputQueueSize) {
    // Exclusive: a port that another program holds fails here (access denied).
    const HANDLE handle = CreateFileW(devicePath(deviceName).c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return nullptr;
    auto *line = new Line(handle);
    if (!line->usable() ||
        !configure(handle, baudRate, parity, dataBits, stopBits, inputQueueSize, outputQueueSize)) {
        retire(line);
        return nullptr;
    }
    return line;
}

void Backend::listen(int portNumber, Line *line) {
    QObject::connect(&line->readNotifier, &QWinEventNotifier::activated, line,
                     [portNumber, line] { readDone(portNumber, line); });
    QObject::connect(&line->writeNotifier, &QWinEventNotifier::activated, line,
                     [portNumber, line] { writeDone(portNumber, line); });
    startRead(portNumber, line);
}

} // namespace

const Rs232Module *Rs232Functions() {
    return Rs232ModuleOver<ports>();
}
