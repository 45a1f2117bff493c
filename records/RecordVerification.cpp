// RecordVerification.cpp - the check of a records folder: the chain over
// the record's rows, their sequence numbers and signatures, each row's
// certificate, the certificates no row names, and the anchors.
//
// Invariant: nothing grows with the record but counters; what is kept per
// row is bounded (a window of the last rows' hashes, the runs of sequence
// numbers seen, the places where numbers were skipped, each capped), and
// per certificate file of the folder a number and a flag.
#include "records/RecordVerification.h"

#include "platform/files.h"
#include "records/CalibrationCertificate.h"
#include "records/RecordChain.h"
#include "records/RecordJournal.h"
#include "records/RecordSigning.h"
#include "records/StationAudit.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

inline constexpr size_t windowRows = 1024; // rows whose hash a moved row may name
inline constexpr size_t maxRuns = 100000;  // runs of sequence numbers kept
inline constexpr size_t maxSkips = 10000;  // places where numbers were skipped, kept
// Only the JSON form holds its findings until the end, so only it needs this cap; those beyond it
// are counted and the count is reported.
inline constexpr size_t maxJsonFindings = 10000;

// The order matters: the values index verdictTexts and the plural texts in Verifier::Run, and
// everything from EDITED up to VERDICTS counts as a finding. A new kind of fault goes after
// BEFORE_CHAINING, with a text at the same place in both tables.
enum Verdict {
    INTACT,
    BEFORE_CHAINING,
    EDITED,
    OUT_OF_ORDER,
    MISSING_CERTIFICATE,
    CERTIFICATE_EDITED,
    SIGNATURE_NOT_VALID,
    UNREGISTERED_KEY,
    VERDICTS
};

const char *const verdictTexts[VERDICTS] = {
    "intact",
    "before chaining",
    "edited",
    "out of order",
    "missing its certificate",
    "certificate edited",
    "signature not valid",
    "unregistered key",
};

// ---- the report ----

std::string JsonString(const std::string &text, size_t limit = 200) {
    std::string out = "\"";
    // Printable has already turned control characters into escapes and doubled each backslash, so
    // only quotes and backslashes are left to escape for JSON. One backslash in the text thus
    // becomes two, and then four in the output; a JSON reader gets back the two.
    for (char c : CalibrationRecord_Printable(text, limit)) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

// Lines of text as a JSON array of strings.
std::string JsonLines(const std::string &text) {
    std::string out = "[";
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        // Longer than "[" means that an item is there already, so a comma is due. A line feed at
        // the very end makes no empty last item: "a\nb\n" gives two strings.
        out += (out.size() > 1 ? "," : "") + JsonString(text.substr(at, end - at), 4096);
        at = end + 1;
    }
    return out + "]";
}

// Writes the report as lines of text or as one JSON object.
class Report {
  public:
    Report(bool json, const std::function<void(const std::string &)> &out) : json_(json), out_(out) {}

