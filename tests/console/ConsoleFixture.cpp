/*
 * Runs the whole program through its main function and reaches the settings file's items, where a
 * settings call that fails also fails the test.
 */
#include "ConsoleFixture.h"

#include "console/QMGen2Main.h"
#include "testinfo/QMGen2TestInfo.h"

int ConsoleTest::runProgram() {
    return QMGen2_Main(programArgc(), programArgv());
}

void ConsoleTest::saveSetting(int item, int value) {
    ASSERT_EQ(QMGEN2_Test_Info_SaveItemValue(item, value, nullptr), 1);
}

int ConsoleTest::setting(int item) {
    int value = -12345;
    EXPECT_EQ(QMGEN2_Test_Info_GetItemValue(item, &value, nullptr), 1);
    return value;
}
