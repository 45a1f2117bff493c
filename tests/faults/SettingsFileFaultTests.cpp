// Bad settings files, at the level of the whole program: it starts, the
// entry shows what the file yields, Connect finds the device (at 2400 baud
// when the file gives nothing better), and the file on disk is left as the
// settings module's rules say. Read-only cases run the program in a child
// that file permissions bind (the tests run as root).
#include "FaultFixture.h"

#include "MemPlatform.h"
#include "Unprivileged.h"
#include "console/QMGen2Main.h"
#include "platform/ui.h"

#include <csignal>
#include <filesystem>
#include <functional>
#include <random>
#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

const std::string kTitle = "QMG2 Test Information\r\n\r\n";
const std::string kParticulars = "Operator's Name: Ann\r\nCertificate Storage Location: C:\\certs\r\n"
                                 "Product's Name: QMG2\r\nPart Number: 77-1\r\n";
const std::string kCurrents = "Blank Current (mA): 4.0\r\nSolution Current (mA): 12.5\r\n";
// A file as the program writes it, with a remembered port that leads
// nowhere (port 0): only the scan can find the device.
const std::string kNoPort = kTitle + "Com Port: 0\r\nBaud Rate: 9600\r\n" + kParticulars + kCurrents;

// Bytes of no meaning, NUL bytes among them, the same every run.
std::string Garbage(size_t n) {
    std::string bytes(n, '\0');
    unsigned seed = 12345;
    for (char &b : bytes) {
        seed = seed * 1103515245u + 12345u;
        b = static_cast<char>(seed >> 23);
    }
    return bytes;
}

// What the operator sees after start-up and after Connect, and what the
// device received.
struct Seen {
    std::string entry;
    std::string message;
    std::string states;
    std::string heard = "PC2DEV VER";
    bool operator==(const Seen &) const = default;
};

std::ostream &operator<<(std::ostream &out, const Seen &s) {
    return out << "entry \"" << s.entry << "\", message \"" << s.message << "\", controls " << s.states
               << ", device heard " << s.heard;
}

const Seen kConnectedFromScratch = {"", kConnectedText, kConnectedState};
const Seen kConnectedAt12_5 = {"12.50", kConnectedText, kConnectedState};

struct SettingsCase {
    const char *name;
    std::function<void(const TestWorkDir &)> arrange; // the file (or what stands in its place)
    bool unprivileged;                                // run the program as a user the modes bind
    Seen seen;
    std::function<std::string(const std::string &before)> after; // the file's content afterwards
};

std::string Unchanged(const std::string &before) {
    return before;
}

void Write(const TestWorkDir &dir, const std::string &content) {
    dir.write(kSettingsFile, content);
}

// Ten megabytes of other lines, then the items with a remembered port.
std::string TenMegabytes() {
    std::string filler;
    for (int i = 0; filler.size() < 10'000'000; i++)
        filler += "Filler line " + std::to_string(i) + "\r\n";
    return kTitle + filler + "Com Port: 3\r\nBaud Rate: 2400\r\n" + kParticulars + kCurrents;
}

