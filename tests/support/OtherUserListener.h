// OtherUserListener.h - a listener of another user on a raise channel's
// name (a Unix socket in the abstract namespace), for the tests that check
// that a start says nothing to it. Linux, and only as root (the listener
// becomes nobody, 65534).
#pragma once

#include <string>

#include <sys/types.h>

class OtherUserListener {
  public:
    // Forks a child that becomes nobody, listens on `name` and waits up to
    // 20 s for one connection, then reads it to its end.
    explicit OtherUserListener(const std::string &name);
    ~OtherUserListener(); // ends the child if it still runs
    OtherUserListener(const OtherUserListener &) = delete;
    OtherUserListener &operator=(const OtherUserListener &) = delete;

    // Whether the child listens (false also when it could not become nobody).
    bool listening() const { return listening_; }
    // Waits for the child: 0 one connection came and brought not a byte; 1
    // it brought bytes; 2 no connection came; -1 the child failed.
    int result();

  private:
    pid_t pid_ = -1;
    bool listening_ = false;
};
