// RuntimeQt.h - what the Qt runtime offers beyond platform/runtime.h, for
// tests of the single-instance guard.
#pragma once

#include <string>

// How many times a later start has asked this instance to come to the
// front since the guard was taken.
int RuntimeQt_ActivationRequests();

// The local-socket name on which an instance running in `directory` can be
// asked to come to the front (a hash of the directory's canonical path).
std::string RuntimeQt_RaiseChannelName(const std::string &directory);

// Whether this instance, holding the guard, listens for such requests.
bool RuntimeQt_RaiseChannelListens();
