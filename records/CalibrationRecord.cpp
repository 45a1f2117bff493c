// CalibrationRecord.cpp - one CSV row per calibration run, appended to the
// file in the settings file's certificate storage location, with the
// run's certificate.
//
// Invariant: a row is built whole (RecordFormat.h) before anything is
// written; a row that does not fit is not written at all, and a
// certificate whose row did not go in is removed again.
#include "records/CalibrationRecord.h"

#include "platform/files.h"
#include "programstate/QMGen2Texts.h"
#include "records/CalibrationCertificate.h"
#include "records/RecordJournal.h"
#include "records/RecordNotices.h"
#include "records/RecordSigning.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// The file layer's reason when it failed, else `text` for `path`.
std::string FailureOr(const char *text, const std::string &path) {
    if (FileFailureKind() != FILE_FAILURE_NONE)
        return FileFailureText();
    std::vector<char> line(std::strlen(text) + path.size() + 1);
    std::snprintf(line.data(), line.size(), text, path.c_str());
    return line.data();
}

// The certificate (when the run gets one) and the row; the folder's lock is held.
int WriteLocked(CalibrationRun &run, const RecordStationKey &key, const std::string &path, std::string &why) {
    CalibrationRecordState state;
    ClearFileFailure();
    const int scanned = CalibrationRecord_Scan(path.c_str(), run.endDate, state);
    if (scanned < 0) {
        why = CalibrationRecord_ScanFailureText(scanned, path.c_str());
        return CALIBRATION_RECORD_NOT_WRITTEN;
    }
    static CalibrationRecordRow header, row;
    header = CalibrationRecordRow{};
    row = CalibrationRecordRow{};
    CalibrationRecord_BuildHeader(header);
    // This version's rows go under its own header line: at the top of a new
    // record, or after the lines of an older version.
    const bool headerFirst = state.found && !state.layout.current;
    RecordChain chain = state.chain;
    if (!state.found || headerFirst)
        RecordChain_Pass(chain, header.text, header.length);

    // Every run that has something to certify of the unit gets its page: a
    // failed one says FAIL with what the device was found and left at.
    const bool issue = CalibrationRun_Verdict(run) != CALIBRATION_VERDICT_NONE;
    std::snprintf(run.stationKey, sizeof run.stationKey, "%s", key.publicHex.c_str());
    if (issue && CalibrationCertificate_Issue(run, state.highestOfDay) != 1) {
        why = FailureOr(QMGEN2_TEXT_CERTIFICATE_NOT_MADE, run.location);
        return CALIBRATION_RECORD_NOT_WRITTEN;
    }
    const std::string previous = RecordChain_Expected(chain);
    CalibrationRecordSeal seal;
    seal.sequence = state.lastSequence + 1;
    seal.previousHash = previous.c_str();
    seal.key = &key;
    std::string hash;
    CalibrationRecord_BuildRow(row, run, seal, &hash);
    int appended = -1;
    ClearFileFailure();
    if (!row.overflow && !header.overflow) {
        std::string bytes = headerFirst ? std::string(header.text, header.length) : std::string();
        bytes.append(row.text, row.length);
        appended =
            AppendToFile(path.c_str(), bytes.data(), static_cast<long long>(bytes.size()), header.text);
    }
    if (appended != 1) {
        why = FailureOr(QMGEN2_TEXT_ROW_NOT_MADE, path);
        // No certificate without its row: both wait.
        if (run.certificate[0] != '\0')
            RemoveNamedFile(CalibrationCertificate_PathOf(run).c_str());
        run.certificate[0] = '\0';
        run.certificateSha256[0] = '\0';
        return CALIBRATION_RECORD_NOT_WRITTEN;
    }
    CalibrationRecord_KeepAnchor(run.location, seal.sequence, hash);
    if (issue && CalibrationRun_ReferenceOverdue(run))
        RecordNotices_ReferenceOverdue(CalibrationRun_VerdictWord(CalibrationRun_Verdict(run)));
    return CALIBRATION_RECORD_WRITTEN;
}

} // namespace

int CalibrationRecord_WriteRun(CalibrationRun &run, std::string &why) {
    why.clear();
    run.certificate[0] = '\0';
    run.certificateSha256[0] = '\0';
    RecordStationKey key;
    if (RecordSigning_StationKey(key, why) < 0)
        return CALIBRATION_RECORD_NOT_WRITTEN;
    const std::string path = CalibrationRecord_PathIn(run.location, CALIBRATION_RECORD_FILE_NAME);
    const std::string lockPath = CalibrationRecord_PathIn(run.location, CALIBRATION_RECORD_LOCK_FILE_NAME);
    // Another station that shares the folder neither numbers nor appends meanwhile.
    ClearFileFailure();
    const int lock = path.empty() || lockPath.empty()
                         ? -1
                         : TakeFileLock(lockPath.c_str(), CALIBRATION_RECORD_LOCK_WAIT_MS);
    if (lock < 0) {
        why = FailureOr(FILE_FAILURE_TEXTS[FILE_FAILURE_OTHER], run.location);
        return CALIBRATION_RECORD_NOT_WRITTEN;
    }
    const int written = WriteLocked(run, key, path, why);
    ReleaseFileLock(lock);
    return written;
}

void CalibrationRecord_Write(CalibrationRun &run) {
    // What waits from earlier goes first, oldest first.
    RecordJournalTry earlier;
    RecordJournal_WritePending(earlier);
    std::string why;
    int written = CALIBRATION_RECORD_NOT_WRITTEN;
    size_t refused = 0;
    while (refused < earlier.refused.size() && earlier.refused[refused] != run.location)
        ++refused;
    if (refused < earlier.refused.size())
        why =
            earlier.whys[refused]; // its folder refused an earlier run a moment ago: this one waits behind it
    else
        written = CalibrationRecord_WriteRun(run, why);
    if (written == CALIBRATION_RECORD_WRITTEN) {
        if (earlier.left > 0)
            RecordNotices_Tried(earlier.written, earlier.left, earlier.location.c_str(), earlier.why.c_str(),
                                false);
        return;
    }
    std::string notKept;
    if (RecordJournal_Keep(run, why, notKept) == 1) {
        RecordNotices_Pending(run.location, why.c_str());
        return;
    }
    if (CalibrationRun_Verdict(run) != CALIBRATION_VERDICT_NONE)
        RecordNotices_NotWrittenBecause(RECORD_ITEM_CERTIFICATE, run.location, why.c_str());
    RecordNotices_NotWrittenBecause(RECORD_ITEM_ROW, run.location, why.c_str());
    RecordNotices_Lost(run.location, why.c_str(), notKept.c_str());
}

void CalibrationRecord_WritePending(bool asked) {
    RecordJournalTry result;
    if (RecordJournal_WritePending(result) < 0 && result.left == 0)
        result.left = 1; // the journal itself cannot be read: something waits that cannot be told
    if (result.left > 0 || asked)
        RecordNotices_Tried(result.written, result.left, result.location.c_str(), result.why.c_str(), asked);
}
