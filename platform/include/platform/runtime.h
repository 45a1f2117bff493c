// runtime.h - start-up of the toolkit and the single-instance guard.
#pragma once

#include <string>

// A program without a console of its own (a Windows GUI program started
// from a command prompt) writes its standard output and error to the
// console it was started from, or where they were redirected; elsewhere
// this does nothing. Needs no toolkit: call it before the first write.
void AttachToStartingConsole(void);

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
// a crashed instance never blocks a new start. The request to come to the
// front goes only to an instance of this user: when the other instance's
// listener belongs to another user, nothing is sent to it and one line on
// stderr says so (the result is still 0 with *otherInstanceRuns 1).
int CheckForDuplicateAppInstance(int mode, int *otherInstanceRuns);

// What the last CheckForDuplicateAppInstance of this process found, so that
// the program can tell the operator.
inline constexpr int GUARD_NOT_CHECKED = 0;         // no check yet (or one without its out flag)
inline constexpr int GUARD_TAKEN = 1;               // this instance holds the guard
inline constexpr int GUARD_OTHER_INSTANCE = 2;      // another instance runs; it was asked to come to the
                                                    // front (mode 1), or could not be reached
inline constexpr int GUARD_OTHER_USER = 3;          // another instance runs, and its listener belongs to
                                                    // another user: nothing was sent to it
inline constexpr int GUARD_NO_DIRECTORY = -1;       // refused: the working directory cannot be found
inline constexpr int GUARD_LOCK_IN_THE_WAY = -2;    // refused: something other than a plain file of
                                                    // its own stands at the lock's name (a directory,
                                                    // a FIFO, a link, a file of several names)
inline constexpr int GUARD_LOCK_NO_PERMISSION = -3; // refused: no permission to create or open the lock
inline constexpr int GUARD_LOCK_FAILED = -4;        // refused: the lock cannot be created otherwise

// One of the GUARD_ values above; `where` gets the path that it concerns
// (UTF-8, the platform's separators): the lock file for the GUARD_LOCK_
// values, the working directory for GUARD_OTHER_INSTANCE and
// GUARD_OTHER_USER, "" otherwise.
int GetDuplicateCheckOutcome(std::string &where);

// 1 when the toolkit's windows appear on a screen that a person can see, 0
// when there is none (no toolkit, or a platform that draws nowhere, such as
// Qt's offscreen one). The program shows the popups that explain a refused
// start only when it is 1.
int DisplayIsVisible(void);

// The directory that holds the running program's executable (UTF-8, no
// trailing separator), for files installed beside or near it. Returns 0, or
// a negative value (dir emptied) when it is not known.
int GetProgramDir(std::string &dir);

// The station: the computer's host name and the name of the account that
// runs the program (as the operating system knows them, not as an
// environment variable says), UTF-8. Each returns 0, or a negative value
// (name emptied) when it is not known.
int GetStationHostName(std::string &name);
int GetStationUserName(std::string &name);
