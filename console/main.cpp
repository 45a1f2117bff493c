// main.cpp - the program's entry.
#include "console/QMGen2Main.h"

int main(int argc, char *argv[]) {
    return QMGen2_Main(argc, argv);
}
