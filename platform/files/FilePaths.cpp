// FilePaths.cpp - joining a directory and a file name, the same on every
// platform but for the separator.
#include "platform/files.h"

#include <cstdio>
#include <cstring>

int PathIn(char *out, size_t size, const char *directory, const char *fileName) {
    const size_t length = std::strlen(directory);
    const char last = length > 0 ? directory[length - 1] : '/';
    char separator[2] = {PathSeparator(), '\0'};
    if (last == '/' || last == PathSeparator())
        separator[0] = '\0';
    const int n = std::snprintf(out, size, "%s%s%s", directory, separator, fileName);
    return n >= 0 && static_cast<size_t>(n) < size ? 1 : -1;
}
