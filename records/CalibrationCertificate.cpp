// CalibrationCertificate.cpp - numbers, composes and writes the certificate
// of a run that ended done.
//
// The page is built as a document description (platform/document.h) and
// rendered by the platform; this module decides what it says and where it
// goes. Every figure on it comes from the run's facts, the same that the
// record's row holds.
#include "records/CalibrationCertificate.h"

#include "genutil/GenUtil.h"
#include "platform/document.h"
#include "platform/files.h"
#include "records/CalibrationRecordFile.h"
#include "records/RecordSigning.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Also printed as the revision of the software manual in the Method field, so the version and the
// manual's revision move together.
const char softwareVersion[] = QMG2_SOFTWARE_VERSION; // project(VERSION), as About shows it
const char methodDocument[] = "998-2821";             // the software manual, which describes each procedure
const char numberPrefix[] = "QMG2-";
const char fileSuffix[] = ".pdf";
const char notSet[] = "(not set)";

inline constexpr int maxAttempts = 100; // numbers tried when others keep taking them first
// Nine digits, the longest number that CalibrationCertificate_ParseNumber accepts; a larger one
// could be written but not found again in the folder.
inline constexpr long long maxSequence = 999999999;

// The highest sequence of `day` (YYYYMMDD) among the certificates of the
// exact name form in the directory (0: none yet); -1 when the directory
// cannot be read. A name of any other form is no certificate of ours.
long long HighestSequence(const CalibrationRun &run, const std::string &day) {
    std::vector<std::string> names;
    // The failure is kept apart from 0, which would let the caller start the day again at 1.
    if (ListDirectoryNames(run.location, names) != 1)
        return -1;
    long long highest = 0;
    for (const std::string &name : names) {
        std::string itsDay;
        // A foreign name becomes an empty number, which the parser answers with -1 and an empty
        // day, so it cannot match the day looked for.
        const long long sequence =
            CalibrationCertificate_ParseNumber(CalibrationCertificate_NumberOfFileName(name), itsDay);
        if (itsDay == day && sequence > highest)
            highest = sequence;
    }
    return highest;
}

// Gives an empty string when the number cannot be formatted, so a failure shows as a missing
// figure and not as leftover buffer content.
std::string Number(long long value) {
    char text[32];
    return GEN_UTIL_FormatNumber(text, sizeof text, value) < 0 ? std::string() : std::string(text);
}

// `value` with `decimals` places, in the "C" notation ("-0.44"); a value
// that rounds to zero prints without a sign.
std::string Fixed(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    std::string out = text;
    if (out[0] == '-' && out.find_first_not_of("-0.") == std::string::npos)
        out.erase(0, 1);
    for (char &c : out)
        if (c == ',')
            c = '.'; // a locale with a decimal comma
    return out;
}

std::string Counts(uint32_t value) {
    return Number(value) + " counts";
}

// An empty setting is printed as such, so that its field stays on the page and the gap can be
// seen.
std::string SettingText(const char *text) {
    return text[0] != '\0' ? std::string(text) : std::string(notSet);
}

// "2024-05-02T14:03:27+02:00" as "2024-05-02 14:03:27 (UTC+02:00)".
std::string DateAndTime(const char *endedAt) {
    // The parts are cut at fixed positions: date at 0, time at 11, offset from 19 on. The text
    // must have at least 19 characters, since substr throws when its start lies past the end.
    const std::string iso = endedAt;
    return iso.substr(0, 10) + " " + iso.substr(11, 8) + " (UTC" + iso.substr(19) + ")";
}

std::string Limits(const CalibrationRun &run) {
    uint32_t lower = 0, upper = 0;
    CalibrationRun_Limits(run, lower, upper);
    return Number(lower) + " to " + Counts(upper);
}

// "684 counts: in tolerance (limits 612 to 732 counts)".
std::string Judged(const CalibrationRun &run, uint32_t reading) {
    // A run that cannot be judged prints the bare count, and its limits are not asked for.
    const CalibrationTolerance judged = CalibrationRun_Judge(run, reading);
    if (judged == CALIBRATION_NOT_JUDGED)
        return Counts(reading);
    return Counts(reading) + (judged == CALIBRATION_IN_TOLERANCE ? ": in tolerance" : ": out of tolerance") +
           " (limits " + Limits(run) + ")";
}

