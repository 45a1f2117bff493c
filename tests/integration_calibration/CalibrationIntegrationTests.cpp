// The real program on Qt with the simulator: the operator connects, runs the
// blank calibration, then the solution calibration with 14.9 mA, and quits;
// the simulator saves both settings, and a certificate of each run lies in
// the certificate storage location, read back with pdftotext.
#include "CommandOutput.h"
#include "ProgramTexts.h"
#include "QtProgramRig.h"
#include "console/QMGen2Main.h"
#include "platform/ui.h"
#include "records/CalibrationCertificate.h"
#include "records/CalibrationRecord.h"
#include "testinfo/QMGen2TestInfo.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

using namespace rig;

namespace {

constexpr int tickMs = 20;         // one program second
constexpr int deadlineMs = 120000; // the whole script, real time
const QColor green(0x00, 0xFF, 0x00);

// The certificate files in `directory`, sorted by name (so by number).
std::vector<std::string> Certificates(const std::string &directory) {
    std::vector<std::string> out;
    for (const auto &entry : std::filesystem::directory_iterator(directory))
        if (entry.path().filename().string().rfind(CALIBRATION_CERTIFICATE_PREFIX, 0) == 0)
            out.push_back(entry.path().string());
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace

using CalibrationIntegration = StationTest<tickMs>;

TEST_F(CalibrationIntegration, BlankThenSolutionCalibrationWithTheSimulator) {
    TestWorkDir &work = *dir;
    // The saved port is tried first, so no system port is ever opened.
    ASSERT_NO_FATAL_FAILURE(SaveSettings(1, 2400));
    const std::string certificates = work.file("certificates");
    std::filesystem::create_directory(certificates);
    const std::string zoe = "Zo\xC3\xAB \xC3\x85ngstr\xC3\xB6m";
    ASSERT_EQ(QMGEN2_Test_Info_SaveItemValue(QMGEN2_TEST_INFO_CERTIFICATE_LOCATION, 0, certificates.c_str()),
              1);
    ASSERT_EQ(QMGEN2_Test_Info_SaveItemValue(QMGEN2_TEST_INFO_OPERATOR_NAME, 0, zoe.c_str()), 1);
    ASSERT_EQ(QMGEN2_Test_Info_SaveItemValue(QMGEN2_TEST_INFO_PRODUCT_NAME, 0, "QM Gen2 pH"), 1);
    ASSERT_EQ(QMGEN2_Test_Info_SaveItemValue(QMGEN2_TEST_INFO_PART_NUMBER, 0, "QM2-100"), 1);
    const QMGen2TestInfoChange meter[] = {
        {QMGEN2_TEST_INFO_ITEM_COUNT + QMGEN2_TEST_INFO_LINE_REFERENCE_ID, 0, "DMM-3"},
        {QMGEN2_TEST_INFO_ITEM_COUNT + QMGEN2_TEST_INFO_LINE_REFERENCE_DUE, 0, "2030-06-30"}};
    ASSERT_EQ(QMGEN2_Test_Info_SaveStationValues(meter, 2), 1);

    QApplication app(ProgramArgc(), ProgramArgv());
    Sim sim(work, 1);
    ASSERT_TRUE(sim.ready()) << sim.output();

    QString entryAtStart;
    QColor blankLed, solutionLed;
    Script op(
        {
            {"main panel up", PanelUp,
             [&] {
                 entryAtStart = qobject_cast<QLineEdit *>(Control(PANEL_SOLUTION_CURRENT))->text();
                 Click(PANEL_CONNECT);
             }},
            // A barcode scanner is a keyboard: it types the code and Enter.
            // The unit before was scanned already; the next scan replaces its
            // number, and both runs take it.
            {"connected", [] { return Messages() == kConnectedText; },
             [] {
                 QWidget *serial = Control(PANEL_SERIAL_NUMBER);
                 serial->setFocus();
                 QTest::keyClicks(serial, "SN-0041");
                 QTest::keyClick(serial, Qt::Key_Return);
                 QTest::keyClicks(serial, "SN-0042-B");
                 QTest::keyClick(serial, Qt::Key_Enter);
             }},
            {"serial number scanned",
             [] { return Messages() == "Serial number SN-0042-B: the next calibrations are of this unit."; },
             [] { Click(PANEL_BLANK_CAL); }},
            {"blank calibration done", [] { return Messages() == kBlankDoneText; },
             [&] {
                 blankLed = LedColour(PANEL_BLANK_CAL_LED);
                 QLineEdit *entry = qobject_cast<QLineEdit *>(Control(PANEL_SOLUTION_CURRENT));
                 entry->clear();
                 QTest::keyClicks(entry, "14.9");
                 Click(PANEL_SOLUTION_CAL);
             }},
            {"solution calibration done", [] { return Messages() == kSolutionDoneText; },
             [&] {
                 solutionLed = LedColour(PANEL_SOLUTION_CAL_LED);
                 Click(PANEL_QUIT);
             }},
        },
        deadlineMs);

    EXPECT_EQ(QMGen2_Main(ProgramArgc(), ProgramArgv()), 0);

    EXPECT_TRUE(op.finished()) << "stuck at: " << op.stuckAt();
    EXPECT_EQ(entryAtStart, "14.90");
    EXPECT_EQ(blankLed, green);
    EXPECT_EQ(solutionLed, green);
    EXPECT_NE(work.read(kSettingsFile).find("Solution Current (mA): 14.899000\r\n"), std::string::npos);

    ASSERT_TRUE(sim.stop());
    const std::string simOutput = sim.output();
    // The model's readings decide how many steps each calibration takes; the
    // shape of the exchange is fixed: set-up, then one RS after every step
    // (no command sent twice, so no wait ran into its time-out), then SV=
    // and its read-back.
    std::vector<std::string> commands = sim.lines("RX ");
    const std::vector<std::string> readBack = {"RS", "RS", "RS"};
    const auto sv1 = std::find(commands.begin(), commands.end(), "SV=1");
    ASSERT_NE(sv1, commands.end()) << simOutput;
    ASSERT_GE(commands.end() - sv1, 4) << simOutput;
    EXPECT_TRUE(std::equal(readBack.begin(), readBack.end(), sv1 + 1)) << simOutput;
    ASSERT_GE(commands.size(), 3u);
    EXPECT_TRUE(std::equal(readBack.begin(), readBack.end(), commands.end() - 3)) << simOutput;
    const std::vector<std::string> blank(commands.begin(), sv1 + 1);
    const std::vector<std::string> solution(sv1 + 4, commands.end() - 3);
    const std::vector<std::string> blankStart = {"PC2DEV", "VER", "SDP=2", "IDP=64", "SDP=1", "RS"};
    const std::vector<std::string> solutionStart = {"GB", "SDP=2", "RS"};
    ASSERT_GE(blank.size(), blankStart.size() + 1);
    ASSERT_GE(solution.size(), solutionStart.size() + 1);
    EXPECT_TRUE(std::equal(blankStart.begin(), blankStart.end(), blank.begin())) << simOutput;
    EXPECT_TRUE(std::equal(solutionStart.begin(), solutionStart.end(), solution.begin())) << simOutput;
    EXPECT_EQ(solution.back(), "SV=2");
    auto stepsThenReadings = [](std::vector<std::string>::const_iterator from,
                                std::vector<std::string>::const_iterator to) {
        for (auto it = from; it != to; it += 2)
            if (it + 1 == to || (it->rfind("IDP=", 0) != 0 && it->rfind("DDP=", 0) != 0) || it[1] != "RS")
                return false;
        return true;
    };
    EXPECT_TRUE(stepsThenReadings(blank.begin() + static_cast<long>(blankStart.size()), blank.end() - 1))
        << simOutput;
    EXPECT_TRUE(
        stepsThenReadings(solution.begin() + static_cast<long>(solutionStart.size()), solution.end() - 1))
        << simOutput;

    // The device saved a blank reading of 30 or less, and a solution reading
    // in the band of 14.9 mA with its blank value 25: 612 to 732.
    const std::vector<std::string> saved = sim.lines("SAVED ");
    ASSERT_EQ(saved.size(), 2u) << simOutput;
    int blankReading = -1, solutionReading = -1;
    EXPECT_EQ(std::sscanf(saved[0].c_str(), "SV=1 reading=%d", &blankReading), 1) << saved[0];
    EXPECT_EQ(std::sscanf(saved[1].c_str(), "SV=2 reading=%d", &solutionReading), 1) << saved[1];
    EXPECT_GE(blankReading, 0);
    EXPECT_LE(blankReading, 30);
    EXPECT_GE(solutionReading, 612);
    EXPECT_LE(solutionReading, 732);

    // One certificate per run, its text real text: the number, the station,
    // the instrument, the operator's name outside ASCII, the blank's as-left
    // reading as the device saved it, and the verdict.
    const std::vector<std::string> pages = Certificates(certificates);
    ASSERT_EQ(pages.size(), 2u);
    const std::string blankPage = PdfText(pages[0], true);
    const std::string solutionPage = PdfText(pages[1], true);
    const std::string number =
        std::filesystem::path(pages[0]).stem().string().substr(sizeof CALIBRATION_CERTIFICATE_PREFIX - 1);
    EXPECT_EQ(number.substr(number.size() - 5), "-0001");
    for (const std::string &expected :
         {std::string("Calibration Certificate"), number, std::string("COM1"), std::string("1.40"), zoe,
          std::string("QM Gen2 pH"), std::string("QM2-100"), std::string("Blank calibration"),
          std::string("Reading 0 to 30 counts"),
          std::string(" ") + std::to_string(blankReading) + " counts: in tolerance", std::string("PASS")})
        EXPECT_NE(blankPage.find(expected), std::string::npos) << expected << " in\n" << blankPage;
    for (const std::string &expected :
         {std::string("Solution calibration"), std::string("612 to 732 counts"), std::string("14.90 mA"),
          std::string("25 counts"), std::string("% of the 16 mA span"),
          std::string("DMM-3, calibration due 2030-06-30")})
        EXPECT_NE(solutionPage.find(expected), std::string::npos) << expected << " in\n" << solutionPage;
    const std::string record = work.read("certificates/" + std::string(CALIBRATION_RECORD_FILE_NAME));
    EXPECT_NE(record.find("," + number + ","), std::string::npos) << record;
    // Both rows and both pages name the unit by the number scanned last.
    size_t rowsWithSerial = 0;
    for (size_t at = record.find(",2.07.013,SN-0042-B,"); at != std::string::npos;
         at = record.find(",2.07.013,SN-0042-B,", at + 1))
        ++rowsWithSerial;
    EXPECT_EQ(rowsWithSerial, 2u) << record;
    for (const std::string *page : {&blankPage, &solutionPage})
        EXPECT_NE(page->find("SN-0042-B"), std::string::npos) << *page;
    if (const char *keep = std::getenv("QMG2_KEEP_CERTIFICATES")) // for the README's picture
        for (const std::string &page : pages)
            std::filesystem::copy_file(
                page, std::string(keep) + "/" + std::filesystem::path(page).filename().string(),
                std::filesystem::copy_options::overwrite_existing);
}
