// RuntimeQt.h - what the Qt runtime offers beyond platform/runtime.h, for
// tests of the single-instance guard.
#pragma once

// How many times a later start has asked this instance to come to the
// front since the guard was taken.
int RuntimeQt_ActivationRequests();
