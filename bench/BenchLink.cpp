// BenchLink.cpp - the wrapped calls (see BenchLink.h). The linker sends the
// program's references to __wrap_<symbol>, and __real_<symbol> to the real
// definition; the COM port symbols are the Itanium names of the functions
// declared in platform/rs232.h.
#include "BenchLink.h"

#include <chrono>
#include <unistd.h>

namespace {

// All four wrappers append to this one list without a lock. BenchLinkEvents hands out a reference
// to it, so a wrapped call made while a caller walks the list can reallocate it under the loop.
std::vector<LinkEvent> events;

// Runs after the real call, so entries stand in order of return. The leave time is read here, once
// the bytes have been copied.
void Record(LinkCall call, int port, int64_t enter, int result, const char *bytes, int count) {
    std::string copy;
    // A read passes its result as the count. Zero or a negative value must leave the copy empty,
    // since a negative int cast to size_t would become a huge length.
    if (bytes != nullptr && count > 0)
        copy.assign(bytes, static_cast<size_t>(count));
    events.push_back({call, port, enter, BenchNowNs(), result, std::move(copy)});
}

} // namespace

// The asm label ties this name to the linker's symbol. Its tail spells the parameter types: i,
// PKc, l and iiiii are int, const char *, long and five ints. If a type changes in the real
// declaration, this label and the __wrap_ one must change with it.
int RealOpenComConfig(int, const char *, long, int, int, int, int,
                      int) __asm__("__real__Z13OpenComConfigiPKcliiiii");
int RealComWrt(int, const char *, int) __asm__("__real__Z6ComWrtiPKci");
int RealComRd(int, char *, int) __asm__("__real__Z5ComRdiPci");

int WrapOpenComConfig(int port, const char *name, long baud, int parity, int dataBits, int stopBits,
                      int inQueue, int outQueue) __asm__("__wrap__Z13OpenComConfigiPKcliiiii");
int WrapComWrt(int port, const char *buffer, int count) __asm__("__wrap__Z6ComWrtiPKci");
int WrapComRd(int port, char *buffer, int count) __asm__("__wrap__Z5ComRdiPci");
// fsync has C linkage, so the prefixed names need no asm label.
extern "C" int __real_fsync(int fd);
extern "C" int __wrap_fsync(int fd);

int WrapOpenComConfig(int port, const char *name, long baud, int parity, int dataBits, int stopBits,
                      int inQueue, int outQueue) {
    const int64_t enter = BenchNowNs();
    const int result = RealOpenComConfig(port, name, baud, parity, dataBits, stopBits, inQueue, outQueue);
    Record(LinkCall::Open, port, enter, result, nullptr, 0);
    return result;
}

int WrapComWrt(int port, const char *buffer, int count) {
    const int64_t enter = BenchNowNs();
    const int result = RealComWrt(port, buffer, count);
    // Logs the count asked for, not the result, so a short or failed write still shows everything
    // handed over.
    Record(LinkCall::Write, port, enter, result, buffer, count);
    return result;
}

int WrapComRd(int port, char *buffer, int count) {
    const int64_t enter = BenchNowNs();
    const int result = RealComRd(port, buffer, count);
    // The result is the count here, as only that much of the buffer was filled.
    Record(LinkCall::Read, port, enter, result, buffer, result);
    return result;
}

extern "C" int __wrap_fsync(int fd) {
    const int64_t enter = BenchNowNs();
    const int result = __real_fsync(fd);
    Record(LinkCall::Sync, fd, enter, result, nullptr, 0);
    return result;
}

int64_t BenchNowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

const std::vector<LinkEvent> &BenchLinkEvents() {
    return events;
}

void BenchLinkClear() {
    events.clear();
}

// The parameter hides the file's own list, so any selection can be summed. Calls of one kind
// lasting from 100 to 150 and from 200 to 230 give 80; no match gives 0.
int64_t BenchLinkTimeNs(const std::vector<LinkEvent> &events, LinkCall call) {
    int64_t total = 0;
    for (const LinkEvent &e : events)
        if (e.call == call)
            total += e.leaveNs - e.enterNs;
    return total;
}
