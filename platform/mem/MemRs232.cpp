// MemRs232.cpp - COM ports of the in-memory platform: platform/rs232.h and
// the port part of MemPlatform.h.
//
// A port exists once a test attaches a device model or a bare line to it,
// and vanishes when it is unplugged. Written bytes reach the device at once;
// its answer arrives later as queued events. A reply piece arrives at
//     write time + piece delay + wire time of (bytes written + piece bytes),
// where wire time is 10 bits a byte at the open's baud rate, rounded up to
// whole ms, and never before the piece ahead of it on the same port: the
// line carries one byte after another. Arriving bytes join the port's input
// queue (unbounded) and then the installed callback runs; bytes that arrive
// while the port is closed are lost. A device's bytes still on the way when
// it is unplugged or replaced never arrive.
#include "MemRs232.h"

#include "MemEventLoop.h"
#include "MemPlatform.h"
#include "device/DeviceModel.h"
#include "platform/rs232.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string_view>
#include <utility>

namespace {

constexpr int kFail = -1;
constexpr long long kBitsPerByte = 10; // start, 8 data, stop

// The receive callback installed on an open port (installed false when none).
struct ComCallbackSettings {
    bool installed = false;
    int eventMask = 0;
    int notifyCount = 1;
    int eventCharacter = -1;
};

struct Port {
    bool exists = false;
    qmg2sim::DeviceModel *device = nullptr;
    mem::WriteListener listener; // a device of the test's own
    unsigned generation = 0;     // bumped when the device goes or changes
    bool busy = false;
    std::string systemName;   // what the system calls it; "" for "COM<n>"
    std::string missingGroup; // the group this user lacks for it; "" when he may open it
    bool open = false;
    mem::PortSettings settings;
    int openCount = 0;
    ComCallbackPtr callback = nullptr;
    void *callbackData = nullptr;
    ComCallbackSettings callbackSettings;
    std::string inQueue;
    std::string written;
    std::vector<int> writeSizes;
    std::vector<int> readSizes;
    int writeLimit = -1;
    long long lastArrivalMs = 0;
};

std::map<int, Port> ports;

Port *LookUp(int portNumber) {
    auto it = ports.find(portNumber);
    return it == ports.end() ? nullptr : &it->second;
}

Port *OpenPort(int portNumber) {
    Port *p = LookUp(portNumber);
    return p != nullptr && p->open ? p : nullptr;
}

long long WireMs(size_t bytes, long baud) {
    long long bits = static_cast<long long>(bytes) * kBitsPerByte;
    return (bits * 1000 + baud - 1) / baud;
}

// "COM<n>" (any case) naming port `portNumber`.
bool NameMatches(const char *deviceName, int portNumber) {
    if (deviceName == nullptr || std::strlen(deviceName) < 4)
        return false;
    for (int i = 0; i < 3; ++i)
        if (std::toupper(static_cast<unsigned char>(deviceName[i])) != "COM"[i])
            return false;
    char *end = nullptr;
    long n = std::strtol(deviceName + 3, &end, 10);
    return *end == '\0' && n == portNumber && deviceName[3] >= '0' && deviceName[3] <= '9';
}

void CloseInPlace(Port &p) {
    p.open = false;
    p.inQueue.clear();
    p.callback = nullptr;
    p.callbackData = nullptr;
    p.callbackSettings = {};
}

void Vanish(Port &p) {
    CloseInPlace(p);
    p.exists = false;
    p.device = nullptr;
    p.listener = nullptr;
    ++p.generation;
}

void Arrive(int portNumber, const std::string &bytes) {
    Port *p = OpenPort(portNumber);
    if (p == nullptr)
        return;
    p->inQueue += bytes;
    if (p->callback == nullptr)
        return;
    const ComCallbackSettings &cs = p->callbackSettings;
    int events = 0;
    if (static_cast<int>(p->inQueue.size()) >= cs.notifyCount)
        events |= LWRS_RECEIVE;
    if (cs.eventCharacter >= 0 && bytes.find(static_cast<char>(cs.eventCharacter)) != std::string::npos)
        events |= LWRS_RXFLAG;
    events &= cs.eventMask;
    if (events != 0) {
        ComCallbackPtr callback = p->callback;
        callback(portNumber, events, p->callbackData);
    }
}

void ArriveFromDevice(int portNumber, unsigned generation, const std::string &bytes) {
    Port *p = LookUp(portNumber);
    if (p != nullptr && p->generation == generation)
        Arrive(portNumber, bytes);
}

void Attach(int portNumber, qmg2sim::DeviceModel *device) {
    Port &p = ports[portNumber];
    if (p.device != device)
        ++p.generation;
    p.exists = true;
    p.device = device;
    p.listener = nullptr;
}

} // namespace

