// CalibrationRecordFile.cpp - reads the calibration record back, and
// verifies a records folder.
#include "calibration/CalibrationRecordFile.h"

#include "calibration/CalibrationCertificate.h"
#include "calibration/CalibrationRecord.h"
#include "calibration/CalibrationRun.h"
#include "genutil/GenUtil.h"
#include "platform/files.h"

#include <cstdio>
#include <set>
#include <string>
#include <vector>

namespace {

std::string Sha256(const char *bytes, size_t count) {
    // Sixty-four hexadecimal digits and the terminating NUL.
    char hex[65];
    GEN_UTIL_Sha256Hex(bytes, count, hex);
    return hex;
}

// Upper-case digits are refused because hashes are compared as plain strings, so a row whose hash
// fields hold any is not counted as chained.
bool IsHash(const std::string &field) {
    if (field.size() != 64)
        return false;
    for (char c : field)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

std::string PathIn(const char *folder, const std::string &name) {
    // The two extra characters leave room for a separator and the terminating NUL, since
    // CalibrationRun_PathIn writes a C string into this buffer. The resize below cuts the string
    // back to the text before the NUL. Otherwise the leftover NULs would count in its size and end
    // up inside the report lines built from it.
    std::string path(std::string(folder).size() + name.size() + 2, '\0');
    if (CalibrationRun_PathIn(path.data(), path.size(), folder, name.c_str()) != 1)
        return "";
    path.resize(std::string(path.c_str()).size());
    return path;
}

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
    return Sha256(bytes.data(), bytes.size());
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

// A row with fewer columns, such as one from before the hashes, gives an empty string instead of
// an access past the end. Only the upper bound is tested, so column must not be negative. The
// reference returned lives as long as the entry.
const std::string &Field(const CalibrationRecordEntry &entry, int column) {
    static const std::string none;
    return column < static_cast<int>(entry.fields.size()) ? entry.fields[static_cast<size_t>(column)] : none;
}

} // namespace

void CalibrationRecord_Split(const std::string &bytes, std::vector<CalibrationRecordEntry> &entries) {
    entries.clear();
    CalibrationRecordEntry entry;
    std::string field;
    bool quoted = false;
    size_t at = 0;
    // Closes the field and the record together. An empty line has end equal to begin and is
    // dropped, but the state is still reset. The reset puts begin back to 0, so the caller has to
    // set it for the next record afterwards.
    const auto endEntry = [&](size_t end) {
        entry.end = end;
        entry.fields.push_back(field);
        if (entry.end > entry.begin)
            entries.push_back(entry);
        entry = CalibrationRecordEntry{};
        field.clear();
    };
    for (; at < bytes.size(); ++at) {
        const char c = bytes[at];
        if (quoted) {
            // Inside quotes a doubled quote stands for one, so "a ""b""" gives a "b". This test
            // must come before the one for a closing quote, and the extra step skips the second
            // quote of the pair.
            if (c == '"' && at + 1 < bytes.size() && bytes[at + 1] == '"') {
                field += '"';
                ++at;
            } else if (c == '"') {
                quoted = false;
            } else {
                // Commas and line ends inside quotes are data, so one record may span several
                // lines.
                field += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            entry.fields.push_back(field);
            field.clear();
        } else if (c == '\n') {
            // The CR of a CR LF stays outside the record, so the row's hash does not depend on its
            // line end.
            endEntry(at > entry.begin && bytes[at - 1] == '\r' ? at - 1 : at);
            entry.begin = at + 1;
        } else if (c != '\r' || at + 1 >= bytes.size() || bytes[at + 1] != '\n') {
            field += c;
        }
    }
    // Takes a last line that has no line end. After a final line end begin equals the size, and no
    // further record arises.
    if (entry.begin < bytes.size())
        endEntry(bytes.size());
}

int CalibrationRecord_Read(const char *path, CalibrationRecordText &text) {
    text = CalibrationRecordText{};
    const int file = CVI_OpenFile(path, VAL_READ_ONLY);
    if (file < 0 && FileFailureKind() == FILE_FAILURE_MISSING) {
        ClearFileFailure(); // no record yet is no failure
        return 0;
    }
    if (file < 0)
        return -1;
    char piece[65536];
    // Declared outside the loop so that its last value can tell the end of the file (0) from a
    // failed read (negative). After a failure the bytes read so far stay in text, but entries is
    // empty.
    long long got = 0;
    while ((got = CVI_ReadFile(file, piece, sizeof piece)) > 0)
        text.bytes.append(piece, static_cast<size_t>(got));
    CVI_CloseFile(file);
    if (got < 0)
        return -1;
    CalibrationRecord_Split(text.bytes, text.entries);
    return 1;
}

std::string CalibrationRecord_LineEndBefore(const std::string &bytes) {
    if (bytes.empty() || bytes.back() == '\n')
        return "";
    return bytes.back() == '\r' ? "\n" : "\r\n";
}

bool CalibrationRecord_IsChained(const CalibrationRecordEntry &entry) {
    return entry.fields.size() == static_cast<size_t>(CalibrationRecord_ColumnCount()) &&
           IsHash(Field(entry, CalibrationRecord_ColumnOf(CALIBRATION_RECORD_PREVIOUS_HASH))) &&
           IsHash(Field(entry, CalibrationRecord_ColumnOf(CALIBRATION_RECORD_ROW_HASH)));
}

std::string CalibrationRecord_ChainAnchor(const CalibrationRecordText &text, const char *header) {
    // More than one entry means that there is a row besides the header.
    if (text.entries.size() > 1 && CalibrationRecord_IsChained(text.entries.back()))
        return Field(text.entries.back(), CalibrationRecord_ColumnOf(CALIBRATION_RECORD_ROW_HASH));
    // Must give the same bytes that ChainVerdict hashes in front of the first chained row,
    // including the line end that the append adds. Otherwise that row would be reported as
    // following a removed one.
    const std::string before =
        text.bytes.empty() ? std::string(header) : text.bytes + CalibrationRecord_LineEndBefore(text.bytes);
    return Sha256(before.data(), before.size());
}

namespace {

// Where a row stands in the chain: its own hash over its bytes, and the
// previous hash it names against the one of the row before it.
struct Chain {
    explicit Chain(const CalibrationRecordText &record) : text(record) {}
    // Held by reference, so the record must outlive the Chain and keep its bytes unchanged.
    const CalibrationRecordText &text;
    // Filled for the whole record before the first verdict, because a moved row may name one that
    // stands further down.
    std::set<std::string> hashes; // every chained row's own hash
    bool begun = false;
    std::string expected; // the previous hash that the next chained row must name
};

Verdict ChainVerdict(Chain &chain, const CalibrationRecordEntry &entry, bool *gap) {
    *gap = false;
    // Rows without hashes are accepted only until the first chained row; after it, such a row
    // counts as edited.
    if (!CalibrationRecord_IsChained(entry))
        return chain.begun ? Verdict::Edited : Verdict::BeforeChaining;
    const std::string &own = Field(entry, CalibrationRecord_ColumnOf(CALIBRATION_RECORD_ROW_HASH));
    const std::string &previous = Field(entry, CalibrationRecord_ColumnOf(CALIBRATION_RECORD_PREVIOUS_HASH));
    const std::string &bytes = chain.text.bytes;
    // Length of the hashed part, up to and including the last comma. For a row "a,b,c" with begin
    // 100 and end 105 the comma is at 103, so 103 + 1 - 100 = 4 bytes, "a,b,".
    const size_t hashed = bytes.rfind(',', entry.end - 1) + 1 - entry.begin;
    if (!chain.begun) {
        const std::string before = bytes.substr(0, entry.begin);
        chain.expected = Sha256(before.data(), before.size());
    }
    chain.begun = true;
    Verdict verdict = Verdict::Intact;
    if (Sha256(bytes.data() + entry.begin, hashed) != own)
        verdict = Verdict::Edited;
    else if (previous != chain.expected && chain.hashes.count(previous) > 0)
        verdict = Verdict::OutOfOrder;
    else
        *gap = previous != chain.expected;
    // Continues from the hash the row holds, even if its bytes do not match it, so that one edited
    // row does not make the next one a finding too.
    chain.expected = own;
    return verdict;
}

// The row's certificate, when it names one and is not edited itself: there,
// and with the digest the row holds.
Verdict CertificateVerdict(const char *folder, const CalibrationRecordEntry &entry, const std::string &number,
                           Verdict verdict) {
    // An edited row's number and digest prove nothing about a certificate, so its verdict stands.
    if (number.empty() || verdict == Verdict::Edited)
        return verdict;
    const std::string certificate = PathIn(folder, CALIBRATION_CERTIFICATE_PREFIX + number + ".pdf");
    long long size = 0;
    // A missing file replaces the verdicts before chaining and out of order as well.
    if (FileExists(certificate.c_str(), &size) != 1)
        return Verdict::MissingCertificate;
    // The digest is compared for intact rows only: a row from before chaining need not hold one,
    // and an out of order row keeps that verdict.
    if (verdict == Verdict::Intact &&
        FileSha256(certificate) !=
            Field(entry, CalibrationRecord_ColumnOf(CALIBRATION_RECORD_CERTIFICATE_SHA)))
        return Verdict::CertificateEdited;
    return verdict;
}

// Certificates in the folder that no row names; each is reported.
int ReportOrphans(const std::vector<std::string> &names, const std::set<std::string> &named,
                  std::string &report) {
    int orphans = 0;
    // Sorting makes the report independent of the order in which the folder is listed.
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
    const std::string path = PathIn(folder, CALIBRATION_RECORD_FILE_NAME);
    CalibrationRecordText text;
    const int read = path.empty() ? -1 : CalibrationRecord_Read(path.c_str(), text);
    if (read != 1) {
        report = read == 0 ? "No calibration record in the folder: " + path + "\n"
                           : "The calibration record cannot be read: " + FileFailureText() + "\n";
        return CALIBRATION_VERIFY_CANNOT;
    }
    report += "Calibration record: " + path + "\n";

    Chain chain(text);
    // Entry 0 is the header, so the index is also the row number shown in the report.
    for (size_t i = 1; i < text.entries.size(); ++i)
        if (CalibrationRecord_IsChained(text.entries[i]))
            chain.hashes.insert(
                Field(text.entries[i], CalibrationRecord_ColumnOf(CALIBRATION_RECORD_ROW_HASH)));

    std::set<std::string> named;
    int counts[6] = {};
    int gaps = 0;
    for (size_t i = 1; i < text.entries.size(); ++i) {
        const CalibrationRecordEntry &entry = text.entries[i];
        const std::string row = std::to_string(i);
        const std::string number = Field(entry, CalibrationRecord_ColumnOf(CALIBRATION_RECORD_CERTIFICATE));
        bool gap = false;
        // ChainVerdict changes the chain's state, so it has to run exactly once for each row, in
        // file order.
        const Verdict verdict = CertificateVerdict(folder, entry, number, ChainVerdict(chain, entry, &gap));
        // Edited rows count as naming their certificate too, so it is not listed as an orphan.
        if (!number.empty())
            named.insert(number);
        // Counted apart from the verdicts: the row behind a gap is still counted under its own,
        // often as intact.
        if (gap) {
            ++gaps;
            report += "removed: one or more rows in front of row " + row +
                      " (or the rows in front of the first chained row were changed)\n";
        }
        ++counts[static_cast<int>(verdict)];
        report += "row " + row + " (" + Field(entry, 0) + (number.empty() ? "" : ", " + number) +
                  "): " + VerdictText(verdict) + "\n";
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
    // Leaves out counts[0] and counts[1]: intact rows and rows from before chaining are no
    // findings.
    const bool findings = counts[2] + counts[3] + counts[4] + counts[5] + gaps + orphans > 0;
    report += findings ? "Result: NOT INTACT\n" : "Result: intact\n";
    return findings ? CALIBRATION_VERIFY_FINDINGS : CALIBRATION_VERIFY_INTACT;
}
