// The document operation on Qt: real PDF files, read back with the poppler
// tools (pdftotext for the text, pdfinfo for pages and paper).
#include "CommandOutput.h"
#include "TestWorkDir.h"
#include "platform/document.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

namespace {

// Renders small documents through RenderPdfDocument, writes the bytes to the test's work directory
// and checks what the poppler tools read back. Certificate() supplies the base document, which
// tests use as it is or alter first. render() gives a path or "", so a test asserts on it before
// handing it to text() or info(). Where wrapping may split a text, spaces and line breaks are
// removed from both sides before comparing.
std::string WithoutSpace(const std::string &text) {
    std::string out;
    for (const char c : text)
        if (c != ' ' && c != '\n' && c != '\r' && c != '\f')
            out += c;
    return out;
}

// An environment variable set for one test, then put back.
class ScopedEnv {
  public:
    // A null `value` unsets the variable, which is different from setting it to an empty string.
    ScopedEnv(const char *name, const char *value) : name_(name) {
        // The old value is copied into a string because the pointer from getenv may no longer hold
        // it once setenv or unsetenv has run.
        if (const char *old = std::getenv(name))
            old_ = old;
        if (value != nullptr)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    // An empty old_ means the variable did not exist before, so it is removed again instead of
    // being left behind empty.
    ~ScopedEnv() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }

  private:
    // Only the pointer is kept, so the name must outlive this object, as a string literal does.
    const char *name_;
    std::optional<std::string> old_;
};

class DocumentQtTest : public ::testing::Test {
  protected:
    // Renders `document` into a file; "" when rendering failed.
    std::string render(const Document &document, const std::string &name = "page.pdf") {
        std::string pdf;
        // Any result other than 1 counts as failure, and then no file is written.
        if (RenderPdfDocument(document, pdf) != 1)
            return "";
        dir.write(name, pdf);
        return dir.file(name);
    }
    static std::string text(const std::string &path) { return PdfText(path, true); }
    static std::string info(const std::string &path) { return CommandOutput("pdfinfo '" + path + "'"); }

