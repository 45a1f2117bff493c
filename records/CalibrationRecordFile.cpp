// CalibrationRecordFile.cpp - reads the calibration record back, and the
// anchor of the chain that the next row goes on from.
#include "records/CalibrationRecordFile.h"

#include "genutil/GenUtil.h"
#include "platform/files.h"

#include <string>

std::string CalibrationRecord_Sha256(const char *bytes, size_t count) {
    char hex[65];
    GEN_UTIL_Sha256Hex(bytes, count, hex);
    return hex;
}

std::string CalibrationRecord_PathIn(const char *folder, const std::string &name) {
    std::string path(std::string(folder).size() + name.size() + 2, '\0');
    if (PathIn(path.data(), path.size(), folder, name.c_str()) != 1)
        return "";
    path.resize(std::string(path.c_str()).size());
    return path;
}

int CalibrationRecord_Read(const char *path, CalibrationRecordText &text) {
    text = CalibrationRecordText{};
    const int file = CVI_OpenFile(path, VAL_READ_ONLY);
    if (file < 0 && FileFailureKind() == FILE_FAILURE_MISSING) {
        ClearFileFailure(); // no record yet is no failure
        return 0;
    }
    if (file < 0)
        return -1;
    char piece[65536];
    long long got = 0;
    while ((got = CVI_ReadFile(file, piece, sizeof piece)) > 0)
        text.bytes.append(piece, static_cast<size_t>(got));
    CVI_CloseFile(file);
    if (got < 0)
        return -1;
    CalibrationRecord_Split(text.bytes, text.entries);
    return 1;
}

std::string CalibrationRecord_LineEndBefore(const std::string &bytes) {
    if (bytes.empty() || bytes.back() == '\n')
        return "";
    return bytes.back() == '\r' ? "\n" : "\r\n";
}

std::string CalibrationRecord_ChainAnchor(const CalibrationRecordText &text, const char *header) {
    if (text.entries.size() > 1 && CalibrationRecord_IsChained(text.entries.back()))
        return CalibrationRecord_Field(text.entries.back(), CALIBRATION_RECORD_ROW_HASH);
    const std::string before =
        text.bytes.empty() ? std::string(header) : text.bytes + CalibrationRecord_LineEndBefore(text.bytes);
    return CalibrationRecord_Sha256(before.data(), before.size());
}