    // Opens the object and the array of rows that End closes. Run calls it only once the first
    // line has proved to be a header, because Cannot writes a whole object of its own and could
    // not follow it.
    void Begin(const std::string &path) {
        if (json_)
            out_("{\"record\":" + JsonString(path) + ",\"rows\":[");
        else
            out_("Calibration record: " + CalibrationRecord_Printable(path, 4096) + "\n");
    }
    // `more`: lines of a report of their own that follow (the audit trail's), `found` when they found
    // something.
    void Cannot(const std::string &text, const std::string &more = "", bool found = false) {
        // `found` is for a folder without a record whose audit trail has findings: that is a
        // result, not a check that could not be made.
        if (json_)
            out_("{\"result\":\"" + std::string(found ? "not intact" : "cannot verify") +
                 "\",\"reason\":" + JsonString(text) + ",\"audit_trail\":" + JsonLines(more) + "}\n");
        else
            out_(CalibrationRecord_Printable(text, 4096) + "\n" + more +
                 (found ? "Result: NOT INTACT\n" : "Result: CANNOT VERIFY\n"));
    }
    void Row(long long number, long long sequence, const std::string &date, const std::string &certificate,
             Verdict verdict, const std::string &detail) {
        if (json_) {
            // The comma goes in front of each row but the first, since a row cannot know whether
            // another follows. A sequence of 0 means that the row has no usable number, and it is
            // left out.
            out_(std::string(rows_++ > 0 ? "," : "") + "\n{\"row\":" + std::to_string(number) +
                 (sequence > 0 ? ",\"sequence\":" + std::to_string(sequence) : "") +
                 ",\"date\":" + JsonString(date) +
                 (certificate.empty() ? "" : ",\"certificate\":" + JsonString(certificate)) +
                 ",\"verdict\":\"" + verdictTexts[verdict] + "\"" +
                 (detail.empty() ? "" : ",\"detail\":" + JsonString(detail)) + "}");
            return;
        }
        out_("row " + std::to_string(number) + " (" + CalibrationRecord_Printable(date, 40) +
             (certificate.empty() ? "" : ", " + CalibrationRecord_Printable(certificate, 40)) +
             "): " + verdictTexts[verdict] + (detail.empty() ? "" : " (" + detail + ")") + "\n");
    }
    // `kind`: "removed", "pending", "anchor", ...; `text` is printable already.
    void Finding(const std::string &kind, const std::string &text) {
        // As text a finding can stand between the rows and is written at once. In JSON the array
        // of rows is still open, so findings wait for End.
        if (!json_) {
            out_(kind + ": " + text + "\n");
            return;
        }
        if (findings_.size() < maxJsonFindings)
            findings_.push_back("{\"kind\":" + JsonString(kind) + ",\"text\":" + JsonString(text) + "}");
        else
            ++findingsLeft_;
    }
    // `result`: "intact", "not intact" or "incomplete"; `audit` the station audit trail's report.
    void End(const std::vector<std::pair<std::string, long long>> &counts, const std::string &signatures,
             const std::string &anchors, const std::string &audit, const std::string &result) {
        if (json_) {
            std::string text = "\n],\"findings\":[";
            for (size_t i = 0; i < findings_.size(); ++i)
                text += (i > 0 ? ",\n" : "\n") + findings_[i];
            text += "],\"findings_not_listed\":" + std::to_string(findingsLeft_) + ",\"summary\":{";
            for (size_t i = 0; i < counts.size(); ++i)
                text +=
                    (i > 0 ? "," : "") + JsonString(counts[i].first) + ":" + std::to_string(counts[i].second);
            text += "},\"signatures\":" + JsonString(signatures) + ",\"anchors\":" + JsonString(anchors) +
                    ",\"audit_trail\":" + JsonLines(audit) + ",\"result\":\"" + result + "\"}\n";
            out_(text);
            return;
        }
        // `counts` is read by position: the rows first, then one count for each verdict in the
        // order of the enum, then the counts that are not about single rows.
        std::string text = std::to_string(counts[0].second) + " rows: ";
        // The verdicts take places 1 to 8, so the semicolon comes before place 9, the first count
        // that is not a verdict; the others are parted by commas.
        for (size_t i = 1; i < counts.size(); ++i)
            text += (i > 1 ? (i == VERDICTS + 1 ? "; " : ", ") : "") + std::to_string(counts[i].second) +
                    " " + counts[i].first;
        out_(text + ".\nSignatures: " + signatures + "\nAnchors: " + anchors + "\n" + audit +
             "Result: " + (result == "not intact" ? "NOT INTACT" : result) + "\n");
    }

  private:
    bool json_;
    // Held by reference: the function must outlive the report.
    const std::function<void(const std::string &)> &out_;
    long long rows_ = 0;
    std::vector<std::string> findings_;
    long long findingsLeft_ = 0;
};

// ---- certificates in the folder ----

// A certificate number packed for the folder's list: its day and its sequence.
uint64_t Packed(const std::string &number) {
    std::string day;
    const long long sequence = CalibrationCertificate_ParseNumber(number, day);
    // The day fills the upper 32 bits and the sequence the lower, so sorting the values sorts by
    // day and then by sequence. Day 20250307 with sequence 12 becomes 20250307 * 2^32 + 12, which
    // Finish takes apart again. 0 stands for a text that is no certificate number.
    return sequence < 0 ? 0
                        : (static_cast<uint64_t>(std::stoull(day)) << 32) | static_cast<uint64_t>(sequence);
}

// List must run before the first Name and only once: `named` holds a flag for each place in the
// sorted `numbers`, so a later insertion or sort would put the flags on other certificates. What
// is still unflagged after the last row is a certificate without a row.
struct FolderCertificates {
    std::vector<uint64_t> numbers; // sorted
    std::vector<char> named;

    void List(const std::vector<std::string> &names) {
        for (const std::string &name : names)
            if (const uint64_t packed = Packed(CalibrationCertificate_NumberOfFileName(name)); packed != 0)
                numbers.push_back(packed);
        std::sort(numbers.begin(), numbers.end());
        named.assign(numbers.size(), 0);
    }
    // Notes that a row names `number`; whether its file is in the folder.
    bool Name(const std::string &number) {
        const uint64_t packed = Packed(number);
        const auto at = std::lower_bound(numbers.begin(), numbers.end(), packed);
        if (packed == 0 || at == numbers.end() || *at != packed)
            return false;
        // A certificate named by two rows is simply flagged twice.
        named[static_cast<size_t>(at - numbers.begin())] = 1;
        return true;
    }
};

// The SHA-256 of the file `path`, read a piece at a time; "" when it cannot be read.
std::string FileSha256(const std::string &path) {
    const int file = CVI_OpenFile(path.c_str(), VAL_READ_ONLY);
    if (file < 0)
        return "";
    RecordChain digest; // no last hash: Expected() is the SHA-256 of the bytes passed
    std::vector<char> piece(65536);
    long long got = 0;
    while ((got = CVI_ReadFile(file, piece.data(), static_cast<long long>(piece.size()))) > 0)
        RecordChain_Pass(digest, piece.data(), static_cast<size_t>(got));
    CVI_CloseFile(file);
    // A read that broke off gives "" and not the hash of the part that was read.
    return got < 0 ? "" : RecordChain_Expected(digest);
}