    TestWorkDir dir;
};

// Also the expected text of the Windows-1252 test, where the same letters arrive as other bytes:
// the e with two dots is C3 AB here and EB there.
const std::string zoe = "Zo\xC3\xAB \xC3\x85ngstr\xC3\xB6m"; // UTF-8

// `paper` goes in unchecked, so a test can also ask for a value that is no known paper, such as 7.
Document Certificate(int paper) {
    Document d;
    d.title = "Calibration Certificate QMG2-20261231-0007";
    d.creator = "QM2 Software Version 1.40";
    d.paper = paper;
    // The criterion is split before "60" because a hex escape takes in every hex digit that
    // follows: \xB160 would be read as one escape.
    d.lines = {
        {DOC_TITLE, "", "Calibration Certificate"},
        {DOC_FIELD, "Certificate number", "QMG2-20261231-0007"},
        {DOC_HEADING, "", "Station"},
        {DOC_FIELD, "Operator", zoe},
        {DOC_FIELD, "Product's name", "\xCE\xA3-Sonde \xD0\x96 (pH)"}, // Greek and Cyrillic letters
        {DOC_FIELD, "Acceptance criterion",
         "Reading within the target \xC2\xB1"
         "60 counts: 612 to 732 counts"},
        {DOC_VERDICT, "Verdict", "PASS"},
        {DOC_SIGNATURE, "Calibrated by (operator's signature)", ""},
    };
    return d;
}

TEST_F(DocumentQtTest, EveryTextIsRealTextOnOneA4Page) {
    const std::string path = render(Certificate(DOC_PAPER_A4));
    ASSERT_FALSE(path.empty());
    const std::string got = text(path);
    // "Date" is the one expected text that Certificate() does not hold, so the renderer has to add
    // it itself.
    for (const std::string &expected :
         {std::string("Calibration Certificate"), std::string("Certificate number"),
          std::string("QMG2-20261231-0007"), std::string("Station"), std::string("Operator"), zoe,
          std::string("\xCE\xA3-Sonde \xD0\x96 (pH)"),
          std::string("\xC2\xB1"
                      "60 counts: 612 to 732 counts"),
          std::string("Verdict"), std::string("PASS"), std::string("Calibrated by (operator's signature)"),
          std::string("Date")})
        EXPECT_NE(got.find(expected), std::string::npos) << expected << "\nin:\n" << got;
    // pdfinfo pads its labels to a fixed column, so the spaces must match exactly. The newline
    // after the 1 keeps 10 or 12 pages from passing as one.
    const std::string meta = info(path);
    EXPECT_NE(meta.find("Pages:           1\n"), std::string::npos) << meta;
    // A4 is 210 x 297 mm, which at 72 points to the inch rounds to 595 x 842.
    EXPECT_NE(meta.find("595 x 842 pts (A4)"), std::string::npos) << meta;
    EXPECT_NE(meta.find("Title:           Calibration Certificate QMG2-20261231-0007"), std::string::npos)
        << meta;
    EXPECT_NE(meta.find("Creator:         QM2 Software Version 1.40"), std::string::npos) << meta;
}

struct PaperCase {
    const char *name;
    int paper;
    const char *localePaper; // LC_PAPER while LC_ALL is unset
    const char *size;
};

class DocumentPaperTest : public DocumentQtTest, public ::testing::WithParamInterface<PaperCase> {};

TEST_P(DocumentPaperTest, PaperOfTheLocaleOrAsAsked) {
    // LC_ALL overrides LC_PAPER, so it has to be unset or the case's locale would have no effect.
    // Both variables are put back when the test ends.
    ScopedEnv all("LC_ALL", nullptr);
    ScopedEnv paper("LC_PAPER", GetParam().localePaper);
    const std::string path = render(Certificate(GetParam().paper));
    ASSERT_FALSE(path.empty());
    EXPECT_NE(info(path).find(GetParam().size), std::string::npos) << info(path);
}

// The last two cases pair the asked paper with a locale of the other size, so they pass only if
// the request wins over the locale.
INSTANTIATE_TEST_SUITE_P(
    Papers, DocumentPaperTest,
    ::testing::Values(PaperCase{"LetterLocale", DOC_PAPER_LOCALE, "en_US.UTF-8", "612 x 792 pts (letter)"},
                      PaperCase{"CanadianLocale", DOC_PAPER_LOCALE, "fr_CA.UTF-8", "612 x 792 pts (letter)"},
                      PaperCase{"GermanLocale", DOC_PAPER_LOCALE, "de_DE.UTF-8", "595 x 842 pts (A4)"},
                      PaperCase{"CLocale", DOC_PAPER_LOCALE, "C", "595 x 842 pts (A4)"},
                      PaperCase{"A4Asked", DOC_PAPER_A4, "en_US.UTF-8", "595 x 842 pts (A4)"},
                      PaperCase{"LetterAsked", DOC_PAPER_LETTER, "de_DE.UTF-8", "612 x 792 pts (letter)"}),
    [](const auto &param) { return std::string(param.param.name); });

// A settings file written on Windows may hold its names in Windows-1252.
TEST_F(DocumentQtTest, TextThatIsNotUtf8IsReadAsWindows1252) {
    Document d = Certificate(DOC_PAPER_A4);
    // These bytes are not valid UTF-8: EB is followed by a space, C5 by a plain "n", and 80 cannot
    // start a character. In Windows-1252, 80 is the euro sign; it is split from the "5", which the
    // escape would otherwise take in.
    d.lines = {{DOC_FIELD, "Operator", "Zo\xEB \xC5ngstr\xF6m"},
               {DOC_FIELD, "Price",
                "\x80"
                "5"}};
    const std::string path = render(d);
    ASSERT_FALSE(path.empty());
    const std::string got = text(path);
    EXPECT_NE(got.find(zoe), std::string::npos) << got;
    EXPECT_NE(got.find("\xE2\x82\xAC"
                       "5"),
              std::string::npos)
        << got;
}

// The longest texts that the settings file can hold still fit one page, whole.
TEST_F(DocumentQtTest, LongTextsWrapAndShrinkButAreNeverCut) {
    Document d = Certificate(DOC_PAPER_A4);
    std::string words;
    // Each word carries the length so far (Operator0, Operator10, Operator21), so no two are alike
    // and a lost or moved one shows. The loop stops at 481 characters, the first length not below
    // 470.
    while (words.size() < 470)
        words += "Operator" + std::to_string(words.size()) + " ";
    // Without a space there is nowhere to break between words, so this text tests breaking inside
    // one.
    const std::string unbroken(480, 'W');
    // Even rows get the separate words and odd rows the unbroken run. They come after the
    // signature line, which must still be on the page.
    for (int i = 0; i < 4; ++i)
        d.lines.push_back({DOC_FIELD, "Long " + std::to_string(i), i % 2 == 0 ? words : unbroken});
    const std::string path = render(d);
    ASSERT_FALSE(path.empty());
    EXPECT_NE(info(path).find("Pages:           1\n"), std::string::npos);
    // Wrapping puts line breaks into the extracted text at places the test cannot know, so they
    // are removed before the search.
    const std::string got = WithoutSpace(text(path));
    EXPECT_NE(got.find(WithoutSpace(words)), std::string::npos);
    EXPECT_NE(got.find(unbroken), std::string::npos);
    EXPECT_NE(got.find("Calibratedby(operator'ssignature)"), std::string::npos);
}

TEST_F(DocumentQtTest, UnknownKindOrPaperRendersNothing) {
    Document d = Certificate(DOC_PAPER_A4);
    d.lines.push_back({99, "x", "y"});
    // Starts non-empty so that the check below proves a failed render clears the output and does
    // not just leave it alone.
    std::string pdf = "stale";
    EXPECT_EQ(RenderPdfDocument(d, pdf), -1);
    EXPECT_TRUE(pdf.empty());
    EXPECT_EQ(RenderPdfDocument(Certificate(7), pdf), -1);
}

} // namespace
