// document.h - a printable document, such as a calibration
// certificate, rendered as PDF.
//
// The logic above the platform layer describes the page as a list of lines
// and gets the file's bytes back; where they go is its own business (files.h).
// platform/qt lays the page out with Qt's PDF writer (real text with embedded
// fonts, so that the text can be searched, copied and extracted);
// platform/mem records the document for the scenario tests.
#pragma once

#include <string>
#include <vector>

// Paper of the page.
inline constexpr int DOC_PAPER_LOCALE = 0; // the paper of the user's locale: Letter where that is
                                           // the custom, A4 everywhere else
inline constexpr int DOC_PAPER_A4 = 1;
inline constexpr int DOC_PAPER_LETTER = 2;

// Kinds of line, from the top of the page down in the order given.
inline constexpr int DOC_TITLE = 0;     // text: the page's title, large and centred
inline constexpr int DOC_HEADING = 1;   // text: a section heading with a rule under it
inline constexpr int DOC_FIELD = 2;     // label and text: one row of a two-column table; a long text wraps
inline constexpr int DOC_VERDICT = 3;   // label and text: a row in bold inside a frame
inline constexpr int DOC_SIGNATURE = 4; // label: a line to sign on and a line for the date beside it

struct DocumentLine {
    int kind = DOC_FIELD;
    std::string label;
    std::string text;
};

struct Document {
    std::string title;   // the PDF's title (its document information)
    std::string creator; // the PDF's creator
    std::string footer;  // at the foot of every page, before "Page x of y"
    int paper = DOC_PAPER_LOCALE;
    std::vector<DocumentLine> lines;
};

// Renders `document` as a PDF/A-1b file into `pdf`, readable when printed in
// black and white, with every font that it uses embedded (subsets of them).
// Texts are UTF-8 (one that is not valid UTF-8 is read as Windows-1252, as a
// settings file written on Windows may hold it). When the lines do not fit
// one page at the normal size, the type is made smaller, down to three
// quarters; what still does not fit goes on to further pages, a heading
// never alone at a page's foot. Nothing is ever cut off. Each page ends with
// the footer and "Page x of y". Returns 1; or -1 (pdf emptied) when the
// document cannot be rendered: an unknown kind or paper, a line taller than
// a page, or no toolkit to render with.
int RenderPdfDocument(const Document &document, std::string &pdf);
