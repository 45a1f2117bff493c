// Errors that say what to do: the message stays word for word on its first
// line, and the line under it names what the operator can act on.
#include "CalibrationFixture.h"

#include "MemPlatform.h"

#include <sstream>
#include <vector>

namespace {

std::vector<std::string> Lines(const std::string &text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

struct WhatToDoCase {
    const char *name;
    int button;
    const char *entry;    // typed first (solution only)
    Commands rs;          // scripted RS replies
    const char *silenced; // commands with this prefix get no reply ("" none)
    bool popup;           // told in a popup, else in the message box
    const char *text;     // the first line, word for word
    const char *fact;     // what the line under it must name
};

const WhatToDoCase cases[] = {
    {"DecimalComma",
     PANEL_SOLUTION_CAL,
     "14,9",
     {},
     "",
     true,
     "Error: Solution Current string entered is invalid.",
     "a point as the decimal mark"},
    {"OutOfRange",
     PANEL_SOLUTION_CAL,
     "5.99",
     {},
     "",
     true,
     "Error: Solution Current is too high or too low.",
     "from 6.0 to 19.5 mA"},
    {"AdjustmentLimit",
     PANEL_BLANK_CAL,
     "",
     {"100", "90", "80", "70", "60"},
     "",
     true,
     "Error when setting calibration values.",
     "70 steps"},
    {"CommandNeverAcknowledged",
     PANEL_BLANK_CAL,
     "",
     {},
     "SDP=",
     false,
     "Unable to communicate with QMG2 device.",
     "serial cable"},
    {"ReadingNeverAnswered",
     PANEL_BLANK_CAL,
     "",
     {},
     "RS",
     false,
     "Unable to communicate with QM2 device.",
     "serial cable"},
};

class WhatToDoTest : public CalibrationTest, public ::testing::WithParamInterface<WhatToDoCase> {};

} // namespace

TEST_P(WhatToDoTest, TheMessageKeepsItsWordsAndTheLineUnderItSaysWhatToDo) {
    const WhatToDoCase &c = GetParam();
    ASSERT_NO_FATAL_FAILURE(connect());
    if (!c.rs.empty())
        device->scriptRS(c.rs);
    if (c.silenced[0] != '\0')
        device->scriptReplies(c.silenced, {"", "", "", "", ""});
    if (c.button == PANEL_SOLUTION_CAL)
        typeSolutionCurrent(c.entry);

    press(c.button);

    std::string told = messages();
    if (c.popup) {
        ASSERT_EQ(mem::Popups().size(), 1u);
        told = mem::Popups()[0].message;
    }
    const std::vector<std::string> lines = Lines(told);
    ASSERT_EQ(lines.size(), 2u) << told;
    EXPECT_EQ(lines[0], c.text);
    EXPECT_NE(lines[1].find(c.fact), std::string::npos) << lines[1];
}

INSTANTIATE_TEST_SUITE_P(Errors, WhatToDoTest, ::testing::ValuesIn(cases), ParamName);
