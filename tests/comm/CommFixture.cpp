#include "CommFixture.h"

#include "MemPlatform.h"
#include "comm/HostDevComm.h"
#include "comm/SerialCom.h"
#include "console/QMGen2Flags.h"
#include "platform/ui.h"

#include <filesystem>

namespace {

int TestSecondTick(int, int, int event, void *, int, int) {
    if (event == EVENT_TIMER_TICK)
        ++systemSecondCount;
    return 0;
}

const UiCallbackEntry kCallbacks[] = {{"TestSecondTick", TestSecondTick, nullptr}};

} // namespace

void CommFixture::SetUp() {
    mem::Reset();
    dir = std::make_unique<TestWorkDir>();
    std::filesystem::copy_file(std::string(COMM_TEST_DIR) + "/tick.uir", dir->file("tick.uir"));
    SetUiCallbackTable(kCallbacks, 1);
    ASSERT_GT(LoadPanel(0, "tick.uir", 1), 0);
    systemSecondCount = 0;
    QMGen2_QuitRequest = 0;
    QMGen2_StopRequest = 0;
    HOST_DEV_COMM_Init();
}

void CommFixture::TearDown() {
    SerialCom_Close();
    dir.reset();
}

void CommFixture::attachDevice(qmg2sim::DeviceModel *device) {
    mem::AttachDevice(1, device);
    deviceAttached = true;
}

void CommFixture::openPort(int baud) {
    if (!deviceAttached)
        mem::AttachPort(1);
    ASSERT_EQ(SerialCom_Open(1, baud), 1);
}

std::string CommFixture::drainReceiveRing() {
    std::string out;
    uint8_t c;
    while (SerialCom_GetChar(&c) == 1)
        out.push_back(static_cast<char>(c));
    return out;
}
