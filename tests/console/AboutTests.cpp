// The About panel and the help menu.
#include "ConsoleFixture.h"

#include "MemPlatform.h"
#include "console/QMGen2About.h"
#include "console/QMGen2Help.h"
#include "console/QMGen2Main.h"
#include "console/QMGen2_About.h"
#include "platform/files.h"
#include "programstate/QMGen2Texts.h"

#include <cstdio>

#include <filesystem>
#include <functional>

namespace {

// Splits at each LF and keeps what follows the last one, even when it is empty. A text that ends
// in a line end therefore yields one extra empty line, which the count of seven below would catch.
std::vector<std::string> SplitLines(const std::string &text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    lines.push_back(text.substr(start));
    return lines;
}

// Returns only when the panel has been closed, unless About is already shown. Whatever a test
// wants to do with the open panel has to be scheduled with mem::At before this call.
void OpenAbout() {
    mem::PressMenu(QMGen2_MenuBarHandle, MENUBAR_HELP_ABOUT);
}

} // namespace

TEST_F(ConsoleTest, AboutBeforeAnyConnectionShowsVersionsAndContactBlock) {
    startUp();
    std::string software, firmware, contact;
    int closeCtrl = 0, parent = 0;
    // The panel's texts can only be read while it is up, so this step copies them out at 1000 ms
    // and then presses Close, which lets OpenAbout return. The checks follow after that.
    mem::At(1000, [&] {
        const int about = QMGen2_AboutPanelHandle;
        parent = mem::ParentOf(about);
        software = mem::TextOf(about, ABOUT_SOFTWARE_VERSION);
        firmware = mem::TextOf(about, ABOUT_FIRMWARE_VERSION);
        contact = mem::TextOf(about, ABOUT_CONTACT_INFO);
        closeCtrl = mem::CloseCtrlOf(about);
        mem::Press(about, ABOUT_CLOSE);
    });

    OpenAbout();

    EXPECT_EQ(software, "QM2 Software Version: 1.40");
    // Nothing follows the label, as no device has been connected to give a version.
    EXPECT_EQ(firmware, "QM2 Firmware Version: ");
    EXPECT_EQ(closeCtrl, ABOUT_CLOSE);
    EXPECT_EQ(parent, QMGen2_PanelHandle); // a dialog of the main window
    // Seven lines (CR LF in the program's text, LF as a panel holds it),
    // the last without a line end.
    const std::vector<std::string> lines = SplitLines(contact);
    ASSERT_EQ(lines.size(), 7u) << contact;
    const char *prefixes[] = {"Email: ", "Fax: ", "Toll Free: ", "Local: "};
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(lines[3 + i].rfind(prefixes[i], 0), 0u) << lines[3 + i];
    // "Email: " and "Local: " are 7 characters long by themselves, so for those two lines a
    // greater length means that something follows the label.
    for (const std::string &line : lines)
        EXPECT_GT(line.size(), 7u);
    EXPECT_NE(contact.back(), '\n');
}

// One way to dismiss the panel. The test body runs once for each, so the button and the window's
// close box are held to the same result.
struct CloseWay {
    const char *name;
    std::function<void(int panel)> close;
};

class AboutCloseTest : public ConsoleTest, public ::testing::WithParamInterface<CloseWay> {};

// The clock shows that About ended at the close itself. The second round shows that the first left
// nothing behind: About opens again, ends at 2000 ms, and only the main panel remains.
TEST_P(AboutCloseTest, ClosingReturnsToTheMainPanelAndTheProgramGoesOn) {
    startUp();
    mem::At(1000, [] { GetParam().close(QMGen2_AboutPanelHandle); });
    OpenAbout();

    EXPECT_EQ(mem::NowMs(), 1000);
    EXPECT_EQ(mem::PanelCount(), 1);
    EXPECT_TRUE(mem::PanelDisplayed(QMGen2_PanelHandle));
    EXPECT_EQ(QMGen2_QuitRequest, 0);
    // The main panel still works: its menu opens About again.
    mem::At(2000, [] { GetParam().close(QMGen2_AboutPanelHandle); });
    OpenAbout();
    EXPECT_EQ(mem::NowMs(), 2000);
    EXPECT_EQ(mem::PanelCount(), 1);
}

INSTANTIATE_TEST_SUITE_P(Ways, AboutCloseTest,
                         ::testing::Values(CloseWay{"CloseButton", [](int p) { mem::Press(p, ABOUT_CLOSE); }},
                                           CloseWay{"CloseBox", [](int p) { mem::PressClose(p); }}),
                         ParamName);

