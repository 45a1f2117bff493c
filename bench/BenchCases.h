// BenchCases.h - the measurements of rows 1 to 5, each run in a process of
// its own (qmg2_bench --case NAME): the real program logic on platform_qt
// (offscreen), qmg2-sim pacing its replies at the line's baud rate, with no
// processing delay of its own (--reply-delay 0).
//
// Each case writes its table rows and notes (BenchReport.h) and returns the
// process's exit code: 0 when it measured, whatever the verdict; 1 when it
// could not measure (its row then says why).
#pragma once

// Row 1: CPU share of a 10-second wait on a silent port (the resource's own
// 1000 ms tick), beside a literal polling wait of the same length.
int BenchCaseSilentWait();

// Row 2: per exchange, from the request's bytes leaving the transmit queue
// (the platform write) to the reply line delivered, less the reply's wire
// time; at 2400 and at 9600 baud. tickMs: the program second.
int BenchCaseExchange(int tickMs);

// Row 3: Connect on the saved port, from the callback's start to "Device is
// now connected", beside the wire time of the handshake and version replies.
int BenchCaseConnect(int tickMs);

// Row 4: the scan past COM1..COM49 (dangling links) to the device on COM50.
int BenchCaseScan(int tickMs);

// Row 5: solution calibrations, measured duration over the least that their
// pauses and wire time require on the timer's tick grid.
int BenchCaseCalibration(int tickMs, int runs);
