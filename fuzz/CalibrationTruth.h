// CalibrationTruth.h - what must hold after every calibration run, whatever
// the device did: the one statement of the rules by which a run is judged
// truthful.
//
// The rules look only at what anyone outside the program can see: what the
// panel shows at the end, the commands that went out on the wire, the lines
// the device put on the line, what the device itself saved, the operator's
// actions and the row of the calibration record. A done is judged by what
// the device saved, so that a done the device does not bear out is a finding. They never ask the procedures
// what they decided: the band, the validity of the entry and the reading that stands are worked out here
// again from those observations.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace truth {

enum class Procedure { Blank, Solution };

struct WireCommand {
    long long atMs;
    std::string text; // without its CR ("IDP=20")
};

// A line the device put on the line, and the command it answered.
struct DeviceLine {
    long long atMs;
    size_t afterCommands; // how many of the run's commands the device had received then
    std::string bytes;    // as sent, line end included
    std::string answers;  // the command it answered ("RS"); "" for a stray line or an echo
    bool isValue = false; // an RS or GB answer
    uint32_t value = 0;   // then: the number it carried
};

// What the device itself did with the first SV= it received during the run.
struct DeviceSave {
    int n;            // the SV= payload
    int channel;      // the channel selected then (1 blank, 2 solution)
    uint32_t reading; // its true reading then
};

struct RunObservation {
    Procedure procedure = Procedure::Blank;
    std::string entry; // solution: the entry's text when the button was pressed
    uint32_t gb = 0;   // what the device answers to GB
    long long pressMs = 0, endMs = 0;
    std::vector<WireCommand> commands; // sent from the press to the end of the run
    std::vector<DeviceLine> lines;     // the device's, from the press to the end of the run
    // Commands on the wire when an enabled Stop was pressed; none when it was not.
    std::optional<size_t> stopAfterCommands;
    // The panel at the end.
    std::string message;
    int indicatorColour = 0;
    std::vector<std::string> popupMessages; // shown during the run
    // The device's own saves during the run (its state, not the wire's).
    std::optional<DeviceSave> deviceSave;
    int deviceSaves = 0;
    // The record's header, split into its column names; the rows' fields are
    // found by these names.
    std::vector<std::string> recordHeader;
    // Rows the record gained during the run, each split into its fields.
    std::vector<std::vector<std::string>> newRecordRows;
};

// Every rule the run breaks, one text each; empty when it told the truth.
std::vector<std::string> Violations(const RunObservation &run);

// The fields of one CSV row (RFC 4180, without its CR LF).
std::vector<std::string> CsvFields(const std::string &row);

} // namespace truth