// The inner OpenAbout runs inside the outer one's wait. If it started a wait of its own, the step
// at 1000 ms would not go on to read the handle and the count, and a single close might not end
// both. The two panels counted are the main one and About.
TEST_F(ConsoleTest, ChoosingAboutWhileShownBringsTheSamePanelToTheFront) {
    startUp();
    int first = 0, second = 0, panelsWhileShown = 0;
    mem::At(1000, [&] {
        first = QMGen2_AboutPanelHandle;
        OpenAbout(); // returns at once
        second = QMGen2_AboutPanelHandle;
        panelsWhileShown = mem::PanelCount();
    });
    mem::At(2000, [] { mem::Press(QMGen2_AboutPanelHandle, ABOUT_CLOSE); });

    OpenAbout();

    EXPECT_GT(first, 0);
    EXPECT_EQ(second, first);
    EXPECT_EQ(panelsWhileShown, 2);
    EXPECT_EQ(mem::NowMs(), 2000); // one close ended it
    EXPECT_EQ(mem::PanelCount(), 1);
}

// About is opened from inside the running program, so Quit has to end About's wait as well as the
// main one. No panel is left, since runProgram also goes through shutdown.
TEST_F(ConsoleTest, QuitWhileAboutIsShownEndsTheProgram) {
    mem::At(0, [] { OpenAbout(); });
    mem::At(1000, [] { mem::Press(QMGen2_PanelHandle, PANEL_QUIT); });
    EXPECT_EQ(runProgram(), 0);
    EXPECT_EQ(mem::NowMs(), 1000);
    EXPECT_EQ(mem::PanelCount(), 0);
}

// Three waits are nested here: the user interface, the search it started, and About opened from
// within the search. The one Quit at 3000 ms has to unwind them all without a further tick. The
// ports have no device behind them, so the search is still waiting when About opens.
TEST_F(ConsoleTest, QuitWhileAboutIsShownDuringTheSearchEndsSearchAndProgram) {
    startUp();
    for (int port = 1; port <= 3; port++)
        mem::AttachPort(port);
    mem::At(0, [] { mem::Press(QMGen2_PanelHandle, PANEL_CONNECT); });
    mem::At(2000, [] { OpenAbout(); }); // from inside the search's wait
    mem::At(3000, [] { mem::Press(QMGen2_PanelHandle, PANEL_QUIT); });

    RunUserInterface();

    EXPECT_EQ(mem::NowMs(), 3000);
    EXPECT_EQ(messages(), kConnectFailedText); // nothing was asked to the end
    EXPECT_EQ(mem::OpenPortCount(), 0);
    EXPECT_EQ(mem::PortOpenCount(2), 1); // asked beside the others
    EXPECT_EQ(mem::PanelCount(), 1);     // About discarded; shutdown discards the main panel
}

// Calls the panel's entry function directly, since its return value cannot be seen through the
// menu. A missing resource gives -1 and no popup, and the main panel stays.
TEST_F(ConsoleTest, AboutWithoutItsResourceShowsNothing) {
    startUp();
    std::filesystem::remove(dir->file("QMGen2_About.uir"));
    EXPECT_EQ(QMGen2AboutMain(), -1);
    EXPECT_EQ(mem::PanelCount(), 1);
    EXPECT_TRUE(mem::Popups().empty());
}

struct HelpCase {
    const char *name;
    const char *folder; // where the PDFs lie, from the program's directory
};

class HelpLocalTest : public ConsoleTest, public ::testing::WithParamInterface<HelpCase> {};

TEST_P(HelpLocalTest, WithoutAServerTheItemsOpenTheInstalledPdfs) {
    startUp();
    const std::string programDir = dir->file("prefix/bin");
    const std::string docs = programDir + GetParam().folder;
    std::filesystem::create_directories(docs);
    // dir->write is given a path relative to the test directory, so the absolute target is
    // converted first. For "/../docs" the files land in prefix/docs, beside bin.
    for (const char *name : {"998-2820.pdf", "998-2821.pdf"})
        dir->write(std::filesystem::relative(docs + "/" + name, dir->path()).string(), "%PDF-1.4\n");
    mem::SetProgramDir(programDir);

    mem::PressMenu(QMGen2_MenuBarHandle, MENUBAR_HELP_QUICKSTART);
    mem::PressMenu(QMGen2_MenuBarHandle, MENUBAR_HELP_MANUAL);

    ASSERT_EQ(mem::OpenedDocuments().size(), 2u);
    // Both sides are put in canonical form because the opened path may still contain "..", as in
    // prefix/bin/../docs; comparing the spellings would fail for the same file.
    EXPECT_EQ(std::filesystem::weakly_canonical(mem::OpenedDocuments()[0]),
              std::filesystem::weakly_canonical(docs + "/998-2820.pdf"));
    EXPECT_EQ(std::filesystem::weakly_canonical(mem::OpenedDocuments()[1]),
              std::filesystem::weakly_canonical(docs + "/998-2821.pdf"));
    EXPECT_TRUE(mem::LaunchedUrls().empty());
}

