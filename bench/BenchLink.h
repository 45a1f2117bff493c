// BenchLink.h - a record of the program's calls into the COM port layer,
// taken at the link: the bench links with --wrap for OpenComConfig, ComWrt
// and ComRd, so every call that the comm layer makes passes through here on
// its way to platform_qt. The production code carries no hook for it.
//
// Times are steady-clock nanoseconds (BenchNowNs). Everything runs on the
// user-interface thread; the record grows without bound until cleared.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class LinkCall { Open, Write, Read };

struct LinkEvent {
    LinkCall call;
    int port;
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
