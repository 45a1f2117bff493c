// rs232.h - COM ports.
//
// Ports are numbered; "COM<n>" names are resolved by the platform: on
// Windows the native device; on Linux an entry named COM<n> in the working
// directory (a symbolic link or a device node) when there is one, else the
// n-th serial port that the system lists, sorted by device path. Only a
// terminal device is ever opened. A port whose device vanishes while open is
// closed by the platform at once; later reads deliver nothing and writes
// fail.
//
// Results: negative is a failure. Everything runs on the user-interface
// thread; the receive callback is called only from event processing
// (ProcessSystemEvents, WaitForSystemEvents, RunUserInterface, popups).
#pragma once

// Event bits for InstallComCallback.
inline constexpr int LWRS_RXFLAG = 0x0002;  // the event character was received
inline constexpr int LWRS_RECEIVE = 0x8000; // at least notifyCount bytes wait in the input queue

using ComCallbackPtr = void (*)(int portNumber, int eventMask, void *callbackData);

// Opens `deviceName` (e.g. "COM3") as port `portNumber`, 8 data bits, parity
// 0 = none, stop bits 1. Returns a negative value when the port does not
// exist, is not a terminal, is busy, is not permitted or cannot be
// configured; 0 when it is open.
int OpenComConfig(int portNumber, const char *deviceName, long baudRate, int parity, int dataBits,
                  int stopBits, int inputQueueSize, int outputQueueSize);

// From now on `callback` runs with the bits of `eventMask` that apply
// whenever received bytes wait (at least notifyCount) or `eventCharacter`
// has arrived.
int InstallComCallback(int portNumber, int eventMask, int notifyCount, int eventCharacter,
                       ComCallbackPtr callback, void *callbackData);

int FlushOutQ(int portNumber); // discards bytes not yet sent
int FlushInQ(int portNumber);  // discards bytes received and not yet read
// Bytes received and not yet read, those that the system has received and
// no event processing has handed on yet included (they are then announced
// to the callback from the next event processing); negative when the port
// is not open.
int GetInQLen(int portNumber);

// Reads up to `count` bytes that are already waiting; returns the number delivered.
int ComRd(int portNumber, char *buffer, int count);
// Hands `count` bytes to the port for sending; returns the number accepted
// (count on success), negative when the port is not open.
int ComWrt(int portNumber, const char *buffer, int count);

// Discards unsent bytes and closes the port; the callback is not called again.
int CloseCom(int portNumber);

// The device that `deviceName` ("COM3") stands for now, as the system names
// it (on Linux the device's path, "/dev/ttyUSB0", that of a COMn entry's
// target too; on Windows "COM3"), into `name`, NUL-terminated, cut to
// nameSize - 1 bytes. Returns 1, 0 when the name stands for no device
// (`name` emptied), or a negative value for a bad argument.
int GetComPortDevice(const char *deviceName, char *name, int nameSize);

// The system group whose members may open the device of `deviceName`, when
// this user may not and is no member (Linux: the device's group, "dialout"
// on Debian), into `group` as above. Returns 1 then; 0 when the user may
// open it, or when no group would let him (Windows has none); a negative
// value when the name stands for no device or for a bad argument.
int GetComPortMissingGroup(const char *deviceName, char *group, int groupSize);