const SettingsCase settingsCases[] = {
    // No key can be read: the entry stays empty, the scan finds the device,
    // and the saves append their lines, each on a line of its own, to the
    // text before the first NUL.
    {"BinaryGarbage", [](const TestWorkDir &d) { Write(d, Garbage(4096)); }, false, kConnectedFromScratch,
     [](const std::string &before) {
         std::string text = before.substr(0, before.find('\0'));
         if (!text.empty() && text.back() != '\r' && text.back() != '\n')
             text += "\r\n"; // the first append ends the last line
         return text + "Baud Rate: 2400\r\nCom Port: 3\r\n";
     }},
    // Larger than the format holds: read as an unreadable file (nothing
    // known, the scan finds the device) and left byte for byte.
    {"TenMegabytes", [](const TestWorkDir &d) { Write(d, TenMegabytes()); }, false, kConnectedFromScratch,
     Unchanged},
    // A NUL ends the text: nothing after it is read, and the first save
    // keeps only the text before it, so the lines after it are lost.
    {"NulByteAfterTheTitle",
     [](const TestWorkDir &d) { Write(d, kTitle + '\0' + kNoPort.substr(kTitle.size())); }, false,
     kConnectedFromScratch,
     [](const std::string &) { return kTitle + "Baud Rate: 2400\r\nCom Port: 3\r\n"; }},
    // NUL bytes after the last line (left by a crash on some file systems):
    // everything is read, and the first save drops the padding.
    {"NulPaddingAtTheEnd", [](const TestWorkDir &d) { Write(d, kNoPort + std::string(4096, '\0')); }, false,
     kConnectedAt12_5,
     [](const std::string &) {
         return kTitle + "Com Port: 3\r\nBaud Rate: 2400\r\n" + kParticulars + kCurrents;
     }},
    // Lines of 2,000 characters: a line before a saved item's line is
    // written again cut to 499 characters; lines after it are kept whole.
    {"LinesOf2000Characters",
     [](const TestWorkDir &d) {
         Write(d, std::string(2000, 'T') + "\r\n\r\nCom Port: 0\r\nBaud Rate: 9600\r\nOperator's Name: " +
                      std::string(2000, 'n') + "\r\n" + kCurrents);
     },
     false, kConnectedAt12_5,
     [](const std::string &) {
         return std::string(499, 'T') +
                "\r\n\r\nCom Port: 3\r\nBaud Rate: 2400\r\nOperator's Name: " + std::string(2000, 'n') +
                "\r\n" + kCurrents;
     }},
    // Nothing can be read or written; the directory stays as it is.
    {"DirectoryInTheFilesPlace", [](const TestWorkDir &d) { fs::create_directory(d.file(kSettingsFile)); },
     false, kConnectedFromScratch, [](const std::string &) { return std::string(); }},
    // Read, but not replaced: the saves change nothing.
    {"ReadOnlyFile",
     [](const TestWorkDir &d) {
         Write(d, kNoPort);
         fs::permissions(d.file(kSettingsFile),
                         fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
         fs::permissions(d.path(), fs::perms::all);
     },
     true, kConnectedAt12_5, Unchanged},
    {"ReadOnlyDirectory",
     [](const TestWorkDir &d) {
         Write(d, kNoPort);
         fs::permissions(d.file(kSettingsFile), fs::perms::all);
         fs::permissions(d.path(), fs::perms::all & ~(fs::perms::owner_write | fs::perms::group_write |
                                                      fs::perms::others_write));
     },
     true, kConnectedAt12_5, Unchanged},
    // The file cannot be created: nothing is read, and none appears.
    {"ReadOnlyDirectoryWithoutTheFile",
     [](const TestWorkDir &d) {
         fs::permissions(d.path(), fs::perms::all & ~(fs::perms::owner_write | fs::perms::group_write |
                                                      fs::perms::others_write));
     },
     true, kConnectedFromScratch, [](const std::string &) { return std::string(); }},
};

// Test names say which case ran; no need to print its bytes.
void PrintTo(const SettingsCase &c, std::ostream *out) {
    *out << c.name;
}

class SettingsFileTest : public FaultTest, public ::testing::WithParamInterface<SettingsCase> {
  protected:
    // Start-up, then Connect, in this process; what the operator saw.
    Seen startAndConnect() {
        if (QMGen2_StartUp(1, argv) != 1)
            return {"(no start-up)", "", ""};
        started = true;
        Seen seen;
        seen.entry = solutionEntry();
        press(PANEL_CONNECT);
        seen.message = messages();
        seen.states = controlStates();
        seen.heard.clear();
        for (const std::string &command : devices.back()->commands())
            seen.heard += (seen.heard.empty() ? "" : " ") + command;
        return seen;
    }

    // The same in a child bound by file permissions; what it saw comes back
    // through a pipe.
    Seen startAndConnectUnprivileged() {
#ifdef _WIN32
        return startAndConnect(); // the read-only attribute binds this process already
#else
        int pipeEnds[2];
        if (pipe(pipeEnds) != 0)
            return {"(no pipe)", "", ""};
        const int result = RunUnprivileged([&] {
            const Seen seen = startAndConnect();
            const std::string report =
                seen.entry + '\n' + seen.message + '\n' + seen.states + '\n' + seen.heard + '\n';
            return write(pipeEnds[1], report.data(), report.size()) == static_cast<ssize_t>(report.size())
                       ? 0
                       : 1;
        });
        close(pipeEnds[1]);
        std::string report;
        char buffer[256];
        for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
            report.append(buffer, static_cast<size_t>(n));
        close(pipeEnds[0]);
        if (result != 0)
            return {"(child failed)", "", ""};
        std::vector<std::string> fields;
        for (size_t at = 0, end; (end = report.find('\n', at)) != std::string::npos; at = end + 1)
            fields.push_back(report.substr(at, end - at));
        if (fields.size() != 4)
            return {"(bad report)", report, ""};
        return {fields[0], fields[1], fields[2], fields[3]};
#endif
    }

    void TearDown() override {
        fs::permissions(dir->path(), fs::perms::owner_all, fs::perm_options::add);
        FaultTest::TearDown();
    }

    char name[16] = "QuillmereGen2";
    char *argv[2] = {name, nullptr};
};

} // namespace

