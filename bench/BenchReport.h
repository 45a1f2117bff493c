// BenchReport.h - what a bench case hands back: table rows and notes,
// written to stdout as tab-separated lines ("ROW\t..." and "NOTE\t...")
// that the parent process collects into one table; plus the small
// statistics the cases need.
#pragma once

#include <string>
#include <vector>

struct BenchRow {
    std::string id;        // "1", "2a", ...
    std::string what;      // the measured quantity
    std::string figure;    // the measured figure
    std::string reference; // what it stands beside, measured in the same run
    std::string goal;      // the goal, or "-" for a comparison
    std::string verdict;   // "met", "MISSED", "-" or why it could not be measured
};

void BenchEmitRow(const BenchRow &row);
// A line of explanation under the table, for the row `id`.
void BenchEmitNote(const std::string &id, const std::string &text);

// Parses the lines of a case's output; lines of any other form are skipped.
void BenchParse(const std::string &output, std::vector<BenchRow> &rows,
                std::vector<std::pair<std::string, std::string>> &notes);

// printf into a std::string.
std::string BenchFormat(const char *format, ...) __attribute__((format(printf, 1, 2)));

// Of a non-empty list: the median (mean of the middle two for an even
// count), the largest, and the p-th percentile by nearest rank (p 0..100).
double BenchMedian(std::vector<double> values);
double BenchMax(const std::vector<double> &values);
double BenchPercentile(std::vector<double> values, double p);
