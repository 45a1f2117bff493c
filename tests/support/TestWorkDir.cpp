#include "TestWorkDir.h"

#include "Unprivileged.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

TestWorkDir::TestWorkDir(bool withResources) {
    previous_ = fs::current_path().string();
    std::string pattern = (fs::path(TestTempRoot()) / "qmg2-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot create a temporary directory");
    path_ = pattern;
    fs::current_path(path_);
    if (withResources) {
        for (const auto &entry : fs::directory_iterator(fs::path(QMG2_SOURCE_DIR) / "resources"))
            if (entry.path().extension() == ".uir")
                fs::copy_file(entry.path(), fs::path(path_) / entry.path().filename());
    }
}

TestWorkDir::~TestWorkDir() {
    std::error_code ec;
    fs::current_path(previous_, ec);
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
}

std::string TestWorkDir::read(const std::string &name) const {
    std::ifstream in(file(name), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void TestWorkDir::write(const std::string &name, const std::string &content) const {
    std::ofstream out(file(name), std::ios::binary | std::ios::trunc);
    out << content;
}