TEST_P(SettingsFileTest, ProgramStartsAndConnectsAndTheFileIsLeftByItsRules) {
    const SettingsCase &c = GetParam();
    if (!kReadOnlyDirectories && std::string(c.name).rfind("ReadOnlyDirectory", 0) == 0)
        GTEST_SKIP() << kNoReadOnlyDirectories;
    c.arrange(*dir);
    const std::string before = settings();
    qmg2sim::DeviceConfig config;
    config.answersAtBaud = 2400; // found only at the baud rate in use
    attachDevice(3, config);

    const Seen seen = c.unprivileged ? startAndConnectUnprivileged() : startAndConnect();

    EXPECT_EQ(seen, c.seen);
    const std::string after = settings();
    EXPECT_TRUE(after == c.after(before)) << "the file holds " << after.size() << " bytes";
    if (std::string(c.name) == "DirectoryInTheFilesPlace") {
        EXPECT_TRUE(fs::is_directory(dir->file(kSettingsFile)));
    } else if (c.after(before).empty()) {
        EXPECT_FALSE(fs::exists(dir->file(kSettingsFile)));
    }
    // No temporary file is left behind.
    for (const fs::directory_entry &entry : fs::directory_iterator(dir->path()))
        EXPECT_TRUE(entry.path().extension() != ".tmp") << entry.path();
}

INSTANTIATE_TEST_SUITE_P(Cases, SettingsFileTest, ::testing::ValuesIn(settingsCases), ParamName);

#ifndef _WIN32
namespace {
char childName[] = "QuillmereGen2";
char *childArgv[] = {childName, nullptr};
} // namespace
#endif

// Killed while it writes the settings file (the operator's entry is stored
// at every press): each kill leaves the old or the new content whole, and
// the next start reads it and connects. An interrupted write may leave its
// hidden temporary file beside the settings file; nothing reads it.
TEST_F(FaultTest, KilledWhileSavingLeavesAWholeFileAndTheNextStartWorks) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no fork: the child that is killed mid-write must share this process's "
                    "program state";
#else
    std::string tail;
    while (tail.size() < 4500) // as long as the file may be, so that kills land inside writes
        tail += "Filler line\r\n";
    auto withCurrent = [&](const std::string &mA) {
        return kTitle + "Com Port: 1\r\nBaud Rate: 2400\r\n" + kParticulars +
               "Blank Current (mA): 4.0\r\nSolution Current (mA): " + mA + "\r\n" + tail;
    };
    const std::string initial = withCurrent("12.5"), one = withCurrent("5.500000"),
                      two = withCurrent("5.599000");
    writeSettings(initial);
    attachDevice(1);

    std::mt19937 random(20240611);
    for (int round = 0; round < 40; round++) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (QMGen2_StartUp(1, childArgv) != 1)
                _exit(1);
            press(PANEL_CONNECT);
            for (int i = 0;; i++) { // out of range: stored, then a popup
                typeSolutionCurrent(i % 2 ? "5.5" : "5.6");
                press(PANEL_SOLUTION_CAL);
            }
        }
        usleep(random() % 30000);
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        const std::string now = settings();
        ASSERT_TRUE(now == initial || now == one || now == two)
            << "round " << round << ": " << now.size() << " bytes";
    }

    ASSERT_NO_FATAL_FAILURE(startUp());
    const std::string entry = solutionEntry();
    EXPECT_TRUE(entry == "12.50" || entry == "5.50" || entry == "5.60") << entry;
    press(PANEL_CONNECT);
    EXPECT_EQ(messages(), kConnectedText);
    for (const fs::directory_entry &e : fs::directory_iterator(dir->path())) {
        const std::string name = e.path().filename().string();
        const bool leftOver =
            name.rfind(std::string(".") + kSettingsFile + ".", 0) == 0 && e.path().extension() == ".tmp";
        const bool sessionLog = name == "QuillmereGen2.log";
        // The runs' records keep the station's key and what waits for the folder (C:\certs is none here);
        // a kill while one of them is written (the key made on first use, the journal replaced) may
        // leave its temporary file, as for the settings file.
        const bool stations =
            name.rfind("QMG2_", 0) == 0 || (name.rfind(".QMG2_", 0) == 0 && e.path().extension() == ".tmp");
        EXPECT_TRUE(name == kSettingsFile || e.path().extension() == ".uir" || leftOver || sessionLog ||
                    stations)
            << name;
    }
#endif
}
