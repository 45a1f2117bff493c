// RecordNotices.cpp - the notices that the console installed.
#include "records/RecordNotices.h"

#include "platform/files.h"

#include <string>

namespace {

RecordNotices installed;

} // namespace

void RecordNotices_Install(const RecordNotices &notices) {
    installed = notices;
}

void RecordNotices_RunBegan(void) {
    if (installed.runBegan != nullptr)
        installed.runBegan();
}

void RecordNotices_NotWritten(RecordItem item, const char *location) {
    const std::string reason = FileFailureKind() != FILE_FAILURE_NONE ? FileFailureText() : std::string();
    if (installed.notWritten != nullptr)
        installed.notWritten(item, location, reason.c_str());
}

void RecordNotices_ReferenceOverdue(const char *verdict) {
    if (installed.referenceOverdue != nullptr)
        installed.referenceOverdue(verdict);
}
