// XvfbServer.h - an X server of the test's own (Xvfb) on the first free
// display, so that runs side by side never meet. POSIX.
#pragma once

#include <string>

#include <sys/types.h>

class XvfbServer {
  public:
    // Starts `xvfb` (its path) with one screen of `screen` ("1280x1024x24")
    // and waits up to 20 s until it reports its display.
    XvfbServer(const char *xvfb, const char *screen);
    ~XvfbServer(); // terminates it
    XvfbServer(const XvfbServer &) = delete;
    XvfbServer &operator=(const XvfbServer &) = delete;

    // ":N", or "" when the server did not start.
    const std::string &display() const { return display_; }

  private:
    pid_t pid_ = -1;
    std::string display_;
};
