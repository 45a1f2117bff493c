// DeviceCommands.h - the device's command exchanges, on which the
// connection and the calibration steps are built.
//
// Neither exchange shows a message: the caller tells the operator when one
// returns -1 (each caller has its own text). Each begins by discarding what
// was received before it (HOST_DEV_COMM_DiscardStaleInput); its re-sends
// do not, so a late answer to an earlier send still counts.
#pragma once

#include <cstdint>

// Acknowledged exchange for SDP=, IDP=, DDP= and SV= (codes 2, 3, 4, 6) with
// payload n: up to 5 sends, each waited for 10 s, then up to 10 further
// waits of 5 s for a line that contains "ACK".
// Returns 1 when the stop request is 1 at the end or when "ACK" came; -1
// otherwise. SV= sends nothing and returns 1 when the stop request is 1 on
// entry; once sent, its waits run through a stop request and its result is
// the device's answer alone (1 acknowledged, -1 not).
int DEVICE_AcknowledgedExchange(uint8_t code, int n);

// Numeric read for RS and GB (codes 5, 7): up to 5 sends, each waited for
// 10 s; the first line that begins with a number (as "%d" reads one: white
// space, a sign, digits) is the value. After a line without a number (a
// late ACK, noise) up to 10 further waits of 5 s for one, then the next send.
// Returns 1 with *value set when a number came; 1 with *value untouched when
// the stop request is 1 at the end; -1 with *value = 0 when none came.
int DEVICE_NumericRead(uint8_t code, uint32_t *value);
