// RecordJournal.h - the station's journal of records not yet written: a
// run whose row (and certificate) could not go into its records folder
// (the disk full, the folder read-only or gone, a link refused, the lock
// held by another station, a file there that is no record) is kept here,
// in the station's working directory, and written at the next chance: the
// next run's end, the next start, or when the operator asks (Station >
// Write Pending Records). Nothing of a kept run is in the folder: its
// certificate is made when its row can be written, so the pair is written
// or both wait.
//
// File: RECORD_JOURNAL_FILE_NAME, replaced whole in one step at each change
// (a crash leaves the old or the new journal). A comment line, then one line
// per run, oldest first: its facts as the row and certificate need them,
// the folder, why it waits, and the station's signature over the entry
// (RECORD_SIGNING_JOURNAL), so that an entry changed while it waits is not
// written as if the device had said it: it stays, and says so.
//
// User-interface thread only; not reentrant.
#pragma once

#include "records/RunFacts.h"

#include <string>
#include <vector>

inline constexpr char RECORD_JOURNAL_FILE_NAME[] = "QMG2_Record_Journal.txt";
inline constexpr int RECORD_JOURNAL_MAX_ENTRIES = 10000;

// A run that waits, as the journal holds it.
struct RecordJournalEntry {
    CalibrationRun run;
    std::string why;   // why it was not written, the last time it was tried
    bool sound = true; // its signature holds: it may be written
    std::string line;  // as the journal holds it (a changed entry is kept as it is, never signed anew)
    std::string key;   // the public key that signed it
};

// Keeps `run` (nothing of it written; its facts complete) with `why` at the
// end of the journal. 1, or -1 with `notKept` saying why it could not be.
int RecordJournal_Keep(const CalibrationRun &run, const std::string &why, std::string &notKept);

// The runs that the journal holds, oldest first. 1 (also for no journal:
// none), or -1 when it cannot be read (`why` says so).
int RecordJournal_Read(std::vector<RecordJournalEntry> &entries, std::string &why);

// The runs that another station's journal `path` holds (an auditor's copy):
// each is `sound` when its signature is that of the key it names (`key`;
// whether that key is registered is the auditor's to check). 1, or -1.
int RecordJournal_ReadFile(const char *path, std::vector<RecordJournalEntry> &entries, std::string &why);

// What a try to write the pending runs did.
struct RecordJournalTry {
    int written = 0;                  // runs written to their folders now
    int left = 0;                     // runs still waiting
    std::string location, why;        // of the first that still waits
    std::vector<std::string> refused; // folders that could not be written now (the others of each not tried)
    std::vector<std::string> whys;    // why, for each of them
};

// Writes every run that the journal holds to its folder, oldest first
// (CalibrationRecord_WriteRun); those that cannot be written stay, with the
// reason of this try. Once a folder refused a run, its later runs are not
// tried now (so each waits for the folder's lock once, and a folder's runs
// keep their order). Without a journal file nothing is read or made. Returns 1, or -1 when the journal cannot
// be read or replaced (then `result.why` says why; what was written stays written and leaves the journal at
// the next try that can replace it).
int RecordJournal_WritePending(RecordJournalTry &result);
