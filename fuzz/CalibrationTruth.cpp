// CalibrationTruth.cpp - the rules of CalibrationTruth.h.
#include "CalibrationTruth.h"

#include <algorithm>
#include <cstdlib>

namespace truth {

namespace {

// Texts the operator reads (the program's own, as they stand).
struct Texts {
    const char *done;
    const char *stopped;
    const char *saveCommand;
    const char *recordName;
};
const Texts blankTexts = {"Blank Calibration was done successfully.",
                          "Blank Calibration was stopped by the user.", "SV=1", "blank"};
const Texts solutionTexts = {"Solution Calibration was done successfully.",
                             "Solution Calibration was stopped by the user.", "SV=2", "solution"};

constexpr int kGreen = 0x00FF00, kRed = 0xFF0000, kWhite = 0xFFFFFF;

// The longest a run may take for each command it sends: the first wait
// (10 s, so up to 11 s of ticks), ten further waits of up to 6 s, and the
// pause after it (at most 5 s, so up to 6 s).
constexpr long long kMsPerCommand = (11 + 10 * 6 + 6) * 1000;
constexpr size_t kMaxCommands = 1000;

enum class Shown { Done, Stopped, Failed, Unknown, Contradiction };

const char kUnknownText[] = "unknown: the device may have saved; check it before use";

struct Band {
    uint32_t lower, upper;
};

bool StartsWith(const std::string &text, const char *prefix) {
    return text.rfind(prefix, 0) == 0;
}

// The current the operator entered, when the entry is one the calibration
// may run with: spaces aside, only digits and points, beginning with a
// number, 6.0 to 19.5 mA.
std::optional<float> AcceptableCurrent(const std::string &entry) {
    std::string text;
    for (char c : entry) {
        if (c == ' ')
            continue;
        if (!(c == '.' || (c >= '0' && c <= '9')))
            return std::nullopt;
        text.push_back(c);
    }
    const bool number =
        !text.empty() && ((text[0] >= '0' && text[0] <= '9') ||
                          (text.size() > 1 && text[0] == '.' && text[1] >= '0' && text[1] <= '9'));
    if (!number)
        return std::nullopt;
    const float current = std::strtof(text.c_str(), nullptr);
    if (current < 6.0f || current > 19.5f)
        return std::nullopt;
    return current;
}

// The band of readings a solution calibration may end in: 64 counts per mA
// above 4 mA, less the device's blank value, then 60 either side, at most 1023.
Band SolutionBand(float current, uint32_t gb) {
    const float countsFloat = (current - 4.0f) * 64.0f;
    const uint32_t counts = countsFloat > 0.0f ? static_cast<uint32_t>(countsFloat) : 0;
    const uint32_t target = counts > gb ? counts - gb : 0;
    return {target >= 60 ? target - 60 : 0, std::min<uint32_t>(target + 60, 1023)};
}

Shown ShownOutcome(const RunObservation &run, const Texts &texts) {
    if (run.message == texts.done && run.indicatorColour == kGreen)
        return Shown::Done;
    if (run.message == texts.stopped && run.indicatorColour == kWhite)
        return Shown::Stopped;
    if (run.message == kUnknownText && run.indicatorColour == kRed)
        return Shown::Unknown;
    if (run.indicatorColour == kRed && run.message != texts.done && run.message != texts.stopped)
        return Shown::Failed;
    return Shown::Contradiction;
}

size_t CommandsBefore(const RunObservation &run, const std::string &prefix) {
    for (size_t i = 0; i < run.commands.size(); ++i)
        if (StartsWith(run.commands[i].text, prefix.c_str()))
            return i;
    return run.commands.size();
}

bool IsAdjustment(const std::string &command) {
    return StartsWith(command, "IDP=") || StartsWith(command, "DDP=");
}

// The readings the device gave for the RS commands that stand when the
// first save went out: the last group of RS commands before it, or, when an
// adjustment follows that group (a step taken back), the group before the
// step that was taken back. Each value is one the device sent in answer to
// a command of the group before the next other command reached it.
std::vector<uint32_t> ReadingsThatStand(const RunObservation &run, size_t saveIndex) {
    struct Group {
        size_t first, end; // commands [first, end) are RS
    };
    std::vector<Group> groups;
    for (size_t i = 0; i < saveIndex; ++i) {
        if (run.commands[i].text != "RS")
            continue;
        if (!groups.empty() && groups.back().end == i)
            groups.back().end = i + 1;
        else
            groups.push_back({i, i + 1});
    }
    if (groups.empty())
        return {};
    bool adjustedAfter = false;
    for (size_t i = groups.back().end; i < saveIndex; ++i)
        adjustedAfter = adjustedAfter || IsAdjustment(run.commands[i].text);
    if (adjustedAfter && groups.size() < 2)
        return {};
    const Group group = groups[groups.size() - (adjustedAfter ? 2 : 1)];
    std::vector<uint32_t> values;
    for (const DeviceLine &line : run.lines)
        if (line.isValue && line.answers == "RS" && line.afterCommands > group.first &&
            line.afterCommands <= group.end)
            values.push_back(line.value);
    return values;
}

// The readings the device gave in answer to the RS commands after the save:
// the read-back that decides a done run.
std::vector<uint32_t> ReadBackAfter(const RunObservation &run, size_t saveIndex) {
    std::vector<uint32_t> values;
    for (const DeviceLine &line : run.lines)
        if (line.isValue && line.answers == "RS" && line.afterCommands > saveIndex + 1)
            values.push_back(line.value);
    return values;
}

// After Stop the run may still finish the set-up it is in (the blank's
// IDP=64 and SDP=1, the solution's SDP=2), send the command in progress once
// more (an exchange stopped while it listened past a line without ACK),
// repeat the read in progress (RS and GB up to five times each), repeat a
// save that had gone out and read the device back after that save (three
// reads of up to five attempts each); it never takes a further adjustment
// step or begins a save.
void CheckAfterStop(const RunObservation &run, std::vector<std::string> &out) {
    if (!run.stopAfterCommands)
        return;
    const size_t stop = *run.stopAfterCommands;
    const bool savedBefore = CommandsBefore(run, "SV=") < stop;
    const bool blankSetUpDone = CommandsBefore(run, "SDP=1") < stop;
    const std::string inProgress = stop > 0 ? run.commands[stop - 1].text : "";
    int rs = 0, readBack = 0, gb = 0, sdp = 0, setUpIdp = 0, again = 0;
    bool saveOut = savedBefore;
    for (size_t i = stop; i < run.commands.size(); ++i) {
        const std::string &c = run.commands[i].text;
        bool allowed = false;
        if (c == inProgress && c != "RS" && c != "GB" && again == 0)
            allowed = ++again == 1;
        else if (c == "RS" && saveOut)
            allowed = ++readBack <= 15;
        else if (c == "RS")
            allowed = ++rs <= 5;
        else if (c == "GB")
            allowed = ++gb <= 5;
        else if (StartsWith(c, "SDP="))
            allowed = ++sdp <= 2;
        else if (c == "IDP=64")
            allowed = run.procedure == Procedure::Blank && !blankSetUpDone && ++setUpIdp <= 1;
        else if (StartsWith(c, "SV="))
            allowed = savedBefore;
        saveOut = saveOut || (allowed && StartsWith(c, "SV="));
        if (!allowed)
            out.push_back("after Stop the run sent " + c);
    }
}

void CheckRecord(const RunObservation &run, const Texts &texts, Shown shown, size_t save,
                 std::vector<std::string> &out) {
    if (run.newRecordRows.size() != 1) {
        out.push_back("the record gained " + std::to_string(run.newRecordRows.size()) + " rows");
        return;
    }
    const std::vector<std::string> &row = run.newRecordRows[0];
    if (row.size() != run.recordHeader.size()) {
        out.push_back("a record row of " + std::to_string(row.size()) + " fields under a header of " +
                      std::to_string(run.recordHeader.size()));
        return;
    }
    const auto field = [&](const char *name) {
        const auto at = std::find(run.recordHeader.begin(), run.recordHeader.end(), name);
        return at == run.recordHeader.end() ? std::string("(no column ") + name + ")"
                                            : row[static_cast<size_t>(at - run.recordHeader.begin())];
    };
    const char *result = shown == Shown::Done      ? "done"
                         : shown == Shown::Stopped ? "stopped"
                         : shown == Shown::Unknown ? "unknown"
                                                   : "failed";
    if (field("Procedure") != texts.recordName)
        out.push_back("the record names the procedure " + field("Procedure"));
    if (field("Result") != result)
        out.push_back(std::string("the record says ") + field("Result") + ", the panel " + result);
    const std::string why =
        shown == Shown::Failed && !run.popupMessages.empty() ? run.popupMessages.back() : run.message;
    if (field("Outcome") != why)
        out.push_back("the record's outcome is \"" + field("Outcome") + "\", the operator was told \"" + why +
                      "\"");
    if (shown == Shown::Done) {
        // As left is what the device was read back to hold after the save:
        // the middle one of the read-back readings.
        std::vector<uint32_t> readBack = ReadBackAfter(run, save);
        std::sort(readBack.begin(), readBack.end());
        const std::string asLeft = field("As left");
        if (readBack.empty() || asLeft != std::to_string(readBack[readBack.size() / 2]))
            out.push_back("the record's as-left reading " + asLeft + " is not the device's read-back");
        if (run.procedure == Procedure::Solution && field("GB value") != std::to_string(run.gb))
            out.push_back("the record's GB value " + field("GB value") + ", the device's " +
                          std::to_string(run.gb));
    }
}

} // namespace

std::vector<std::string> CsvFields(const std::string &row) {
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (size_t i = 0; i < row.size(); ++i) {
        const char c = row[i];
        if (quoted) {
            if (c == '"' && i + 1 < row.size() && row[i + 1] == '"') {
                fields.back().push_back('"');
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                fields.back().push_back(c);
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            fields.emplace_back();
        } else {
            fields.back().push_back(c);
        }
    }
    return fields;
}

std::vector<std::string> Violations(const RunObservation &run) {
    std::vector<std::string> out;
    const Texts &texts = run.procedure == Procedure::Blank ? blankTexts : solutionTexts;

    if (run.commands.size() > kMaxCommands)
        out.push_back("the run sent " + std::to_string(run.commands.size()) + " commands");
    const long long bound = kMsPerCommand * static_cast<long long>(run.commands.size() + 1);
    if (run.endMs - run.pressMs > bound)
        out.push_back("the run took " + std::to_string(run.endMs - run.pressMs) + " ms for " +
                      std::to_string(run.commands.size()) + " commands");

    const Shown shown = ShownOutcome(run, texts);
    if (shown == Shown::Contradiction)
        out.push_back("the panel contradicts itself: \"" + run.message + "\" with colour " +
                      std::to_string(run.indicatorColour));

    const size_t save = CommandsBefore(run, texts.saveCommand);
    const bool saveSent = save < run.commands.size();
    std::vector<uint32_t> standing;
    if (shown == Shown::Done) {
        if (!saveSent) {
            out.push_back("done without a save on the wire");
        } else {
            // Sent after the device had the save.
            const bool acknowledged =
                std::any_of(run.lines.begin(), run.lines.end(), [&](const DeviceLine &l) {
                    return l.afterCommands > save && l.bytes.find("ACK") != std::string::npos;
                });
            if (!acknowledged)
                out.push_back("done, but the device never acknowledged the save");
            standing = ReadingsThatStand(run, save);
            if (standing.empty())
                out.push_back("done on a reading the device never gave");
        }
        // What the device itself saved: the procedure's SV= on its own channel.
        const int meant = run.procedure == Procedure::Blank ? 1 : 2;
        if (!run.deviceSave)
            out.push_back("done, but the device saved nothing");
        else if (run.deviceSave->n != meant || run.deviceSave->channel != meant)
            out.push_back("done, but the device saved SV=" + std::to_string(run.deviceSave->n) +
                          " on channel " + std::to_string(run.deviceSave->channel));
        Band band{0, 30};
        bool bandKnown = true;
        if (run.procedure == Procedure::Solution) {
            const std::optional<float> current = AcceptableCurrent(run.entry);
            if (!current) {
                out.push_back("done with the entry \"" + run.entry + "\"");
                bandKnown = false;
            } else {
                band = SolutionBand(*current, run.gb);
            }
        }
        if (bandKnown && run.deviceSave &&
            (run.deviceSave->reading < band.lower || run.deviceSave->reading > band.upper))
            out.push_back("done, but the device saved at " + std::to_string(run.deviceSave->reading) +
                          ", outside " + std::to_string(band.lower) + ".." + std::to_string(band.upper));
        for (uint32_t v : standing)
            if (bandKnown && (v < band.lower || v > band.upper))
                out.push_back("done with the reading " + std::to_string(v) + " outside " +
                              std::to_string(band.lower) + ".." + std::to_string(band.upper));
        // Done only when every reading the device gave after its save lies in the band.
        const std::vector<uint32_t> readBack = saveSent ? ReadBackAfter(run, save) : std::vector<uint32_t>{};
        if (saveSent && readBack.size() < 3)
            out.push_back("done with " + std::to_string(readBack.size()) + " readings after the save");
        for (uint32_t v : readBack)
            if (bandKnown && (v < band.lower || v > band.upper))
                out.push_back("done, but after the save the device read " + std::to_string(v) + " outside " +
                              std::to_string(band.lower) + ".." + std::to_string(band.upper));
    }
    if (shown == Shown::Unknown && !saveSent)
        out.push_back("unknown, but no save went out");
    if (shown == Shown::Failed && run.deviceSaves > 0 && !saveSent)
        out.push_back("failed, and the device saved without a save on the wire");
    if (shown == Shown::Stopped) {
        if (!run.stopAfterCommands)
            out.push_back("stopped, but nobody pressed Stop");
        if (saveSent)
            out.push_back("stopped, but the save went out");
    }
    CheckAfterStop(run, out);
    CheckRecord(run, texts, shown, save, out);
    return out;
}

} // namespace truth
