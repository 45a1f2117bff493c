// BenchReport.cpp - rows and notes on stdout, and back from it.
#include "BenchReport.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <sstream>

namespace {

// Tabs and line ends would break the line format.
std::string Clean(std::string text) {
    // One space for each character. A tab left inside a field would raise the field count, and
    // BenchParse would then skip the line.
    std::replace_if(
        text.begin(), text.end(), [](char c) { return c == '\t' || c == '\n' || c == '\r'; }, ' ');
    return text;
}

std::vector<std::string> SplitTabs(const std::string &line) {
    std::vector<std::string> fields;
    std::string field;
    std::istringstream in(line);
    // An empty field between two tabs is kept, but nothing is returned after a final tab: "a\t\tb"
    // gives three fields, "a\t" only one. The last field of a line therefore has to be non-empty
    // to be counted.
    while (std::getline(in, field, '\t'))
        fields.push_back(field);
    return fields;
}

} // namespace

void BenchEmitRow(const BenchRow &row) {
    std::printf("ROW\t%s\t%s\t%s\t%s\t%s\t%s\n", Clean(row.id).c_str(), Clean(row.what).c_str(),
                Clean(row.figure).c_str(), Clean(row.reference).c_str(), Clean(row.goal).c_str(),
                Clean(row.verdict).c_str());
    // Output to a pipe is block-buffered; flushing hands over each line at once, so it survives if
    // the case dies later.
    std::fflush(stdout);
}

void BenchEmitNote(const std::string &id, const std::string &text) {
    std::printf("NOTE\t%s\t%s\n", Clean(id).c_str(), Clean(text).c_str());
    std::fflush(stdout);
}

void BenchParse(const std::string &output, std::vector<BenchRow> &rows,
                std::vector<std::pair<std::string, std::string>> &notes) {
    std::istringstream in(output);
    std::string line;
    while (std::getline(in, line)) {
        const std::vector<std::string> f = SplitTabs(line);
        // Seven is the tag plus the six members of BenchRow, in the order BenchEmitRow prints
        // them; a note has the tag, id and text.
        if (f.size() == 7 && f[0] == "ROW")
            rows.push_back({f[1], f[2], f[3], f[4], f[5], f[6]});
        else if (f.size() == 3 && f[0] == "NOTE")
            notes.emplace_back(f[1], f[2]);
    }
}

std::string BenchFormat(const char *format, ...) {
    // Longer results are cut to 1023 characters and the terminator.
    char buffer[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return buffer;
}

// Takes a copy because it sorts. Sorted 1, 3, 4 gives index 3 / 2 = 1, so 3; sorted 1, 2, 3, 4
// gives (2 + 3) / 2 = 2.5.
double BenchMedian(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double BenchMax(const std::vector<double> &values) {
    return *std::max_element(values.begin(), values.end());
}

double BenchPercentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    size_t rank = static_cast<size_t>(std::ceil(p / 100.0 * static_cast<double>(values.size())));
    // For ten values p = 50 gives rank 5, the fifth smallest. p = 0 gives rank 0, which is raised
    // to 1 so that the index below does not wrap.
    rank = std::clamp<size_t>(rank, 1, values.size());
    return values[rank - 1];
}
