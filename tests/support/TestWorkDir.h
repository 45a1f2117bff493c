// TestWorkDir.h - a fresh temporary working directory for one test.
#pragma once

#include <filesystem>
#include <string>

// Creates an empty directory under the tests' temporary directory (see
// TestTempRoot in Unprivileged.h) and
// makes it the working directory; the destructor returns to the previous
// working directory and removes the directory with everything in it.
// Paths are UTF-8 text, as the file layer takes them.
class TestWorkDir {
  public:
    // withResources: copy resources/*.uir of the source tree into it.
    explicit TestWorkDir(bool withResources = false);
    ~TestWorkDir();
    TestWorkDir(const TestWorkDir &) = delete;
    TestWorkDir &operator=(const TestWorkDir &) = delete;

    // A UTF-8 path as a path (on Windows not through the ANSI code page).
    static std::filesystem::path Path(const std::string &utf8);

    const std::string &path() const { return path_; }
    std::string file(const std::string &name) const { return path_ + "/" + name; }
    // Whole content of a file in the directory ("" when missing).
    std::string read(const std::string &name) const;
    void write(const std::string &name, const std::string &content) const;

  private:
    std::string path_;
    std::string previous_;
};

#ifdef _WIN32
inline constexpr bool kWindows = true;
#else
inline constexpr bool kWindows = false;
#endif

// Whether a directory's permissions can keep files from being created in it
// by setting them with std::filesystem::permissions. Windows ignores the
// read-only attribute of a directory (only an access control list would).
#ifdef _WIN32
inline constexpr bool kReadOnlyDirectories = false;
#else
inline constexpr bool kReadOnlyDirectories = true;
#endif
inline constexpr char kNoReadOnlyDirectories[] =
    "Windows ignores the read-only attribute of a directory; only an access control list could keep "
    "files from being created in it";
