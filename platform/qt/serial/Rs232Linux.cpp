// Rs232Linux.cpp - COM ports on Linux, on QSerialPort (platform/rs232.h;
// Windows has its own, Rs232Windows.cpp).
//
// The table of ports, the checks of each call and the receive callback's
// bookkeeping are Rs232Ports.h's, over the QSerialPort of each open port.
// Here:
// - A QSerialPort is never deleted on the stack of its own signal (the
//   receive callback may close its port): closing defers the deletion.
#include "platform/qt/serial/Rs232Ports.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSerialPort>
#include <QSerialPortInfo>
#include <QSignalBlocker>
#include <QStringList>
#include <QTimer>

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include <grp.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// What Rs232Ports.h asks of a port's QSerialPort.
struct Backend {
    using Line = QSerialPort;
    static qint64 waiting(const QSerialPort *serial) { return serial->bytesAvailable(); }
    static bool takeIn(int portNumber, QSerialPort *serial);
    static QByteArray peek(QSerialPort *serial, qint64 count) { return serial->peek(count); }
    static qint64 read(QSerialPort *serial, char *buffer, qint64 count) {
        return serial->read(buffer, count);
    }
    // Into QSerialPort's buffer; the event loop sends it.
    static bool write(int, QSerialPort *serial, const char *bytes, qint64 count) {
        return serial->write(bytes, count) == count;
    }
    static QSerialPort *open(int portNumber, const char *deviceName, long baudRate, int parity, int dataBits,
                             int stopBits, int inputQueueSize, int outputQueueSize);
    static void listen(int portNumber, QSerialPort *serial);
    static void discardOutput(QSerialPort *serial) { serial->clear(QSerialPort::Output); }
    static void discardInput(int, QSerialPort *serial) {
        serial->clear(QSerialPort::Input);
        serial->readAll(); // what Qt had already taken from the system
    }
    // Discards unsent bytes first, so that close never waits for a line
    // that cannot drain.
    static void retire(QSerialPort *serial) {
        if (serial == nullptr)
            return;
        QObject::disconnect(serial, nullptr, nullptr, nullptr);
        if (serial->isOpen()) {
            serial->clear(QSerialPort::AllDirections);
            serial->close();
        }
        serial->deleteLater();
    }
    static QString deviceOf(const char *deviceName);
    static QString missingGroup(const char *deviceName);
};

using Port = Rs232Port<QSerialPort>;
Rs232Ports<Backend> ports;

// Read in with readyRead held back, so that the receive callback still runs
// only from event processing. A line that has hung up or failed is left to
// the event loop, which reports it.
bool Backend::takeIn(int, QSerialPort *serial) {
    pollfd probe{serial->handle(), POLLIN, 0};
    if (poll(&probe, 1, 0) != 1 || probe.revents != POLLIN)
        return false;
    const qint64 before = serial->bytesAvailable();
    {
        const QSignalBlocker quiet(serial);
        serial->waitForReadyRead(0);
    }
    return serial->bytesAvailable() > before;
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

// Whether this process is a member of group `gid` (its own or a
// supplementary one).
bool inGroup(gid_t gid) {
    if (getegid() == gid)
        return true;
    const int count = getgroups(0, nullptr);
    std::vector<gid_t> groups(static_cast<size_t>(count > 0 ? count : 0));
    if (count <= 0 || getgroups(count, groups.data()) != count)
        return false;
    return std::find(groups.begin(), groups.end(), gid) != groups.end();
}

bool isTerminal(const QSerialPort &serial) {
    return serial.handle() >= 0 && isatty(serial.handle()) == 1;
}

QString Backend::deviceOf(const char *deviceName) {
    return resolvePortPath(QString::fromLocal8Bit(deviceName));
}

// A device that this user may not read and write, whose group may, while
// he is no member of it (on Debian the serial ports' group is dialout): a
// membership he gains (usermod -a -G) counts from his next login.
QString Backend::missingGroup(const char *deviceName) {
    const QByteArray path = QFile::encodeName(resolvePortPath(QString::fromLocal8Bit(deviceName)));
    struct stat st {};
    if (path.isEmpty() || access(path.constData(), R_OK | W_OK) == 0 || stat(path.constData(), &st) != 0 ||
        (st.st_mode & (S_IRGRP | S_IWGRP)) != (S_IRGRP | S_IWGRP) || inGroup(st.st_gid))
        return {};
    std::vector<char> buffer(16384);
    group entry{};
    group *found = nullptr;
    if (getgrgid_r(st.st_gid, &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr)
        return QString::number(st.st_gid);
    return QString::fromLocal8Bit(found->gr_name);
}

// ---- events ---------------------------------------------------------------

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
    return ++port.errorsInARow >= rs232MaxErrorsInARow;
}

// The device vanished: close at once and report nothing more. QSerialPort
// repeats the error for as long as the port stays open, so nothing may wait
// for a later event.
void onError(int portNumber, QSerialPort *serial, QSerialPort::SerialPortError error) {
    Port *port = ports.ownerOf(portNumber, serial);
    if (port == nullptr || !deviceVanished(*port, serial, error))
        return;
    ports.markGone(*port);
    QObject::disconnect(serial, nullptr, nullptr, nullptr);
    // Closing inside the port's own signal is not safe; the next pass of
    // event processing does it, and until then the handlers are cut off.
    QTimer::singleShot(0, serial, [serial] { Backend::retire(serial); });
}

QSerialPort::Parity parityOf(int parity) {
    static const QSerialPort::Parity table[] = {QSerialPort::NoParity, QSerialPort::OddParity,
                                                QSerialPort::EvenParity, QSerialPort::MarkParity,
                                                QSerialPort::SpaceParity};
    return table[parity];
}

// Busy (held by another program: QSerialPort's lock file and exclusive
// mode) and permission denied both end in a failed open.
QSerialPort *Backend::open(int portNumber, const char *deviceName, long baudRate, int parity, int dataBits,
                           int stopBits, int, int) {
    const QString path = resolvePortPath(QString::fromLocal8Bit(deviceName));
    if (path.isEmpty())
        return nullptr;
    auto *serial = new QSerialPort(path);
    QObject::connect(
        serial, &QSerialPort::errorOccurred, serial,
        [portNumber, serial](QSerialPort::SerialPortError e) { onError(portNumber, serial, e); });
    const bool configured =
        serial->open(QIODevice::ReadWrite) && isTerminal(*serial) &&
        serial->setBaudRate(static_cast<qint32>(baudRate)) &&
        serial->setDataBits(static_cast<QSerialPort::DataBits>(dataBits)) &&
        serial->setParity(parityOf(parity)) &&
        serial->setStopBits(stopBits == 2 ? QSerialPort::TwoStop : QSerialPort::OneStop) &&
        serial->setFlowControl(QSerialPort::NoFlowControl);
    if (!configured) {
        retire(serial);
        return nullptr;
    }
    return serial;
}

void Backend::listen(int portNumber, QSerialPort *serial) {
    QObject::connect(serial, &QSerialPort::readyRead, serial, [portNumber, serial] {
        if (Port *port = ports.ownerOf(portNumber, serial))
            port->errorsInARow = 0;
        ports.notify(portNumber, serial);
    });
}

} // namespace

const Rs232Module *Rs232Functions() {
    return Rs232ModuleOver<ports>();
}
