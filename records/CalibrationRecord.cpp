// CalibrationRecord.cpp - one CSV row per calibration run, appended to the
// file in the settings file's certificate storage location.
//
// Invariant: a row is built whole (RecordFormat.h) before anything is
// written; a row that does not fit is not written at all.
#include "records/CalibrationRecord.h"

#include "platform/files.h"
#include "records/CalibrationCertificate.h"
#include "records/RecordNotices.h"

#include <cstdio>

namespace {

// 1 when the row went into the file, -1 when not. The records folder's
// lock is held.
int AppendRecord(const CalibrationRun &r) {
    char path[CALIBRATION_SETTING_SIZE + sizeof CALIBRATION_RECORD_FILE_NAME + 1];
    if (PathIn(path, sizeof path, r.location, CALIBRATION_RECORD_FILE_NAME) != 1)
        return -1;
    static CalibrationRecordRow header;
    static CalibrationRecordRow row;
    header = CalibrationRecordRow{};
    row = CalibrationRecordRow{};
    CalibrationRecord_BuildHeader(header);
    if (header.overflow)
        return -1;
    // The chain goes on from what the file holds now.
    static CalibrationRecordText text;
    if (CalibrationRecord_Read(path, text) < 0)
        return -1;
    char previousRowHash[65];
    std::snprintf(previousRowHash, sizeof previousRowHash, "%s",
                  CalibrationRecord_ChainAnchor(text, header.text).c_str());
    text = CalibrationRecordText{};
    CalibrationRecord_BuildRow(row, r, previousRowHash);
    if (row.overflow)
        return -1;
    return AppendToFile(path, row.text, static_cast<long long>(row.length), header.text);
}

} // namespace

void CalibrationRecord_Write(CalibrationRun &run) {
    char lockPath[CALIBRATION_SETTING_SIZE + sizeof CALIBRATION_RECORD_LOCK_FILE_NAME + 1];
    // Every run that has something to certify of the unit gets its page: a
    // failed one says FAIL with what the device was found and left at.
    const bool issue = CalibrationRun_Verdict(run) != CALIBRATION_VERDICT_NONE;
    run.certificate[0] = '\0';
    run.certificateSha256[0] = '\0';
    // Another station that shares the folder neither numbers nor appends meanwhile.
    ClearFileFailure();
    const int lock = PathIn(lockPath, sizeof lockPath, run.location, CALIBRATION_RECORD_LOCK_FILE_NAME) == 1
                         ? TakeFileLock(lockPath, CALIBRATION_RECORD_LOCK_WAIT_MS)
                         : -1;
    if (lock < 0) {
        if (issue)
            RecordNotices_NotWritten(RECORD_ITEM_CERTIFICATE, run.location);
        RecordNotices_NotWritten(RECORD_ITEM_ROW, run.location);
        return;
    }
    if (issue && CalibrationCertificate_Issue(run) == 1 && CalibrationRun_ReferenceOverdue(run))
        RecordNotices_ReferenceOverdue(CalibrationRun_VerdictWord(CalibrationRun_Verdict(run)));
    CalibrationRecord_Append(run);
    ReleaseFileLock(lock);
}

void CalibrationRecord_Append(const CalibrationRun &run) {
    ClearFileFailure();
    if (AppendRecord(run) != 1)
        RecordNotices_NotWritten(RECORD_ITEM_ROW, run.location);
}
