// Rs232Api.cpp - platform/rs232.h, each call handed to the table of the
// build (Rs232Functions, Rs232Module.h); every call fails when there is none.
#include "platform/qt/serial/Rs232Module.h"

namespace {

// The table entry is a template argument, fixed at compile time; Args are deduced from the
// wrapper's own parameters and passed by value, so pointers cross unchanged.
template <auto Rs232Module::*function, typename... Args> int forward(Args... args) {
    // Fetched anew on each call: the loader's version gives nullptr until a QCoreApplication
    // exists, so a call made too early fails without spoiling later ones.
    const Rs232Module *table = Rs232Functions();
    return table != nullptr ? (table->*function)(args...) : -1;
}

} // namespace

int OpenComConfig(int portNumber, const char *deviceName, long baudRate, int parity, int dataBits,
                  int stopBits, int inputQueueSize, int outputQueueSize) {
    // Six of the eight arguments are ints, so a swapped pair would still compile; keep the order
    // of openComConfig.
    return forward<&Rs232Module::openComConfig>(portNumber, deviceName, baudRate, parity, dataBits, stopBits,
                                                inputQueueSize, outputQueueSize);
}

int InstallComCallback(int portNumber, int eventMask, int notifyCount, int eventCharacter,
                       ComCallbackPtr callback, void *callbackData) {
    return forward<&Rs232Module::installComCallback>(portNumber, eventMask, notifyCount, eventCharacter,
                                                     callback, callbackData);
}

int FlushOutQ(int portNumber) {
    return forward<&Rs232Module::flushOutQ>(portNumber);
}

int FlushInQ(int portNumber) {
    return forward<&Rs232Module::flushInQ>(portNumber);
}

// Can be -1 instead of a length, so check the result before using it as a count for ComRd.
int GetInQLen(int portNumber) {
    return forward<&Rs232Module::getInQLen>(portNumber);
}

int ComRd(int portNumber, char *buffer, int count) {
    return forward<&Rs232Module::comRd>(portNumber, buffer, count);
}

int ComWrt(int portNumber, const char *buffer, int count) {
    return forward<&Rs232Module::comWrt>(portNumber, buffer, count);
}

int CloseCom(int portNumber) {
    return forward<&Rs232Module::closeCom>(portNumber);
}

// Without a table `name` stays unwritten; look at the result before reading it.
int GetComPortDevice(const char *deviceName, char *name, int nameSize) {
    return forward<&Rs232Module::getComPortDevice>(deviceName, name, nameSize);
}

int GetComPortMissingGroup(const char *deviceName, char *group, int groupSize) {
    return forward<&Rs232Module::getComPortMissingGroup>(deviceName, group, groupSize);
}
