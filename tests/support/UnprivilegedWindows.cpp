// Windows: no root to drop and no fork. A read-only attribute binds every
// account, so the body runs in this process.
#include "Unprivileged.h"

int RunUnprivileged(const std::function<int()> &body) {
    return body() & 0xFF;
}

std::filesystem::path TestTempRoot() {
    return std::filesystem::temp_directory_path();
}
