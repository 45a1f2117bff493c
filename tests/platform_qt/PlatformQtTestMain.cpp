// Test entry. With --guard-child the binary is instead one start of a
// program for the single-instance tests (see RuntimeQtTest.cpp).
#include <QApplication>

#include <gtest/gtest.h>

#include <cstring>

int GuardChildMain(int argc, char *argv[]);

int main(int argc, char *argv[]) {
    if (argc >= 2 && std::strcmp(argv[1], "--guard-child") == 0)
        return GuardChildMain(argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
