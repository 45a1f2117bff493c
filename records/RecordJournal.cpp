// RecordJournal.cpp - the journal of runs whose record waits: kept, read
// back, signed, and written to their folders at the next chance.
//
// An entry is one line: "run" and its fields as key=value, separated by
// tabs, each value with '%', tab, CR, LF and every other control byte
// written as %XX; last the station's public key and its signature over the
// SHA-256 of every byte in front of the signature's field.
#include "records/RecordJournal.h"

#include "genutil/GenUtil.h"
#include "platform/files.h"
#include "programstate/QMGen2Texts.h"
#include "records/CalibrationRecord.h"
#include "records/RecordChain.h"
#include "records/RecordFormat.h"
#include "records/RecordSigning.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

const char title[] =
    "# Calibration records that this station could not write to their folder yet; the program "
    "writes them at the next chance. Do not edit: a changed entry is not written.\n";
inline constexpr long long maxJournalBytes = 64LL << 20;

std::string Escaped(const std::string &text) {
    std::string out;
    for (unsigned char c : text) {
        if (c == '%' || c < 0x20 || c == 0x7F) {
            char code[4];
            std::snprintf(code, sizeof code, "%%%02X", c);
            out += code;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

std::string Unescaped(const std::string &text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

template <typename Number> std::string NumberText(const std::optional<Number> &value) {
    char text[64] = "";
    if (value)
        GEN_UTIL_FormatNumber(text, sizeof text, *value);
    return text;
}
template <typename Number> void ReadNumber(const std::string &text, std::optional<Number> &value) {
    value.reset();
    Number parsed{};
    if (!text.empty() && std::from_chars(text.data(), text.data() + text.size(), parsed).ec == std::errc())
        value = parsed;
}
long long Whole(const std::string &text) {
    long long value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}
void CopyText(char *to, size_t size, const std::string &text) {
    std::snprintf(to, size, "%s", text.c_str());
}

// The approaches a run can name, as the calibration's texts (a run's approach points at one of them).
const char *Approach(const std::string &text) {
    for (const char *known :
         {QMGEN2_TEXT_APPROACH_AS_SPECIFIED, QMGEN2_TEXT_APPROACH_QUICK, QMGEN2_TEXT_APPROACH_FELL_BACK})
        if (text == known)
            return known;
    return QMGEN2_TEXT_APPROACH_AS_SPECIFIED;
}

using Run = CalibrationRun;
struct Field {
    const char *key;
    std::function<std::string(const Run &)> get;
    std::function<void(Run &, const std::string &)> set;
};

std::string BandText(const Run &r) {
    if (!r.band)
        return "";
    return std::to_string(r.band->target) + " " + std::to_string(r.band->lower) + " " +
           std::to_string(r.band->upper) + " " + std::to_string(r.band->centre);
}
void SetBand(Run &r, const std::string &text) {
    unsigned target = 0, lower = 0, upper = 0, centre = 0;
    if (std::sscanf(text.c_str(), "%u %u %u %u", &target, &lower, &upper, &centre) == 4)
        r.band = CalibrationBand{target, lower, upper, centre};
}

// The run's facts, in the order of the line.
const Field fields[] = {
    {"location", [](const Run &r) { return std::string(r.location); },
     [](Run &r, const std::string &v) { CopyText(r.location, sizeof r.location, v); }},
    {"procedure", [](const Run &r) { return std::to_string(r.procedure); },
     [](Run &r, const std::string &v) { r.procedure = static_cast<int>(Whole(v)); }},
    {"port", [](const Run &r) { return std::to_string(r.comPort); },
     [](Run &r, const std::string &v) { r.comPort = static_cast<int>(Whole(v)); }},
    {"firmware", [](const Run &r) { return std::string(r.firmware); },
     [](Run &r, const std::string &v) { CopyText(r.firmware, sizeof r.firmware, v); }},
    {"current", [](const Run &r) { return NumberText(r.current); },
     [](Run &r, const std::string &v) { ReadNumber(v, r.current); }},
    {"gb", [](const Run &r) { return NumberText(r.gb); },
     [](Run &r, const std::string &v) { ReadNumber(v, r.gb); }},
    {"band", BandText, SetBand},
    {"found", [](const Run &r) { return NumberText(r.asFound); },
     [](Run &r, const std::string &v) { ReadNumber(v, r.asFound); }},
    {"left", [](const Run &r) { return NumberText(r.asLeft); },
     [](Run &r, const std::string &v) { ReadNumber(v, r.asLeft); }},
    {"spread", [](const Run &r) { return NumberText(r.asLeftSpread); },
     [](Run &r, const std::string &v) { ReadNumber(v, r.asLeftSpread); }},
    {"stepped", [](const Run &r) { return std::string(r.stepped ? "1" : "0"); },
     [](Run &r, const std::string &v) { r.stepped = v == "1"; }},
    {"idp", [](const Run &r) { return std::to_string(r.idpSent); },
     [](Run &r, const std::string &v) { r.idpSent = Whole(v); }},
    {"ddp", [](const Run &r) { return std::to_string(r.ddpSent); },
     [](Run &r, const std::string &v) { r.ddpSent = Whole(v); }},
    {"approach", [](const Run &r) { return std::string(r.approach); },
     [](Run &r, const std::string &v) { r.approach = Approach(v); }},
    {"operator", [](const Run &r) { return std::string(r.operatorName); },
     [](Run &r, const std::string &v) { CopyText(r.operatorName, sizeof r.operatorName, v); }},
    {"product", [](const Run &r) { return std::string(r.productName); },
     [](Run &r, const std::string &v) { CopyText(r.productName, sizeof r.productName, v); }},
    {"part", [](const Run &r) { return std::string(r.partNumber); },
     [](Run &r, const std::string &v) { CopyText(r.partNumber, sizeof r.partNumber, v); }},
    {"result", [](const Run &r) { return std::to_string(static_cast<int>(r.outcome.result)); },
     [](Run &r, const std::string &v) {
         const long long result = Whole(v);
         r.outcome.result = result >= 0 && result <= static_cast<int>(CalibrationResult::Unknown)
                                ? static_cast<CalibrationResult>(result)
                                : CalibrationResult::Failed;
     }},
    {"message", [](const Run &r) { return std::string(r.outcome.message); },
     [](Run &r, const std::string &v) { CopyText(r.outcome.message, sizeof r.outcome.message, v); }},
    {"deviceline", [](const Run &r) { return std::string(r.outcome.deviceLine); },
     [](Run &r, const std::string &v) { CopyText(r.outcome.deviceLine, sizeof r.outcome.deviceLine, v); }},
    {"ended", [](const Run &r) { return std::string(r.endedAt); },
     [](Run &r, const std::string &v) { CopyText(r.endedAt, sizeof r.endedAt, v); }},
    {"day", [](const Run &r) { return std::string(r.endDate); },
     [](Run &r, const std::string &v) { CopyText(r.endDate, sizeof r.endDate, v); }},
};

// The line of an entry, signed.
std::string LineOf(const RecordJournalEntry &entry, const RecordStationKey &key) {
    std::string line = "run";
    for (const Field &field : fields)
        line += "\t" + std::string(field.key) + "=" + Escaped(field.get(entry.run));
    line += "\twhy=" + Escaped(entry.why) + "\tkey=" + key.publicHex + "\tsig=";
    // The reason is the station's own note and changes at each try; the facts are what is signed.
    const size_t whyAt = line.find("\twhy=");
    const std::string facts = line.substr(0, whyAt) + "\tkey=" + key.publicHex;
    return line +
           RecordSigning_Sign(key, RECORD_SIGNING_JOURNAL, RecordChain_Hash(facts.data(), facts.size())) +
           "\n";
}

// An entry from its line (without its LF); false for a line that is no entry.
// `key` null: the entry's own key is taken (a journal read elsewhere, by an auditor).
bool EntryOf(const std::string &line, const RecordStationKey *key, RecordJournalEntry &entry) {
    entry = RecordJournalEntry{};
    if (line.compare(0, 4, "run\t") != 0)
        return false;
    std::string facts, publicHex, signature;
    size_t at = 4;
    while (at <= line.size()) {
        size_t end = line.find('\t', at);
        if (end == std::string::npos)
            end = line.size();
        const std::string item = line.substr(at, end - at);
        const size_t equals = item.find('=');
        const std::string name = item.substr(0, equals),
                          value = equals == std::string::npos ? "" : item.substr(equals + 1);
        if (name == "why")
            entry.why = Unescaped(value);
        else if (name == "key")
            publicHex = value;
        else if (name == "sig")
            signature = value;
        else
            for (const Field &field : fields)
                if (name == field.key)
                    field.set(entry.run, Unescaped(value));
        at = end + 1;
    }
    facts = line.substr(0, line.find("\twhy=")) + "\tkey=" + publicHex;
    entry.key = publicHex;
    entry.sound = (key == nullptr || publicHex == key->publicHex) &&
                  RecordSigning_Verify(publicHex, RECORD_SIGNING_JOURNAL,
                                       RecordChain_Hash(facts.data(), facts.size()), signature);
    return true;
}

std::string Formatted(const char *text, const std::string &value) {
    std::vector<char> line(std::strlen(text) + value.size() + 1);
    std::snprintf(line.data(), line.size(), text, value.c_str());
    return line.data();
}

std::string JournalPath() {
    std::string dir;
    return GetDir(dir) == 0 ? dir + PathSeparator() + RECORD_JOURNAL_FILE_NAME : RECORD_JOURNAL_FILE_NAME;
}

// Reads every entry of the journal `path`; 1, or -1 (why).
int ReadAll(const RecordStationKey *key, std::vector<RecordJournalEntry> &entries, std::string &why,
            const char *path = RECORD_JOURNAL_FILE_NAME) {
    entries.clear();
    ClearFileFailure();
    const int file = CVI_OpenFile(path, VAL_READ_ONLY);
    if (file < 0 && FileFailureKind() == FILE_FAILURE_MISSING) {
        ClearFileFailure();
        return 1;
    }
    if (file < 0) {
        why = FileFailureText();
        return -1;
    }
    std::string bytes;
    std::vector<char> piece(65536);
    long long got = 0;
    while ((got = CVI_ReadFile(file, piece.data(), static_cast<long long>(piece.size()))) > 0 &&
           static_cast<long long>(bytes.size()) <= maxJournalBytes)
        bytes.append(piece.data(), static_cast<size_t>(got));
    CVI_CloseFile(file);
    if (got < 0 || static_cast<long long>(bytes.size()) > maxJournalBytes) {
        why = Formatted(FILE_FAILURE_TEXTS[FILE_FAILURE_OTHER], JournalPath());
        return -1;
    }
    for (size_t at = 0; at < bytes.size();) {
        size_t end = bytes.find('\n', at);
        if (end == std::string::npos)
            end = bytes.size();
        RecordJournalEntry entry;
        if (EntryOf(bytes.substr(at, end - at), key, entry)) {
            entry.line = bytes.substr(at, end - at);
            if (!entry.sound)
                entry.why = Formatted(QMGEN2_TEXT_JOURNAL_CHANGED,
                                      key != nullptr ? JournalPath() : std::string(path));
            entries.push_back(entry);
        }
        at = end + 1;
    }
    return 1;
}

// Replaces the journal by `entries` (none: the file goes). 1, or -1 (why).
int WriteAll(const RecordStationKey &key, const std::vector<RecordJournalEntry> &entries, std::string &why) {
    ClearFileFailure();
    if (entries.empty()) {
        if (RemoveNamedFile(RECORD_JOURNAL_FILE_NAME) >= 0)
            return 1;
        why = FileFailureText();
        return -1;
    }
    std::string text = title;
    for (size_t i = 0; i < entries.size(); ++i)
        text += entries[i].sound ? LineOf(entries[i], key) : entries[i].line + "\n";
    const int file = CVI_OpenFile(RECORD_JOURNAL_FILE_NAME, VAL_WRITE_TRUNCATE);
    const bool written = file >= 0 && CVI_WriteFile(file, text.data(), static_cast<long long>(text.size())) ==
                                          static_cast<long long>(text.size());
    if (file >= 0 && CVI_CloseFile(file) == 0 && written)
        return 1;
    why = FileFailureKind() != FILE_FAILURE_NONE
              ? FileFailureText()
              : Formatted(FILE_FAILURE_TEXTS[FILE_FAILURE_SHORT_WRITE], JournalPath());
    return -1;
}

} // namespace

int RecordJournal_Read(std::vector<RecordJournalEntry> &entries, std::string &why) {
    entries.clear();
    if (FileExists(RECORD_JOURNAL_FILE_NAME, nullptr) != 1)
        return 1;
    RecordStationKey key;
    if (RecordSigning_StationKey(key, why) < 0)
        return -1;
    return ReadAll(&key, entries, why);
}

int RecordJournal_ReadFile(const char *path, std::vector<RecordJournalEntry> &entries, std::string &why) {
    return ReadAll(nullptr, entries, why, path);
}

int RecordJournal_Keep(const CalibrationRun &run, const std::string &why, std::string &notKept) {
    RecordStationKey key;
    std::vector<RecordJournalEntry> entries;
    if (RecordSigning_StationKey(key, notKept) < 0 || ReadAll(&key, entries, notKept) < 0)
        return -1;
    if (entries.size() >= static_cast<size_t>(RECORD_JOURNAL_MAX_ENTRIES)) {
        notKept = Formatted(QMGEN2_TEXT_JOURNAL_FULL, JournalPath());
        return -1;
    }
    RecordJournalEntry entry;
    entry.run = run;
    entry.run.certificate[0] = '\0';
    entry.run.certificateSha256[0] = '\0';
    entry.why = why;
    entries.push_back(entry);
    return WriteAll(key, entries, notKept);
}

int RecordJournal_WritePending(RecordJournalTry &result) {
    result = RecordJournalTry{};
    if (FileExists(RECORD_JOURNAL_FILE_NAME, nullptr) != 1)
        return 1; // nothing waits (and no key is made for it)
    RecordStationKey key;
    std::vector<RecordJournalEntry> entries;
    if (RecordSigning_StationKey(key, result.why) < 0 || ReadAll(&key, entries, result.why) < 0)
        return -1;
    if (entries.empty())
        return 1;
    // Each run written leaves the journal at once, so that no run goes in twice.
    std::vector<RecordJournalEntry> left;
    for (size_t i = 0; i < entries.size(); ++i) {
        RecordJournalEntry &entry = entries[i];
        std::string why;
        const std::string folder = entry.run.location;
        size_t refused = 0;
        while (refused < result.refused.size() && result.refused[refused] != folder)
            ++refused;
        if (!entry.sound || refused < result.refused.size()) {
            if (entry.sound)
                entry.why = result.whys[refused];
            left.push_back(entry);
            continue;
        }
        if (CalibrationRecord_WriteRun(entry.run, why) != CALIBRATION_RECORD_WRITTEN) {
            entry.why = why;
            result.refused.push_back(folder);
            result.whys.push_back(why);
            left.push_back(entry);
            continue;
        }
        ++result.written;
        std::vector<RecordJournalEntry> rest = left;
        rest.insert(rest.end(), entries.begin() + static_cast<long>(i) + 1, entries.end());
        if (WriteAll(key, rest, result.why) < 0) {
            result.left = static_cast<int>(rest.size());
            return -1;
        }
    }
    result.left = static_cast<int>(left.size());
    if (!left.empty()) {
        result.location = left.front().run.location;
        result.why = left.front().why;
    }
    std::string why;
    if (WriteAll(key, left, why) < 0) {
        result.why = why;
        return -1;
    }
    return 1;
}
