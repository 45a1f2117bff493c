// Nothing lost: what cannot be written when a run ends (the disk full, the
// folder gone, read-only or no folder at all, a link refused, the lock
// held, a file there that is no record) waits in the station's journal,
// the operator is told in a popup that it is pending and why, nothing of it
// is in the folder (a certificate never without its row), and it is
// written at the next chance: the next run, the next start, or Station >
// Write Pending Records. A failed run's row is written before its popup
// shows, so a station killed while the popup is open keeps it.
#include "RecordFixture.h"

#include "MemPlatform.h"
#include "Unprivileged.h"
#include "console/QMGen2Main.h"
#include "platform/files.h"
#include "programstate/QuillmereGen2.h"
#include "records/CalibrationCertificate.h"
#include "records/CalibrationRecordFile.h"
#include "records/RecordJournal.h"
#include "records/RecordVerification.h"
#ifdef QMG2_CALL_SHIM
#include "CallShim.h"
#endif

#include <gtest/gtest.h>

#ifndef _WIN32
#include <unistd.h>
#endif

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

class JournalTest : public RecordTest {
  public: // for the table's faults
    TestWorkDir &workDir() const { return *dir; }

  protected:
    std::vector<std::string> certificateNames() const {
        std::vector<std::string> names;
        if (fs::is_directory(records))
            for (const auto &entry : fs::directory_iterator(records))
                if (!CalibrationCertificate_NumberOfFileName(entry.path().filename().string()).empty())
                    names.push_back(entry.path().filename().string());
        return names;
    }
    size_t pendingRuns() const {
        std::vector<RecordJournalEntry> entries;
        std::string why;
        EXPECT_EQ(RecordJournal_Read(entries, why), 1) << why;
        return entries.size();
    }
    size_t rowCount() const { return fs::exists(recordFile()) ? rows().size() : 0; }
    // The folder, verified with this station's anchor: what it holds is whole.
    int verifyWithAnchor(std::string &report) const {
        CalibrationVerifyOptions options;
        options.folder = records;
        options.anchorsFile = dir->file(CALIBRATION_RECORD_ANCHORS_FILE_NAME);
        report.clear();
        return CalibrationRecord_VerifyFolder(options, [&](const std::string &text) { report += text; });
    }
    std::string lastPopup() const { return mem::Popups().empty() ? "" : mem::Popups().back().message; }
};

// How a pending record gets its next chance.
enum class Chance { NextRun, NextStart, Menu };

struct Fault {
    const char *name;
    std::function<void(JournalTest &)> make; // puts the fault in place
    std::string why;                         // a part of the reason shown
    std::function<void(JournalTest &)> fix;  // takes it away again
    Chance chance;
};

void HoldTheLock(JournalTest &t);
void ReleaseTheLock(JournalTest &t);
int heldLock = -1;

// The record moved away and back (its rows and certificates kept).
void MoveRecord(JournalTest &t, const std::string &from, const std::string &to) {
    fs::rename(t.workDir().file("records/" + from), t.workDir().file("records/" + to));
}
const std::string kRecord = CALIBRATION_RECORD_FILE_NAME;

const Fault faults[] = {
    {"FolderGone", [](JournalTest &t) { fs::rename(t.workDir().file("records"), t.workDir().file("away")); },
     "cannot be written: its folder does not exist",
     [](JournalTest &t) { fs::rename(t.workDir().file("away"), t.workDir().file("records")); },
     Chance::NextRun},
    {"NoRecordButAForeignFile",
     [](JournalTest &t) {
         MoveRecord(t, kRecord, "kept.csv");
         t.workDir().write("records/" + kRecord, "Name;Value\r\n");
     },
     "is not a calibration record",
     [](JournalTest &t) {
         fs::remove(t.workDir().file("records/" + kRecord));
         MoveRecord(t, "kept.csv", kRecord);
     },
     Chance::NextStart},
    {"RecordIsALink",
     [](JournalTest &t) {
         MoveRecord(t, kRecord, "kept.csv");
         fs::create_symlink(t.workDir().file("records/kept.csv"), t.workDir().file("records/" + kRecord));
     },
     "is a symbolic link",
     [](JournalTest &t) {
         fs::remove(t.workDir().file("records/" + kRecord));
         MoveRecord(t, "kept.csv", kRecord);
     },
     Chance::Menu},
    {"LockHeldByAnotherStation", HoldTheLock, "is held by another station", ReleaseTheLock, Chance::NextRun},
};