std::string AsLeft(const CalibrationRun &run) {
    if (!run.asLeft)
        return "not read after the last step";
    // The spread marks a value read back after the save, so it is tested before the result.
    // Without it the value is simply the last reading, and the result decides how that is worded.
    if (run.asLeftSpread)
        return Judged(run, *run.asLeft) + "; median of " + Number(CAL_READBACK_READINGS) +
               " readings after the save, spread " + Counts(*run.asLeftSpread);
    if (run.outcome.result == CalibrationResult::Done)
        return Judged(run, *run.asLeft) + "; last reading, not read back after a save";
    // Not saved: the device keeps the setting that it had saved before.
    return Judged(run, *run.asLeft) + "; last reading, not saved by the device";
}

std::string Reference(const CalibrationRun &run) {
    if (run.referenceId[0] == '\0')
        return notSet;
    std::string text = std::string(run.referenceId) + ", calibration due " +
                       (run.referenceDue[0] != '\0' ? std::string(run.referenceDue) : std::string(notSet));
    // The overdue note appears here whatever the verdict is, so a run that failed for another
    // reason still shows it.
    if (CalibrationRun_ReferenceOverdue(run))
        text += ": reference overdue";
    return text;
}

// The verdict itself comes from CalibrationRun_Verdict; this function only words it. For a failure
// it looks for the cause again, in a fixed order, and names the first that applies.
std::string Verdict(const CalibrationRun &run) {
    const CalibrationVerdict verdict = CalibrationRun_Verdict(run);
    const std::string word = CalibrationRun_VerdictWord(verdict);
    const std::string overdue = "the reference meter " + std::string(run.referenceId) +
                                " was due for calibration on " + run.referenceDue;
    switch (verdict) {
    case CALIBRATION_VERDICT_PASS:
        return word;
    case CALIBRATION_VERDICT_PASS_REFERENCE_OVERDUE:
        return "PASS (reference overdue: " + overdue + "; allowed by the station's setting)";
    case CALIBRATION_VERDICT_UNKNOWN:
        return "UNKNOWN (the device may have saved; check it before use)";
    default:
        break;
    }
    // Tested first, because a run that did not end done may still hold a last reading within the
    // limits, and the tolerance alone would then hide the cause.
    if (run.outcome.result != CalibrationResult::Done)
        return "FAIL (the calibration did not end done: " + std::string(run.outcome.message) + ")";
    // A missing as-left value or one that could not be judged must not count as in tolerance;
    // anything but CALIBRATION_IN_TOLERANCE ends here.
    if (CalibrationRun_Judge(run, run.asLeft) != CALIBRATION_IN_TOLERANCE)
        return "FAIL (as left does not meet the acceptance criterion)";
    // Reached only by a run that ended done with its as-left reading in tolerance, which leaves
    // the overdue reference as the reason for the failure.
    return "FAIL (reference overdue: " + overdue + "; the solution current is not traceable)";
}

void Add(Document &document, int kind, const std::string &label, const std::string &text = "") {
    document.lines.push_back({kind, label, text});
}

} // namespace

