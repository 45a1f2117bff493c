// runtime.h - start-up of the toolkit and the single-instance guard.
#pragma once

#include <string>

// Starts the toolkit. `argv` is main's argument vector (NULL-terminated),
// kept for the program's life. Returns 0 on failure, anything else on
// success. When no display can be opened, the program ends at once with
// exit code -1 and one line on stderr saying so (no toolkit text, no abort).
int InitCVIRTE(int argc, char *argv[]);

// The guard belongs to the working directory (where the settings file is):
// one instance per directory, whoever starts it and whatever its temporary
// directory. mode 1: when another instance runs in this directory, ask it
// to bring its window to the front. *otherInstanceRuns becomes 1 in that
// case, else 0 (this instance then holds the guard until it exits). Returns
// a negative value, after one line on stderr saying why, when the guard
// cannot be set up (e.g. the directory cannot be written). A guard left by
// a crashed instance never blocks a new start.
int CheckForDuplicateAppInstance(int mode, int *otherInstanceRuns);

// The directory that holds the running program's executable (UTF-8, no
// trailing separator), for files installed beside or near it. Returns 0, or
// a negative value (dir emptied) when it is not known.
int GetProgramDir(std::string &dir);
