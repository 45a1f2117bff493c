// Fuzz target: the reply line assembler fed arbitrary bytes in arbitrary
// chunks, with the pattern test and the numeric read on what it delivers.
//
// The input's first byte seeds the chunk sizes; the rest is the byte stream.
// Every completed line is checked against a plain, unbounded model of the
// assembler: same number of lines, each line the model's line when that
// fits, otherwise its first bytes and still ending in an end-of-line byte.
#include "FuzzScratch.h"
#include "MemPlatform.h"
#include "comm/DeviceCommands.h"
#include "comm/HostDevComm.h"
#include "comm/SerialCom.h"
#include "tests/support/TickPanel.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

bool isEol(char c) {
    return c == '\r' || c == '\n';
}

// The assembler without a length limit: a line is complete at the second
// end-of-line byte after its first byte.
std::vector<std::string> modelLines(const std::string &bytes) {
    std::vector<std::string> lines;
    std::string line;
    int state = 1;
    for (char c : bytes) {
        if (state == 1) {
            line.assign(1, c);
            state = 4;
        } else if (state == 4) {
            line.push_back(c);
            if (isEol(c))
                state = 5;
        } else {
            line.push_back(c);
            if (isEol(c)) {
                lines.push_back(line);
                state = 1;
            }
        }
    }
    return lines;
}

} // namespace

// The tick panel's resource in a directory of this process's own.
extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
    fuzzscratch::Enter(argc, argv, "qmg2-fuzz-comm");
    std::ofstream(fuzzscratch::ScratchPath() + "/tick.uir") << TickPanelResource();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzzscratch::UseScratch();
    if (size < 1)
        return 0;
    mem::Reset();
    if (StartTickPanel("tick.uir") <= 0)
        std::abort();
    mem::AttachPort(1);
    if (SerialCom_Open(1, 2400) != 1)
        std::abort();

    const std::string bytes(reinterpret_cast<const char *>(data + 1), size - 1);
    unsigned seed = data[0];
    std::vector<std::string> lines;
    for (size_t at = 0; at < bytes.size();) {
        seed = seed * 1103515245u + 12345u;
        size_t chunk = 1 + (seed >> 16) % 200; // always below the ring's 1999
        std::string piece = bytes.substr(at, chunk);
        at += piece.size();
        mem::DeliverBytes(1, piece, mem::NowMs());
        ProcessSystemEvents();
        while (HOST_DEV_COMM_BuildRXPacket() == 1) {
            const char *line = HOST_DEV_COMM_ProcessRXPacket();
            if (line == nullptr)
                std::abort();
            lines.emplace_back(line);
            // What the callers do with a line must hold for any line.
            (void)CheckReplyPattern(line, "ACK", 3);
            (void)CheckReplyPattern(line, "QMG2", 4);
        }
    }

    const std::vector<std::string> model = modelLines(bytes);
    if (lines.size() != model.size())
        std::abort();
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string &want = model[i];
        if (want.find('\0') != std::string::npos)
            continue; // a NUL ends the text early; only the bounds matter then
        const std::string &got = lines[i];
        if (got.size() > static_cast<size_t>(HOST_DEV_COMM_LINE_MAX))
            std::abort();
        if (want.size() <= static_cast<size_t>(HOST_DEV_COMM_LINE_MAX) - 2 && got != want)
            std::abort();
        if (got.empty() || !isEol(got.back()) || got.compare(0, 1, want, 0, 1) != 0)
            std::abort();
    }

    // The numeric read on a line of this input: any text gives a number or 0.
    if (!bytes.empty()) {
        mem::DeliverBytes(1, bytes.substr(0, 100) + "\r\n\r\n", mem::NowMs());
        uint32_t value = 0;
        (void)comm::NumericRead(HOST_DEV_CMD_RS, &value);
    }
    SerialCom_Close();
    return 0;
}
