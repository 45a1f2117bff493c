// CommandOutput.h - what a command prints, for the tests that check the
// output of another tool (pdftotext, pdfinfo, qmg2-sim --help). POSIX.
#pragma once

#include <array>
#include <cstdio>
#include <string>

// The whole standard output of `command`, run by the shell ("" when it could
// not be started). *status, when given, gets pclose's result (-1 when the
// command could not be started).
inline std::string CommandOutput(const std::string &command, int *status = nullptr) {
    std::string out;
    std::FILE *pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        if (status != nullptr)
            *status = -1;
        return out;
    }
    std::array<char, 4096> chunk{};
    for (size_t n; (n = std::fread(chunk.data(), 1, chunk.size(), pipe)) > 0;)
        out.append(chunk.data(), n);
    const int closed = pclose(pipe);
    if (status != nullptr)
        *status = closed;
    return out;
}

// The text of the PDF file `path` as pdftotext extracts it, in UTF-8; with
// `layout` the page's columns stay side by side on a line.
inline std::string PdfText(const std::string &path, bool layout) {
    return CommandOutput(std::string("pdftotext -enc UTF-8 ") + (layout ? "-layout " : "") + "'" + path +
                         "' - 2>/dev/null");
}
