// CalibrationCertificate.cpp - numbers, composes and writes the certificate
// of a run that ended done.
//
// The page is built as a document description (platform/document.h) and
// rendered by the platform; this module decides what it says and where it
// goes. Every figure on it comes from the run's facts, the same that the
// record's row holds.
#include "calibration/CalibrationCertificate.h"

#include "calibration/CalibrationRecord.h"
#include "calibration/QMGen2Calibration.h"
#include "calibration/SolutionCalibration.h"
#include "platform/document.h"
#include "platform/files.h"
#include "programstate/QMGen2Texts.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

const char *const notWrittenText = QMGEN2_TEXT_CERTIFICATE_NOT_WRITTEN;
const char numberPrefix[] = "QMG2-";
const char fileSuffix[] = ".pdf";
const char notSet[] = "(not set)";

inline constexpr int maxAttempts = 100; // numbers tried when others keep taking them first
inline constexpr long long maxSequence = 999999999;

// The sequence of `name` when it is a certificate of the day (`stem`: the
// file name up to the sequence); -1 otherwise.
long long SequenceOf(const std::string &name, const std::string &stem) {
    const size_t suffix = sizeof fileSuffix - 1;
    if (name.size() <= stem.size() + suffix || name.compare(0, stem.size(), stem) != 0 ||
        name.compare(name.size() - suffix, suffix, fileSuffix) != 0)
        return -1;
    const size_t digits = name.size() - stem.size() - suffix;
    if (digits > 9)
        return -1;
    long long sequence = 0;
    for (size_t i = stem.size(); i < stem.size() + digits; ++i) {
        if (name[i] < '0' || name[i] > '9')
            return -1;
        sequence = sequence * 10 + (name[i] - '0');
    }
    return sequence;
}

// The highest sequence of the day among the directory's certificates (0:
// none yet); -1 when the directory cannot be read.
long long HighestSequence(const CalibrationRun &run, const std::string &stem) {
    std::vector<std::string> names;
    if (ListDirectoryNames(run.location, names) != 1)
        return -1;
    long long highest = 0;
    for (const std::string &name : names) {
        const long long sequence = SequenceOf(name, stem);
        if (sequence > highest)
            highest = sequence;
    }
    return highest;
}

// The highest sequence of the day (`day`: the number up to the sequence)
// that the record in the directory mentions, so that a number stays given
// when its certificate was removed from the directory; 0 when none or no
// record. Read in pieces; a number cut by a piece's end is read whole from
// the overlap kept in front of the next piece.
long long HighestInRecord(const CalibrationRun &run, const std::string &day) {
    char path[CALIBRATION_SETTING_SIZE + sizeof CALIBRATION_RECORD_FILE_NAME + 1];
    if (CalibrationRun_PathIn(path, sizeof path, run.location, CALIBRATION_RECORD_FILE_NAME) != 1 ||
        FileExists(path, nullptr) != 1)
        return 0;
    const int file = CVI_OpenFile(path, VAL_READ_ONLY);
    if (file < 0)
        return 0;
    static char piece[65536 + 1];
    const size_t overlap = day.size() + 10; // the day's text and nine digits
    size_t kept = 0;
    long long highest = 0;
    for (long long got;
         (got = CVI_ReadFile(file, piece + kept, static_cast<long long>(sizeof piece - 1 - kept))) > 0;) {
        const size_t length = kept + static_cast<size_t>(got);
        piece[length] = '\0';
        for (const char *at = std::strstr(piece, day.c_str()); at != nullptr;
             at = std::strstr(at + 1, day.c_str())) {
            const char *digit = at + day.size();
            long long sequence = 0;
            size_t count = 0;
            for (; digit < piece + length && *digit >= '0' && *digit <= '9' && count < 9; ++digit, ++count)
                sequence = sequence * 10 + (*digit - '0');
            if (count > 0 && sequence > highest)
                highest = sequence;
        }
        kept = length < overlap ? length : overlap;
        std::memmove(piece, piece + length - kept, kept);
    }
    CVI_CloseFile(file);
    return highest;
}

std::string Number(long long value) {
    char text[32];
    return CalibrationRun_FormatNumber(text, sizeof text, value) < 0 ? std::string() : std::string(text);
}

template <typename Number> std::string Decimal(Number value) {
    char text[64];
    return CalibrationRun_FormatNumber(text, sizeof text, value) < 0 ? std::string() : std::string(text);
}

std::string Counts(uint32_t value) {
    return Number(value) + " counts";
}

std::string SettingText(const char *text) {
    return text[0] != '\0' ? std::string(text) : std::string(notSet);
}

// "2024-05-02T14:03:27+02:00" as "2024-05-02 14:03:27 (UTC+02:00)".
std::string DateAndTime(const char *endedAt) {
    const std::string iso = endedAt;
    return iso.substr(0, 10) + " " + iso.substr(11, 8) + " (UTC" + iso.substr(19) + ")";
}

bool Passes(const CalibrationRun &run) {
    if (!run.asLeft)
        return false;
    if (run.procedure == QMGEN2_PROC_BLANK)
        return *run.asLeft <= QMGEN2_BLANK_ACCEPTED;
    return run.band && *run.asLeft >= run.band->lower && *run.asLeft <= run.band->upper;
}

void Add(Document &document, int kind, const std::string &label, const std::string &text = "") {
    document.lines.push_back({kind, label, text});
}

