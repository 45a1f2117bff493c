// StationAudit.cpp - the station audit trail: its entries, chained as the
// record's rows, and its check.
//
// Invariant: the entries of one save are built whole, each chained on the
// one before, before one append writes them.
#include "records/StationAudit.h"

#include "genutil/GenUtil.h"
#include "platform/files.h"
#include "platform/runtime.h"
#include "records/CalibrationRecordFile.h"
#include "records/CalibrationRun.h"

#include <cstdio>
#include <set>
#include <string>

namespace {

const char *const titles[] = {"Date and time", "Host name",           "User",      "Key", "Old value",
                              "New value",     "Previous entry hash", "Entry hash"};
constexpr size_t columnCount = sizeof titles / sizeof titles[0];
constexpr size_t previousColumn = columnCount - 2, ownColumn = columnCount - 1;
constexpr size_t whenColumn = 0, keyColumn = 3;

void BuildHeader(CalibrationRecordRow &row) {
    for (size_t i = 0; i < columnCount; i++) {
        if (i > 0)
            CalibrationRecord_PutSeparator(row);
        CalibrationRecord_PutText(row, titles[i]);
    }
    CalibrationRecord_PutLineEnd(row);
}

bool IsChained(const CalibrationRecordEntry &entry) {
    return entry.fields.size() == columnCount && CalibrationRecord_IsHash(entry.fields[previousColumn]) &&
           CalibrationRecord_IsHash(entry.fields[ownColumn]);
}

// The hash that an entry appended now names as its previous.
std::string Anchor(const CalibrationRecordText &text, const char *header) {
    if (text.entries.size() > 1 && IsChained(text.entries.back()))
        return text.entries.back().fields[ownColumn];
    const std::string before =
        text.bytes.empty() ? std::string(header) : text.bytes + CalibrationRecord_LineEndBefore(text.bytes);
    return CalibrationRecord_Sha256(before.data(), before.size());
}

// A station name as file text; "(unknown)" when the system does not say.
std::string Name(int (*get)(std::string &)) {
    std::string name;
    if (get(name) != 0 || name.empty())
        return "(unknown)";
    char text[512];
    GEN_UTIL_CopyAsFileText(text, sizeof text, name.c_str(), 0);
    return text;
}

// A field of the trail as the report prints it: a control character, a line
// break or a byte that is no UTF-8 as U+FFFD, so that no field of an edited
// file can put a line of its own into the report; at most 80 bytes.
std::string Printable(const std::string &field) {
    char text[81 + 3];
    GEN_UTIL_CopyAsFileText(text, sizeof text - 3, field.c_str(), 0);
    std::string out = text;
    if (out.size() < field.size() && out != field)
        out += "...";
    return out;
}

// The entries of `changes`, chained on from `previous`; false when one does not fit.
bool BuildEntries(const StationAuditChange *changes, int count, std::string previous, std::string &out) {
    char when[96], day[40];
    CalibrationRecord_Now(when, day);
    if (when[0] == '\0')
        return false; // an entry without its moment says nothing
    const std::string host = Name(GetStationHostName), user = Name(GetStationUserName);
    static CalibrationRecordRow row;
    for (int i = 0; i < count; i++) {
        row = CalibrationRecordRow{};
        const char *fields[] = {when,
                                host.c_str(),
                                user.c_str(),
                                changes[i].key,
                                changes[i].oldValue,
                                changes[i].newValue,
                                previous.c_str()};
        for (const char *field : fields) {
            CalibrationRecord_PutText(row, field);
            CalibrationRecord_PutSeparator(row);
        }
        CalibrationRecord_PutOwnHash(row);
        CalibrationRecord_PutLineEnd(row);
        if (row.overflow)
            return false;
        previous.assign(row.text + row.length - 2 - 64, 64);
        out.append(row.text, row.length);
    }
    return true;
}

int AppendLocked(const std::string &path, const StationAuditChange *changes, int count) {
    CalibrationRecordRow header;
    BuildHeader(header);
    CalibrationRecordText text;
    if (CalibrationRecord_Read(path.c_str(), text) < 0)
        return -1;
    std::string entries;
    if (!BuildEntries(changes, count, Anchor(text, header.text), entries))
        return -1;
    return AppendToFile(path.c_str(), entries.data(), static_cast<long long>(entries.size()), header.text);
}

} // namespace