// ---- the runs of sequence numbers seen ----

struct Sequences {
    // Rows 1, 2, 3 and 5 are held as [1,3] and [5,5]. A record without gaps is a single run,
    // whatever its length.
    std::vector<std::pair<long long, long long>> runs; // [first, last], sorted, apart
    bool full = false;

    void Add(long long number) {
        if (!runs.empty() && runs.back().second + 1 == number) {
            runs.back().second = number; // the usual case: the next one
            return;
        }
        // Finds the first run that begins at `number` or later. As the runs are sorted and apart,
        // only this one and the one before it can hold the number or touch it.
        auto at = std::lower_bound(runs.begin(), runs.end(), std::make_pair(number, number));
        if (at != runs.end() && at->first <= number)
            return;
        if (at != runs.begin() && std::prev(at)->second >= number)
            return;
        const bool joinsBefore = at != runs.begin() && std::prev(at)->second + 1 == number;
        const bool joinsAfter = at != runs.end() && at->first == number + 1;
        // With [1,3] and [5,5], adding 4 closes the gap: the first run becomes [1,5] and the
        // second goes. Without the merge the runs would touch, and the search above relies on
        // their being apart.
        if (joinsBefore && joinsAfter) {
            std::prev(at)->second = at->second;
            runs.erase(at);
        } else if (joinsBefore) {
            std::prev(at)->second = number;
        } else if (joinsAfter) {
            at->first = number;
        } else if (runs.size() < maxRuns) {
            runs.insert(at, {number, number});
        } else {
            // The new run is dropped, and the flag lets Finish say that its list is not complete.
            // Numbers that extend a run are still taken.
            full = true;
        }
    }
    // The parts of [first, last] that no run holds.
    std::vector<std::pair<long long, long long>> Missing(long long first, long long last) const {
        std::vector<std::pair<long long, long long>> missing;
        // `from` is the first number not yet accounted for. For 2 to 10 with the runs [1,3] and
        // [6,8] it goes to 4, gives [4,5], goes to 9, and the rest after the loop gives [9,10].
        long long from = first;
        for (const auto &run : runs) {
            if (run.second < from)
                continue;
            if (run.first > last)
                break;
            if (run.first > from)
                missing.push_back({from, run.first - 1});
            from = run.second + 1;
        }
        if (from <= last)
            missing.push_back({from, last});
        return missing;
    }
};

std::string Range(long long first, long long last) {
    return first == last ? "row " + std::to_string(first)
                         : "rows " + std::to_string(first) + " to " + std::to_string(last);
}

// ---- the check ----

class Verifier {
  public:
    Verifier(const CalibrationVerifyOptions &options, Report &report) : options_(options), report_(report) {}

    int Run();

  private:
    void Line(const CalibrationRecordLine &line);
    void RowLine(const CalibrationRecordLine &line);
    Verdict Linked(const CalibrationRecordLine &line, const CalibrationRecordLayout &row, long long &sequence,
                   std::string &detail);
    Verdict Certificate(const CalibrationRecordLine &line, const CalibrationRecordLayout &row,
                        Verdict verdict);
    void Finish();

    const CalibrationVerifyOptions &options_;
    Report &report_;
    std::map<std::string, std::string> keys_;
    // Kept apart from keys_ being empty: a file of keys that lists none still asks for the check,
    // and each signed row is then by an unregistered key.
    bool checkKeys_ = false;
    std::vector<CalibrationRecordAnchor> anchors_;
    std::vector<char> anchorFound_;
    std::vector<CalibrationVerifyPending> pending_;
    FolderCertificates certificates_;

    // record_ turns false when the first line is no header. chainBegun_ is never cleared, so a
    // later header without chain columns cannot make rows pass as older ones. inOverlong_ spans
    // the pieces of one long line.
    bool first_ = true, record_ = true, chainBegun_ = false, inOverlong_ = false;
    CalibrationRecordLayout layout_;
    // Each line of the file goes through this in order, blank lines and headers too, either as
    // bytes or as a linked row. A line left out would make the next row's link fail.
    RecordChain chain_;
    // The first number expected is 1, so a record whose first row is 5 gives the skip 1 to 4.
    long long rows_ = 0, expectedSequence_ = 1, highestSequence_ = 0;
    std::deque<std::pair<long long, std::string>> window_; // (sequence or 0, row hash) of the last rows
    Sequences seen_;
    // `row` is the place in the file where the jump was seen; `first` to `last` are the numbers
    // jumped over. They are judged in Finish, since they may still turn up further down.
    struct Skip {
        long long row, first, last;
    };
    std::vector<Skip> skips_;
    bool skipsFull_ = false;
    // Each row is counted under exactly one verdict, so these add up to rows_.
    long long counts_[VERDICTS] = {};
    long long removedPlaces_ = 0, orphans_ = 0, anchorFindings_ = 0;
};

