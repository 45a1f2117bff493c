// Unprivileged.h - runs test code in a child process that file permissions
// bind, also when the tests run as root, or whose files cannot grow.
#pragma once

#include <functional>

// Forks; the child drops root (becomes nobody, 65534) when it has it, runs
// `body` and exits with its result. Returns that result (0 to 255), or -1
// when the child could not drop its privileges or did not exit normally.
int RunUnprivileged(const std::function<int()> &body);

// Forks; the child's files may not grow beyond `limit` bytes (a write past it
// falls short, as on a full disk), runs `body` and exits with its result.
// Returns that result (0 to 254), or -1 as above.
int RunWithFileSizeLimit(long long limit, const std::function<int()> &body);