namespace memrs232 {

void Reset() {
    ports.clear();
}

} // namespace memrs232

// ---- platform/rs232.h ----

int OpenComConfig(int portNumber, const char *deviceName, long baudRate, int parity, int dataBits,
                  int stopBits, int inputQueueSize, int outputQueueSize) {
    Port *p = LookUp(portNumber);
    if (p == nullptr || !p->exists || p->busy || !p->missingGroup.empty() || p->open ||
        !NameMatches(deviceName, portNumber))
        return kFail;
    if (baudRate <= 0 || parity < 0 || parity > 4 || dataBits < 5 || dataBits > 8 || stopBits < 1 ||
        stopBits > 2)
        return kFail;
    p->open = true;
    p->settings = {deviceName, baudRate, parity, dataBits, stopBits, inputQueueSize, outputQueueSize};
    ++p->openCount;
    p->inQueue.clear();
    return 0;
}

int InstallComCallback(int portNumber, int eventMask, int notifyCount, int eventCharacter,
                       ComCallbackPtr callback, void *callbackData) {
    Port *p = OpenPort(portNumber);
    if (p == nullptr)
        return kFail;
    p->callback = eventMask != 0 ? callback : nullptr;
    p->callbackData = callbackData;
    p->callbackSettings = {p->callback != nullptr, eventMask, notifyCount < 1 ? 1 : notifyCount,
                           eventCharacter};
    return 0;
}

int FlushOutQ(int portNumber) {
    // Written bytes are on the line at once: nothing waits to be sent.
    return OpenPort(portNumber) != nullptr ? 0 : kFail;
}

int FlushInQ(int portNumber) {
    Port *p = OpenPort(portNumber);
    if (p == nullptr)
        return kFail;
    p->inQueue.clear();
    return 0;
}

int GetInQLen(int portNumber) {
    Port *p = OpenPort(portNumber);
    return p != nullptr ? static_cast<int>(p->inQueue.size()) : kFail;
}

int ComRd(int portNumber, char *buffer, int count) {
    Port *p = OpenPort(portNumber);
    if (p == nullptr || buffer == nullptr || count < 0)
        return kFail;
    p->readSizes.push_back(count);
    size_t n = std::min(p->inQueue.size(), static_cast<size_t>(count));
    std::memcpy(buffer, p->inQueue.data(), n);
    p->inQueue.erase(0, n);
    return static_cast<int>(n);
}

int ComWrt(int portNumber, const char *buffer, int count) {
    Port *p = OpenPort(portNumber);
    if (p == nullptr || buffer == nullptr || count < 0)
        return kFail;
    p->writeSizes.push_back(count);
    int accepted = p->writeLimit >= 0 ? std::min(count, p->writeLimit) : count;
    p->written.append(buffer, accepted);
    if (p->listener && accepted > 0) {
        const mem::WriteListener listener = p->listener; // it may attach anew
        listener(std::string(buffer, static_cast<size_t>(accepted)));
        return accepted;
    }
    if (p->device == nullptr || accepted == 0)
        return accepted;
    const long baud = p->settings.baud;
    const long long now = memloop::Now();
    for (const qmg2sim::SimOutput &piece :
         p->device->feed(std::string_view(buffer, accepted), static_cast<int>(baud))) {
        if (piece.bytes.empty())
            continue;
        long long at = now + std::max(0LL, piece.delayMs) + WireMs(accepted + piece.bytes.size(), baud);
        at = std::max(at, p->lastArrivalMs);
        p->lastArrivalMs = at;
        memloop::Schedule(at, 0, [portNumber, generation = p->generation, bytes = piece.bytes] {
            ArriveFromDevice(portNumber, generation, bytes);
        });
    }
    if (p->device->unplugged())
        Vanish(*p);
    return accepted;
}