INSTANTIATE_TEST_SUITE_P(Places, HelpLocalTest,
                         ::testing::Values(HelpCase{"besideTheProgram", ""},
                                           HelpCase{"installed", "/../share/doc/quillmere-gen2"},
                                           HelpCase{"buildTree", "/../docs"}),
                         ParamName);

// No viewer at all (the opener cannot be asked), or one whose opener
// reports its failure after the item returned: either way a popup names the
// manual's file, with its full path, so that the operator can open it
// another way; the panel stays as it was.
TEST_F(ConsoleTest, WhenNoViewerCanBeStartedAPopupNamesTheManualsFile) {
    const struct {
        const char *name;
        void (*arrange)();
    } cases[] = {
        {"NoViewer", [] { mem::SetBrowserFails(true); }},
        {"ViewerFailsAfterStarting", [] { mem::SetViewerFailsLater(true); }},
    };
    startUp();
    const std::string programDir = dir->file("bin");
    std::filesystem::create_directories(programDir);
    dir->write("bin/998-2821.pdf", "%PDF-1.4\n");
    mem::SetProgramDir(programDir);
    std::string pdf = programDir + "/998-2821.pdf";
    // The popup is compared letter by letter, so the expected path needs the platform's own
    // separator throughout.
    for (char &c : pdf)
        if (c == '/')
            c = PathSeparator(); // as the item spells it
    char expected[1024];
    std::snprintf(expected, sizeof expected, QMGEN2_TEXT_HELP_NO_VIEWER, pdf.c_str());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Both failures are switched off before each case arranges its own; otherwise the second
        // would still run with the first one's missing viewer.
        mem::SetBrowserFails(false);
        mem::SetViewerFailsLater(false);
        c.arrange();
        const size_t before = mem::Popups().size();
        mem::PressMenu(QMGen2_MenuBarHandle, MENUBAR_HELP_MANUAL);
        // A viewer that fails after starting reports it only once the menu item has returned, so
        // time has to pass before the popup can be counted.
        mem::RunFor(10);
        ASSERT_EQ(mem::Popups().size(), before + 1);
        EXPECT_EQ(mem::Popups().back().title, QMGEN2_TEXT_HELP_TITLE);
        EXPECT_EQ(mem::Popups().back().message, expected);
        EXPECT_EQ(controlStates(), kStartUpState);
    }
    // A viewer that starts and works shows nothing.
    mem::SetViewerFailsLater(false);
    // Popups accumulate over the test, so success is shown by a count that does not grow.
    const size_t before = mem::Popups().size();
    mem::PressMenu(QMGen2_MenuBarHandle, MENUBAR_HELP_MANUAL);
    mem::RunFor(10);
    EXPECT_EQ(mem::Popups().size(), before);
}

// Two ways to find no file: a program directory without the PDFs, then no program directory at
// all. Both stay silent, unlike a PDF that exists but cannot be shown, which brings a popup.
TEST_F(ConsoleTest, WithoutAServerOrALocalPdfTheItemsShowNothing) {
    startUp();
    mem::SetProgramDir(dir->file("bin"));
    mem::PressMenu(QMGen2_MenuBarHandle, MENUBAR_HELP_MANUAL);
    mem::SetProgramDir("");
    mem::PressMenu(QMGen2_MenuBarHandle, MENUBAR_HELP_QUICKSTART);
    EXPECT_TRUE(mem::OpenedDocuments().empty());
    EXPECT_TRUE(mem::LaunchedUrls().empty());
    EXPECT_TRUE(mem::Popups().empty());
    EXPECT_EQ(messages(), "");
}

// With a server set, the items open addresses below it and do not look for a local file. A failure
// to open one is silent, whereas a local PDF that cannot be opened is named in a popup.
TEST_F(ConsoleTest, WithAServerTheItemsOpenItsAddressesAndAFailingBrowserShowsNothing) {
    startUp();
    const char *built = QMGen2_DocumentServer;
    QMGen2_DocumentServer = "http://docs.example.invalid";
    mem::PressMenu(QMGen2_MenuBarHandle, MENUBAR_HELP_QUICKSTART);
    mem::PressMenu(QMGen2_MenuBarHandle, MENUBAR_HELP_MANUAL);
    EXPECT_EQ(mem::LaunchedUrls(),
              (std::vector<std::string>{"http://docs.example.invalid/t2/doc/manuals/998-2820.pdf",
                                        "http://docs.example.invalid/t2/doc/manuals/998-2821.pdf"}));

    mem::SetBrowserFails(true);
    mem::PressMenu(QMGen2_MenuBarHandle, MENUBAR_HELP_MANUAL);
    // The server is a global that outlives this test, and the local-PDF tests need it unset, so it
    // is put back before the last checks.
    QMGen2_DocumentServer = built;
    // Failed requests count too: two that opened an address and one that did not.
    EXPECT_EQ(mem::BrowserRequests(), 3);
    EXPECT_TRUE(mem::Popups().empty());
    EXPECT_EQ(messages(), "");
}
