// MemDocument.h - the in-memory rendering of documents (internal to
// platform/mem; tests use MemPlatform.h).
#pragma once

namespace memdocument {

// Forgets the recorded documents, the failure switch and the hook.
void Reset();

} // namespace memdocument
