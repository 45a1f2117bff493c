// TestWorkDir.h - a fresh temporary working directory for one test.
#pragma once

#include <string>

// Creates an empty directory under the tests' temporary directory (see
// TestTempRoot in Unprivileged.h) and
// makes it the working directory; the destructor returns to the previous
// working directory and removes the directory with everything in it.
class TestWorkDir {
public:
    // withResources: copy resources/*.uir of the source tree into it.
    explicit TestWorkDir(bool withResources = false);
    ~TestWorkDir();
    TestWorkDir(const TestWorkDir &) = delete;
    TestWorkDir &operator=(const TestWorkDir &) = delete;

    const std::string &path() const { return path_; }
    std::string file(const std::string &name) const { return path_ + "/" + name; }
    // Whole content of a file in the directory ("" when missing).
    std::string read(const std::string &name) const;
    void write(const std::string &name, const std::string &content) const;

private:
    std::string path_;
    std::string previous_;
};