// The number is a parameter because run.certificate is still empty at this point: it is filled
// only once the file exists. The run is not changed, so the page can be composed again for another
// number.
Document CalibrationCertificate_Compose(const CalibrationRun &run, const std::string &number) {
    Document page;
    page.title = "Calibration Certificate " + number;
    page.creator = std::string("QM2 Software Version ") + softwareVersion;
    page.footer = "Calibration Certificate " + number;
    page.paper = DOC_PAPER_LOCALE;
    const bool blank = run.procedure == QMGEN2_PROC_BLANK;

    Add(page, DOC_TITLE, "", "Calibration Certificate");
    Add(page, DOC_FIELD, "Certificate number", number);
    Add(page, DOC_FIELD, "Date and time", DateAndTime(run.endedAt));

    Add(page, DOC_HEADING, "", "Station");
    Add(page, DOC_FIELD, "Host name", SettingText(run.hostName));
    Add(page, DOC_FIELD, "COM port", "COM" + Number(run.comPort));
    Add(page, DOC_FIELD, "Software version", std::string("QuillmereGen2 ") + softwareVersion);
    Add(page, DOC_FIELD, "Operator", SettingText(run.operatorName));
    // Whose key signed the record's row: the auditor compares it with the registered keys.
    Add(page, DOC_FIELD, "Station key (fingerprint)", RecordSigning_Fingerprint(run.stationKey));

    Add(page, DOC_HEADING, "", "Instrument");
    Add(page, DOC_FIELD, "Product's name", SettingText(run.productName));
    Add(page, DOC_FIELD, "Part number", SettingText(run.partNumber));
    Add(page, DOC_FIELD, "Serial number", SettingText(run.serialNumber));
    Add(page, DOC_FIELD, "Firmware version", run.firmware[0] != '\0' ? run.firmware : "(not read)");

    Add(page, DOC_HEADING, "", "Calibration");
    Add(page, DOC_FIELD, "Procedure", blank ? "Blank calibration" : "Solution calibration");
    Add(page, DOC_FIELD, "Method",
        std::string("Software manual ") + methodDocument + ", revision " + softwareVersion + ", section " +
            (blank ? "7" : "8"));
    Add(page, DOC_FIELD, "Approach used", run.approach);
    if (blank) {
        Add(page, DOC_FIELD, "Acceptance criterion",
            "Reading 0 to " + Number(QMGEN2_BLANK_ACCEPTED) + " counts");
    } else if (run.band && run.gb && run.current) {
        const CalibrationBand &band = *run.band;
        // The escaped bytes are the plus-minus sign in UTF-8, which keeps the text independent of
        // the source file's encoding.
        Add(page, DOC_FIELD, "Acceptance criterion",
            "Reading within the target \xC2\xB1" + Number(SOLUTION_BAND_HALF_WIDTH) +
                " counts: " + Number(band.lower) + " to " + Counts(band.upper));
    }
    if (!blank) {
        Add(page, DOC_FIELD, "Reference meter", Reference(run));
        if (run.current)
            Add(page, DOC_FIELD, "Solution current entered", Fixed(*run.current, 2) + " mA");
    }
    // The entered current is not needed here: a run with a band and a GB value but no current
    // shows its target, though no acceptance criterion above.
    if (!blank && run.band && run.gb) {
        Add(page, DOC_FIELD, "GB value", Counts(*run.gb));
        Add(page, DOC_FIELD, "Target", Counts(run.band->target));
    }
    // One count expressed in mA is the reciprocal of the counts per mA.
    Add(page, DOC_FIELD, "Reading resolution",
        blank ? std::string("1 count") : "1 count (" + Fixed(1.0 / CALIBRATION_COUNTS_PER_MA, 4) + " mA)");

    Add(page, DOC_HEADING, "", "Results");
    // Without a first reading this field is left out, while the as-left field below is always
    // present and says when nothing was read.
    if (run.asFound)
        Add(page, DOC_FIELD, "As found", Judged(run, *run.asFound) + "; first reading");
    Add(page, DOC_FIELD, "As left", AsLeft(run));
    // The two converted forms are dereferenced without a check of their own, so they must hold a
    // value whenever CalibrationRun_Deviation does.
    if (const auto deviation = CalibrationRun_Deviation(run))
        Add(page, DOC_FIELD, "Deviation from the target",
            Number(*deviation) + " counts (" + Fixed(*CalibrationRun_DeviationMilliampere(run), 2) + " mA, " +
                Fixed(*CalibrationRun_DeviationPercentOfSpan(run), 1) + " % of the 16 mA span)");
    Add(page, DOC_FIELD, "Steps sent",
        "IDP= " + Number(run.idpSent) + " counts, DDP= " + Number(run.ddpSent) + " counts in all");
    Add(page, DOC_VERDICT, "Verdict", Verdict(run));

    Add(page, DOC_SIGNATURE, "Calibrated by " + SettingText(run.operatorName) + " (operator's signature)");
    Add(page, DOC_SIGNATURE, "Reviewed by (reviewer's signature)");
    return page;
}