void HoldTheLock(JournalTest &t) {
    const std::string lock = t.workDir().file("records/" + std::string(CALIBRATION_RECORD_LOCK_FILE_NAME));
    heldLock = TakeFileLock(lock.c_str(), 0); // another open of the file: its lock stands in another's way
    ASSERT_GE(heldLock, 0);
}
void ReleaseTheLock(JournalTest &) {
    ReleaseFileLock(heldLock);
    heldLock = -1;
}

class JournalFaultTest : public JournalTest, public ::testing::WithParamInterface<Fault> {};

TEST_P(JournalFaultTest, RecordWaitsIsToldAndIsWrittenAtTheNextChance) {
    const Fault &f = GetParam();
    if (std::string(f.name) == "RecordIsALink" && kWindows)
        GTEST_SKIP() << "Wine's file system has no symbolic links";
    ASSERT_NO_FATAL_FAILURE(connectWith(records));
    device->scriptRS({"30"});
    run(PANEL_BLANK_CAL); // the folder's first row, before the fault
    ASSERT_EQ(rowCount(), 1u);
    ASSERT_NO_FATAL_FAILURE(f.make(*this));
    // A done run (a certificate) while the fault stands.
    device->scriptRS({"30"});
    run(PANEL_BLANK_CAL);
    {
        EXPECT_EQ(messages(), kBlankDoneText + std::string("\nCalibration record pending: ") + records);
        EXPECT_NE(mem::TextOf(QMGen2_PanelHandle, PANEL_RECORD_STATUS).find(f.why), std::string::npos)
            << mem::TextOf(QMGen2_PanelHandle, PANEL_RECORD_STATUS);
        ASSERT_EQ(mem::Popups().size(), 1u);
        EXPECT_EQ(mem::Popups()[0].title, "Calibration Record Pending");
        EXPECT_NE(lastPopup().find("could not be written to " + records + ":\n"), std::string::npos)
            << lastPopup();
        EXPECT_NE(lastPopup().find(f.why), std::string::npos) << lastPopup();
        EXPECT_EQ(pendingRuns(), 1u);
    }
    // Nothing of it is in the folder: no certificate without its row.
    f.fix(*this);
    EXPECT_EQ(rowCount(), 1u);
    EXPECT_EQ(certificateNames().size(), 1u);

    const size_t seen = mem::Popups().size();
    switch (f.chance) {
    case Chance::NextRun:
        device->scriptRS({"30"});
        run(PANEL_BLANK_CAL);
        EXPECT_EQ(mem::Popups().size(), seen) << lastPopup();
        break;
    case Chance::NextStart:
        ASSERT_EQ(QMGen2_ShutDown(), 0);
        started = false;
        ASSERT_NO_FATAL_FAILURE(startUp());
        EXPECT_EQ(mem::Popups().size(), seen) << lastPopup();
        break;
    case Chance::Menu:
        mem::PressMenu(QMGen2_MenuBarHandle, MENUBAR_STATION_WRITE_PENDING);
        EXPECT_EQ(lastPopup(), "Pending calibration records written to their folders: 1.");
        break;
    }
    EXPECT_EQ(pendingRuns(), 0u);
    EXPECT_FALSE(fs::exists(dir->file(RECORD_JOURNAL_FILE_NAME)));
    const size_t expected = f.chance == Chance::NextRun ? 3u : 2u;
    EXPECT_EQ(rowCount(), expected) << recordText();
    EXPECT_EQ(certificateNames().size(), expected);
    // The pending run went in first: its row names the time it ended, not when it was written.
    std::string report;
    EXPECT_EQ(verifyWithAnchor(report), CALIBRATION_VERIFY_INTACT) << report;
}

INSTANTIATE_TEST_SUITE_P(Cases, JournalFaultTest, ::testing::ValuesIn(faults),
                         [](const ::testing::TestParamInfo<Fault> &param) { return param.param.name; });