// All that the caller asked to check against is read before the record is opened, and a failure
// there ends the run: going on without the keys or anchors would report less than was asked as if
// it were the whole check.
int Verifier::Run() {
    std::vector<std::string> names;
    const std::string &folder = options_.folder;
    if (folder.empty() || ListDirectoryNames(folder.c_str(), names) != 1) {
        report_.Cannot("No records folder: " + folder);
        return CALIBRATION_VERIFY_CANNOT;
    }
    std::string why;
    if (!options_.keysFile.empty()) {
        if (RecordSigning_ReadKeys(options_.keysFile.c_str(), keys_, why) != 1) {
            report_.Cannot("The registered keys cannot be read: " + why);
            return CALIBRATION_VERIFY_CANNOT;
        }
        checkKeys_ = true;
    }
    anchors_ = options_.anchors;
    if (!options_.anchorsFile.empty()) {
        std::vector<CalibrationRecordAnchor> read;
        if (CalibrationRecord_ReadAnchors(options_.anchorsFile.c_str(), read, why) != 1) {
            report_.Cannot("The anchors cannot be read: " + why);
            return CALIBRATION_VERIFY_CANNOT;
        }
        anchors_.insert(anchors_.end(), read.begin(), read.end());
    }
    // One flag for each anchor, so this must come after the anchors of the options and of the file
    // are joined.
    anchorFound_.assign(anchors_.size(), 0);
    pending_ = options_.pending;
    if (!options_.journalFile.empty()) {
        std::vector<RecordJournalEntry> entries;
        if (RecordJournal_ReadFile(options_.journalFile.c_str(), entries, why) != 1) {
            report_.Cannot("The journal cannot be read: " + why);
            return CALIBRATION_VERIFY_CANNOT;
        }
        // An entry counts as sound when its signature holds and, if registered keys were given,
        // its key is among them.
        for (const RecordJournalEntry &entry : entries)
            pending_.push_back({entry.run.endedAt,
                                entry.run.procedure == QMGEN2_PROC_BLANK ? "blank" : "solution",
                                CalibrationRecord_ResultWord(entry.run.outcome.result), entry.why,
                                entry.sound && (!checkKeys_ || keys_.count(entry.key) > 0)});
    }
    certificates_.List(names);
    // Gives the memory back before the record is read: a folder may hold very many names, and the
    // packed numbers are all that is needed now.
    names = std::vector<std::string>();

    const std::string path = CalibrationRecord_PathIn(folder.c_str(), CALIBRATION_RECORD_FILE_NAME);
    CalibrationRecordReader reader;
    const int opened = path.empty() ? -1 : reader.Open(path.c_str());
    if (opened == 0) {
        // The station audit trail may be there before the first calibration.
        std::string audit;
        const int checked = StationAudit_Verify(folder.c_str(), audit, checkKeys_ ? &keys_ : nullptr);
        report_.Cannot("No calibration record in the folder: " + path, audit, checked == 1);
        return checked == 1 ? CALIBRATION_VERIFY_FINDINGS : CALIBRATION_VERIFY_CANNOT;
    }
    if (opened != 1) {
        report_.Cannot(opened == 0    ? "No calibration record in the folder: " + path
                       : opened == -2 ? CalibrationRecord_ScanFailureText(-2, path.c_str())
                                      : "The calibration record cannot be read: " + FileFailureText());
        return CALIBRATION_VERIFY_CANNOT;
    }
    // The first line decides whether this is a record at all, before anything is reported.
    bool begun = false;
    // The function given here cannot stop the reading, so once the first line has proved to be no
    // header it ignores the rest.
    const int read = reader.ForEachLine([&](const CalibrationRecordLine &line) {
        if (!record_)
            return;
        if (!begun) {
            CalibrationRecordLayout header;
            if (CalibrationRecord_HeaderLayout(line, header) != 1) {
                record_ = false;
                return;
            }
            report_.Begin(path);
            begun = true;
        }
        // The header goes to Line as well, which takes the layout from it and passes its bytes to
        // the chain.
        Line(line);
    });
    if (!record_ || (read == 1 && !begun)) {
        report_.Cannot(!record_ ? CalibrationRecord_ScanFailureText(-3, path.c_str())
                                : "The calibration record is empty: " + path);
        return CALIBRATION_VERIFY_CANNOT;
    }
    if (read < 0) {
        report_.Finding("unreadable", "the record could not be read to its end: " +
                                          CalibrationRecord_Printable(FileFailureText(), 4096));
        // Counted so that the result cannot be "intact": the rows after the break were not seen.
        // Those before it keep their verdicts, and Finish still runs.
        ++anchorFindings_;
    }
    // Must come before the sum: it adds to all three counters used there.
    Finish();
    long long findings = removedPlaces_ + orphans_ + anchorFindings_;
    // Starts at EDITED: intact rows and rows from before the chain are no findings.
    for (int v = EDITED; v < VERDICTS; ++v)
        findings += counts_[v];
    std::vector<std::pair<std::string, long long>> counts = {{"rows", rows_}};
    const char *const plural[VERDICTS] = {"intact",
                                          "before chaining",
                                          "edited",
                                          "out of order",
                                          "missing their certificate",
                                          "with an edited certificate",
                                          "with a signature that is not valid",
                                          "signed by an unregistered key"};
    for (int v = 0; v < VERDICTS; ++v)
        counts.push_back({plural[v], counts_[v]});
    counts.push_back({"places where rows were removed", removedPlaces_});
    counts.push_back({"certificates without a row", orphans_});
    counts.push_back({"anchors not matched", anchorFindings_});
    // Pending runs are only told; a run that waits does not make the record faulty. An entry that
    // is not sound was counted in Finish.
    counts.push_back({"runs pending in a journal", static_cast<long long>(pending_.size())});
    const std::string signatures =
        checkKeys_
            ? "checked against " + std::to_string(keys_.size()) + " registered keys."
            : "not checked (no registered keys given: --keys FILE). The chain, the sequence numbers and "
              "the certificates were checked; a row forged with recomputed hashes is found only by its "
              "signature.";
    const std::string anchors =
        anchors_.empty()
            ? "none given (--anchors FILE): rows removed from the end of the record together with "
              "their certificates would not be found."
            : std::to_string(anchors_.size()) + " checked.";
    // The station audit trail of the same folder (StationAudit.h), checked as well.
    std::string audit;
    const int checked = StationAudit_Verify(folder.c_str(), audit, checkKeys_ ? &keys_ : nullptr);
    // The audit trail adds one finding, however many its own report lists.
    findings += checked == 1 ? 1 : 0;
    // Findings outweigh an incomplete check: with both, the result is "not intact".
    const bool incomplete = findings == 0 && checked == 2;
    report_.End(counts, signatures, anchors, audit,
                findings > 0 ? "not intact"
                : incomplete ? "incomplete"
                             : "intact");
    return findings > 0 ? CALIBRATION_VERIFY_FINDINGS
           : incomplete ? CALIBRATION_VERIFY_CANNOT
                        : CALIBRATION_VERIFY_INTACT;
}

