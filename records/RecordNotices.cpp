// RecordNotices.cpp - the notices that the console installed.
#include "records/RecordNotices.h"

#include "platform/files.h"

#include <string>

namespace {

// The one set that the functions below call through. Its members start as null, so before the
// console installs its own, and for a notice it left out, a call does nothing.
RecordNotices installed;

} // namespace

void RecordNotices_Install(const RecordNotices &notices) {
    // Replaces the whole set: a member that is null in the new one goes silent and does not keep
    // its earlier function.
    installed = notices;
}

void RecordNotices_RunBegan(void) {
    if (installed.runBegan != nullptr)
        installed.runBegan();
}

void RecordNotices_NotWritten(RecordItem item, const char *location) {
    // Copied before the notice runs. The caller must clear the file failure before its own file
    // work, or an older failure would be told as the reason.
    const std::string reason = FileFailureKind() != FILE_FAILURE_NONE ? FileFailureText() : std::string();
    if (installed.notWritten != nullptr)
        installed.notWritten(item, location, reason.c_str());
}

void RecordNotices_NotWrittenBecause(RecordItem item, const char *location, const char *why) {
    if (installed.notWritten != nullptr)
        installed.notWritten(item, location, why != nullptr ? why : "");
}

void RecordNotices_Pending(const char *location, const char *why) {
    if (installed.pending != nullptr)
        installed.pending(location, why);
}

void RecordNotices_Lost(const char *location, const char *why, const char *notKept) {
    if (installed.lost != nullptr)
        installed.lost(location, why, notKept);
}

void RecordNotices_Tried(int written, int left, const char *location, const char *why, bool asked) {
    if (installed.tried != nullptr)
        installed.tried(written, left, location, why, asked);
}

void RecordNotices_ReferenceOverdue(const char *verdict) {
    if (installed.referenceOverdue != nullptr)
        installed.referenceOverdue(verdict);
}