namespace {

// 1 written under `number`; 0 the number was taken first; -1 not written.
int WriteAs(CalibrationRun &run, const std::string &number) {
    // Both sizeof terms count a terminating zero, which leaves room for a path separator and the
    // final zero.
    char path[CALIBRATION_SETTING_SIZE + sizeof CALIBRATION_CERTIFICATE_PREFIX +
              CALIBRATION_CERTIFICATE_NUMBER_SIZE + sizeof fileSuffix];
    const std::string name = CALIBRATION_CERTIFICATE_PREFIX + number + fileSuffix;
    if (PathIn(path, sizeof path, run.location, name.c_str()) != 1)
        return -1;
    std::string pdf;
    // Rendered before the file is created, so a failed rendering takes no number and leaves no
    // file. The number is printed on the page, so each attempt renders anew.
    if (RenderPdfDocument(CalibrationCertificate_Compose(run, number), pdf) != 1)
        return -1;
    // Creating the file is what claims the number: the folder may have changed since it was
    // listed, and an existing certificate must not be overwritten.
    const int created = CreateNewFile(path, pdf.data(), static_cast<long long>(pdf.size()));
    // The hash is taken from the bytes in memory that were handed to the file, and only when this
    // call created it.
    if (created == 1)
        GEN_UTIL_Sha256Hex(pdf.data(), pdf.size(), run.certificateSha256);
    return created;
}

int Issue(CalibrationRun &run, long long recorded) {
    if (run.endDate[0] == '\0')
        return -1; // no date to number it by
    const std::string day = run.endDate;
    const long long inFolder = HighestSequence(run, day);
    // Both sources are needed: a number may be in the record while its file is gone, or in the
    // folder without a row. Going on with one alone could give a number twice.
    if (inFolder < 0 || recorded < 0)
        return -1;
    // A file planted with the last number of the day cannot take the day's
    // numbers: the record's own numbers go on, and taken names are passed.
    long long sequence = inFolder > recorded && inFolder < maxSequence ? inFolder : recorded;
    // With 7 in the folder and 5 in the record, the first number tried is 8. With 999999999 in the
    // folder and 5 in the record, it is 6. Each taken name moves on by one, and 999999999 is the
    // last that can be given.
    for (int attempt = 0; attempt < maxAttempts && sequence < maxSequence; ++attempt) {
        ++sequence;
        char digits[24];
        // Pads to at least four digits, so 7 becomes "0007" and 12345 stays as it is.
        // CalibrationCertificate_ParseNumber compares against the same format, so the two must
        // change together.
        std::snprintf(digits, sizeof digits, "%04lld", sequence);
        const std::string number = std::string(numberPrefix) + day + "-" + digits;
        const int written = WriteAs(run, number);
        // The run gets its number only after the file was created, so a number in run.certificate
        // stands for a written certificate.
        if (written == 1) {
            std::snprintf(run.certificate, sizeof run.certificate, "%s", number.c_str());
            return 1;
        }
        // Only a taken name is worth another number; other failures end the search at once.
        if (written < 0)
            return -1;
    }
    return -1;
}

} // namespace

// Both results are emptied first, so a failed call cannot leave the number or hash of an earlier
// certificate in the run. A negative highestInRecord makes the call fail.
int CalibrationCertificate_Issue(CalibrationRun &run, long long highestInRecord) {
    run.certificate[0] = '\0';
    run.certificateSha256[0] = '\0';
    ClearFileFailure();
    if (Issue(run, highestInRecord) == 1)
        return 1;
    run.certificateSha256[0] = '\0';
    return -1;
}

// Empty when the run has no certificate, so callers can tell that there is no file to point to.
std::string CalibrationCertificate_PathOf(const CalibrationRun &run) {
    return run.certificate[0] == '\0'
               ? std::string()
               : CalibrationRecord_PathIn(run.location, CALIBRATION_CERTIFICATE_PREFIX +
                                                            std::string(run.certificate) + fileSuffix);
}

// "QMG2-20240502-0012" gives the day "20240502" and returns 12. Any other form returns -1 and
// leaves the day empty. The date is checked for digits only, not against the calendar.
long long CalibrationCertificate_ParseNumber(const std::string &number, std::string &day) {
    day.clear();
    const size_t prefix = sizeof numberPrefix - 1;
    if (number.size() < prefix + 8 + 1 + 4 || number.compare(0, prefix, numberPrefix) != 0 ||
        number[prefix + 8] != '-')
        return -1;
    const std::string date = number.substr(prefix, 8);
    const std::string digits = number.substr(prefix + 9);
    // At most nine digits and nothing but digits: this keeps std::stoll below from throwing.
    if (digits.size() > 9 || date.find_first_not_of("0123456789") != std::string::npos ||
        digits.find_first_not_of("0123456789") != std::string::npos)
        return -1;
    const long long sequence = std::stoll(digits);
    char canonical[24];
    // Printing the value again and comparing leaves one spelling for each sequence: "0012" comes
    // back unchanged, while "00012" comes back as "0012" and is refused.
    std::snprintf(canonical, sizeof canonical, "%04lld", sequence);
    if (digits != canonical || sequence == 0)
        return -1; // "00007" or "0000" is no number that was ever given
    day = date;
    return sequence;
}

std::string CalibrationCertificate_NumberOfFileName(const std::string &name) {
    const size_t prefix = sizeof CALIBRATION_CERTIFICATE_PREFIX - 1, suffix = sizeof fileSuffix - 1;
    // The name must be longer than prefix and suffix together, so the two cannot overlap and at
    // least one character is left for the number. The comparison is case-sensitive.
    if (name.size() <= prefix + suffix || name.compare(0, prefix, CALIBRATION_CERTIFICATE_PREFIX) != 0 ||
        name.compare(name.size() - suffix, suffix, fileSuffix) != 0)
        return "";
    const std::string number = name.substr(prefix, name.size() - prefix - suffix);
    std::string day;
    // What is left between prefix and suffix counts only if it parses as a number; otherwise the
    // result is empty.
    return CalibrationCertificate_ParseNumber(number, day) > 0 ? number : "";
}
