// qmg2_records_bench - the record's verification on large records: a
// folder with a record of N chained, signed rows (failed runs, so no
// certificate files: the chain alone), verified as `QuillmereGen2
// --verify-records` does, in a child process whose peak memory the system
// reports, beside `sha256sum` of the same file. Prints one table row per
// size. Not part of the test suite; bench/records.sh runs it.
//   qmg2_records_bench [--rows N]... [--gib G]... [--folder DIR] [--keys]
#include "records/CalibrationRecordFile.h"
#include "records/RecordChain.h"
#include "records/RecordFormat.h"
#include "records/RecordSigning.h"
#include "records/RecordVerification.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Uses the steady clock, so a change of the system time during a long run cannot bend a figure.
double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Writes a record of `rows` rows (or of at least `bytes` bytes) into `folder`; its size.
long long MakeRecord(const std::string &folder, long long rows, long long bytes, const RecordStationKey &key,
                     long long &made) {
    fs::create_directories(folder);
    const std::string path = folder + "/" + CALIBRATION_RECORD_FILE_NAME;
    std::FILE *file = std::fopen(path.c_str(), "wb");
    CalibrationRecordRow header;
    CalibrationRecord_BuildHeader(header);
    std::fwrite(header.text, 1, header.length, file);
    RecordChain chain;
    // The header goes into the chain before any row, so the value that row 1 carries as its
    // previous hash already depends on the header's text.
    RecordChain_Pass(chain, header.text, header.length);
    CalibrationRun run;
    run.procedure = QMGEN2_PROC_SOLUTION;
    run.comPort = 3;
    std::snprintf(run.firmware, sizeof run.firmware, "2.07.013");
    std::snprintf(run.operatorName, sizeof run.operatorName, "Ann Example");
    std::snprintf(run.productName, sizeof run.productName, "QM Gen2 pH");
    std::snprintf(run.partNumber, sizeof run.partNumber, "QM2-100");
    run.current = 14.9f;
    run.gb = 25;
    run.band = CalibrationBand{672, 612, 732, 672};
    run.asFound = 684;
    run.stepped = true;
    run.outcome.result = CalibrationResult::Failed;
    std::snprintf(run.outcome.message, sizeof run.outcome.message, "Error when setting calibration values.");
    long long size = static_cast<long long>(header.length);
    static CalibrationRecordRow row;
    // A positive `rows` sets the count; otherwise rows are added until `size`, header included,
    // reaches `bytes`, so the last row may run past it. With both zero (`--rows 0`) the record
    // holds the header alone and `made` keeps the caller's value.
    for (long long i = 1; rows > 0 ? i <= rows : size < bytes; ++i) {
        // The day stays within 1 to 28, so it exists in every month. The times do not ascend with
        // the rows: i = 11 gives month 12, i = 12 month 1.
        std::snprintf(run.endedAt, sizeof run.endedAt, "2026-%02lld-%02lldT%02lld:%02lld:00+01:00",
                      1 + i % 12, 1 + i % 28, i % 24, i % 60);
        // Runs through 640 to 719, which keeps neighbouring rows different.
        run.asLeft = static_cast<uint32_t>(640 + i % 80);
        run.idpSent = i % 97;
        row = CalibrationRecordRow{};
        // `seal` holds only a pointer into this string, so it must live until the row is built.
        const std::string previous = RecordChain_Expected(chain);
        CalibrationRecordSeal seal;
        seal.sequence = i;
        seal.previousHash = previous.c_str();
        seal.key = &key;
        std::string hash;
        // Hands back the new row's hash, which must be linked before the next pass asks the chain
        // for its expected value; otherwise the next row would not follow on from this one.
        CalibrationRecord_BuildRow(row, run, seal, &hash);
        std::fwrite(row.text, 1, row.length, file);
        RecordChain_Linked(chain, hash);
        size += static_cast<long long>(row.length);
        made = i;
        // Progress is shown only when going by size, every 100000 rows; the shift counts units of
        // 1048576 bytes, while the table divides by 1e6.
        if (rows <= 0 && i % 100000 == 0)
            std::fprintf(stderr, "records bench: %lld MB written\n", size >> 20);
    }
    std::fclose(file);
    return size;
}

struct Measured {
    double seconds = 0;
    long peakKb = 0;
    int exitCode = -1;
};

