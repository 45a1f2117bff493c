// MemRuntime.cpp - platform/runtime.h and platform/inet.h in memory: the
// test decides whether start-up fails, whether another instance runs and
// whether a browser can be started; the platform records what was asked.
#include "MemRuntime.h"

#include "MemPlatform.h"
#include "platform/inet.h"
#include "platform/runtime.h"

namespace {

// Tests set the flags and names through namespace mem, and the platform calls only read them. The
// counts, the two lists and guardOutcome go the other way: the platform calls write them so that a
// test can see what the program asked for.
bool initFails = false;
bool otherInstanceRuns = false;
bool duplicateCheckFails = false;
int activationRequests = 0;
bool browserFails = false;
bool viewerFailsLater = false;
bool displayVisible = false;
int guardOutcome = GUARD_NOT_CHECKED;
int browserRequests = 0;
std::vector<std::string> launchedUrls;
std::vector<std::string> openedDocuments;
std::string programDir;
std::string hostName = "test-station";
std::string userName = "tester";

} // namespace

namespace memruntime {

// Repeats the initial values above. A variable added there needs a line here too, or its value
// leaks from one test into the next.
void Reset() {
    initFails = false;
    otherInstanceRuns = false;
    duplicateCheckFails = false;
    activationRequests = 0;
    browserFails = false;
    viewerFailsLater = false;
    displayVisible = false;
    guardOutcome = GUARD_NOT_CHECKED;
    browserRequests = 0;
    launchedUrls.clear();
    openedDocuments.clear();
    programDir.clear();
    hostName = "test-station";
    userName = "tester";
}

} // namespace memruntime

// Here 0 means failure, unlike the calls below, where 0 is success.
int InitCVIRTE(int, char *[]) {
    return initFails ? 0 : 1;
}

int CheckForDuplicateAppInstance(int mode, int *otherRuns) {
    if (otherRuns == nullptr)
        return -1;
    // On this path *otherRuns stays unwritten, so a caller may read it only after a result of 0.
    if (duplicateCheckFails) {
        guardOutcome = GUARD_LOCK_FAILED;
        return -1;
    }
    guardOutcome = otherInstanceRuns ? GUARD_OTHER_INSTANCE : GUARD_TAKEN;
    *otherRuns = otherInstanceRuns ? 1 : 0;
    // Only mode 1 asks the running instance to come forward. With any other mode the other
    // instance is reported but not counted here.
    if (otherInstanceRuns && mode == 1)
        ++activationRequests;
    return 0;
}

int InetLaunchDefaultWebBrowser(const char *url) {
    if (url == nullptr)
        return -1;
    // Counted before browserFails is looked at, so a refused request raises BrowserRequests but
    // adds nothing to the lists. URLs and local documents share this count.
    ++browserRequests;
    if (browserFails)
        return -1;
    launchedUrls.emplace_back(url);
    return 0;
}

int InetOpenLocalDocument(const char *path, InetOpenFailedCallback onFailure) {
    if (path == nullptr || *path == '\0')
        return -1;
    ++browserRequests;
    if (browserFails)
        return -1;
    openedDocuments.emplace_back(path);
    // The failure is handed to mem::At for the current time. The lambda owns a copy of the path,
    // because the caller's pointer need not outlive this call.
    if (viewerFailsLater && onFailure != nullptr)
        mem::At(mem::NowMs(), [onFailure, file = std::string(path)] { onFailure(file.c_str()); });
    return 0;
}

int GetDuplicateCheckOutcome(std::string &where) {
    where.clear();
    // Still GUARD_NOT_CHECKED until CheckForDuplicateAppInstance has run with a valid pointer.
    return guardOutcome;
}

int DisplayIsVisible(void) {
    return displayVisible ? 1 : 0;
}

// `dir` is assigned even when the result is -1, so a failed call empties the caller's string. The
// two name getters below work the same way.
int GetProgramDir(std::string &dir) {
    dir = programDir;
    return programDir.empty() ? -1 : 0;
}

int GetStationHostName(std::string &name) {
    name = hostName;
    return hostName.empty() ? -1 : 0;
}

int GetStationUserName(std::string &name) {
    name = userName;
    return userName.empty() ? -1 : 0;
}

namespace mem {

// An empty name makes the matching getter return -1, which is how a test plays a station without
// one.
void SetStationNames(const std::string &host, const std::string &user) {
    hostName = host;
    userName = user;
}

void SetInitFails(bool fails) {
    initFails = fails;
}
void SetOtherInstanceRuns(bool runs) {
    otherInstanceRuns = runs;
}
void SetDuplicateCheckFails(bool fails) {
    duplicateCheckFails = fails;
}
int ActivationRequests() {
    return activationRequests;
}

void SetBrowserFails(bool fails) {
    browserFails = fails;
}
void SetViewerFailsLater(bool fails) {
    viewerFailsLater = fails;
}
void SetDisplayVisible(bool visible) {
    displayVisible = visible;
}
int BrowserRequests() {
    return browserRequests;
}
// A reference to the live list: later launches add to it and Reset empties it.
const std::vector<std::string> &LaunchedUrls() {
    return launchedUrls;
}

} // namespace mem

namespace mem {

const std::vector<std::string> &OpenedDocuments() {
    return openedDocuments;
}
void SetProgramDir(const std::string &dir) {
    programDir = dir;
}

} // namespace mem

void AttachToStartingConsole(void) {}