int StationAudit_Append(const char *folder, const StationAuditChange *changes, int count) {
    ClearFileFailure();
    if (folder == nullptr || changes == nullptr || count < 1)
        return -1;
    const std::string path = CalibrationRecord_PathIn(folder, STATION_AUDIT_FILE_NAME);
    const std::string lockPath = CalibrationRecord_PathIn(folder, CALIBRATION_RECORD_LOCK_FILE_NAME);
    if (path.empty() || lockPath.empty())
        return -1;
    // The record's lock: stations sharing the folder append one at a time.
    const int lock = TakeFileLock(lockPath.c_str(), CALIBRATION_RECORD_LOCK_WAIT_MS);
    if (lock < 0)
        return -1;
    const int appended = AppendLocked(path, changes, count);
    ReleaseFileLock(lock);
    return appended == 1 ? 1 : -1;
}

int StationAudit_Verify(const char *folder, std::string &report) {
    const std::string path = CalibrationRecord_PathIn(folder, STATION_AUDIT_FILE_NAME);
    CalibrationRecordText text;
    const int read = path.empty() ? -1 : CalibrationRecord_Read(path.c_str(), text);
    if (read == 0) {
        report += "No station audit trail in the folder: " + path + "\n";
        return 0;
    }
    if (read < 0) {
        report += "The station audit trail cannot be read: " + FileFailureText() + "\n";
        return 2;
    }
    report += "Station audit trail: " + path + "\n";
    std::set<std::string> hashes;
    for (size_t i = 1; i < text.entries.size(); ++i)
        if (IsChained(text.entries[i]))
            hashes.insert(text.entries[i].fields[ownColumn]);
    int intact = 0, edited = 0, outOfOrder = 0, gaps = 0;
    std::string expected;
    for (size_t i = 1; i < text.entries.size(); ++i) {
        const CalibrationRecordEntry &entry = text.entries[i];
        if (i == 1)
            expected = CalibrationRecord_Sha256(text.bytes.data(), entry.begin);
        const char *verdict = "intact";
        if (!IsChained(entry)) {
            verdict = "edited";
            ++edited;
            expected.clear();
        } else {
            const size_t hashed = text.bytes.rfind(',', entry.end - 1) + 1 - entry.begin;
            const std::string &previous = entry.fields[previousColumn];
            if (CalibrationRecord_Sha256(text.bytes.data() + entry.begin, hashed) !=
                entry.fields[ownColumn]) {
                verdict = "edited";
                ++edited;
            } else if (previous != expected && hashes.count(previous) > 0) {
                verdict = "out of order";
                ++outOfOrder;
            } else {
                ++intact;
                if (previous != expected) {
                    ++gaps;
                    report += "removed: one or more entries in front of entry " + std::to_string(i) + "\n";
                }
            }
            expected = entry.fields[ownColumn];
        }
        report += "entry " + std::to_string(i) + " (" +
                  Printable(CalibrationRecord_Field(entry, whenColumn)) + ", " +
                  Printable(CalibrationRecord_Field(entry, keyColumn)) + "): " + verdict + "\n";
    }
    char summary[256];
    std::snprintf(summary, sizeof summary,
                  "%zu audit entries: %d intact, %d edited, %d out of order; %d places where entries were "
                  "removed.\n",
                  text.entries.empty() ? 0 : text.entries.size() - 1, intact, edited, outOfOrder, gaps);
    report += summary;
    return edited + outOfOrder + gaps > 0 ? 1 : 0;
}
