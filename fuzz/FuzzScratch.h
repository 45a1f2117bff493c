// FuzzScratch.h - a working directory of its own for each fuzzing process.
//
// The modules under test work in the working directory (the settings file,
// the panel resources), so each process changes into a fresh directory of
// its own: workers of -fork or -jobs never share a file. libFuzzer reads the
// command line after LLVMFuzzerInitialize, so the paths on it (corpus
// directories, the artifact prefix, a dictionary, a merge control file) are
// first made absolute against the directory the target was started in, and
// findings go there too when no artifact prefix is given.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include <unistd.h>

namespace fuzzscratch {

inline std::string &ScratchPath() {
    static std::string path;
    return path;
}

// `arg` with its path made absolute against `base`: a positional argument,
// or the value of a flag that names a file or directory. Other flags as they are.
inline std::string Absolute(const std::string &arg, const std::string &base) {
    static const char *const pathFlags[] = {"-artifact_prefix=",    "-exact_artifact_path=", "-dict=",
                                            "-merge_control_file=", "-features_dir=",        "-stop_file="};
    auto absolute = [&](const std::string &path) {
        return path.empty() || path[0] == '/' ? path : base + "/" + path;
    };
    if (arg.empty() || arg[0] != '-')
        return absolute(arg);
    for (const char *flag : pathFlags) {
        const size_t n = std::strlen(flag);
        if (arg.compare(0, n, flag) == 0)
            return std::string(flag) + absolute(arg.substr(n));
    }
    return arg;
}

// Call from LLVMFuzzerInitialize. Makes the command line's paths absolute,
// creates "<name>-XXXXXX" in memory where the system has it (/dev/shm),
// else in the temporary directory, and removes it at exit. The process
// changes into it only with its first input (UseScratch): a -fork or -merge
// driver starts the program again by the name it was started with, which
// may be relative, and libFuzzer forbids changing that name.
inline void Enter(int *argc, char ***argv, const char *name) {
    const std::string base = std::filesystem::current_path().string();
    static std::vector<std::string> args;
    static std::vector<char *> pointers;
    bool artifactPrefix = false;
    for (int i = 0; i < *argc; ++i) {
        args.push_back(i == 0 ? std::string((*argv)[i]) : Absolute((*argv)[i], base));
        artifactPrefix = artifactPrefix || args.back().rfind("-artifact_prefix=", 0) == 0;
    }
    if (!artifactPrefix) // a finding goes where the target was started, not into the scratch directory
        args.insert(args.begin() + 1, "-artifact_prefix=" + base + "/");
    *argc = static_cast<int>(args.size());
    for (std::string &arg : args)
        pointers.push_back(arg.data());
    pointers.push_back(nullptr);
    *argv = pointers.data();

    std::vector<std::string> parents = {"/dev/shm"};
    std::error_code ec;
    parents.push_back(std::filesystem::temp_directory_path(ec).string());
    for (const std::string &parent : parents) {
        std::string pattern = parent + "/" + name + "-XXXXXX";
        if (mkdtemp(pattern.data()) != nullptr) {
            ScratchPath() = pattern;
            break;
        }
    }
    if (ScratchPath().empty()) {
        std::fprintf(stderr, "%s: no scratch directory\n", name);
        std::abort();
    }
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(ScratchPath(), ignored);
    });
}

// Call first in LLVMFuzzerTestOneInput: the scratch directory becomes the
// working directory (once).
inline void UseScratch() {
    static bool entered = false;
    if (entered)
        return;
    entered = true;
    if (chdir(ScratchPath().c_str()) != 0) {
        std::fprintf(stderr, "cannot enter %s\n", ScratchPath().c_str());
        std::abort();
    }
}

} // namespace fuzzscratch
