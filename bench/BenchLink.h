// BenchLink.h - a record of the program's calls into the COM port layer and
// of its files' fsync, taken at the link: the bench links with --wrap for
// OpenComConfig, ComWrt, ComRd and fsync, so every such call of the program's
// own code passes through here on its way to platform_qt or the C library.
// The production code carries no hook for it.
//
// Times are steady-clock nanoseconds (BenchNowNs). Everything runs on the
// user-interface thread; the record grows without bound until cleared.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class LinkCall { Open, Write, Read, Sync };

struct LinkEvent {
    LinkCall call;
    int port;          // Sync: the file descriptor
    int64_t enterNs;   // when the call began
    int64_t leaveNs;   // when it returned
    int result;        // the platform's result
    std::string bytes; // Write: the bytes handed over; Read: the bytes delivered
};

// Steady-clock time in nanoseconds.
int64_t BenchNowNs();

// Every call since the last clear, in order.
const std::vector<LinkEvent> &BenchLinkEvents();
void BenchLinkClear();

// Total time of the calls of one kind among `events`, in ns.
int64_t BenchLinkTimeNs(const std::vector<LinkEvent> &events, LinkCall call);