void Verifier::Line(const CalibrationRecordLine &line) {
    if (line.overlong) {
        // No row is ever this long: counted once as a line that is no row.
        if (!inOverlong_) {
            // A long line arrives in pieces. Only the first is counted and reported, and
            // inOverlong_ stays set until the piece marked as the last.
            ++rows_;
            ++counts_[EDITED];
            report_.Row(rows_, 0, line.raw.substr(0, 25), "", EDITED,
                        "a line longer than any row: not a row of the record");
        }
        inOverlong_ = !line.last;
        // Each piece goes into the chain, so the next row is compared with what really stands in
        // front of it.
        RecordChain_Pass(chain_, line.raw.data(), line.raw.size());
        return;
    }
    if (line.Blank()) {
        // A blank line is neither counted nor reported, but its bytes belong to what lies between
        // two rows.
        RecordChain_Pass(chain_, line.raw.data(), line.raw.size());
        return;
    }
    CalibrationRecordLayout header;
    const int isHeader = CalibrationRecord_HeaderLayout(line, header);
    if (isHeader == 1) {
        // A header may come again further down; the rows after it are read by the newest one.
        layout_ = header;
        chainBegun_ = chainBegun_ || header.chained;
        RecordChain_Pass(chain_, line.raw.data(), line.raw.size());
        return;
    }
    first_ = false;
    RowLine(line);
}

void Verifier::RowLine(const CalibrationRecordLine &line) {
    ++rows_;
    CalibrationRecordLayout row;
    long long sequence = 0;
    std::string detail;
    Verdict verdict = BEFORE_CHAINING;
    // Asks whether the row itself has the form of a chained row. `row` is then the row's own
    // layout, which can differ from that of the header above it.
    if (CalibrationRecord_RowLink(layout_, line, row)) {
        chainBegun_ = true;
        verdict = Linked(line, row, sequence, detail);
    } else {
        RecordChain_Pass(chain_, line.raw.data(), line.raw.size());
        // The row has no layout of its own, so the header's is used to find its certificate column
        // below.
        row = layout_;
        const bool fits = static_cast<int>(line.fields.size()) == layout_.fields;
        if (chainBegun_ || layout_.chained) {
            // Under the chain every row carries it: no row passes as older by losing its hashes.
            verdict = EDITED;
            detail = !fits ? "it has not the fields that its header names: chain fields removed?"
                           : "its chain fields are not in their form";
        } else if (!fits) {
            verdict = EDITED;
            detail = "it has not the fields that its header names";
        }
    }
    // Comes after the chain's verdict, because it replaces only the verdicts that are no fault.
    verdict = Certificate(line, row, verdict);
    ++counts_[verdict];
    report_.Row(rows_, sequence, CalibrationRecord_FieldAt(line, 0),
                CalibrationRecord_FieldAt(line, row.at[CALIBRATION_RECORD_CERTIFICATE]), verdict, detail);
}

