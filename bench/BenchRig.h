// BenchRig.h - the surroundings of one bench case: a fresh working directory
// with copies of the panel resources, qmg2-sim on a pseudo-terminal linked
// as a COM port in it, and the real program started in it on platform_qt.
//
// One rig per process: the program's start-up creates the application and
// the single-instance guard (kept in the rig's directory through TMPDIR).
#pragma once

#include "sim/SimProcess.h"

#include <memory>
#include <string>
#include <vector>

class BenchRig {
  public:
    // Creates the directory and makes it the working directory. tickMs > 0
    // rewrites the timer's "interval" in the copied QuillmereGen2.uir, so
    // that one program second lasts tickMs; 0 keeps the resource's 1000 ms.
    explicit BenchRig(int tickMs);
    // Stops the simulator, returns to the previous directory, removes ours.
    ~BenchRig();
    BenchRig(const BenchRig &) = delete;
    BenchRig &operator=(const BenchRig &) = delete;

    // "" while everything went well, else what failed first.
    const std::string &error() const { return error_; }
    const std::string &dir() const { return dir_; }

    // Starts qmg2-sim as COM<com> with `args` added. The rig holds the pty's
    // slave open itself (it never reads from it): the simulator then sees a
    // host at once and answers the program's first command without first
    // polling for one. False (and error()) when it did not come up.
    bool StartSim(int com, const std::vector<std::string> &args);
    // Process ID of the simulator, -1 before StartSim.
    int simPid() const { return sim_ ? sim_->pid() : -1; }
    // The time the program's thread and the simulator have spent waiting
    // for a CPU while runnable, in ns (the kernel's schedstat run delay):
    // time that the machine's other load, not the program, adds.
    int64_t RunQueueWaitNs() const;
    // The simulator's "RX <command>" lines printed since the last call, in
    // order, without the prefix; waits until none has come for quietMs.
    std::vector<std::string> TakeReceived(int quietMs);

    // COM<com> becomes a link to nothing: a port that cannot be opened.
    bool Dangle(int com);

    // Runs the program's start-up (QMGen2_StartUp) here; false on failure.
    bool StartProgram();

  private:
    void Fail(const std::string &what);

    std::string dir_;
    std::string previous_;
    std::string error_;
    std::unique_ptr<SimProcess> sim_;
    int heldSlave_ = -1;
    bool programStarted_ = false;
};

// The text of the main panel's message box.
std::string BenchMessages();
