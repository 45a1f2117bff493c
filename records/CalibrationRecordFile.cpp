// CalibrationRecordFile.cpp - reads the calibration record for what the
// next row goes on from: its layout, the chain at its end, the last
// sequence number and the day's certificate numbers.
#include "records/CalibrationRecordFile.h"

#include "platform/files.h"
#include "programstate/QMGen2Texts.h"
#include "records/CalibrationCertificate.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

// `text` is the format itself and `path` fills its %s. The buffer holds both lengths plus the
// terminator, which is enough for a text with one %s, since the two characters of the %s drop out.
std::string Formatted(const char *text, const char *path) {
    std::vector<char> line(std::string(text).size() + std::string(path).size() + 1);
    std::snprintf(line.data(), line.size(), text, path);
    return line.data();
}

// The number in a field of digits alone, without a zero in front; -1 for any other text.
long long SequenceOf(const std::string &field) {
    // At most 15 digits go on to std::stoll, so it cannot overflow a long long and throw. "0" and
    // "007" both give -1, so a sequence has just one spelling.
    if (field.empty() || field.size() > 15 || field[0] == '0' ||
        field.find_first_not_of("0123456789") != std::string::npos)
        return -1;
    return std::stoll(field);
}

} // namespace

// Returns "" when PathIn does not report 1; CalibrationRecord_WriteRun takes that as no lock and
// writes nothing. The buffer has two characters more than folder and name together, for a
// separator and the terminating NUL.
std::string CalibrationRecord_PathIn(const char *folder, const std::string &name) {
    std::string path(std::string(folder).size() + name.size() + 2, '\0');
    if (PathIn(path.data(), path.size(), folder, name.c_str()) != 1)
        return "";
    // Cuts the string at the first NUL; the unused rest of the buffer would otherwise stay part of
    // the path when it is compared or extended.
    path.resize(std::string(path.c_str()).size());
    return path;
}

// All or nothing: `text` is filled only when 1 is returned. A result of 0 or below from Open is
// handed on as it is, with `text` empty.
int CalibrationRecord_Read(const char *path, CalibrationRecordText &text) {
    text = CalibrationRecordText{};
    CalibrationRecordReader reader;
    const int opened = reader.Open(path);
    if (opened <= 0)
        return opened;
    bool tooLong = false;
    const int read = reader.ForEachLine([&](const CalibrationRecordLine &line) {
        // Once set, the flag stays set, so a short line after the one that broke the limit is not
        // added behind a gap.
        tooLong = tooLong || text.bytes.size() + line.raw.size() > CALIBRATION_RECORD_MAX_LINE * 1024;
        if (!tooLong)
            text.bytes += line.raw;
    });
    if (read < 0 || tooLong) {
        text = CalibrationRecordText{};
        return -1;
    }
    CalibrationRecord_Split(text.bytes, text.entries);
    return 1;
}

std::string CalibrationRecord_Sha256(const char *bytes, size_t count) {
    return RecordChain_Hash(bytes, count);
}

std::string CalibrationRecord_LineEndBefore(const std::string &bytes) {
    if (bytes.empty() || bytes.back() == '\n')
        return "";
    // A lone CR at the end needs only its LF: "a,b" gets CR LF, while "a,b" with a CR gets LF, so
    // no second CR slips in.
    return bytes.back() == '\r' ? "\n" : "\r\n";
}

long long CalibrationRecord_SequenceField(const std::string &field) {
    return SequenceOf(field);
}

// Reads the record once and gathers in `state` what WriteLocked needs for the next row. A file
// that does not exist is a success with state.found false, which makes the caller start with a
// header. Failures are negative, and CalibrationRecord_ScanFailureText puts them into words.
int CalibrationRecord_Scan(const char *path, const std::string &day, CalibrationRecordState &state) {
    state = CalibrationRecordState{};
    CalibrationRecordReader reader;
    const int opened = reader.Open(path);
    if (opened <= 0 || opened == -2)
        return opened == 0 ? 1 : opened;
    bool first = true, record = true;
    CalibrationRecordLayout layout;
    const int read = reader.ForEachLine([&](const CalibrationRecordLine &line) {
        if (!record)
            return;
        CalibrationRecordLayout header, row;
        const int isHeader = CalibrationRecord_HeaderLayout(line, header);
        if (first) {
            first = false;
            record = isHeader == 1;
            if (!record)
                return;
        }
        // A header further down replaces the layout, so each row is read by the columns of the
        // nearest header above it. The header line itself still goes into the chain below.
        if (isHeader == 1) {
            layout = header;
        } else if (CalibrationRecord_RowLink(layout, line, row)) {
            // A linked row enters the chain by its row hash alone; the return at the end of this
            // branch keeps its raw bytes from being passed as well.
            RecordChain_Linked(state.chain,
                               CalibrationRecord_FieldAt(line, row.at[CALIBRATION_RECORD_ROW_HASH]));
            if (layout.current) {
                const long long sequence =
                    SequenceOf(CalibrationRecord_FieldAt(line, row.at[CALIBRATION_RECORD_SEQUENCE]));
                if (sequence > state.lastSequence)
                    state.lastSequence = sequence;
            }
            std::string itsDay;
            const long long number = CalibrationCertificate_ParseNumber(
                CalibrationRecord_FieldAt(line, row.at[CALIBRATION_RECORD_CERTIFICATE]), itsDay);
            // ParseNumber gives an empty day for a text that is no number, so an empty `day` must
            // not be compared with it. With day "20261231", the field "QMG2-20261231-0007" raises
            // highestOfDay to 7 if it was lower.
            if (!day.empty() && itsDay == day && number > state.highestOfDay)
                state.highestOfDay = number;
            return;
        } else if (!line.overlong) {
            // A row without the chain (an older version's, or one whose chain was taken off) still holds its
            // number.
            std::string itsDay;
            const long long number = CalibrationCertificate_ParseNumber(
                CalibrationRecord_FieldAt(line, layout.at[CALIBRATION_RECORD_CERTIFICATE]), itsDay);
            if (!day.empty() && itsDay == day && number > state.highestOfDay)
                state.highestOfDay = number;
        }
        // Headers, rows without a link and overlong lines are taken into the chain as raw bytes,
        // so the next linked row's previous hash covers them too.
        RecordChain_Pass(state.chain, line.raw.data(), line.raw.size());
    });
    if (read < 0)
        return -1;
    if (!record)
        return -3;
    // An empty file counts as not found, so it gets a header like a new one.
    state.found = reader.Size() > 0;
    state.layout = layout;
    const std::string &tail = reader.Tail();
    if (!tail.empty() && tail.back() != '\n')
        state.lineEnd = tail.back() == '\r' ? "\n" : "\r\n";
    // The missing line end is hashed as if it were already in the file, because it will stand
    // there before the new row; without it the new row's previous hash would not match the file.
    RecordChain_Pass(state.chain, state.lineEnd.data(), state.lineEnd.size());
    return 1;
}