// Runs `work` in a child; its time and peak resident memory.
template <typename Work> Measured InChild(Work &&work) {
    // Taken before the fork, so the time covers the child's creation and exit as well as the work.
    const auto started = std::chrono::steady_clock::now();
    // The child leaves through _exit, so table text still buffered from the parent is not written
    // a second time.
    const pid_t child = fork();
    if (child == 0)
        _exit(work());
    int status = 0;
    struct rusage usage {};
    // wait4 reports the usage of this one child; RUSAGE_CHILDREN would keep the highest peak of
    // all children so far.
    wait4(child, &status, 0, &usage);
    Measured measured;
    measured.seconds = Seconds(started);
    measured.peakKb = usage.ru_maxrss;
    // A child ended by a signal has no exit code and shows as -1.
    measured.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return measured;
}

} // namespace

int main(int argc, char *argv[]) {
    std::vector<long long> rowCounts, byteCounts;
    std::string folder = (fs::temp_directory_path() / "qmg2-records-bench").string();
    bool keys = false;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        // An option that lacks its value fails this test and ends at the usage message. Sizes may
        // be fractions: `--gib 0.5` asks for 536870912 bytes.
        if (option == "--rows" && i + 1 < argc)
            rowCounts.push_back(std::atoll(argv[++i]));
        else if (option == "--gib" && i + 1 < argc)
            byteCounts.push_back(static_cast<long long>(std::atof(argv[++i]) * (1LL << 30)));
        else if (option == "--folder" && i + 1 < argc)
            folder = argv[++i];
        else if (option == "--keys")
            keys = true;
        else {
            std::fprintf(stderr, "usage: %s [--rows N]... [--gib G]... [--folder DIR] [--keys]\n", argv[0]);
            return 2;
        }
    }
    if (rowCounts.empty() && byteCounts.empty())
        rowCounts = {100000};
    fs::create_directories(folder);
    if (chdir(folder.c_str()) != 0)
        return 2;
    RecordStationKey key;
    std::string why;
    if (RecordSigning_StationKey(key, why) < 0) {
        std::fprintf(stderr, "%s\n", why.c_str());
        return 2;
    }
    // Written on every run, into the folder just entered, but handed to the verification only with
    // `--keys`.
    std::FILE *keysFile = std::fopen("keys.txt", "w");
    std::fprintf(keysFile, "%s\n", RecordSigning_KeyLine(key, "bench").c_str());
    std::fclose(keysFile);

    std::printf("| rows | record | verify (s) | sha256sum (s) | ratio | verify peak memory | exit |\n");
    std::printf("|---:|---:|---:|---:|---:|---:|---:|\n");
    // Each pair has one side zero, which tells MakeRecord whether to go by rows or by bytes. Row
    // counts run first, whatever the order of the options.
    std::vector<std::pair<long long, long long>> sizes;
    for (long long rows : rowCounts)
        sizes.push_back({rows, 0});
    for (long long bytes : byteCounts)
        sizes.push_back({0, bytes});
    for (const auto &[rows, bytes] : sizes) {
        const std::string records = folder + "/records";
        fs::remove_all(records);
        long long made = 0;
        // Runs in the parent, outside both measurements, so building and signing the rows costs
        // the figures nothing.
        const long long size = MakeRecord(records, rows, bytes, key, made);
        const std::string path = records + "/" + CALIBRATION_RECORD_FILE_NAME;
        long long counted = 0;
        // The child works on its own copy of memory: `counted` grows there and stays 0 here. Only
        // the exit code and the resource usage come back.
        const Measured verified = InChild([&] {
            CalibrationVerifyOptions options;
            options.folder = records;
            if (keys)
                options.keysFile = folder + "/keys.txt";
            return CalibrationRecord_VerifyFolder(options, [&](const std::string &text) {
                counted += static_cast<long long>(text.size()); // the report, to nowhere
            });
        });
        // The quotes keep a folder name with spaces in one piece.
        const std::string command = "sha256sum '" + path + "' >/dev/null";
        const Measured summed = InChild([&] { return std::system(command.c_str()) == 0 ? 0 : 1; });
        // The peak arrives in KiB, so 51200 prints as 50 MB; a verification of 3 s beside a sum of
        // 1.5 s prints as 2.0x.
        std::printf("| %lld | %.0f MB | %.2f | %.2f | %.1fx | %.0f MB | %d |\n", made,
                    static_cast<double>(size) / 1e6, verified.seconds, summed.seconds,
                    verified.seconds / summed.seconds, static_cast<double>(verified.peakKb) / 1024.0,
                    verified.exitCode);
        // Shows each row as soon as its size is done, and leaves the buffer empty before the next
        // fork.
        std::fflush(stdout);
        fs::remove_all(records);
    }
    // A failed verification does not change this code; it shows in the row's last column.
    return 0;
}
