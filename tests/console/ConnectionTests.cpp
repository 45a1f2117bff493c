// Connect and Disconnect: the saved port, the scan, the handshake, the
// firmware version, QUIT during the search.
#include "ConsoleFixture.h"

#include "MemPlatform.h"
#include "console/QMGen2About.h"
#include "console/QMGen2Connection.h"
#include "console/QMGen2Main.h"
#include "console/QMGen2_About.h"
#include "programstate/QMGen2Texts.h"
#include "testinfo/QMGen2TestInfo.h"

#include <cstring>

using Commands = std::vector<std::string>;

TEST_F(ConsoleTest, ScanFindsTheDevicePastASilentAndABusyPort) {
    startUp(); // default settings: saved port 0, so only the scan runs
    mem::AttachPort(1);
    mem::AttachPort(2);
    mem::SetPortBusy(2, true);
    qmg2sim::DeviceModel &device = attachDevice(3);
    std::string searchingStates, searchingMessage;
    mem::At(5000, [&] {
        searchingStates = controlStates();
        searchingMessage = messages();
    });

    press(PANEL_CONNECT);

    EXPECT_EQ(searchingStates, kSearchingState);
    EXPECT_EQ(searchingMessage, "Connecting to device...Please wait...");
    EXPECT_EQ(controlStates(), kConnectedState);
    EXPECT_EQ(messages(), "Device is now connected");
    EXPECT_EQ(device.commands(), (Commands{"PC2DEV", "VER"}));
    EXPECT_STREQ(QMGen2_FirmwareVersionStr, "2.07.013");
    EXPECT_EQ(setting(QMGEN2_TEST_INFO_COM_PORT), 3);
    EXPECT_EQ(setting(QMGEN2_TEST_INFO_BAUD_RATE), 2400);
    EXPECT_TRUE(mem::PortOpen(3));
    EXPECT_EQ(mem::OpenPortCount(), 1);
    EXPECT_EQ(mem::WrittenBytes(1), "PC2DEV\r"); // a silent port gets one request
    EXPECT_GE(mem::NowMs(), 11000);              // and costs one 10 s wait
    EXPECT_LT(mem::NowMs(), 12000);

    // Connected already: no traffic, no new version query.
    EXPECT_EQ(EstablishDeviceConnection(), 1);
    EXPECT_EQ(device.commands().size(), 2u);
}

struct HandshakeCase {
    const char *name;
    const char *handshakeLine;
    bool connects;
    int requests; // PC2DEV sent
};

class HandshakeTest : public ConsoleTest, public ::testing::WithParamInterface<HandshakeCase> {};