Document Compose(const CalibrationRun &run, const std::string &number) {
    Document page;
    page.title = "Calibration Certificate " + number;
    page.creator = std::string("QM2 Software Version ") + QMGen2_SoftwareVersionStr;
    page.paper = DOC_PAPER_LOCALE;
    const bool blank = run.procedure == QMGEN2_PROC_BLANK;

    Add(page, DOC_TITLE, "", "Calibration Certificate");
    Add(page, DOC_FIELD, "Certificate number", number);
    Add(page, DOC_FIELD, "Date and time", DateAndTime(run.endedAt));

    Add(page, DOC_HEADING, "", "Station");
    Add(page, DOC_FIELD, "COM port", "COM" + Number(run.comPort));
    Add(page, DOC_FIELD, "Software version", QMGen2_SoftwareVersionStr);
    Add(page, DOC_FIELD, "Operator", SettingText(run.operatorName));

    Add(page, DOC_HEADING, "", "Instrument");
    Add(page, DOC_FIELD, "Product's name", SettingText(run.productName));
    Add(page, DOC_FIELD, "Part number", SettingText(run.partNumber));
    Add(page, DOC_FIELD, "Firmware version", run.firmware[0] != '\0' ? run.firmware : "(not read)");

    Add(page, DOC_HEADING, "", "Calibration");
    Add(page, DOC_FIELD, "Procedure", blank ? "Blank calibration" : "Solution calibration");
    if (blank) {
        Add(page, DOC_FIELD, "Acceptance criterion",
            "Reading 0 to " + Number(QMGEN2_BLANK_ACCEPTED) + " counts");
    } else if (run.band && run.gb && run.current) {
        const CalibrationBand &band = *run.band;
        Add(page, DOC_FIELD, "Acceptance criterion",
            "Reading within the target \xC2\xB1" + Number(SOLUTION_BAND_HALF_WIDTH) +
                " counts: " + Number(band.lower) + " to " + Counts(band.upper));
        Add(page, DOC_FIELD, "Solution current entered", Decimal(*run.current) + " mA");
        Add(page, DOC_FIELD, "GB value", Counts(*run.gb));
        Add(page, DOC_FIELD, "Target", Counts(band.target));
        Add(page, DOC_FIELD, "Band", Number(band.lower) + " to " + Counts(band.upper));
    }

    Add(page, DOC_HEADING, "", "Results");
    if (run.asFound)
        Add(page, DOC_FIELD, "As found", Counts(*run.asFound) + " (first reading)");
    if (run.asLeft)
        Add(page, DOC_FIELD, "As left", Counts(*run.asLeft) + " (reading the device was saved at)");
    if (const auto deviation = CalibrationRun_Deviation(run))
        Add(page, DOC_FIELD, "Deviation from the target",
            Number(*deviation) + " counts, " + Decimal(*CalibrationRun_DeviationMilliampere(run)) + " mA, " +
                Decimal(*CalibrationRun_DeviationPercentOfSpan(run)) + " % of the 16 mA span");
    Add(page, DOC_FIELD, "Steps sent",
        "IDP= " + Number(run.idpSent) + " counts, DDP= " + Number(run.ddpSent) + " counts in all");
    // After a save that nobody knows was made, nothing can pass.
    Add(page, DOC_VERDICT, "Verdict",
        run.outcome.result == CAL_OUTCOME_UNKNOWN ? "UNKNOWN (the device may have saved; check it before use)"
        : Passes(run)                             ? "PASS"
                                                  : "FAIL (as left does not meet the acceptance criterion)");

    Add(page, DOC_SIGNATURE, "Calibrated by (operator's signature)");
    Add(page, DOC_SIGNATURE, "Reviewed by (reviewer's signature)");
    return page;
}

// 1 written under `number`; 0 the number was taken first; -1 not written.
int WriteAs(const CalibrationRun &run, const std::string &number) {
    char path[CALIBRATION_SETTING_SIZE + sizeof CALIBRATION_CERTIFICATE_PREFIX +
              CALIBRATION_CERTIFICATE_NUMBER_SIZE + sizeof fileSuffix];
    const std::string name = CALIBRATION_CERTIFICATE_PREFIX + number + fileSuffix;
    if (CalibrationRun_PathIn(path, sizeof path, run.location, name.c_str()) != 1)
        return -1;
    std::string pdf;
    if (RenderPdfDocument(Compose(run, number), pdf) != 1)
        return -1;
    return CreateNewFile(path, pdf.data(), static_cast<long long>(pdf.size()));
}

int Issue(CalibrationRun &run) {
    if (run.endDate[0] == '\0')
        return -1; // no date to number it by
    const std::string day = std::string(numberPrefix) + run.endDate + "-";
    const std::string stem = CALIBRATION_CERTIFICATE_PREFIX + day;
    long long sequence = HighestSequence(run, stem);
    if (sequence < 0)
        return -1;
    const long long recorded = HighestInRecord(run, day);
    if (recorded > sequence)
        sequence = recorded;
    for (int attempt = 0; attempt < maxAttempts && sequence < maxSequence; ++attempt) {
        ++sequence;
        char digits[24];
        std::snprintf(digits, sizeof digits, "%04lld", sequence);
        const std::string number = day + digits;
        const int written = WriteAs(run, number);
        if (written == 1) {
            std::snprintf(run.certificate, sizeof run.certificate, "%s", number.c_str());
            return 1;
        }
        if (written < 0)
            return -1;
    }
    return -1;
}

} // namespace

int CalibrationCertificate_Issue(CalibrationRun &run) {
    run.certificate[0] = '\0';
    if (Issue(run) == 1)
        return 1;
    CalibrationRun_TellNotWritten(notWrittenText, run.location);
    return -1;
}