Verdict Verifier::Linked(const CalibrationRecordLine &line, const CalibrationRecordLayout &row,
                         long long &sequence, std::string &detail) {
    const int hashAt = row.at[CALIBRATION_RECORD_ROW_HASH];
    const std::string &own = CalibrationRecord_FieldAt(line, hashAt);
    const std::string &previous = CalibrationRecord_FieldAt(line, row.at[CALIBRATION_RECORD_PREVIOUS_HASH]);
    // Taken before the next line moves the chain on to this row. The chain goes on with the hash
    // that the row states, not with a recomputed one, so an edited row is reported once and the
    // row after it, which names the stated hash, still links.
    const std::string expected = RecordChain_Expected(chain_);
    RecordChain_Linked(chain_, own);
    // An older form of the chain has no sequence column. Such rows keep sequence 0 and are judged
    // by their links alone, without a signature check.
    const bool current = row.at[CALIBRATION_RECORD_SEQUENCE] >= 0;
    Verdict verdict = INTACT;
    // The row hash covers the bytes of the line up to its own field. What follows, such as the
    // signature over that hash, cannot be part of it.
    const size_t front = line.fieldAt[static_cast<size_t>(hashAt)];
    if (RecordChain_Hash(line.raw.data(), front) != own) {
        verdict = EDITED;
    }
    const std::string &key = CalibrationRecord_FieldAt(line, row.at[CALIBRATION_RECORD_STATION_KEY]);
    const std::string &signature = CalibrationRecord_FieldAt(line, row.at[CALIBRATION_RECORD_SIGNATURE]);
    if (current) {
        sequence = CalibrationRecord_SequenceField(
            CalibrationRecord_FieldAt(line, row.at[CALIBRATION_RECORD_SEQUENCE]));
        if (sequence < 1 || !RecordSigning_IsPublicKey(key) || signature.size() != RECORD_SIGNATURE_DIGITS) {
            verdict = EDITED;
            detail = "its chain fields are not in their form";
            // 0 keeps a bad number out of the places and anchors below. A good number is kept even
            // if the key or signature is malformed, so that the row is not also reported as
            // removed.
            sequence = sequence < 1 ? 0 : sequence;
        }
    }
    // Where it stands: after what it names, and in its number's place.
    bool linkHolds = previous == expected;
    // Lets the row after a moved one pass. In the order 1, 2, 4, 3, 5, row 5 names the hash of 4
    // while 3 stands in front of it; the window holds 4 with its hash, so the link holds and only
    // row 3 is out of order.
    for (auto it = window_.rbegin(); !linkHolds && sequence > 1 && it != window_.rend(); ++it)
        linkHolds = it->first == sequence - 1 && it->second == previous;
    bool named = linkHolds;
    // Looks for the hash under any number. Only rows without a number use the answer, to tell a
    // moved row from one whose predecessor is gone.
    for (auto it = window_.rbegin(); !named && it != window_.rend(); ++it)
        named = it->second == previous;
    // A row that is already edited keeps that verdict: its number and link prove nothing about its
    // place.
    if (verdict == INTACT) {
        // Also catches a number that comes twice: after row 3 the next expected is 4, so a second
        // 3 is out of order.
        if (sequence > 0 && sequence < expectedSequence_) {
            verdict = OUT_OF_ORDER;
        } else if (sequence > expectedSequence_) {
            // Row 7 after row 4 notes the numbers 5 to 6. No finding yet, and the failed link is
            // not reported either, or the same gap would count twice.
            if (skips_.size() < maxSkips)
                skips_.push_back({rows_, expectedSequence_, sequence - 1});
            else
                skipsFull_ = true;
        } else if (!linkHolds && sequence == 0 && named) {
            verdict = OUT_OF_ORDER; // a row of an older form of the chain, moved
        } else if (!linkHolds) {
            // The number is the expected one, or there is none, but the hash that the row names is
            // unknown: something in front of it was taken out or changed. The row itself stays
            // intact.
            ++removedPlaces_;
            report_.Finding("removed",
                            "one or more rows in front of row " + std::to_string(rows_) +
                                ", or the row in front of it changed (it names another as its previous)");
        }
    }
    // Checked last and only for intact rows: the stated hash is then known to be that of the row's
    // bytes, so a signature over it covers them. The key is looked up first, since anyone can make
    // a valid signature with a key of their own.
    if (verdict == INTACT && current && checkKeys_) {
        if (keys_.count(key) == 0)
            verdict = UNREGISTERED_KEY;
        else if (!RecordSigning_Verify(key, RECORD_SIGNING_ROW, own, signature))
            verdict = SIGNATURE_NOT_VALID;
    }
    // Done for faulty rows as well: an edited row is still there, and its number must not be
    // reported as removed.
    if (sequence > 0) {
        seen_.Add(sequence);
        highestSequence_ = std::max(highestSequence_, sequence);
        // The maximum keeps a row that comes late from lowering the number expected next.
        expectedSequence_ = std::max(expectedSequence_, sequence + 1);
        for (size_t i = 0; i < anchors_.size(); ++i)
            if (anchors_[i].sequence == sequence && !anchorFound_[i]) {
                // Set even when the hash differs, so that Finish does not report the same anchor
                // again as a removed row. A second row with this number is not compared any more.
                anchorFound_[i] = 1;
                if (anchors_[i].hash != own) {
                    ++anchorFindings_;
                    report_.Finding("anchor",
                                    "row " + std::to_string(sequence) + " of the folder (row " +
                                        std::to_string(rows_) +
                                        " here) is not the one that its station wrote: the anchor of " +
                                        CalibrationRecord_Printable(anchors_[i].folder, 200) +
                                        " names the hash " + anchors_[i].hash);
                }
            }
    }
    // Each row goes in, an edited one with the hash it states, because the next row names that
    // hash.
    window_.push_back({sequence, own});
    if (window_.size() > windowRows)
        window_.pop_front();
    return verdict;
}