// A folder that the station's user may not write: pending, and written by
// Station > Write Pending Records once it may. The whole station runs as a
// user whom permissions bind (the tests may run as root).
TEST_F(JournalTest, ReadOnlyFolderKeepsTheRunUntilTheOperatorAsks) {
    if (!kReadOnlyDirectories)
        GTEST_SKIP() << kNoReadOnlyDirectories;
    ASSERT_NO_FATAL_FAILURE(connectWith(records));
    fs::permissions(dir->path(), fs::perms::all);
    fs::permissions(dir->file(kSettingsFile), fs::perms::all);
#ifndef _WIN32
    // The station's user owns its records folder, and so may make it read-only.
    if (geteuid() == 0) {
        ASSERT_EQ(chown(records.c_str(), 65534, 65534), 0);
    }
#endif
    EXPECT_EQ(RunUnprivileged([this] {
                  device->scriptRS({"30"});
                  press(PANEL_BLANK_CAL); // the user's key and the folder's first row
                  fs::permissions(records,
                                  fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                                  fs::perm_options::remove);
                  device->scriptRS({"30"});
                  press(PANEL_BLANK_CAL);
                  const bool told = lastPopup().find("may not be written") != std::string::npos;
                  const bool waits = pendingRuns() == 1 && rowCount() == 1 && certificateNames().size() == 1;
                  fs::permissions(records, fs::perms::all);
                  mem::PressMenu(QMGen2_MenuBarHandle, MENUBAR_STATION_WRITE_PENDING);
                  const bool written =
                      lastPopup() == "Pending calibration records written to their folders: 1." &&
                      pendingRuns() == 0 && rowCount() == 2 && certificateNames().size() == 2;
                  return (told ? 0 : 1) | (waits ? 0 : 2) | (written ? 0 : 4);
              }),
              0);
    std::string report;
    EXPECT_EQ(CalibrationRecord_Verify(records.c_str(), report), CALIBRATION_VERIFY_INTACT) << report;
}

// The disk fills while the row goes in, after the certificate was written:
// the certificate goes again, and both wait; the folder never reports a
// certificate without its row, and the next run writes both.
TEST_F(JournalTest, FullDiskAfterTheCertificateLeavesNeitherAndBothAreWrittenLater) {
#ifndef QMG2_CALL_SHIM
    GTEST_SKIP() << "the shim that makes a write fall short is there on Linux only";
#else
    ASSERT_NO_FATAL_FAILURE(connectWith(records));
    device->scriptRS({"30"});
    run(PANEL_BLANK_CAL);
    callshim::Watch(TestWorkDir::Path(records).string());
    // 10 bytes go in, as on a full disk.
    callshim::AtNext(
        "write", CALIBRATION_RECORD_FILE_NAME, [](const std::string &) {}, 10);
    device->scriptRS({"30"});
    run(PANEL_BLANK_CAL);
    callshim::Stop();
    EXPECT_EQ(callshim::StepsRun(), 1);
    EXPECT_EQ(rows().size(), 1u) << "the short write was cut back";
    EXPECT_EQ(certificateNames().size(), 1u) << "the new certificate went again";
    EXPECT_EQ(pendingRuns(), 1u);
    EXPECT_NE(lastPopup().find("could not be written whole (the disk may be full)"), std::string::npos)
        << lastPopup();
    std::string report;
    EXPECT_EQ(verifyWithAnchor(report), CALIBRATION_VERIFY_INTACT) << report;

    const size_t seen = mem::Popups().size();
    device->scriptRS({"30"});
    run(PANEL_BLANK_CAL);
    EXPECT_EQ(mem::Popups().size(), seen) << lastPopup();
    EXPECT_EQ(pendingRuns(), 0u);
    EXPECT_EQ(rows().size(), 3u);
    EXPECT_EQ(certificateNames().size(), 3u);
    EXPECT_EQ(verifyWithAnchor(report), CALIBRATION_VERIFY_INTACT) << report;
#endif
}

