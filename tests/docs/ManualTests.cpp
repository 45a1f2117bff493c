// The manuals as built: real text that pdftotext extracts, the quick start
// guide within two pages, and every operator text of the program quoted
// word for word in the software manual.
#include "CommandOutput.h"
#include "programstate/QMGen2Texts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

const std::string manualDir = QMG2_MANUAL_DIR;

// Runs of white space (line breaks of the layout included) as one space,
// and the typographic ligatures that the PDF's fonts set as their letters.
std::string Flattened(const std::string &pdfText) {
    std::string text = pdfText;
    const std::pair<const char *, const char *> ligatures[] = {{"\xEF\xAC\x80", "ff"},
                                                               {"\xEF\xAC\x81", "fi"},
                                                               {"\xEF\xAC\x82", "fl"},
                                                               {"\xEF\xAC\x83", "ffi"},
                                                               {"\xEF\xAC\x84", "ffl"}};
    for (auto [ligature, letters] : ligatures)
        for (size_t at; (at = text.find(ligature)) != std::string::npos;)
            text.replace(at, std::strlen(ligature), letters);
    std::string out;
    for (char c : text) {
        const bool space = c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f';
        if (space) {
            if (!out.empty() && out.back() != ' ')
                out += ' ';
        } else {
            out += c;
        }
    }
    return out;
}

// What the operator reads word for word: the parts between the printf
// conversions, without the spaces at their ends.
std::vector<std::string> FixedParts(const std::string &format) {
    std::vector<std::string> parts;
    std::string part;
    auto keep = [&] {
        const std::string flat = Flattened(part);
        const size_t begin = flat.find_first_not_of(' ');
        if (begin != std::string::npos)
            parts.push_back(flat.substr(begin, flat.find_last_not_of(' ') - begin + 1));
        part.clear();
    };
    for (size_t i = 0; i < format.size(); i++) {
        if (format[i] == '%' && i + 1 < format.size()) {
            keep();
            ++i;
            continue;
        }
        part += format[i];
    }
    keep();
    return parts;
}

int Pages(const std::string &text) {
    int pages = 0;
    for (char c : text)
        pages += c == '\f' ? 1 : 0;
    return pages;
}

} // namespace

TEST(Manuals, BothAreBuiltWithRealTextAndTheQuickStartGuideFitsOnTwoPages) {
    const std::string guide = PdfText(manualDir + "/998-2820.pdf", false);
    const std::string manual = PdfText(manualDir + "/998-2821.pdf", false);
    EXPECT_NE(Flattened(guide).find("Quick Start Guide"), std::string::npos) << guide.substr(0, 200);
    EXPECT_NE(Flattened(manual).find("Software Manual"), std::string::npos) << manual.substr(0, 200);
    EXPECT_GE(Pages(guide), 1);
    EXPECT_LE(Pages(guide), 2);
    EXPECT_GT(Pages(manual), Pages(guide));
}

// The manual's text as one flow: without the page footers, and without the
// line that a page break draws (clipped, so unseen) on both pages.
std::string Flowing(const std::string &pdfText) {
    std::string out, previous;
    size_t start = 0;
    while (start < pdfText.size()) {
        const size_t end = std::min(pdfText.find('\n', start), pdfText.size());
        std::string line = pdfText.substr(start, end - start);
        start = end + 1;
        line.erase(0, line.find_first_not_of('\f')); // a new page's form feed
        if (line.find(" - page ") != std::string::npos && line.find(" of ") != std::string::npos)
            continue;
        if (line.find_first_not_of(" \f") == std::string::npos || line == previous)
            continue;
        out += line + "\n";
        previous = line;
    }
    return out;
}

TEST(Manuals, TheSoftwareManualQuotesEveryTextThatTheProgramShows) {
    const std::string manual = Flattened(Flowing(PdfText(manualDir + "/998-2821.pdf", false)));
    ASSERT_FALSE(manual.empty()) << "pdftotext gave nothing for " << manualDir << "/998-2821.pdf";
    for (const char *text : QMGEN2_OPERATOR_TEXTS)
        for (const std::string &part : FixedParts(text))
            EXPECT_NE(manual.find(part), std::string::npos)
                << "the software manual lacks \"" << part << "\" of the program's text \"" << text << "\"";
}

// A message written straight into a call, not taken from the table, would
// escape the check above: the layers that show texts take them from it.
TEST(Manuals, TheProgramShowsNoMessageThatIsNotInTheTable) {
    const std::regex literalMessage(
        R"(((DisplayStatusMessage|MessagePopup)\s*\(|PANEL_MESSAGES\s*,)\s*"[^"])");
    int files = 0;
    for (const char *layer : {"console", "calibration", "comm", "programstate"}) {
        for (const auto &entry :
             std::filesystem::directory_iterator(std::filesystem::path(QMG2_SOURCE_DIR) / layer)) {
            if (entry.path().extension() != ".cpp")
                continue;
            std::ifstream in(entry.path());
            std::stringstream code;
            code << in.rdbuf();
            ++files;
            EXPECT_FALSE(std::regex_search(code.str(), literalMessage))
                << entry.path()
                << " shows a text of its own: put it in programstate/QMGen2Texts.h and the manual";
        }
    }
    EXPECT_GT(files, 10);
}