Verdict Verifier::Certificate(const CalibrationRecordLine &line, const CalibrationRecordLayout &row,
                              Verdict verdict) {
    const std::string &number = CalibrationRecord_FieldAt(line, row.at[CALIBRATION_RECORD_CERTIFICATE]);
    // A row that names no certificate has nothing to check here.
    if (number.empty())
        return verdict;
    // Done before the verdict is looked at: a faulty row still claims its certificate, or Finish
    // would report the file as one without a row on top of the row's own fault.
    const bool there = certificates_.Name(number);
    if (verdict != INTACT && verdict != BEFORE_CHAINING)
        return verdict;
    const std::string name = CALIBRATION_CERTIFICATE_PREFIX + number + ".pdf";
    if (!there) {
        long long size = 0;
        const std::string path = CalibrationRecord_PathIn(options_.folder.c_str(), name);
        // A number of another form is checked by its name all the same.
        if (CalibrationCertificate_NumberOfFileName(name).empty() && FileExists(path.c_str(), &size) == 1)
            return verdict;
        return MISSING_CERTIFICATE;
    }
    // A row from before the chain only needs its file to be there. For an intact row the whole
    // file is hashed; one that cannot be read gives "", which is not the recorded hash, and counts
    // as edited.
    if (verdict == INTACT && FileSha256(CalibrationRecord_PathIn(options_.folder.c_str(), name)) !=
                                 CalibrationRecord_FieldAt(line, row.at[CALIBRATION_RECORD_CERTIFICATE_SHA]))
        return CERTIFICATE_EDITED;
    return verdict;
}

void Verifier::Finish() {
    // Judged now that all rows were seen. In the order 1, 2, 5, 3 the skip was 3 to 4, but 3 came
    // later, so only row 4 is reported. One skip can give several places.
    for (const Skip &skip : skips_)
        for (const auto &[first, last] : seen_.Missing(skip.first, skip.last)) {
            ++removedPlaces_;
            report_.Finding("removed", Range(first, last) + " of the folder, in front of row " +
                                           std::to_string(skip.row) + ": no row holds that number");
        }
    if (skipsFull_ || seen_.full)
        report_.Finding("removed", "more places where numbers were skipped than are listed");
    for (size_t i = 0; i < anchors_.size(); ++i) {
        // Anchors that met a row with their number were settled in Linked, whether the hash agreed
        // or not.
        if (anchorFound_[i])
            continue;
        ++anchorFindings_;
        const CalibrationRecordAnchor &anchor = anchors_[i];
        // The chain alone cannot show that its end was cut off, since the rows left still link; an
        // anchor can. With 40 the highest number and an anchor for 45, rows 41 to 45 are reported.
        // A lower number is missing from within the record.
        report_.Finding("removed", (anchor.sequence > highestSequence_
                                        ? Range(highestSequence_ + 1, anchor.sequence) +
                                              " of the folder, at the end of the record"
                                        : "row " + std::to_string(anchor.sequence) + " of the folder") +
                                       ": the anchor of " + CalibrationRecord_Printable(anchor.folder, 200) +
                                       " names row " + std::to_string(anchor.sequence) + " (hash " +
                                       anchor.hash + "), and the record does not hold it");
    }
    for (size_t i = 0; i < certificates_.numbers.size(); ++i) {
        // A certificate that no row names points to a row that is gone, which is why it is
        // reported as "removed".
        if (certificates_.named[i])
            continue;
        ++orphans_;
        const uint64_t packed = certificates_.numbers[i];
        char number[48];
        // The reverse of Packed: the upper half is the day and the lower the sequence, filled to
        // four digits, as in QMG2-20250307-0012.
        std::snprintf(number, sizeof number, "QMG2-%08llu-%04llu",
                      static_cast<unsigned long long>(packed >> 32),
                      static_cast<unsigned long long>(packed & 0xFFFFFFFFu));
        report_.Finding("removed", std::string("no row names the certificate ") +
                                       CALIBRATION_CERTIFICATE_PREFIX + number + ".pdf");
    }
    for (const CalibrationVerifyPending &run : pending_) {
        if (!run.sound) {
            // Counted, unlike the sound entries below, so a journal that was changed makes the
            // result "not intact".
            ++anchorFindings_;
            report_.Finding("journal",
                            "a " + CalibrationRecord_Printable(run.procedure, 20) + " run " +
                                CalibrationRecord_Printable(run.result, 20) + " at " +
                                CalibrationRecord_Printable(run.endedAt, 40) +
                                " in the journal is not as its station kept it: its signature does "
                                "not hold, or its key is not registered");
            continue;
        }
        report_.Finding("pending in a journal",
                        "a " + CalibrationRecord_Printable(run.procedure, 20) + " run " +
                            CalibrationRecord_Printable(run.result, 20) + " at " +
                            CalibrationRecord_Printable(run.endedAt, 40) +
                            " waits in the station's journal, not yet written to the folder (" +
                            CalibrationRecord_Printable(run.why, 400) + ")");
    }
}

