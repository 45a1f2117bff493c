// The certificate as the auditor gets it: the page that records/ composes
// for a run's facts, rendered by Qt's PDF writer into a real file and read
// back with the poppler tools (pdftotext for the text, pdffonts for the
// embedded fonts, pdfinfo for pages and the PDF/A identification).
#include "CommandOutput.h"
#include "TestWorkDir.h"
#include "platform/document.h"
#include "records/CalibrationCertificate.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

// A solution calibration of 14.9 mA with GB 25: target 672, band 612 to 732.
CalibrationRun SolutionRun(uint32_t asFound, uint32_t asLeft, CalibrationResult result) {
    CalibrationRun run;
    run.procedure = QMGEN2_PROC_SOLUTION;
    run.comPort = 3;
    std::snprintf(run.firmware, sizeof run.firmware, "2.07.013");
    std::snprintf(run.operatorName, sizeof run.operatorName, "Ann Example");
    std::snprintf(run.productName, sizeof run.productName, "QM Gen2 pH");
    std::snprintf(run.partNumber, sizeof run.partNumber, "QM2-100");
    std::snprintf(run.serialNumber, sizeof run.serialNumber, "SN-0042-17");
    std::snprintf(run.hostName, sizeof run.hostName, "bench-7");
    std::snprintf(run.referenceId, sizeof run.referenceId, "DMM-3");
    std::snprintf(run.referenceDue, sizeof run.referenceDue, "2027-03-31");
    run.current = 14.9f;
    run.gb = 25;
    run.band = CalibrationBand{672, 612, 732, 672};
    run.asFound = asFound;
    run.asLeft = asLeft;
    if (result == CalibrationResult::Done)
        run.asLeftSpread = 1;
    run.stepped = true;
    run.ddpSent = 100;
    run.outcome.result = result;
    std::snprintf(run.endedAt, sizeof run.endedAt, "2027-01-04T09:30:00+01:00");
    std::snprintf(run.endDate, sizeof run.endDate, "20270104");
    return run;
}

class CertificatePdfTest : public ::testing::Test {
  protected:
    // The page of `run` as a file; its text (pdftotext -layout) in `text`.
    std::string render(const CalibrationRun &run, std::string &text) {
        std::string pdf;
        EXPECT_EQ(RenderPdfDocument(CalibrationCertificate_Compose(run, "QMG2-20270104-0001"), pdf), 1);
        dir.write("page.pdf", pdf);
        const std::string path = dir.file("page.pdf");
        text = PdfText(path, true);
        return path;
    }
    // Each of `expected` in the text, wherever the page's wrapping broke it.
    static void expectAll(const std::string &text, std::initializer_list<std::string> expected) {
        const std::string flat = WithoutSpace(text);
        for (const std::string &e : expected)
            EXPECT_NE(flat.find(WithoutSpace(e)), std::string::npos) << e << "\nin:\n" << text;
    }
    static std::string WithoutSpace(const std::string &text) {
        std::string out;
        for (const char c : text)
            if (c != ' ' && c != '\n' && c != '\r' && c != '\f')
                out += c;
        return out;
    }
    TestWorkDir dir;
};

TEST_F(CertificatePdfTest, DoneRunNamesTheUnitTheReferenceAndBothVerdicts) {
    std::string text;
    const std::string path = render(SolutionRun(700, 669, CalibrationResult::Done), text);
    expectAll(text, {"Host name", "bench-7", "QuillmereGen2 1.40", "Serial number", "SN-0042-17",
                     "Software manual 998-2821, revision 1.40, section 8", "Reference meter",
                     "DMM-3, calibration due 2027-03-31", "1 count (0.0156 mA)",
                     "700 counts: in tolerance (limits 612 to 732 counts)",
                     "669 counts: in tolerance (limits 612 to 732 counts)", "spread 1 counts",
                     "-3 counts (-0.05 mA, -0.3 % of the 16 mA span)", "PASS", "Calibrated by Ann Example",
                     "QMG2-20270104-0001 · Page 1 of 1"});
    // PDF/A-1b, its identification in the metadata, and no font left to the reader.
    const std::string meta = CommandOutput("pdfinfo -meta '" + path + "'");
    EXPECT_NE(meta.find("pdfaid:part=\"1\""), std::string::npos) << meta;
    EXPECT_NE(meta.find("pdfaid:conformance=\"B\""), std::string::npos) << meta;
    const std::string fonts = CommandOutput("pdffonts '" + path + "'");
    EXPECT_NE(fonts.find("DejaVuSans"), std::string::npos) << fonts;
    for (size_t at = fonts.find('\n', fonts.find("----")); at != std::string::npos && at + 1 < fonts.size();
         at = fonts.find('\n', at + 1))
        EXPECT_NE(fonts.substr(at + 1, fonts.find('\n', at + 1) - at - 1).find(" yes "), std::string::npos)
            << "a font that is not embedded:\n"
            << fonts;
}

