// DeviceCommands.h - the device's command exchanges of a calibration run,
// and how its answers are read.
//
// One request, one answer: an exchange takes as its answer only a line that
// came after its own command, and fails when the device sent something that
// no request asked for (a line waiting when the command is about to go out,
// a boot banner, a second answer to a command that was sent again). Neither
// exchange shows a message: the caller tells the operator, from the
// Answer, what happened, quoting the device's line where one decided it.
#pragma once

#include <cstdint>

namespace comm {

// How an exchange ended; each exchange returns it.
enum class Answer {
    Answered,    // acknowledged, or a reading taken (after a save: the device stayed silent)
    Stopped,     // the stop request was 1 at the end (no failure: the caller decides)
    NotAnswered, // the attempts ran out without an acknowledgement or any line
    Refused,     // the device refused the command (line)
    NotAReading, // the answer to RS or GB is no whole decimal number (line)
    Unasked,     // a line that answers no outstanding request (line)
    LinkLost,    // SV= went out and the link was lost (port closed, quit) before its answer
    AfterSave,   // a line came after the save's acknowledgement, when nothing was asked (line)
};

// The caller goes on: the device answered, or a stop ended the exchange.
constexpr bool GoesOn(Answer answer) {
    return answer == Answer::Answered || answer == Answer::Stopped;
}

// Whether a stop request cuts an exchange short. It does until SV= goes
// out; from then on, until the device has been read back, the save is in
// progress: the device acts on it whatever the operator does, so its waits
// run through a stop and only the device's answers decide. This is the one
// place that rule lives: the exchanges below take it from the command.
enum class StopRule { EndsWaits, ThroughSave };
[[nodiscard]] StopRule StopRuleOf(uint8_t code);

inline constexpr int LINE_QUOTE_SIZE = 100;

struct DeviceExchange {
    Answer answer = Answer::NotAnswered;
    char command[24] = "";           // what was sent, without its CR ("SDP=2")
    char line[LINE_QUOTE_SIZE] = ""; // the deciding line as QuoteLine gives it; "" when none
};

// Acknowledged exchange for SDP=, IDP=, DDP= and SV= (codes 2, 3, 4, 6) with
// payload n: up to 5 sends, each waited for 10 s, then up to 10 further
// waits of 5 s for the acknowledgement. Only a line that is exactly "ACK"
// (without its line end and surrounding spaces) acknowledges. A refusal
// ("NACK", "NAK...", "ERR...", "FAIL...", or ACK inside other text) ends the
// exchange at once; any other line (an echo) is listened past. After an
// acknowledgement that followed a re-send, the exchange listens one more
// first-line wait: a second answer means the device acted on both sends.
// SV= sends nothing when the stop request is 1 on entry (Stopped); once
// sent, its waits run through a stop request and its answer alone decides.
// `x` may be nullptr.
[[nodiscard]] Answer AcknowledgedExchange(uint8_t code, int n, DeviceExchange *x = nullptr);

// Numeric read for RS and GB (codes 5, 7): up to 5 sends, each waited for
// 10 s. An echo of the command is listened past; the first other line must
// be a whole decimal integer that fits an int (a minus sign allowed, digits
// only, spaces around it, no control byte anywhere: a NUL inside "1<NUL>234"
// makes it no reading): RS gives it as the unsigned reading (-5 gives
// 4294967291); GB too, so that a caller can tell a negative value. Any other
// line ends the read as NotAReading. Answered with *value set when a number
// came; Stopped with *value untouched when a stop ended it (only under
// StopRule::EndsWaits); otherwise *value = 0. A read-back after a save
// passes StopRule::ThroughSave.
[[nodiscard]] Answer NumericRead(uint8_t code, uint32_t *value, DeviceExchange *x = nullptr,
                                 StopRule rule = StopRule::EndsWaits);

// After the save's acknowledgement, before the device is read back: listens
// `seconds` ticks (through a stop) for a line. The device was asked nothing,
// so any line ("ERR", "NAK", a second answer) contradicts the save:
// AfterSave, with the line quoted. Answered when it stayed silent.
[[nodiscard]] Answer ListenAfterSave(uint32_t seconds, DeviceExchange *x = nullptr);

// The answers that requests cut short by a stop still have coming (the
// command had gone out, its answer was not waited for) belong to the stopped
// run: this waits for them, a few seconds at most for each and through the
// stop, and discards them with anything else received, so that the next
// request starts clean. Returns at once when no answer is outstanding.
void CollectStoppedAnswers(void);
// How many answers are outstanding from requests cut short by a stop.
[[nodiscard]] int StoppedAnswersOutstanding(void);

// Whether `length` bytes of `line` (its line end aside) look like a firmware
// version: the characters a version uses (letters, digits, space and
// . - _ + / ( ) :), at least one digit, and nothing else: no control byte,
// no byte above ASCII, no noise.
[[nodiscard]] bool LooksLikeVersion(const char *line, int length);

// The line as the operator may read it: without its line end, printable
// ASCII kept, a quote or backslash escaped, any other byte (a NUL too) as
// \xHH; longer than about 60 characters it is cut and ends in "...". `length`
// bytes of `line`, or up to its NUL when -1. Always NUL-terminated.
void QuoteLine(const char *line, char *out, int size, int length = -1);

} // namespace comm