// The length of the UTF-8 sequence at `at` (0 when there is none) and its code point.
size_t Utf8At(const std::string &text, size_t at, uint32_t &code) {
    const unsigned char c = static_cast<unsigned char>(text[at]);
    // The leading bits give the length: 110 begins two bytes, 1110 three and 11110 four. A byte
    // that can only continue a sequence gives 0, as does one above 0xF7.
    const size_t length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    // Tested before the loop below reads the bytes that follow; a sequence cut off by the end of
    // the text is none.
    if (length == 0 || at + length > text.size())
        return 0;
    // Keeps the payload bits of the first byte: the mask is 0x1F, 0x0F or 0x07 for two, three or
    // four bytes. C3 A9 gives 3, then 3 * 64 + 0x29 = 0xE9.
    code = length == 1 ? c : c & (0x7F >> length);
    for (size_t i = 1; i < length; ++i) {
        const unsigned char next = static_cast<unsigned char>(text[at + i]);
        if ((next >> 6) != 2)
            return 0;
        code = (code << 6) | (next & 0x3F);
    }
    // The least code point that needs each length. C0 AF would decode to 0x2F, which fits in one
    // byte, so it is refused; so are surrogates and values above 0x10FFFF. Otherwise one character
    // could be written in several ways.
    const uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < least[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}

} // namespace

std::string CalibrationRecord_Printable(const std::string &text, size_t limit) {
    std::string out;
    char escape[16];
    size_t at = 0;
    // The limit is on the output and is tested before each character, so an escape or a sequence
    // is never cut in the middle; the result can be a few bytes longer than `limit`, and the dots
    // come on top.
    for (; at < text.size() && out.size() < limit;) {
        uint32_t code = 0;
        const size_t length = Utf8At(text, at, code);
        // Controls (C0, DEL, C1), line and paragraph separators, and the
        // marks that turn the direction of what follows.
        const bool control = code < 0x20 || code == 0x7F || (code >= 0x80 && code <= 0x9F) ||
                             code == 0x2028 || code == 0x2029 || (code >= 0x200E && code <= 0x200F) ||
                             (code >= 0x202A && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069);
        if (length == 0) {
            // One byte at a time: after a bad byte the next one is tried as a new start, so the
            // good text behind it is kept.
            std::snprintf(escape, sizeof escape, "\\x%02X", static_cast<unsigned char>(text[at]));
            out += escape;
            ++at;
        } else if (control && length == 1) {
            std::snprintf(escape, sizeof escape, "\\x%02X", static_cast<unsigned>(code));
            out += escape;
            ++at;
        } else if (control) {
            std::snprintf(escape, sizeof escape, "\\u{%04X}", static_cast<unsigned>(code));
            out += escape;
            at += length;
        } else {
            // Doubled so that a text which itself holds the characters \x0A cannot be mistaken for
            // an escape made here.
            if (code == '\\')
                out += '\\';
            out.append(text, at, length);
            at += length;
        }
    }
    // Added only when input is left over; a text that ends just at the limit gets no dots.
    if (at < text.size())
        out += "...";
    return out;
}

int CalibrationRecord_VerifyFolder(const CalibrationVerifyOptions &options,
                                   const std::function<void(const std::string &)> &out) {
    Report report(options.json, out);
    Verifier verifier(options, report);
    return verifier.Run();
}

int CalibrationRecord_Verify(const char *folder, std::string &report) {
    report.clear();
    CalibrationVerifyOptions options;
    // A null folder becomes "", which Run refuses with a report. No keys, anchors or journal are
    // set here, so signatures are not checked against registered keys.
    options.folder = folder != nullptr ? folder : "";
    // Collects the pieces in the order they are written; `report` holds the whole text when the
    // call returns.
    return CalibrationRecord_VerifyFolder(options, [&](const std::string &text) { report += text; });
}
