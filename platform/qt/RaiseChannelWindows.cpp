// RaiseChannelWindows.cpp - the user of the raise channel's peer on Windows
// (RaiseChannelWindows.h): the pipe names the peer's process, whose access
// token names its user, compared by SID with ours.
#include "RaiseChannelWindows.h"

#ifdef Q_OS_WIN

#include <windows.h>

#include <vector>

namespace {

// The TOKEN_USER of `token`; empty when it cannot be read.
std::vector<unsigned char> tokenUser(HANDLE token) {
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    if (size == 0)
        return {};
    std::vector<unsigned char> user(size);
    if (!GetTokenInformation(token, TokenUser, user.data(), size, &size))
        return {};
    return user;
}

std::vector<unsigned char> processUser(HANDLE process) {
    HANDLE token = nullptr;
    if (!OpenProcessToken(process, TOKEN_QUERY, &token))
        return {};
    std::vector<unsigned char> user = tokenUser(token);
    CloseHandle(token);
    return user;
}

} // namespace

bool RaiseChannelPipePeerIsThisUser(void *pipe, bool peerIsServer) {
    if (pipe == nullptr || pipe == INVALID_HANDLE_VALUE)
        return false;
    ULONG pid = 0;
    const BOOL known = peerIsServer ? GetNamedPipeServerProcessId(static_cast<HANDLE>(pipe), &pid)
                                    : GetNamedPipeClientProcessId(static_cast<HANDLE>(pipe), &pid);
    if (!known || pid == 0)
        return false;
    HANDLE peer = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (peer == nullptr)
        return false; // another user's process is commonly closed to us
    const std::vector<unsigned char> theirs = processUser(peer);
    CloseHandle(peer);
    const std::vector<unsigned char> ours = processUser(GetCurrentProcess());
    if (theirs.empty() || ours.empty())
        return false;
    const auto *theirUser = reinterpret_cast<const TOKEN_USER *>(theirs.data());
    const auto *ourUser = reinterpret_cast<const TOKEN_USER *>(ours.data());
    return EqualSid(theirUser->User.Sid, ourUser->User.Sid) != FALSE;
}

#endif