// A failed run's row is in the file while its popup is still open: a
// station killed then keeps it.
TEST_F(JournalTest, FailedRunsRowIsWrittenBeforeItsPopupShows) {
    ASSERT_NO_FATAL_FAILURE(connectWith(records));
    size_t rowsWhileOpen = 99;
    mem::SetPopupHandler([&](const mem::PopupRecord &) { rowsWhileOpen = rowCount(); });
    device->scriptRS({"100", "90", "80", "70", "60"}); // the blank run's limit: a popup ends it
    run(PANEL_BLANK_CAL);
    mem::SetPopupHandler(nullptr);
    ASSERT_EQ(mem::Popups().size(), 1u);
    EXPECT_EQ(mem::Popups()[0].message.substr(0, sizeof kLimitText - 1), kLimitText);
    EXPECT_EQ(rowsWhileOpen, 1u);
    ASSERT_EQ(rows().size(), 1u);
    EXPECT_EQ(checkedFields(rows()[0]).substr(0, 13), "blank,failed,");
}

// An entry changed while it waits is not written as if the device had
// said it: it stays, and the operator and the verification say so.
TEST_F(JournalTest, EntryChangedWhileItWaitsIsNotWritten) {
    ASSERT_NO_FATAL_FAILURE(connectWith(records));
    fs::remove_all(records);
    device->scriptRS({"31", "30"});
    run(PANEL_BLANK_CAL);
    ASSERT_EQ(pendingRuns(), 1u);
    std::string journal = dir->read(RECORD_JOURNAL_FILE_NAME);
    const size_t found = journal.find("\tleft=30\t");
    ASSERT_NE(found, std::string::npos) << journal;
    journal.replace(found, 9, "\tleft=12\t");
    dir->write(RECORD_JOURNAL_FILE_NAME, journal);
    fs::create_directory(records);

    mem::PressMenu(QMGen2_MenuBarHandle, MENUBAR_STATION_WRITE_PENDING);
    EXPECT_NE(lastPopup().find("a pending record there was changed after this station kept it"),
              std::string::npos)
        << lastPopup();
    EXPECT_FALSE(fs::exists(recordFile()));
    EXPECT_EQ(dir->read(RECORD_JOURNAL_FILE_NAME), journal) << "kept as it is, never signed anew";

    mem::PressMenu(QMGen2_MenuBarHandle, MENUBAR_HELP_VERIFY_RECORDS);
    EXPECT_NE(lastPopup().find("No calibration record in the folder"), std::string::npos) << lastPopup();
}

// What waits for the folder shows as pending in the station's check, not
// as removed, and is no finding.
TEST_F(JournalTest, PendingRunsShowInTheStationsCheck) {
    ASSERT_NO_FATAL_FAILURE(connectWith(records));
    device->scriptRS({"30"});
    run(PANEL_BLANK_CAL);
    fs::rename(records, dir->file("away"));
    device->scriptRS({"30"});
    run(PANEL_BLANK_CAL);
    fs::rename(dir->file("away"), records);
    mem::PressMenu(QMGen2_MenuBarHandle, MENUBAR_HELP_VERIFY_RECORDS);
    EXPECT_NE(lastPopup().find("pending in a journal: a blank run done at "), std::string::npos)
        << lastPopup();
    EXPECT_NE(lastPopup().find("Result: intact"), std::string::npos) << lastPopup();

    // An auditor given the station's journal sees the same, and an entry changed in it.
    CalibrationVerifyOptions options;
    options.folder = records;
    options.journalFile = dir->file(RECORD_JOURNAL_FILE_NAME);
    std::string report;
    const auto verify = [&] {
        report.clear();
        return CalibrationRecord_VerifyFolder(options, [&](const std::string &text) { report += text; });
    };
    EXPECT_EQ(verify(), CALIBRATION_VERIFY_INTACT) << report;
    EXPECT_NE(report.find("pending in a journal: a blank run done at "), std::string::npos) << report;
    std::string journal = dir->read(RECORD_JOURNAL_FILE_NAME);
    journal.replace(journal.find("\tresult=0\t"), 10, "\tresult=1\t");
    dir->write(RECORD_JOURNAL_FILE_NAME, journal);
    EXPECT_EQ(verify(), CALIBRATION_VERIFY_FINDINGS) << report;
    EXPECT_NE(report.find("in the journal is not as its station kept it"), std::string::npos) << report;
}

} // namespace
