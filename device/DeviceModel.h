// DeviceModel.h - a model of the instrument as it appears on its serial line.
//
// Used by the in-memory test platform (behind its COM ports, in virtual time)
// and by qmg2-sim (behind a pseudo-terminal, in real time). It speaks the
// device's text protocol: commands ended by CR, replies ended by CR LF.
// It keeps no clock: feed() returns the reply bytes with the delay after
// which each piece is put on the line; the caller applies the delays (and
// the wire time of the bytes).
//
// Commands (case-sensitive, the whole line without its CR):
//   PC2DEV  -> handshakeLine
//   SDP=n   -> selects channel n (1 blank, 2 solution), ACK
//   IDP=k   -> lowers the selected reading by k * countsPerStep, ACK
//   DDP=k   -> raises the selected reading by k * countsPerStep, ACK
//   RS      -> the selected reading in decimal (plus noise; see the
//              response options for lag, drift and saturation)
//   GB      -> gb in decimal
//   SV=n    -> saves (savedSV() = n), ACK; SV=1 and SV=2 keep the level of
//              channel n as its saved setting and reload the other channel
//              from its own saved setting (see below)
//   VER     -> version
// Anything else gets no reply and changes nothing: an unknown command, an
// empty line, SDP= with a channel other than 1 or 2, a payload that is not
// a decimal number (k and n must be 0 or more, at most 9 digits).
// Readings stay within 0..1023. Every reply is its text followed by CR LF.
//
// Saved settings: each channel starts at its saved setting (its configured
// reading). Steps move a channel's working level; a save keeps the saved
// channel's level and reloads the other one, so that steps never saved (the
// blank set-up's IDP=64 on channel 2, a run that failed or was stopped) do
// not pile up from run to run: blank and solution calibrations can follow
// each other in any order, for ever, as on an instrument that measures with
// what it was last calibrated to. A restart (reboot fault) goes back to the
// configured readings.
//
// Input: a CR ends a command, an LF is ignored anywhere, bytes of an
// unfinished command are kept for the next feed() (at most 4096; a longer
// line is cut there).
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace qmg2sim {

struct SimOutput {
    long long delayMs; // after the byte that completed the command
    std::string bytes; // raw bytes the device sends
};

// Defaults make a blank calibration and a solution calibration with 14.9 mA
// succeed, alone and one after the other.
struct DeviceConfig {
    std::string handshakeLine = "QMG2 Quillmere Gen2"; // reply text to PC2DEV (CR LF appended)
    std::string version = "2.07.013";                  // reply text to VER
    int answersAtBaud = 0;      // 0: any baud; else replies only when hostBaud == it (otherwise it
                                // sends garbage bytes with no line end, as a wrong baud rate would look)
    uint32_t gb = 25;           // reply to GB
    int blankReading = 120;     // RS reading while SDP=1 is selected
    int solutionReading = 700;  // RS reading while SDP=2 (default selection) is selected
    double countsPerStep = 2;   // IDP=k lowers the selected reading by k*countsPerStep, DDP=k raises it
                                // (fractional: 1.5 moves it by 3 every two single steps)
    int noise = 0;              // uniform +-noise counts on each RS reply
    unsigned seed = 1;          // of the noise; the same seed gives the same replies
    long long replyDelayMs = 5; // processing time before a reply
    // faults
    bool silent = false;          // never answers
    bool echoBeforeAck = false;   // echoes the command line (CR LF) before every ACK
    bool lowerCaseAck = false;    // answers "ack" instead of "ACK"
    bool crOnly = false;          // ends replies with CR alone
    std::string noiseBefore;      // raw bytes sent before every reply
    long long lateReplyMs = 0;    // extra delay on every reply (late replies)
    int unplugAfterCommands = -1; // after this many commands the device is gone (unplugged() true,
                                  // nothing more sent)
    int endlessLineBytes = 0;     // when > 0: answers every command with this many bytes without any
                                  // end-of-line
    double driftPerStep = 0;      // counts added to the selected reading by every IDP=/DDP= on top of
                                  // its step (a reading that drifts while it is adjusted)
    bool echoCommands = false;    // echoes every command line (CR LF) before its reply
    bool doubleReplies = false;   // sends every reply twice, back to back
    std::string idleLine;         // unsolicited line (line end appended) sent while the host is idle,
    int idleLineCount = 1;        // this many times,
    int idleAfterCommand = 0;     // after the reply to the N-th command (0: never),
    long long idleDelayMs = 500;  // this long after that reply
    // faults of the answers themselves
    std::string refusePrefix;   // commands that begin with this are refused: not acted on,
    std::string refuseLine;     // answered with this line instead ("NACK", "ERR 3")
    std::string answerPrefix;   // commands that begin with this act as usual but are
    std::string answerLine;     // answered with this line ("12abc" for RS, "-5" for GB)
    int rebootAfterCommand = 0; // after the reply to the N-th command the device restarts (0: never):
    std::string rebootBanner = "QMG2 Quillmere Gen2 boot"; // it loses its selection and readings and
    long long rebootDelayMs = 300;                         // sends this line, this long after that reply
    bool unplugOnSave = false; // SV= is saved, then the device is gone before its ACK goes out

    // ---- how the reading responds (beyond countsPerStep, noise, driftPerStep) ----
    int saturationCounts = 0;   // > 0: within this many counts of 0 and of 1023 a step moves the
                                // reading less and less (it never quite reaches either end); at most 511
    int lagPercent = 0;         // 0..99: each RS shows the last shown reading moved only (100 - lag)%
                                // of the way to the true one, so a step shows over the next readings
    double driftPerReading = 0; // counts the selected reading moves by itself before each RS is
                                // answered (a reading that drifts with time; the host reads once a step)
    int creepPercent = 0;       // after an IDP=/DDP= step of m counts the reading creeps on, the step's
                                // way, by this share of m more, half of what is left at each RS
    double gainGrowth = 1;      // countsPerStep is multiplied by this after every IDP=/DDP= (a gain that
                                // drifts: 1.5 moves the reading 1.5x as far at each step)
    int deadBandCounts = 0;     // a step against the direction of the one before loses this many counts
                                // first (backlash); the first step in either direction too

    // ---- misleading answers around the save and the version ----
    std::string lineAfterSaveAck;  // a line (line end appended) sent after the ACK of every SV= ("ERR")
    long long lineAfterSaveMs = 0; // this long after that ACK
    int shiftAtSave = 0;           // counts the selected reading moves when SV= is saved (the save shifts it)
    bool nulInReading = false;     // every RS reply carries a NUL byte after its first character
    std::string lineBeforeVersion; // a line (line end appended) sent before the answer to VER
};

// Faults in detail:
// - silent: commands are still received and acted on; nothing is sent.
// - echoBeforeAck: the echo (command text + line end) goes out at delay 0,
//   the ACK after the reply delay.
// - answersAtBaud: at another baud rate a command is recorded in commands()
//   but not understood (no action, no scripted reply used); the device sends
//   as many bytes as the command had plus two, each with its top bit set, so
//   they hold no CR or LF.
// - unplugAfterCommands N: the N-th command is handled as usual and its
//   output returned; from the return of that feed() on, unplugged() is true
//   and the model neither records nor answers anything (0: gone from the
//   start). The in-memory platform and qmg2-sim take the line away at once,
//   so that last output never arrives there.
// - endlessLineBytes N: every command, known or not, is answered with N
//   printable bytes and no line end, after the reply delay; no action.
// - refusePrefix/answerPrefix: a refused command does nothing (an SV= saves
//   nothing); an answered one acts as usual. A scripted reply still wins.
// - rebootAfterCommand N: the selection goes back to 2 and both readings to
//   their start values (the saved state stays), and the banner follows.
// - unplugOnSave: as unplugAfterCommands at the first SV=, after it saved.
// - noiseBefore, lateReplyMs and crOnly apply to every reply, scripted ones
//   included; lowerCaseAck and echoBeforeAck only to the model's own ACK.
// - A scripted RS reply that is a plain reading (digits, 0..1023) is what
//   the device then holds: its selected reading becomes that value, so that
//   the steps after it, and a read-back, start from there.
class DeviceModel {
  public:
    DeviceModel();
    explicit DeviceModel(const DeviceConfig &config);

    // Bytes the host wrote, at the host's baud rate. Returns what the device
    // sends in answer, in order: a caller puts each piece on the line no
    // earlier than its delay after the command's last byte and never before
    // the piece ahead of it.
    std::vector<SimOutput> feed(std::string_view bytes, int hostBaud);

    // True once the device has "gone away" (unplug fault): the line is dead.
    bool unplugged() const;

    // Every complete command received, in order, without its CR ("SDP=2").
    const std::vector<std::string> &commands() const;

    // The next RS replies are these line texts in order ("250", "ACK",
    // "  57"); then the model's reading again. Replaces an earlier RS script.
    void scriptRS(std::vector<std::string> lines);
    // The next commands that begin with `commandPrefix` ("SDP=", "PC2DEV",
    // "VER", ...) get these reply texts in order; an entry "" means no reply
    // to that command; then the normal replies. The command still acts (an
    // SDP= selects, an SV= saves): only its reply is replaced. Replaces an
    // earlier script of the same prefix; when several prefixes match, the
    // one scripted first is used.
    void scriptReplies(const std::string &commandPrefix, std::vector<std::string> lines);

    int reading() const;     // true reading of the selected channel (no noise, no lag)
    int selectedSDP() const; // last accepted SDP= value, 2 at start
    int savedSV() const;     // payload of the last SV=, -1 when none
    int saveCount() const;   // SV= commands handled
    const DeviceConfig &config() const;

  private:
    struct Script {
        std::string prefix;
        std::deque<std::string> lines;
    };
    struct Reply {
        bool any = false; // false: no reply
        std::string text;
        bool isAck = false;
    };

    void handle(const std::string &command, int hostBaud, std::vector<SimOutput> &out);
    Reply execute(const std::string &command);
    void startReadings();       // both channels at their configured readings, nothing shown late
    void move(double counts);   // the selected channel's level, then its limits
    void step(int sign, int k); // an IDP= (-1) or DDP= (+1) step of payload k: gain, dead band, creep, drift
    int shownReading();         // what RS answers: lag, drift and noise applied
    int nextNoise();
    // SV=1, SV=2: keeps that channel's level as its saved setting, reloads the other.
    void saveAndReload(int channel);

    DeviceConfig config_;
    std::string pending_;
    std::vector<std::string> commands_;
    std::vector<Script> scripts_;
    // Per channel (index 0 blank, 1 solution): the level that the steps move,
    // which the response maps to the true reading, and the last shown reading.
    double level_[2];
    double shown_[2];
    double creepLeft_[2] = {0, 0}; // counts still to creep, the last step's way
    int lastStepSign_ = 0;         // +1 after DDP=, -1 after IDP=, 0 before any step
    double gain_ = 0;              // counts a step moves now (countsPerStep, grown by gainGrowth)
    double saved_[2];              // the level each channel was last saved at (SV=1, SV=2)
    int selected_ = 2;
    int savedSV_ = -1;
    int saveCount_ = 0;
    bool unplugged_ = false;
    uint32_t rng_;
};

} // namespace qmg2sim