int CloseCom(int portNumber) {
    Port *p = OpenPort(portNumber);
    if (p == nullptr)
        return kFail;
    CloseInPlace(*p);
    return 0;
}

// ---- MemPlatform.h: ports ----

namespace mem {

void AttachDevice(int portNumber, qmg2sim::DeviceModel *device) {
    Attach(portNumber, device);
}

void AttachPort(int portNumber) {
    Attach(portNumber, nullptr);
}

void AttachListener(int portNumber, WriteListener onWrite) {
    Attach(portNumber, nullptr);
    ports[portNumber].listener = std::move(onWrite);
}

void DeliverBytes(int portNumber, const std::string &bytes, long long atMs) {
    memloop::Schedule(atMs, 0, [portNumber, bytes] { Arrive(portNumber, bytes); });
}

std::string WrittenBytes(int portNumber) {
    Port *p = LookUp(portNumber);
    return p != nullptr ? p->written : std::string();
}

std::vector<int> WriteSizes(int portNumber) {
    Port *p = LookUp(portNumber);
    return p != nullptr ? p->writeSizes : std::vector<int>();
}

std::vector<int> ReadSizes(int portNumber) {
    Port *p = LookUp(portNumber);
    return p != nullptr ? p->readSizes : std::vector<int>();
}

void SetWriteLimit(int portNumber, int count) {
    ports[portNumber].writeLimit = count < 0 ? -1 : count;
}

void Unplug(int portNumber) {
    if (Port *p = LookUp(portNumber))
        Vanish(*p);
}

void SetPortBusy(int portNumber, bool busy) {
    ports[portNumber].busy = busy;
}

void SetPortSystemName(int portNumber, const std::string &name) {
    ports[portNumber].systemName = name;
}

void SetPortMissingGroup(int portNumber, const std::string &group) {
    ports[portNumber].missingGroup = group;
}

bool PortOpen(int portNumber) {
    return OpenPort(portNumber) != nullptr;
}

long PortBaud(int portNumber) {
    Port *p = LookUp(portNumber);
    return p != nullptr ? p->settings.baud : 0;
}

int OpenPortCount() {
    return static_cast<int>(
        std::count_if(ports.begin(), ports.end(), [](const auto &e) { return e.second.open; }));
}

int PortOpenCount(int portNumber) {
    Port *p = LookUp(portNumber);
    return p != nullptr ? p->openCount : 0;
}

PortSettings LastOpenSettings(int portNumber) {
    Port *p = LookUp(portNumber);
    return p != nullptr ? p->settings : PortSettings{};
}

} // namespace mem

namespace {

// The port that `deviceName` ("COM<n>") names, if it exists.
Port *Named(const char *deviceName) {
    for (auto &[number, p] : ports)
        if (p.exists && NameMatches(deviceName, number))
            return &p;
    return nullptr;
}

int NameOut(const std::string &name, char *out, int size) {
    if (out == nullptr || size < 1)
        return kFail;
    const size_t n = std::min(name.size(), static_cast<size_t>(size - 1));
    std::memcpy(out, name.data(), n);
    out[n] = '\0';
    return name.empty() ? 0 : 1;
}

} // namespace

int GetComPortDevice(const char *deviceName, char *name, int nameSize) {
    if (deviceName == nullptr)
        return kFail;
    const Port *p = Named(deviceName);
    return NameOut(p == nullptr            ? ""
                   : p->systemName.empty() ? std::string(deviceName)
                                           : p->systemName,
                   name, nameSize);
}

int GetComPortMissingGroup(const char *deviceName, char *group, int groupSize) {
    const Port *p = deviceName != nullptr ? Named(deviceName) : nullptr;
    return p == nullptr ? kFail : NameOut(p->missingGroup, group, groupSize);
}
