// RecordVerification.cpp - the check of a records folder: the chain over
// the record's rows, each row's certificate, and the certificates no row
// names.
#include "records/RecordVerification.h"

#include "platform/files.h"
#include "records/CalibrationCertificate.h"
#include "records/CalibrationRecordFile.h"
#include "records/StationAudit.h"

#include <cstdio>
#include <set>
#include <string>
#include <vector>

namespace {

// The SHA-256 of the file `path`; "" when it cannot be read.
std::string FileSha256(const std::string &path) {
    const int file = CVI_OpenFile(path.c_str(), VAL_READ_ONLY);
    if (file < 0)
        return "";
    std::string bytes;
    char piece[65536];
    for (long long got; (got = CVI_ReadFile(file, piece, sizeof piece)) > 0;)
        bytes.append(piece, static_cast<size_t>(got));
    CVI_CloseFile(file);
    return CalibrationRecord_Sha256(bytes.data(), bytes.size());
}

// What verification found of one row.
enum class Verdict { Intact, BeforeChaining, Edited, OutOfOrder, MissingCertificate, CertificateEdited };

const char *VerdictText(Verdict verdict) {
    switch (verdict) {
    case Verdict::Intact:
        return "intact";
    case Verdict::BeforeChaining:
        return "before chaining";
    case Verdict::Edited:
        return "edited";
    case Verdict::OutOfOrder:
        return "out of order";
    case Verdict::MissingCertificate:
        return "missing its certificate";
    default:
        return "certificate edited";
    }
}

// Where a row stands in the chain: its own hash over its bytes, and the
// previous hash it names against the one of the row before it.
struct Chain {
    explicit Chain(const CalibrationRecordText &record) : text(record) {}
    const CalibrationRecordText &text;
    std::set<std::string> hashes; // every chained row's own hash
    bool begun = false;
    std::string expected; // the previous hash that the next chained row must name
};

Verdict ChainVerdict(Chain &chain, const CalibrationRecordEntry &entry, bool *gap) {
    *gap = false;
    if (!CalibrationRecord_IsChained(entry))
        return chain.begun ? Verdict::Edited : Verdict::BeforeChaining;
    const std::string &own = CalibrationRecord_Field(entry, CALIBRATION_RECORD_ROW_HASH);
    const std::string &previous = CalibrationRecord_Field(entry, CALIBRATION_RECORD_PREVIOUS_HASH);
    const std::string &bytes = chain.text.bytes;
    const size_t hashed = bytes.rfind(',', entry.end - 1) + 1 - entry.begin;
    if (!chain.begun) {
        const std::string before = bytes.substr(0, entry.begin);
        chain.expected = CalibrationRecord_Sha256(before.data(), before.size());
    }
    chain.begun = true;
    Verdict verdict = Verdict::Intact;
    if (CalibrationRecord_Sha256(bytes.data() + entry.begin, hashed) != own)
        verdict = Verdict::Edited;
    else if (previous != chain.expected && chain.hashes.count(previous) > 0)
        verdict = Verdict::OutOfOrder;
    else
        *gap = previous != chain.expected;
    chain.expected = own;
    return verdict;
}

// The row's certificate, when it names one and is not edited itself: there,
// and with the digest the row holds.
Verdict CertificateVerdict(const char *folder, const CalibrationRecordEntry &entry, const std::string &number,
                           Verdict verdict) {
    if (number.empty() || verdict == Verdict::Edited)
        return verdict;
    const std::string certificate =
        CalibrationRecord_PathIn(folder, CALIBRATION_CERTIFICATE_PREFIX + number + ".pdf");
    long long size = 0;
    if (FileExists(certificate.c_str(), &size) != 1)
        return Verdict::MissingCertificate;
    if (verdict == Verdict::Intact &&
        FileSha256(certificate) != CalibrationRecord_Field(entry, CALIBRATION_RECORD_CERTIFICATE_SHA))
        return Verdict::CertificateEdited;
    return verdict;
}

// Certificates in the folder that no row names; each is reported.
int ReportOrphans(const std::vector<std::string> &names, const std::set<std::string> &named,
                  std::string &report) {
    int orphans = 0;
    const std::set<std::string> sorted(names.begin(), names.end());
    for (const std::string &name : sorted) {
        const std::string number = CalibrationCertificate_NumberOfFileName(name);
        if (!number.empty() && named.count(number) == 0) {
            ++orphans;
            report += "removed: no row names the certificate " + name + "\n";
        }
    }
    return orphans;
}

} // namespace

