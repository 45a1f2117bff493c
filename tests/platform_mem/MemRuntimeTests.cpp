// Start-up, single instance, browser and Reset of the in-memory platform.
#include "MemFixture.h"

#include "MemPlatform.h"
#include "platform/inet.h"
#include "platform/rs232.h"
#include "platform/runtime.h"
#include "platform/ui.h"

namespace {

using RuntimeTest = MemTest;

TEST_F(RuntimeTest, SwitchesDecideStartUpAndTheInstanceCheck) {
    // No arguments, just the null pointer that ends an argv.
    char *argv[] = {nullptr};
    // Here 0 means failure and anything else success, the reverse of the calls below.
    EXPECT_NE(InitCVIRTE(0, argv), 0);
    // Starts at -1 so that the 0 expected below proves the call wrote its answer.
    int other = -1;
    EXPECT_EQ(CheckForDuplicateAppInstance(1, &other), 0);
    EXPECT_EQ(other, 0);
    EXPECT_EQ(mem::ActivationRequests(), 0);

    mem::SetInitFails(true);
    mem::SetOtherInstanceRuns(true);
    EXPECT_EQ(InitCVIRTE(0, argv), 0);
    // The return value tells whether the check worked; whether another instance runs comes back in
    // other.
    EXPECT_EQ(CheckForDuplicateAppInstance(1, &other), 0);
    EXPECT_EQ(other, 1);
    EXPECT_EQ(mem::ActivationRequests(), 1);
    mem::SetDuplicateCheckFails(true);
    EXPECT_LT(CheckForDuplicateAppInstance(1, &other), 0);
}

TEST_F(RuntimeTest, BrowserLaunchesAreRecorded) {
    EXPECT_GE(InetLaunchDefaultWebBrowser("http://host/a.pdf"), 0);
    mem::SetBrowserFails(true);
    EXPECT_LT(InetLaunchDefaultWebBrowser("http://host/b.pdf"), 0);
    // A failed launch counts as a request but leaves no URL in the list.
    EXPECT_EQ(mem::LaunchedUrls(), (std::vector<std::string>{"http://host/a.pdf"}));
    EXPECT_EQ(mem::BrowserRequests(), 2);
}

TEST_F(RuntimeTest, ResetRestoresEverythingButTheCallbackTable) {
    int panel = loadTestPanel();
    mem::AttachPort(1);
    ASSERT_EQ(OpenComConfig(1, "COM1", 2400, 0, 8, 1, 2000, 2000), 0);
    mem::SetInitFails(true);
    mem::SetBrowserFails(true);
    MessagePopup("t", "m");
    mem::RunFor(3000);
    // Due well after the 3000 reached so far. Had it survived, the run to 10000 at the end of the
    // test would reach it and fail.
    mem::At(9000, [] { ADD_FAILURE() << "a scheduled action survived Reset"; });

    mem::Reset();
    EXPECT_EQ(mem::NowMs(), 0);
    EXPECT_FALSE(mem::PanelExists(panel));
    EXPECT_EQ(mem::PanelCount(), 0);
    EXPECT_FALSE(mem::PortOpen(1));
    EXPECT_LT(OpenComConfig(1, "COM1", 2400, 0, 8, 1, 2000, 2000), 0); // the port is gone too
    EXPECT_TRUE(mem::Popups().empty());
    char *argv[] = {nullptr};
    EXPECT_NE(InitCVIRTE(0, argv), 0);
    EXPECT_GE(InetLaunchDefaultWebBrowser("http://host/a.pdf"), 0);

    // The fixture's callback table still binds, and handles start over.
    EXPECT_EQ(LoadPanel(0, "test.ui", kPanelId), 1);
    // A new action at the same time as the dropped one must be accepted after Reset.
    mem::At(9000, [] {});
    mem::RunFor(10000);
}

} // namespace
