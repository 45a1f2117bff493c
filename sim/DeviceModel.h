// DeviceModel.h - a model of the instrument as it appears on its serial line.
//
// Used by the in-memory test platform (behind its COM ports, in virtual time)
// and by qmg2-sim (behind a pseudo-terminal, in real time). It speaks the
// device's text protocol: commands ended by CR, replies ended by CR LF.
// It keeps no clock: feed() returns the reply bytes with the delay after
// which each piece is put on the line; the caller applies the delays (and
// the wire time of the bytes).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qmg2sim {

struct SimOutput {
    long long delayMs; // after the byte that completed the command
    std::string bytes; // raw bytes the device sends
};

struct DeviceConfig {
    // (fields: see the implementation's header comment; all have defaults that
    // make a blank calibration and a solution calibration with 14.9 mA succeed)
};

class DeviceModel {
public:
    DeviceModel();
    explicit DeviceModel(const DeviceConfig &config);

    // Bytes the host wrote, at the host's baud rate. Returns what the device
    // sends in answer, in order.
    std::vector<SimOutput> feed(std::string_view bytes, int hostBaud);

    // True once the device has "gone away" (unplug fault): the line is dead.
    bool unplugged() const;

    // Every complete command received, in order, without its CR ("SDP=2").
    const std::vector<std::string> &commands() const;
};

} // namespace qmg2sim