// Any result other than -2 and -3 is explained by the file layer's last failure, so call this
// before another file operation clears or replaces it.
std::string CalibrationRecord_ScanFailureText(int result, const char *path) {
    if (result == -2)
        return Formatted(QMGEN2_TEXT_RECORD_TOO_BIG, path);
    if (result == -3)
        return Formatted(QMGEN2_TEXT_NOT_A_RECORD, path);
    return FileFailureKind() != FILE_FAILURE_NONE ? FileFailureText()
                                                  : Formatted("%s could not be read.", path);
}

// Returns 1 with the anchors, 0 when there is no file, or a negative value; in the last two cases
// `anchors` is empty and `why` is set. One bad line discards the whole list.
int CalibrationRecord_ReadAnchors(const char *path, std::vector<CalibrationRecordAnchor> &anchors,
                                  std::string &why) {
    anchors.clear();
    why.clear();
    CalibrationRecordReader reader;
    const int opened = reader.Open(path);
    if (opened <= 0) {
        why = opened == 0 ? Formatted("%s does not exist.", path) : FileFailureText();
        return opened;
    }
    long long number = 0;
    bool bad = false;
    // Lines split as text, not as CSV: a folder may hold quotes and commas.
    std::string text;
    const int read = reader.ForEachLine([&](const CalibrationRecordLine &line) {
        // Counted before anything is skipped, so the number in `why` is the line's place in the
        // file, comments and blank lines included.
        ++number;
        if (bad || line.overlong || line.Blank() || line.raw[0] == '#')
            return;
        text = line.raw.substr(0, line.contentEnd);
        const size_t space = text.find(' ');
        // Only the first two spaces separate fields, so a folder may hold spaces itself: "12 HASH
        // D:\My Records" gives sequence 12 and folder "D:\My Records".
        const size_t second = space == std::string::npos ? std::string::npos : text.find(' ', space + 1);
        CalibrationRecordAnchor anchor;
        anchor.sequence = CalibrationRecord_SequenceField(text.substr(0, space));
        anchor.hash = space == std::string::npos ? "" : text.substr(space + 1, second - space - 1);
        anchor.folder = second == std::string::npos ? "" : text.substr(second + 1);
        if (anchor.sequence < 1 || !RecordChain_IsHash(anchor.hash) ||
            anchors.size() >= static_cast<size_t>(CALIBRATION_RECORD_MAX_ANCHORS)) {
            why = std::string(path) + ", line " + std::to_string(number) +
                  ": not an anchor (a sequence number, a space, a row hash, a space and the folder).";
            bad = true;
            return;
        }
        anchors.push_back(anchor);
    });
    if (read < 0 || bad) {
        if (!bad)
            why = FileFailureText();
        anchors.clear();
        return -1;
    }
    return 1;
}

// Rewrites the whole anchors file with one line for `folder`. WriteLocked calls this after the row
// is in and ignores the result, so a failure here does not undo the row.
int CalibrationRecord_KeepAnchor(const char *folder, long long sequence, const std::string &hash) {
    std::vector<CalibrationRecordAnchor> anchors;
    std::string why;
    if (CalibrationRecord_ReadAnchors(CALIBRATION_RECORD_ANCHORS_FILE_NAME, anchors, why) < 0)
        anchors.clear(); // a damaged file is replaced by what is known now
    std::string text = "# The last row this station wrote to each records folder: sequence number, row hash, "
                       "folder (QuillmereGen2 --verify-records FOLDER --anchors FILE)\n";
    // Folders are compared as exact text, so two spellings of one directory keep a line each.
    for (const CalibrationRecordAnchor &anchor : anchors)
        if (anchor.folder != folder)
            text += std::to_string(anchor.sequence) + " " + anchor.hash + " " + anchor.folder + "\n";
    text += std::to_string(sequence) + " " + hash + " " + folder + "\n";
    const int file = CVI_OpenFile(CALIBRATION_RECORD_ANCHORS_FILE_NAME, VAL_WRITE_TRUNCATE);
    if (file < 0)
        return -1;
    const bool written = CVI_WriteFile(file, text.data(), static_cast<long long>(text.size())) ==
                         static_cast<long long>(text.size());
    // The close stands first in the condition so that it also runs after a short write; either
    // failure gives -1.
    return CVI_CloseFile(file) == 0 && written ? 1 : -1;
}