// Found outside the band, brought into it: the page says both, which is
// what a quality system acts on.
TEST_F(CertificatePdfTest, OutOfToleranceAsFoundIsSaidAsSuch) {
    std::string text;
    render(SolutionRun(572, 671, CalibrationResult::Done), text);
    expectAll(text, {"572 counts: out of tolerance (limits 612 to 732 counts); first reading",
                     "671 counts: in tolerance", "PASS"});
}

TEST_F(CertificatePdfTest, FailedRunSaysFailWithWhatTheDeviceWasLeftAt) {
    CalibrationRun run = SolutionRun(250, 360, CalibrationResult::Failed);
    std::snprintf(run.outcome.message, sizeof run.outcome.message, "Error when setting calibration values.");
    std::string text;
    render(run, text);
    expectAll(text,
              {"250 counts: out of tolerance", "360 counts: out of tolerance", "not saved by the device",
               "FAIL (the calibration did not end done: Error when", "setting calibration values.)"});
    EXPECT_EQ(text.find("PASS"), std::string::npos) << text;
}

// The meter was due on 2027-01-03, the run ended on 2027-01-04: no PASS,
// unless the station allows it, and then it is marked.
TEST_F(CertificatePdfTest, OverdueReferenceIsNoPassUnlessAllowedAndMarked) {
    CalibrationRun run = SolutionRun(700, 669, CalibrationResult::Done);
    std::snprintf(run.referenceDue, sizeof run.referenceDue, "2027-01-03");
    std::string text;
    render(run, text);
    expectAll(text, {"DMM-3, calibration due 2027-01-03: reference overdue", "FAIL (reference overdue: the",
                     "not traceable)"});
    EXPECT_EQ(text.find("PASS"), std::string::npos) << text;
    run.overdueAllowed = true;
    render(run, text);
    expectAll(text, {"PASS (reference overdue: the reference meter DMM-3 was due for", "allowed by the"});
    // On its due day the meter still counts.
    std::snprintf(run.referenceDue, sizeof run.referenceDue, "2027-01-04");
    run.overdueAllowed = false;
    render(run, text);
    EXPECT_EQ(text.find("overdue"), std::string::npos) << text;
}

// A name in Japanese prints as its letters: the glyphs come from an embedded
// CJK font, and the text extracts as typed.
TEST_F(CertificatePdfTest, CjkNamesAreRenderedWithAnEmbeddedFont) {
    CalibrationRun run = SolutionRun(700, 669, CalibrationResult::Done);
    const std::string tanaka = "\xE7\x94\xB0\xE4\xB8\xAD \xE5\xA4\xAA\xE9\x83\x8E"; // 田中 太郎
    std::snprintf(run.operatorName, sizeof run.operatorName, "%s", tanaka.c_str());
    std::snprintf(run.productName, sizeof run.productName,
                  "\xD0\x94\xD0\xB0\xD1\x82\xD1\x87\xD0\xB8\xD0\xBA pH");
    std::string text;
    const std::string path = render(run, text);
    expectAll(text, {tanaka, "\xD0\x94\xD0\xB0\xD1\x82\xD1\x87\xD0\xB8\xD0\xBA pH"});
    const std::string fonts = CommandOutput("pdffonts '" + path + "'");
    const size_t cjk = fonts.find("DroidSansFallback");
    ASSERT_NE(cjk, std::string::npos) << fonts;
    EXPECT_NE(fonts.substr(cjk, fonts.find('\n', cjk) - cjk).find(" yes "), std::string::npos) << fonts;
    // Embedded as the subset that the page uses, not the whole font of many megabytes.
    EXPECT_LT(std::filesystem::file_size(TestWorkDir::Path(path)), 300000u);
}

// A certificate whose texts do not fit one page goes on to the next; each
// page says which of how many it is.
TEST_F(CertificatePdfTest, LongTextsGoOnToAnotherPageNumberedXOfY) {
    CalibrationRun run = SolutionRun(700, 669, CalibrationResult::Done);
    std::string words;
    while (words.size() < 460)
        words += "Operator" + std::to_string(words.size()) + " ";
    for (char *field : {run.operatorName, run.productName, run.partNumber, run.serialNumber, run.referenceId})
        std::snprintf(field, CALIBRATION_SETTING_SIZE, "%s", words.c_str());
    std::string text;
    const std::string path = render(run, text);
    const std::string info = CommandOutput("pdfinfo '" + path + "'");
    EXPECT_NE(info.find("Pages:           2\n"), std::string::npos) << info;
    expectAll(text, {"Page 1 of 2", "Page 2 of 2", "Reviewed by"});
}

} // namespace
