// runtime.h - start-up of the toolkit and the single-instance guard.
#pragma once

// Starts the toolkit. `argv` is main's argument vector (NULL-terminated),
// kept for the program's life. Returns 0 on failure, anything else on success.
int InitCVIRTE(int argc, char *argv[]);

// mode 1: when another instance of this program runs for this user, ask it to
// bring its window to the front. *otherInstanceRuns becomes 1 in that case,
// else 0 (this instance then holds the guard until it exits). Returns a
// negative value when the check itself fails. A guard left by a crashed
// instance never blocks a new start.
int CheckForDuplicateAppInstance(int mode, int *otherInstanceRuns);