int CalibrationRecord_Verify(const char *folder, std::string &report) {
    report.clear();
    // Only read: the check writes nothing into the folder it audits.
    std::vector<std::string> names;
    if (folder == nullptr || folder[0] == '\0' || ListDirectoryNames(folder, names) != 1) {
        report = std::string("No records folder: ") + (folder != nullptr ? folder : "") + "\n";
        return CALIBRATION_VERIFY_CANNOT;
    }
    const std::string path = CalibrationRecord_PathIn(folder, CALIBRATION_RECORD_FILE_NAME);
    CalibrationRecordText text;
    const int read = path.empty() ? -1 : CalibrationRecord_Read(path.c_str(), text);
    if (read != 1) {
        report = read == 0 ? "No calibration record in the folder: " + path + "\n"
                           : "The calibration record cannot be read: " + FileFailureText() + "\n";
        // The station audit trail may be there before the first calibration.
        return StationAudit_Verify(folder, report) == 1 ? CALIBRATION_VERIFY_FINDINGS
                                                        : CALIBRATION_VERIFY_CANNOT;
    }
    report += "Calibration record: " + path + "\n";

    Chain chain(text);
    for (size_t i = 1; i < text.entries.size(); ++i)
        if (CalibrationRecord_IsChained(text.entries[i]))
            chain.hashes.insert(CalibrationRecord_Field(text.entries[i], CALIBRATION_RECORD_ROW_HASH));

    std::set<std::string> named;
    int counts[6] = {};
    int gaps = 0;
    for (size_t i = 1; i < text.entries.size(); ++i) {
        const CalibrationRecordEntry &entry = text.entries[i];
        const std::string row = std::to_string(i);
        const std::string number = CalibrationRecord_Field(entry, CALIBRATION_RECORD_CERTIFICATE);
        bool gap = false;
        const Verdict verdict = CertificateVerdict(folder, entry, number, ChainVerdict(chain, entry, &gap));
        if (!number.empty())
            named.insert(number);
        if (gap) {
            ++gaps;
            report += "removed: one or more rows in front of row " + row +
                      " (or the rows in front of the first chained row were changed)\n";
        }
        ++counts[static_cast<int>(verdict)];
        report += "row " + row + " (" + CalibrationRecord_Field(entry, 0) +
                  (number.empty() ? "" : ", " + number) + "): " + VerdictText(verdict) + "\n";
    }
    const int orphans = ReportOrphans(names, named, report);

    char summary[512];
    std::snprintf(summary, sizeof summary,
                  "%zu rows: %d intact, %d before chaining, %d edited, %d out of order, %d missing their "
                  "certificate, %d with an edited certificate; %d places where rows were removed; %d "
                  "certificates without a row.\n",
                  text.entries.empty() ? 0 : text.entries.size() - 1, counts[0], counts[1], counts[2],
                  counts[3], counts[4], counts[5], gaps, orphans);
    report += summary;
    // The station audit trail of the same folder, checked the same way.
    const int audit = StationAudit_Verify(folder, report);
    const bool findings = counts[2] + counts[3] + counts[4] + counts[5] + gaps + orphans > 0 || audit == 1;
    report += findings ? "Result: NOT INTACT\n" : audit == 2 ? "Result: incomplete\n" : "Result: intact\n";
    return findings     ? CALIBRATION_VERIFY_FINDINGS
           : audit == 2 ? CALIBRATION_VERIFY_CANNOT
                        : CALIBRATION_VERIFY_INTACT;
}
