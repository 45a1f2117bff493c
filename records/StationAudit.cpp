// StationAudit.cpp - the station audit trail: its entries, chained as the
// record's rows and signed with the station's key, and its check.
//
// Invariant: the entries of one save are built whole, each chained on the
// one before, before one append writes them.
#include "records/StationAudit.h"

#include "genutil/GenUtil.h"
#include "platform/files.h"
#include "platform/runtime.h"
#include "records/CalibrationRecordFile.h"
#include "records/CalibrationRun.h"
#include "records/RecordSigning.h"
#include "records/RecordVerification.h"

#include <cstdio>
#include <set>
#include <string>

namespace {

// The order is that of the fields BuildEntries writes. A column added or moved here needs the same
// change there and in the layouts table, where the entries already on file must keep a row of
// their own.
const char *const titles[] = {"Date and time", "Host name", "User",        "Key",
                              "Old value",     "New value", "Station key", "Previous entry hash",
                              "Entry hash",    "Signature"};
constexpr size_t columnCount = sizeof titles / sizeof titles[0];
// These two positions are the same in both layouts, so the report can name an entry by them
// without knowing its layout.
constexpr size_t whenColumn = 0, keyColumn = 3;

// The layouts entries were written in: the first trail without signatures,
// and this one, whose station key stands in front of the chain's hashes and
// whose signature (of the entry's hash) follows them.
struct Layout {
    size_t columns;
    int stationKey; // -1: none
    size_t previous, own;
    int signature; // -1: none
};
// The column count alone tells the two apart: 8 fields put the previous hash at 6 and the own hash
// at 7, 10 fields put them at 7 and 8.
const Layout layouts[] = {
    {8, -1, 6, 7, -1},
    {columnCount, 6, 7, 8, 9},
};

// Null means that the entry has neither layout, or that one of its hash fields does not have the
// form of a hash. Callers then have no hash to chain on.
const Layout *LayoutOf(const CalibrationRecordEntry &entry) {
    for (const Layout &layout : layouts)
        if (entry.fields.size() == layout.columns &&
            CalibrationRecord_IsHash(entry.fields[layout.previous]) &&
            CalibrationRecord_IsHash(entry.fields[layout.own]))
            return &layout;
    return nullptr;
}

void BuildHeader(CalibrationRecordRow &row) {
    for (size_t i = 0; i < columnCount; i++) {
        if (i > 0)
            CalibrationRecord_PutSeparator(row);
        CalibrationRecord_PutText(row, titles[i]);
    }
    CalibrationRecord_PutLineEnd(row);
}

// The hash that an entry appended now names as its previous.
std::string Anchor(const CalibrationRecordText &text, const char *header) {
    // Entry 0 is the header row, so a chain to continue exists only from the second entry on.
    if (text.entries.size() > 1)
        if (const Layout *layout = LayoutOf(text.entries.back()))
            return text.entries.back().fields[layout->own];
    // With no usable last entry, the hash covers everything that will stand in front of the new
    // one: the header for a new file, otherwise the present bytes plus any line end still due.
    // StationAudit_Verify computes the first entry's expected hash from the same bytes.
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

// The entries of `changes`, chained on from `previous` and signed with
// `key`; false when one does not fit.
bool BuildEntries(const StationAuditChange *changes, int count, const RecordStationKey &key,
                  std::string previous, std::string &out) {
    char when[96], day[40];
    // Moment, host and user are taken once, so the entries of one save agree on them.
    CalibrationRecord_Now(when, day);
    if (when[0] == '\0')
        return false; // an entry without its moment says nothing
    const std::string host = Name(GetStationHostName), user = Name(GetStationUserName);
    // Static, so calls share this one buffer and must not overlap.
    static CalibrationRecordRow row;
    for (int i = 0; i < count; i++) {
        // Clears the text and the overflow flag of the entry before.
        row = CalibrationRecordRow{};
        const char *fields[] = {when,
                                host.c_str(),
                                user.c_str(),
                                changes[i].key,
                                changes[i].oldValue,
                                changes[i].newValue,
                                key.publicHex.c_str(),
                                previous.c_str()};
        // A separator follows each field, the last one too, so the comma in front of the own hash
        // is part of what is hashed. HashedEnd ends its range at the same place.
        for (const char *field : fields) {
            CalibrationRecord_PutText(row, field);
            CalibrationRecord_PutSeparator(row);
        }
        CalibrationRecord_PutOwnHash(row);
        // Must come before the last 64 characters are taken: in a row that overflowed they need
        // not be the hash.
        if (row.overflow)
            return false;
        // From here on previous holds this entry's own hash. It is what gets signed below, and
        // what the next entry names: with two changes, the first names the anchor and the second
        // names the first's hash.
        previous.assign(row.text + row.length - 64, 64);
        CalibrationRecord_PutSeparator(row);
        const std::string signature = RecordSigning_Sign(key, STATION_AUDIT_SIGNING, previous);
        CalibrationRecord_PutText(row, signature.c_str());
        CalibrationRecord_PutLineEnd(row);
        // The signature and the line end can overflow too. Entries already in out do no harm, as
        // the caller writes nothing after a false.
        if (row.overflow)
            return false;
        out.append(row.text, row.length);
    }
    return true;
}

// The caller must hold the folder's lock from the read to the append. Otherwise another station
// could add an entry in between, and two entries would name the same previous hash.
int AppendLocked(const std::string &path, const StationAuditChange *changes, int count,
                 const RecordStationKey &key) {
    CalibrationRecordRow header;
    BuildHeader(header);
    CalibrationRecordText text;
    if (CalibrationRecord_Read(path.c_str(), text) < 0)
        return -1;
    std::string entries;
    if (!BuildEntries(changes, count, key, Anchor(text, header.text), entries))
        return -1;
    return AppendToFile(path.c_str(), entries.data(), static_cast<long long>(entries.size()), header.text);
}

// Where the bytes that an entry's own hash covers end: at its own hash field.
size_t HashedEnd(const std::string &bytes, const CalibrationRecordEntry &entry, const Layout &layout) {
    // Walks back from the entry's end, one comma for each field from the last to the own hash: two
    // steps in the signed layout (signature, own hash), one in the older. This relies on those
    // fields holding no comma themselves, while earlier texts may.
    size_t at = entry.end;
    for (size_t after = layout.own; after < layout.columns; ++after)
        at = bytes.rfind(',', at - 1);
    return at + 1;
}

} // namespace

int StationAudit_Append(const char *folder, const StationAuditChange *changes, int count, std::string &why) {
    // A failure below need not come from a file, such as an entry too long, so the text of an
    // earlier failure is cleared first.
    ClearFileFailure();
    why.clear();
    if (folder == nullptr || changes == nullptr || count < 1)
        return -1;
    // Signed as the record's rows are: a trail that anyone could have written says little.
    RecordStationKey key;
    if (RecordSigning_StationKey(key, why) < 0)
        return -1;
    const std::string path = CalibrationRecord_PathIn(folder, STATION_AUDIT_FILE_NAME);
    const std::string lockPath = CalibrationRecord_PathIn(folder, CALIBRATION_RECORD_LOCK_FILE_NAME);
    if (path.empty() || lockPath.empty())
        return -1;
    // The record's lock: stations sharing the folder append one at a time.
    const int lock = TakeFileLock(lockPath.c_str(), CALIBRATION_RECORD_LOCK_WAIT_MS);
    if (lock < 0) {
        why = FileFailureText();
        return -1;
    }
    const int appended = AppendLocked(path, changes, count, key);
    if (appended != 1)
        why = FileFailureText();
    ReleaseFileLock(lock);
    return appended == 1 ? 1 : -1;
}

int StationAudit_Verify(const char *folder, std::string &report,
                        const std::map<std::string, std::string> *keys) {
    const std::string path = CalibrationRecord_PathIn(folder, STATION_AUDIT_FILE_NAME);
    CalibrationRecordText text;
    const int read = path.empty() ? -1 : CalibrationRecord_Read(path.c_str(), text);
    if (read == 0) {
        report += "No station audit trail in the folder: " + CalibrationRecord_Printable(path, 400) + "\n";
        return 0;
    }
    if (read < 0) {
        report += "The station audit trail cannot be read: " + FileFailureText() + "\n";
        return 2;
    }
    report += "Station audit trail: " + CalibrationRecord_Printable(path, 400) + "\n";
    // All own hashes are gathered before the walk, so a previous hash that does not match can be
    // told apart: known elsewhere in the file means moved, unknown means removed.
    std::set<std::string> hashes;
    for (size_t i = 1; i < text.entries.size(); ++i)
        if (const Layout *layout = LayoutOf(text.entries[i]))
            hashes.insert(text.entries[i].fields[layout->own]);
    int intact = 0, edited = 0, outOfOrder = 0, gaps = 0, unsigned_ = 0, forged = 0;
    std::string expected;
    for (size_t i = 1; i < text.entries.size(); ++i) {
        const CalibrationRecordEntry &entry = text.entries[i];
        // The first entry chains on the bytes in front of it, the header row with its line end.
        if (i == 1)
            expected = CalibrationRecord_Sha256(text.bytes.data(), entry.begin);
        const Layout *layout = LayoutOf(entry);
        const char *verdict = "intact";
        if (layout == nullptr) {
            verdict = "edited";
            ++edited;
            // Without a readable hash here, the next entry has nothing to match.
            expected.clear();
        } else {
            const std::string &own = entry.fields[layout->own];
            const std::string &previous = entry.fields[layout->previous];
            const size_t hashed = HashedEnd(text.bytes, entry, *layout) - entry.begin;
            // Each entry gets one verdict, from the first test that fails. Its content is tested
            // first, since the later tests read fields that an edit may have changed.
            if (CalibrationRecord_Sha256(text.bytes.data() + entry.begin, hashed) != own) {
                verdict = "edited";
                ++edited;
            } else if (previous != expected && hashes.count(previous) > 0) {
                // If entries 2 and 3 of four are swapped, three are reported: 3 and 2 in their new
                // places, and 4, which names 3 but now follows 2.
                verdict = "out of order";
                ++outOfOrder;
            } else if (keys != nullptr && layout->signature < 0) {
                // Must stay ahead of the two key tests: the older layout has -1 for both columns,
                // which they would turn into a huge index.
                verdict = "not signed (an older entry)";
                ++unsigned_;
            } else if (keys != nullptr &&
                       keys->count(entry.fields[static_cast<size_t>(layout->stationKey)]) == 0) {
                verdict = "unregistered key";
                ++forged;
            } else if (keys != nullptr &&
                       !RecordSigning_Verify(entry.fields[static_cast<size_t>(layout->stationKey)],
                                             STATION_AUDIT_SIGNING, own,
                                             entry.fields[static_cast<size_t>(layout->signature)])) {
                verdict = "signature not valid";
                ++forged;
            } else {
                ++intact;
            }
            // A gap is counted besides the entry's own verdict: with entry 3 deleted, the old
            // entry 4 can still be intact, and the line tells what is gone in front of it. The
            // std::string makes this a comparison of text, not of pointers.
            if (previous != expected && hashes.count(previous) == 0 && verdict != std::string("edited")) {
                ++gaps;
                report += "removed: one or more entries in front of entry " + std::to_string(i) + "\n";
            }
            // The stored hash is carried on even for an edited entry, so one edit does not spoil
            // the verdict of the entries behind it.
            expected = own;
        }
        report += "entry " + std::to_string(i) + " (" +
                  CalibrationRecord_Printable(CalibrationRecord_Field(entry, whenColumn)) + ", " +
                  CalibrationRecord_Printable(CalibrationRecord_Field(entry, keyColumn)) + "): " + verdict +
                  "\n";
    }
    char summary[320];
    // The header row is not counted, and the test for an empty list keeps the unsigned subtraction
    // from wrapping.
    std::snprintf(
        summary, sizeof summary,
        "%zu audit entries: %d intact, %d edited, %d out of order, %d with a signature not valid or "
        "an unregistered key, %d older entries without a signature; %d places where entries were "
        "removed; signatures %s.\n",
        text.entries.empty() ? 0 : text.entries.size() - 1, intact, edited, outOfOrder, forged, unsigned_,
        gaps, keys != nullptr ? "checked" : "not checked (no registered keys given)");
    report += summary;
    // Older entries without a signature are reported but do not make the check fail.
    return edited + outOfOrder + gaps + forged > 0 ? 1 : 0;
}
