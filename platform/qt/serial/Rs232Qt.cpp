// Rs232Qt.cpp - COM ports on QSerialPort, on Linux (platform/rs232.h;
// Windows has its own, Rs232Windows.cpp).
//
// Invariants:
// - ports maps a port number to its entry while it is open or was closed
//   under us because its device vanished ("gone"); a gone entry only answers
//   with failures until CloseCom or a new open of that number replaces it.
// - Every signal handler finds its entry by port number and checks that the
//   entry still owns the sending QSerialPort, so a late signal of a port that
//   was closed or replaced does nothing.
// - A QSerialPort is never deleted on the stack of its own signal (the
//   receive callback may close its port): closing defers the deletion.
// - The receive callback runs only from readyRead or from a queued call,
//   that is from event processing.
// - scanned counts the bytes at the front of the port's read buffer that
//   have already been searched for the event character.
#include "platform/rs232.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSerialPort>
#include <QSerialPortInfo>
#include <QStringList>
#include <QTimer>

#include <algorithm>
#include <map>
#include <memory>

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int failed = -1;
constexpr int maxErrorsInARow = 100;

struct Port {
    QSerialPort *serial = nullptr;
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

std::map<int, std::unique_ptr<Port>> ports;

Port *openPort(int portNumber) {
    auto it = ports.find(portNumber);
    if (it == ports.end() || it->second->gone || it->second->serial == nullptr)
        return nullptr;
    return it->second.get();
}

Port *ownerOf(int portNumber, const QSerialPort *serial) {
    Port *port = openPort(portNumber);
    return port != nullptr && port->serial == serial ? port : nullptr;
}

// Stops a QSerialPort for good: discards unsent bytes first, so that close
// never waits for a line that cannot drain, and deletes it later.
void retire(QSerialPort *serial) {
    if (serial == nullptr)
        return;
    QObject::disconnect(serial, nullptr, nullptr, nullptr);
    if (serial->isOpen()) {
        serial->clear(QSerialPort::AllDirections);
        serial->close();
    }
    serial->deleteLater();
}

// ---- port names ---------------------------------------------------------

constexpr qint64 portListMaxAgeMs = 1000; // enumeration is slow; a scan opens up to 50 ports

// The number n of "COMn" (case as given by the program: "COM"), 0 when the
// name is not of that form.
int comNumber(const QString &name) {
    if (!name.startsWith(QLatin1String("COM")))
        return 0;
    bool ok = false;
    const int n = name.mid(3).toInt(&ok);
    return ok && n > 0 ? n : 0;
}

// Device paths of the system's serial ports, sorted; refreshed at most once
// a second.
const QStringList &systemPorts() {
    static QStringList paths;
    static QElapsedTimer age;
    if (!age.isValid() || age.elapsed() > portListMaxAgeMs) {
        paths.clear();
        for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
            paths << info.systemLocation();
        paths.sort();
        age.start();
    }
    return paths;
}

// The tty path that `name` stands for, or "" when it stands for nothing
// that may be opened: a COMn entry of the working directory decides when
// there is one (a dangling link is the end of it), else the n-th system
// port. Any other name is taken as a path. Only character devices pass.
QString resolvePortPath(const QString &name) {
    QString path;
    const int n = comNumber(name);
    const QString entry = n > 0 ? QDir::current().absoluteFilePath(name) : name;
    struct stat st {};
    if (n == 0 || lstat(QFile::encodeName(entry).constData(), &st) == 0) {
        path = QFileInfo(entry).canonicalFilePath(); // "" for a dangling link
    } else {
        const QStringList &list = systemPorts();
        if (n <= list.size())
            path = list.at(n - 1);
    }
    if (path.isEmpty() || stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISCHR(st.st_mode))
        return {};
    return path;
}

bool isTerminal(const QSerialPort &serial) {
    return serial.handle() >= 0 && isatty(serial.handle()) == 1;
}

// ---- events ---------------------------------------------------------------

void notify(int portNumber, QSerialPort *serial);

// Bytes arrived: note an event character among the new ones, then tell the
// callback what applies.
void notify(int portNumber, QSerialPort *serial) {
    Port *port = ownerOf(portNumber, serial);
    if (port == nullptr)
        return;
    port->notifyQueued = false;
    port->errorsInARow = 0;
    if (port->callback == nullptr)
        return;
    const qint64 waiting = serial->bytesAvailable();
    if (waiting > port->scanned) {
        if (port->eventCharacter >= 0 &&
            serial->peek(waiting).indexOf(static_cast<char>(port->eventCharacter), port->scanned) >= 0)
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

    // Bytes that came while the callback ran get their own call. Only when
    // the callback did read: one that leaves its bytes waiting is not called
    // again and again.
    port = ownerOf(portNumber, serial);
    if (port != nullptr && port->readDuringCallback && serial->bytesAvailable() > 0 && !port->notifyQueued) {
        port->notifyQueued = true;
        QTimer::singleShot(0, serial, [portNumber, serial] { notify(portNumber, serial); });
    }
}

// Whether an error means that the device has vanished. Qt reports a USB
// adapter pulled as ResourceError, but a pty whose other side has closed as
// a ReadError for every pass of the event loop (the line reads end-of-file
// and hangs up); the line's hang-up tells the two apart from a passing
// read or write error. Errors that keep coming without any byte in between
// count as a vanished device too, so that none can turn into a busy loop.
bool deviceVanished(Port &port, QSerialPort *serial, QSerialPort::SerialPortError error) {
    if (error == QSerialPort::ResourceError)
        return true;
    if (error != QSerialPort::ReadError && error != QSerialPort::WriteError)
        return false;
    pollfd probe{serial->handle(), POLLIN, 0};
    if (poll(&probe, 1, 0) == 1 && (probe.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0)
        return true;
    serial->clearError();
    return ++port.errorsInARow >= maxErrorsInARow;
}

// The device vanished: close at once and report nothing more. QSerialPort
// repeats the error for as long as the port stays open, so nothing may wait
// for a later event.
void onError(int portNumber, QSerialPort *serial, QSerialPort::SerialPortError error) {
    Port *port = ownerOf(portNumber, serial);
    if (port == nullptr || !deviceVanished(*port, serial, error))
        return;
    port->gone = true;
    port->serial = nullptr;
    QObject::disconnect(serial, nullptr, nullptr, nullptr);
    // Closing inside the port's own signal is not safe; the next pass of
    // event processing does it, and until then the handlers are cut off.
    QTimer::singleShot(0, serial, [serial] { retire(serial); });
}

QSerialPort::Parity parityOf(int parity) {
    static const QSerialPort::Parity table[] = {QSerialPort::NoParity, QSerialPort::OddParity,
                                                QSerialPort::EvenParity, QSerialPort::MarkParity,
                                                QSerialPort::SpaceParity};
    return table[parity];
}

} // namespace

int OpenComConfig(int portNumber, const char *deviceName, long baudRate, int parity, int dataBits,
                  int stopBits, int inputQueueSize, int outputQueueSize) {
    Q_UNUSED(inputQueueSize);
    Q_UNUSED(outputQueueSize);
    if (QCoreApplication::instance() == nullptr || deviceName == nullptr || baudRate <= 0 ||
        baudRate > 0x7FFFFFFF || parity < 0 || parity > 4 || dataBits < 5 || dataBits > 8 || stopBits < 1 ||
        stopBits > 2)
        return failed;
    if (openPort(portNumber) != nullptr)
        return failed; // already open under this number
    const QString path = resolvePortPath(QString::fromLocal8Bit(deviceName));
    if (path.isEmpty())
        return failed;

    auto *serial = new QSerialPort(path);
    QObject::connect(
        serial, &QSerialPort::errorOccurred, serial,
        [portNumber, serial](QSerialPort::SerialPortError e) { onError(portNumber, serial, e); });
    // Busy (held by another program: QSerialPort's lock file and exclusive
    // mode) and permission denied both end here.
    const bool configured =
        serial->open(QIODevice::ReadWrite) && isTerminal(*serial) &&
        serial->setBaudRate(static_cast<qint32>(baudRate)) &&
        serial->setDataBits(static_cast<QSerialPort::DataBits>(dataBits)) &&
        serial->setParity(parityOf(parity)) &&
        serial->setStopBits(stopBits == 2 ? QSerialPort::TwoStop : QSerialPort::OneStop) &&
        serial->setFlowControl(QSerialPort::NoFlowControl);
    if (!configured) {
        retire(serial);
        return failed;
    }

    auto port = std::make_unique<Port>();
    port->serial = serial;
    ports[portNumber] = std::move(port);
    QObject::connect(serial, &QSerialPort::readyRead, serial,
                     [portNumber, serial] { notify(portNumber, serial); });
    return 0;
}

int InstallComCallback(int portNumber, int eventMask, int notifyCount, int eventCharacter,
                       ComCallbackPtr callback, void *callbackData) {
    Port *port = openPort(portNumber);
    if (port == nullptr)
        return failed;
    port->callback = callback;
    port->callbackData = callbackData;
    port->eventMask = eventMask;
    port->notifyCount = std::max(1, notifyCount);
    port->eventCharacter = eventCharacter >= 0 && eventCharacter <= 255 ? eventCharacter : -1;
    port->scanned = 0;
    port->eventCharacterSeen = false;
    // Bytes that are already waiting are announced too.
    if (callback != nullptr && port->serial->bytesAvailable() > 0 && !port->notifyQueued) {
        port->notifyQueued = true;
        QSerialPort *serial = port->serial;
        QTimer::singleShot(0, serial, [portNumber, serial] { notify(portNumber, serial); });
    }
    return 0;
}

int FlushOutQ(int portNumber) {
    Port *port = openPort(portNumber);
    if (port == nullptr)
        return failed;
    port->serial->clear(QSerialPort::Output);
    return 0;
}

int FlushInQ(int portNumber) {
    Port *port = openPort(portNumber);
    if (port == nullptr)
        return failed;
    port->serial->clear(QSerialPort::Input);
    port->serial->readAll(); // what Qt had already taken from the system
    port->scanned = 0;
    port->eventCharacterSeen = false;
    return 0;
}

int GetInQLen(int portNumber) {
    Port *port = openPort(portNumber);
    if (port == nullptr)
        return failed;
    return static_cast<int>(std::min<qint64>(port->serial->bytesAvailable(), 0x7FFFFFFF));
}

int ComRd(int portNumber, char *buffer, int count) {
    Port *port = openPort(portNumber);
    if (port == nullptr || buffer == nullptr || count < 0)
        return failed;
    const qint64 n = port->serial->read(buffer, count);
    if (n < 0)
        return failed;
    port->scanned = std::max<qint64>(0, port->scanned - n);
    port->readDuringCallback = port->readDuringCallback || n > 0;
    return static_cast<int>(n);
}

int ComWrt(int portNumber, const char *buffer, int count) {
    Port *port = openPort(portNumber);
    if (port == nullptr || buffer == nullptr || count < 0)
        return failed;
    if (count == 0)
        return 0;
    // Into QSerialPort's buffer; the event loop sends it.
    const qint64 n = port->serial->write(buffer, count);
    return n == count ? count : failed;
}

int CloseCom(int portNumber) {
    auto it = ports.find(portNumber);
    if (it == ports.end())
        return failed;
    QSerialPort *serial = it->second->serial;
    ports.erase(it);
    retire(serial);
    return 0;
}
