// Unprivileged.h - runs test code in a child process that file permissions
// bind, also when the tests run as root, or whose files cannot grow.
#pragma once

#include <filesystem>
#include <functional>

// Forks; the child drops root (becomes nobody, 65534) when it has it, runs
// `body` and exits with its result. Returns that result (0 to 255), or -1
// when the child could not drop its privileges or did not exit normally.
int RunUnprivileged(const std::function<int()> &body);

// Forks; the child's files may not grow beyond `limit` bytes (a write past it
// falls short, as on a full disk), runs `body` and exits with its result.
// Returns that result (0 to 254), or -1 as above.
int RunWithFileSizeLimit(long long limit, const std::function<int()> &body);

// Where the tests make their temporary directories: the system's temporary
// directory, unless the tests run as root and the child of RunUnprivileged
// could not reach files there (a private TMPDIR of mode 0700, as many
// desktops set). Then the first of /tmp and /var/tmp that every user may
// search, so the child finds what a test prepares for it. Throws when there
// is no such place.
std::filesystem::path TestTempRoot();
