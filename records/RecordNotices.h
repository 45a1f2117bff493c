// RecordNotices.h - what the records tell the operator. records/ shows
// nothing itself: the console installs these notices at start-up and puts
// them on its panel (the message box and the red record status line beside
// it). Before they are installed nothing shows.
//
// User-interface thread only.
#pragma once

// What was not written.
enum RecordItem {
    RECORD_ITEM_ROW,         // the record's row of the run
    RECORD_ITEM_CERTIFICATE, // the run's certificate
};

struct RecordNotices {
    // A run began: what was told of the run before it goes.
    void (*runBegan)(void) = nullptr;
    // `item` of the run was not written to the records folder `location`;
    // `reason` says which file and why ("" when the file layer did not say).
    void (*notWritten)(RecordItem item, const char *location, const char *reason) = nullptr;
    // The run's record (its row and its certificate) could not be written to
    // `location` (`why`) and waits in the station's journal.
    void (*pending)(const char *location, const char *why) = nullptr;
    // It could not be kept there either (`notKept`): nothing of it is recorded.
    void (*lost)(const char *location, const char *why, const char *notKept) = nullptr;
    // A try to write what the journal holds (at start-up, after a run, or
    // `asked` for by the operator) wrote `written` runs and left `left`, the
    // first of them for `location`, waiting because `why`.
    void (*tried)(int written, int left, const char *location, const char *why, bool asked) = nullptr;
    // The run's reference meter was overdue; `verdict` is what its certificate says.
    void (*referenceOverdue)(const char *verdict) = nullptr;
};

// Start-up: the notices the records use from now on.
void RecordNotices_Install(const RecordNotices &notices);

void RecordNotices_RunBegan(void);
// Tells that `item` was not written, with the file layer's reason when it
// reported a failure since the caller's ClearFileFailure.
void RecordNotices_NotWritten(RecordItem item, const char *location);
// Tells that `item` was not written, and why (which file and why).
void RecordNotices_NotWrittenBecause(RecordItem item, const char *location, const char *why);
void RecordNotices_Pending(const char *location, const char *why);
void RecordNotices_Lost(const char *location, const char *why, const char *notKept);
void RecordNotices_Tried(int written, int left, const char *location, const char *why, bool asked);

// Tells that the run's reference meter was overdue, and the certificate's verdict.
void RecordNotices_ReferenceOverdue(const char *verdict);
