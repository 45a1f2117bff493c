/*
 * Gives a test a private working directory and takes it away again. The constructor notes the
 * current directory, makes a randomly named one below TestTempRoot and steps into it; read and
 * write then reach files there by names built on path_. The destructor steps back before it
 * deletes and drops any error, since throwing there would end the program. The working directory
 * belongs to the whole process, so objects alive at the same time must be nested.
 */
#include "TestWorkDir.h"

#include "Unprivileged.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

std::string Utf8(const fs::path &path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

// A directory of its own: create_directory tells whether this call made it.
fs::path CreateUniqueDirectory() {
    static std::mt19937_64 random{std::random_device{}()};
    const fs::path base = TestTempRoot();
    for (int attempt = 0; attempt < 100; attempt++) {
        char name[32];
        // Twelve hex digits after the prefix make a name of 22 characters, well within the buffer.
        std::snprintf(name, sizeof name, "qmg2-test-%012llx",
                      static_cast<unsigned long long>(random() & 0xFFFFFFFFFFFFull));
        const fs::path candidate = base / name;
        if (fs::create_directory(candidate))
            return candidate;
    }
    throw std::runtime_error("cannot create a temporary directory");
}

} // namespace

fs::path TestWorkDir::Path(const std::string &utf8) {
    return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

TestWorkDir::TestWorkDir(bool withResources) {
    previous_ = Utf8(fs::current_path());
    path_ = Utf8(CreateUniqueDirectory());
    fs::current_path(Path(path_));
    if (withResources) {
        for (const auto &entry : fs::directory_iterator(fs::path(QMG2_SOURCE_DIR) / "resources"))
            if (entry.path().extension() == ".uir")
                fs::copy_file(entry.path(), Path(path_) / entry.path().filename());
    }
}

TestWorkDir::~TestWorkDir() {
    std::error_code ec;
    fs::current_path(Path(previous_), ec);
    // A test may have left the directory read-only; without the owner's rights back, remove_all
    // could not delete what is inside.
    fs::permissions(Path(path_), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(Path(path_), ec);
}

std::string TestWorkDir::read(const std::string &name) const {
    std::ifstream in(Path(file(name)), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void TestWorkDir::write(const std::string &name, const std::string &content) const {
    std::ofstream out(Path(file(name)), std::ios::binary | std::ios::trunc);
    out << content;
}
