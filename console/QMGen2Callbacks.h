// QMGen2Callbacks.h - the program's callback table: every callback name that
// the resource files use, bound to its function.
#pragma once

#include "platform/ui.h"

// The table and its number of entries (*count). Static storage: it outlives
// every panel. Registered with SetUiCallbackTable before the first LoadPanel.
const UiCallbackEntry *QMGen2_CallbackTable(int *count);