TEST_P(HandshakeTest, DeviceIsRecognisedByQMG2AnywhereInTheLineCaseSensitive) {
    startUp();
    qmg2sim::DeviceConfig config;
    config.handshakeLine = GetParam().handshakeLine;
    qmg2sim::DeviceModel &device = attachDevice(1, config);

    EXPECT_EQ(EstablishDeviceConnection(), GetParam().connects ? 1 : -1);
    EXPECT_EQ(countCommands(device, "PC2DEV"), GetParam().requests);
    EXPECT_EQ(QMGen2_DeviceConnected, GetParam().connects ? 1 : 0);
    EXPECT_EQ(mem::OpenPortCount(), GetParam().connects ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, HandshakeTest,
                         ::testing::Values(HandshakeCase{"InTheMiddle", "Model-QMG2-rev B", true, 1},
                                           HandshakeCase{"LowerCase", "qmg2 Quillmere Gen2", false, 10}),
                         ParamName);

struct BaudCase {
    const char *name;
    int savedPort, savedBaud;   // savedBaud 0: the file has no "Baud Rate:" line
    int devicePort, deviceBaud; // the baud rate the device answers at
    bool connects;
    int savedBaudAfter; // 0: not connected, settings unchanged
    int opensOfDevicePort;
};

class BaudTest : public ConsoleTest, public ::testing::WithParamInterface<BaudCase> {};

TEST_P(BaudTest, SavedPortAtSavedBaudThenScanAt2400) {
    const BaudCase &c = GetParam();
    saveSetting(QMGEN2_TEST_INFO_COM_PORT, c.savedPort);
    saveSetting(QMGEN2_TEST_INFO_BAUD_RATE, c.savedBaud);
    if (c.savedBaud == 0) {
        std::string content = settings();
        const size_t line = content.find("Baud Rate: 0\r\n");
        ASSERT_NE(line, std::string::npos);
        writeSettings(content.erase(line, std::strlen("Baud Rate: 0\r\n")));
    }
    startUp();
    qmg2sim::DeviceConfig config;
    config.answersAtBaud = c.deviceBaud;
    attachDevice(c.devicePort, config);

    press(PANEL_CONNECT);

    EXPECT_EQ(QMGen2_DeviceConnected, c.connects ? 1 : 0);
    EXPECT_EQ(mem::PortOpenCount(c.devicePort), c.opensOfDevicePort);
    if (c.connects) {
        EXPECT_EQ(mem::PortBaud(c.devicePort), c.savedBaudAfter);
        EXPECT_EQ(setting(QMGEN2_TEST_INFO_BAUD_RATE), c.savedBaudAfter);
        EXPECT_EQ(setting(QMGEN2_TEST_INFO_COM_PORT), c.devicePort);
    } else {
        EXPECT_EQ(setting(QMGEN2_TEST_INFO_BAUD_RATE), c.savedBaud);
        EXPECT_EQ(setting(QMGEN2_TEST_INFO_COM_PORT), c.savedPort);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BaudTest,
    ::testing::Values(
        // Found only through the saved baud rate.
        BaudCase{"NonStandardBaudFoundOnSavedPort", 4, 9600, 4, 9600, true, 9600, 1},
        // The scan runs at 2400 only.
        BaudCase{"NonStandardBaudMissedByTheScan", 5, 9600, 4, 9600, false, 0, 1},
        // Saved port tried twice: at the saved baud rate, then in the scan; the scan saves 2400.
        BaudCase{"SavedPortTriedAgainInTheScan", 3, 9600, 3, 2400, true, 2400, 2},
        // Without a baud rate in the file the saved port is tried at 2400.
        BaudCase{"NoBaudLineTriesTheSavedPortAt2400", 4, 0, 4, 2400, true, 2400, 1},
        // The scan ends with COM50: a device there is found, one on COM51 is not.
        BaudCase{"ScanReachesCom50", 0, 9600, 50, 2400, true, 2400, 1},
        BaudCase{"ScanStopsBeforeCom51", 0, 9600, 51, 2400, false, 0, 0}),
    ParamName);

struct LateReplyCase {
    const char *name;
    int savedPort; // 1: the line is phase 1's saved port; 0: only the scan reaches it
    int requests;  // PC2DEV sent before the device was recognised
};

class LateReplyTest : public ConsoleTest, public ::testing::WithParamInterface<LateReplyCase> {};

// A line without "QMG2" first, the handshake reply only after a 5 s wait ran
// out: the saved port asks again, the scan keeps waiting.
TEST_P(LateReplyTest, FurtherWaitThatTimesOutEndsTheWaitsOnlyOnTheSavedPort) {
    saveSetting(QMGEN2_TEST_INFO_COM_PORT, GetParam().savedPort);
    saveSetting(QMGEN2_TEST_INFO_BAUD_RATE, 2400);
    startUp();
    mem::AttachPort(1);
    mem::DeliverBytes(1, "BUSY\r\n", 1000);
    mem::DeliverBytes(1, "QMG2\r\n", 9000);

    press(PANEL_CONNECT);

    EXPECT_EQ(QMGen2_DeviceConnected, 1);
    const std::string written = mem::WrittenBytes(1);
    int requests = 0;
    for (size_t at = 0; (at = written.find("PC2DEV\r", at)) != std::string::npos; at++)
        requests++;
    EXPECT_EQ(requests, GetParam().requests) << written;
}

INSTANTIATE_TEST_SUITE_P(Cases, LateReplyTest,
                         ::testing::Values(LateReplyCase{"SavedPort", 1, 2}, LateReplyCase{"Scan", 0, 1}),
                         ParamName);

struct VersionCase {
    const char *name;
    std::string reply; // reply text to VER (the device appends CR LF)
    const char *versionText;
};

class VersionTest : public ConsoleTest, public ::testing::WithParamInterface<VersionCase> {};

TEST_P(VersionTest, VersionTextIsTheLineUpToItsEndAtMostNineCharacters) {
    startUp();
    attachDevice(1).scriptReplies("VER", {GetParam().reply});
    press(PANEL_CONNECT);
    EXPECT_EQ(QMGen2_DeviceConnected, 1);
    EXPECT_STREQ(QMGen2_FirmwareVersionStr, GetParam().versionText);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VersionTest,
    ::testing::Values(VersionCase{"TwelveCharactersCutToNine", "ABCDEFGHIJ12", "ABCDEFGHI"},
                      VersionCase{"EndedByCarriageReturn", "2.07\r", "2.07"},
                      // Only what a version is made of: a control byte, a byte outside
                      // ASCII or text without a digit is no version, and none is kept.
                      VersionCase{"BeginsWithCarriageReturn", "\r2.07", ""},
                      VersionCase{"NulInside",
                                  std::string("2.0\0"
                                              "7",
                                              4),
                                  ""},
                      VersionCase{"NonAsciiLetters", "2.07\xc3\xa9", ""},
                      VersionCase{"StrayBytes",
                                  "\xff\xfe"
                                  "2.07.013",
                                  ""},
                      VersionCase{"NoDigit", "ready", ""},
                      // Noise before the answer is listened past.
                      VersionCase{"AfterANoiseLine", "~#\xffnoise\r\n2.07.013", "2.07.013"},
                      // A device that echoes VER: the line after the echo.
                      VersionCase{"AfterItsEcho", "VER\r\n2.07.013", "2.07.013"}),
    ParamName);

TEST_F(ConsoleTest, NoPortAnswersLeavesThePanelNotConnectedAndNoPortOpen) {
    startUp();
    mem::AttachPort(1);
    mem::AttachPort(2);

    press(PANEL_CONNECT);

    EXPECT_EQ(controlStates(), kNotConnectedState);
    // What it tried, and what to do.
    EXPECT_EQ(messages(), std::string(kConnectFailedText) +
                              "\nTried COM1 at 2400 baud: no answer; COM2 at 2400 baud: no answer.\n"
                              "Check the serial cable and that the test board is powered, then press Connect "
                              "again.");
    EXPECT_EQ(mem::OpenPortCount(), 0);
    EXPECT_EQ(mem::WrittenBytes(2), "PC2DEV\r");
    EXPECT_EQ(QMGen2_DeviceConnected, 0);
}

TEST_F(ConsoleTest, QuitDuringTheSearchClosesThePortReportsFailureAndEndsTheProgram) {
    startUp();
    for (int port = 1; port <= 3; port++)
        mem::AttachPort(port);
    mem::At(0, [] { mem::Press(QMGen2_PanelHandle, PANEL_CONNECT); });
    mem::At(5500, [] { mem::Press(QMGen2_PanelHandle, PANEL_QUIT); }); // the ports' waits run

    RunUserInterface(); // as QMGen2_Main does; returns only when the program ends

    EXPECT_EQ(mem::NowMs(), 5500);             // no wait ran after QUIT
    EXPECT_EQ(messages(), kConnectFailedText); // nothing was asked to the end
    EXPECT_EQ(mem::OpenPortCount(), 0);
    for (int port = 1; port <= 3; port++) // asked side by side, each once
        EXPECT_EQ(mem::WrittenBytes(port), "PC2DEV\r") << port;
    EXPECT_EQ(QMGen2_QuitRequest, 1);
}

// A line left in the receive ring from the last connection (here one more
// handshake line after the version) is no handshake reply of the saved port.
TEST_F(ConsoleTest, LeftoverHandshakeLineIsNoReplyOnTheSavedPort) {
    saveSetting(QMGEN2_TEST_INFO_COM_PORT, 1);
    saveSetting(QMGEN2_TEST_INFO_BAUD_RATE, 2400);
    startUp();
    qmg2sim::DeviceModel &device = attachDevice(1);
    device.scriptReplies("VER", {"2.07.013\r\nQMG2 Quillmere Gen2"});
    press(PANEL_CONNECT);
    ASSERT_EQ(QMGen2_DeviceConnected, 1);
    mem::RunFor(1000); // the extra line arrives
    press(PANEL_DISCONNECT);

    mem::AttachPort(1); // the device is gone; the port stays
    press(PANEL_CONNECT);

    EXPECT_EQ(QMGen2_DeviceConnected, 0);
    EXPECT_EQ(messages(), std::string(kConnectFailedText) + "\nTried COM1 at 2400 baud: no answer.\n" +
                              QMGEN2_TEXT_HINT_CONNECT);
}

TEST_F(ConsoleTest, DisconnectReturnsToNotConnectedAndTheNextConnectShowsOnlyItsOwnVersion) {
    startUp();
    qmg2sim::DeviceModel &device = attachDevice(2);
    press(PANEL_CONNECT);
    // A calibration indicator left green and blinking.
    QMGen2_SetIndicator(QMGEN2_INDICATOR_BLANK, 1, VAL_GREEN);
    QMGen2_RequestStop();

    press(PANEL_DISCONNECT);

    EXPECT_EQ(controlStates(), kNotConnectedState);
    EXPECT_EQ(messages(), "Device is now disconnected.");
    EXPECT_EQ(mem::OpenPortCount(), 0);
    EXPECT_EQ(device.commands(), (Commands{"PC2DEV", "VER"})); // Disconnect sends nothing
    EXPECT_EQ(mem::OnColor(QMGen2_PanelHandle, PANEL_BLANK_CAL_LED), VAL_WHITE);
    EXPECT_EQ(QMGen2_BlankCalLedBlinking, 0);
    EXPECT_EQ(QMGen2_BlankCalLedColor, VAL_WHITE);
    EXPECT_EQ(QMGen2_StopRequest, 0);
    EXPECT_STREQ(QMGen2_FirmwareVersionStr, "2.07.013");

    // A device that does not answer VER (the query times out and is not
    // repeated) shows no version, not the one connected before.
    device.scriptReplies("VER", {""});
    press(PANEL_CONNECT);
    EXPECT_EQ(controlStates(), kConnectedState);
    EXPECT_EQ(countCommands(device, "VER"), 2);
    EXPECT_STREQ(QMGen2_FirmwareVersionStr, "");

    press(PANEL_DISCONNECT);
    std::string firmwareLine;
    mem::At(mem::NowMs() + 500, [&] {
        firmwareLine = mem::TextOf(QMGen2_AboutPanelHandle, ABOUT_FIRMWARE_VERSION);
        mem::Press(QMGen2_AboutPanelHandle, ABOUT_CLOSE);
    });
    mem::PressMenu(QMGen2_MenuBarHandle, MENUBAR_HELP_ABOUT);
    EXPECT_EQ(firmwareLine, "QM2 Firmware Version: ");
}

// ---- ports asked side by side, the port chosen by hand, what a failed search tried ----

TEST_F(ConsoleTest, PortsAreAskedSideBySideAndTheOrderOfOneAfterAnotherPicksThePort) {
    saveSetting(QMGEN2_TEST_INFO_COM_PORT, 6);
    saveSetting(QMGEN2_TEST_INFO_BAUD_RATE, 2400);
    startUp();
    mem::AttachPort(1); // silent
    mem::AttachPort(2); // silent
    attachDevice(5);
    attachDevice(3);

    // The saved port comes first: it answers at once, nothing waits, and no
    // other port is asked.
    attachDevice(6);
    press(PANEL_CONNECT);
    EXPECT_EQ(setting(QMGEN2_TEST_INFO_COM_PORT), 6);
    EXPECT_LT(mem::NowMs(), 1000);
    EXPECT_EQ(mem::WrittenBytes(2), "");
    press(PANEL_DISCONNECT);

    // Without it: the lowest port that answers, once the silent ones below
    // it have had their one wait, together.
    mem::Unplug(6);
    const long long before = mem::NowMs();
    press(PANEL_CONNECT);
    EXPECT_EQ(setting(QMGEN2_TEST_INFO_COM_PORT), 3);
    EXPECT_GE(mem::NowMs() - before, 10000); // one wait of the silent ports, together
    EXPECT_LT(mem::NowMs() - before, 12000);
    EXPECT_EQ(mem::OpenPortCount(), 1);
    EXPECT_TRUE(mem::PortOpen(3));
    EXPECT_EQ(mem::WrittenBytes(2), "PC2DEV\r");
}

TEST_F(ConsoleTest, AFailedSearchNamesThePortsItTriedAndAGroupTheOperatorLacks) {
    startUp();
    mem::AttachPort(1);
    mem::SetPortSystemName(1, "/dev/ttyS0");
    mem::AttachPort(2);
    mem::SetPortSystemName(2, "/dev/ttyUSB0");
    mem::SetPortMissingGroup(2, "dialout");
    mem::AttachPort(4);
    mem::DeliverBytes(4, "BANNER\r\n", 500); // something answers, but not a QMG2

    // The first Connect sees the banner; later ones only silence.
    press(PANEL_CONNECT);

    EXPECT_EQ(messages(),
              std::string(kConnectFailedText) +
                  "\nTried /dev/ttyS0 (COM1) at 2400 baud: no answer; /dev/ttyUSB0 (COM2) at 2400 "
                  "baud: cannot be opened (in use by another program?); COM4 at 2400 baud: answered, "
                  "but not as a QMG2.\n" +
                  QMGEN2_TEXT_HINT_CONNECT +
                  "\nYou are not a member of the group dialout, which may use /dev/ttyUSB0: run \"sudo "
                  "usermod -a -G dialout $USER\", log out and in again, then press Connect.");

    // With no port there at all, the message says so.
    for (int port : {1, 2, 4})
        mem::Unplug(port);
    press(PANEL_CONNECT);
    EXPECT_EQ(messages(), std::string(kConnectFailedText) + "\n" + QMGEN2_TEXT_CONNECT_NO_PORTS);
}

TEST_F(ConsoleTest, APortChosenByHandIsTheOnlyOneAskedAndShowsWhileConnected) {
    saveSetting(QMGEN2_TEST_INFO_BAUD_RATE, 9600);
    startUp();
    EXPECT_EQ(mem::ListLabels(QMGen2_PanelHandle, PANEL_PORT_CHOICE),
              std::vector<std::string>{"Automatic search"});
    attachDevice(1);
    mem::SetPortSystemName(1, "/dev/ttyS0");
    qmg2sim::DeviceConfig at2400;
    at2400.answersAtBaud = 2400;
    attachDevice(7, at2400);
    mem::SetPortSystemName(7, "/dev/pts/3");

    mem::OpenList(QMGen2_PanelHandle, PANEL_PORT_CHOICE); // the ports there are now
    EXPECT_EQ(mem::ListLabels(QMGen2_PanelHandle, PANEL_PORT_CHOICE),
              (std::vector<std::string>{"Automatic search", "/dev/ttyS0 (COM1)", "/dev/pts/3 (COM7)"}));
    mem::ChooseListItem(QMGen2_PanelHandle, PANEL_PORT_CHOICE, 7);
    press(PANEL_CONNECT);

    EXPECT_EQ(controlStates(), kConnectedState);
    EXPECT_EQ(mem::PortOpenCount(1), 0); // not asked
    EXPECT_EQ(mem::PortBaud(7), 2400);   // at the saved 9600 first, where it did not answer
    EXPECT_EQ(setting(QMGEN2_TEST_INFO_COM_PORT), 7);
    EXPECT_FALSE(mem::Enabled(QMGen2_PanelHandle, PANEL_PORT_CHOICE));
    EXPECT_EQ(mem::TextOf(QMGen2_PanelHandle, PANEL_PORT_CHOICE), "/dev/pts/3 (COM7)");
    EXPECT_EQ(mem::TextOf(QMGen2_PanelHandle, PANEL_CONNECTION_INFO), "2400 baud, firmware 2.07.013");

    press(PANEL_DISCONNECT);
    EXPECT_TRUE(mem::Enabled(QMGen2_PanelHandle, PANEL_PORT_CHOICE));
    EXPECT_EQ(mem::TextOf(QMGen2_PanelHandle, PANEL_PORT_CHOICE), "/dev/pts/3 (COM7)"); // still chosen
    EXPECT_EQ(mem::TextOf(QMGen2_PanelHandle, PANEL_CONNECTION_INFO), "");
}
