// RaiseChannelWindows.h - who is at the other end of the raise channel's
// named pipe on Windows, for the single-instance guard (RuntimeQt.cpp).
#pragma once

// Whether the process at the other end of the connected pipe `pipe` (a
// HANDLE: QLocalSocket::socketDescriptor) runs as this process's user:
// `peerIsServer` true asks about the pipe's server (a start that asks to
// raise), false about its client (the instance that serves). False too
// when the process or its user cannot be found out, so that nothing is
// said to a process nobody vouches for.
bool RaiseChannelPipePeerIsThisUser(void *pipe, bool peerIsServer);
