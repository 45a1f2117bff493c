// FaultFixture.h - the whole program on the in-memory platform
// (ProgramTest) for the fault scenarios: device models with faults behind
// its COM ports, and what the operator sees, what the settings file holds
// and what the device saved afterwards.
#pragma once

#include "ProgramFixture.h"

class FaultTest : public ProgramTest {};
