// DeviceModel.cpp - the instrument's command set, readings and faults.
//
// Invariants: both channel readings stay within 0..1023 (a level maps to a
// reading through the response; without saturation the level itself stays
// within 0..1023); selected_ is 1 or 2;
// pending_ holds the bytes of the command being received, never a CR or LF.
// Once unplugged_ is set nothing is recorded or sent again.
#include "device/DeviceModel.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace qmg2sim {

namespace {

// Simulates the instrument at byte level: feed gathers host bytes into commands, handle turns a
// finished command into timed output, and execute applies it to the state through a table. Both
// channels have a hidden level, moved by steps, drift and creep, and a shown value that follows
// the level's response with lag when RS is read. Configured faults are layered on in handle, so a
// reply can be altered although the state has changed. Gain, command count and random state carry
// over between commands, so the order of commands affects later replies.
constexpr int kReadingMax = 1023;
// Bytes beyond this are dropped, so input without a CR cannot grow pending_ without limit; the CR
// then runs the shortened command.
constexpr std::size_t kMaxCommandBytes = 4096;
// Nine digits keep the largest payload, 999999999, within a 32-bit int.
constexpr int kMaxPayloadDigits = 9;

int clampReading(long long value) {
    return static_cast<int>(std::clamp<long long>(value, 0, kReadingMax));
}

// The true reading at a level. Without saturation it is the level itself;
// with it, within `s` counts of either end the level is pressed towards that
// end exponentially, so that each step there moves the reading less (the
// slope is 1 where the two pieces meet).
double respond(double level, int s) {
    if (s <= 0)
        return std::clamp(level, 0.0, static_cast<double>(kReadingMax));
    // With s = 100 the upper bend starts at 923: level 1023 gives 1023 - 100 * exp(-1), about 986,
    // and level 0 gives about 37.
    const double high = kReadingMax - s;
    if (level > high)
        return kReadingMax - s * std::exp(-(level - high) / s);
    if (level < s)
        return s * std::exp((level - s) / s);
    return level;
}

// The level that shows `reading` (the inverse of respond; an end itself is
// taken as a quarter count inside it).
double levelFor(double reading, int s) {
    if (s <= 0)
        return reading;
    // The quarter count keeps the logarithm finite: with s = 100, reading 1023 gives 923 - 100 *
    // ln(0.0025), about level 1522. Levels may therefore lie well outside 0..1023.
    const double high = kReadingMax - s;
    if (reading > high)
        return high - s * std::log(std::max(kReadingMax - reading, 0.25) / s);
    if (reading < s)
        return s + s * std::log(std::max(reading, 0.25) / s);
    return reading;
}

int rounded(double reading) {
    return clampReading(std::llround(reading));
}

// A payload the device accepts: 1..9 decimal digits, nothing else.
bool parsePayload(std::string_view text, int &value) {
    if (text.empty() || text.size() > kMaxPayloadDigits)
        return false;
    // from_chars stops at the first non-digit, so the end must be checked: "12x" yields 12 but is
    // refused. It also accepts a leading minus, hence the sign test. Leading zeros pass: "007" is
    // 7.
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size() && text.front() != '-' &&
           text.front() != '+';
}

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

} // namespace

DeviceModel::DeviceModel() : DeviceModel(DeviceConfig{}) {}

// An unplugAfterCommands of 0 starts the device unplugged; a negative one never unplugs it by
// count. A zero seed is replaced because xorshift cannot leave zero.
DeviceModel::DeviceModel(const DeviceConfig &config)
    : config_(config), unplugged_(config.unplugAfterCommands == 0),
      rng_(config.seed == 0 ? 0x9E3779B9u : config.seed) {
    // Clamped before startReadings, which uses it. The limit of 511 keeps the two bends apart: the
    // lower ends at 511, the upper starts at 512.
    config_.saturationCounts = std::clamp(config_.saturationCounts, 0, kReadingMax / 2);
    // At 99 the shown value still closes 1% of its gap per reading; at 100 it would never move.
    config_.lagPercent = std::clamp(config_.lagPercent, 0, 99);
    config_.creepPercent = std::clamp(config_.creepPercent, 0, 1000);
    gain_ = config_.countsPerStep;
    startReadings();
    saved_[0] = level_[0];
    saved_[1] = level_[1];
}

// Also used by the reboot. Setting shown_ with the level leaves no lag from earlier readings.
void DeviceModel::startReadings() {
    const int start[2] = {clampReading(config_.blankReading), clampReading(config_.solutionReading)};
    for (int i = 0; i < 2; ++i) {
        level_[i] = levelFor(start[i], config_.saturationCounts);
        shown_[i] = start[i];
    }
}

// A command may arrive over several calls, as pending_ survives between them. CR alone ends it and
// LF is skipped, so both CR and CR LF work; empty commands are not recorded. Bytes after an
// unplugging command are lost.
std::vector<SimOutput> DeviceModel::feed(std::string_view bytes, int hostBaud) {
    std::vector<SimOutput> out;
    for (char c : bytes) {
        if (unplugged_)
            break;
        if (c == '\n')
            continue;
        if (c != '\r') {
            if (pending_.size() < kMaxCommandBytes)
                pending_ += c;
            continue;
        }
        std::string command;
        command.swap(pending_);
        if (!command.empty())
            handle(command, hostBaud, out);
    }
    return out;
}

void DeviceModel::handle(const std::string &command, int hostBaud, std::vector<SimOutput> &out) {
    // Recorded before anything else, so the counts tested below include this command, even when it
    // is misread or refused.
    commands_.push_back(command);
    const long long delay = config_.replyDelayMs + config_.lateReplyMs;
    const std::string eol = config_.crOnly ? "\r" : "\r\n";

    // A command at the wrong baud rate, or one met by the endless line, is not executed, but the
    // idle, reboot and unplug steps below still apply to it.
    if (config_.answersAtBaud != 0 && hostBaud != config_.answersAtBaud) {
        // Misread bytes: the line carries something, never a line end.
        if (!config_.silent) {
            std::string garbage = command + "\r\n";
            for (char &g : garbage)
                g = static_cast<char>(static_cast<unsigned char>(g) | 0x80u);
            out.push_back({delay, garbage});
        }
    } else if (config_.endlessLineBytes > 0) {
        if (!config_.silent) {
            std::string line(static_cast<std::size_t>(config_.endlessLineBytes), '0');
            for (std::size_t i = 0; i < line.size(); ++i)
                line[i] = static_cast<char>('0' + i % 10);
            out.push_back({delay, line});
        }
    } else {
        // A refused command never reaches execute, so it changes no state. A match with
        // answerPrefix replaces only the reply, after the command has taken effect.
        const bool refused = !config_.refusePrefix.empty() && startsWith(command, config_.refusePrefix);
        Reply reply = refused ? Reply{true, config_.refuseLine} : execute(command);
        if (!refused && !config_.answerPrefix.empty() && startsWith(command, config_.answerPrefix))
            reply = Reply{true, config_.answerLine};
        // Scripts have the last word, even over a refusal. The first match with lines left gives
        // up one line; an empty line means no reply, and a used-up script lets the ordinary reply
        // through.
        for (Script &script : scripts_) {
            if (!script.lines.empty() && startsWith(command, script.prefix)) {
                reply.text = script.lines.front();
                reply.any = !reply.text.empty();
                reply.isAck = false;
                script.lines.pop_front();
                int held = 0;
                // A scripted reading within range also becomes the channel's real state, so later
                // steps and unscripted readings continue from it.
                if (command == "RS" && parsePayload(reply.text, held) && held <= kReadingMax) {
                    level_[selected_ - 1] = levelFor(held, config_.saturationCounts);
                    shown_[selected_ - 1] = held;
                    creepLeft_[selected_ - 1] = 0;
                }
                break;
            }
        }
        if (reply.any && command == "RS" && config_.nulInReading && !reply.text.empty())
            reply.text.insert(1, 1, '\0');
        if (config_.echoCommands && !config_.silent)
            out.push_back({0, command + eol});
        if (reply.any && !config_.silent) {
            // Skipped when echoCommands is on, which has already sent the echo.
            if (reply.isAck && config_.echoBeforeAck && !config_.echoCommands)
                out.push_back({0, command + eol});
            if (reply.isAck && config_.lowerCaseAck)
                reply.text = "ack";
            std::string bytes = config_.noiseBefore + reply.text + eol;
            if (command == "VER" && !config_.lineBeforeVersion.empty())
                bytes = config_.lineBeforeVersion + eol + bytes;
            // Doubles the whole block, including the noise and any line put before the version.
            if (config_.doubleReplies)
                bytes += bytes;
            out.push_back({delay, std::move(bytes)});
            if (startsWith(command, "SV=") && !config_.lineAfterSaveAck.empty())
                out.push_back({delay + config_.lineAfterSaveMs, config_.lineAfterSaveAck + eol});
        }
    }

    // Tests for equality, so the idle lines come once, after the command with that number.
    if (config_.idleAfterCommand > 0 && !config_.silent &&
        commands_.size() == static_cast<std::size_t>(config_.idleAfterCommand)) {
        std::string lines;
        for (int i = 0; i < config_.idleLineCount; ++i)
            lines += config_.idleLine + eol;
        if (!lines.empty())
            out.push_back({delay + config_.idleDelayMs, std::move(lines)});
    }

    if (config_.rebootAfterCommand > 0 &&
        commands_.size() == static_cast<std::size_t>(config_.rebootAfterCommand)) {
        selected_ = 2;
        startReadings();
        if (!config_.silent)
            out.push_back({delay + config_.rebootDelayMs, config_.rebootBanner + eol});
    }

    if (config_.unplugAfterCommands > 0 &&
        commands_.size() >= static_cast<std::size_t>(config_.unplugAfterCommands))
        unplugged_ = true;
    // Unlike the count above, which lets the last reply out, this drops all output gathered in the
    // current feed call.
    if (config_.unplugOnSave && startsWith(command, "SV=")) {
        unplugged_ = true;
        out.clear(); // the line goes before the ACK does
    }
}

// Words without a payload must match whole, so "RS1" is unknown. An unknown word or a bad payload
// returns an empty Reply and changes nothing.
DeviceModel::Reply DeviceModel::execute(const std::string &command) {
    // Each entry: command word, whether a decimal payload follows it, action.
    struct Entry {
        std::string_view word;
        bool payload;
        Reply (*act)(DeviceModel &model, int value);
    };
    static const Entry table[] = {
        {"PC2DEV", false,
         [](DeviceModel &m, int) {
             return Reply{true, m.config_.handshakeLine};
         }},
        {"VER", false,
         [](DeviceModel &m, int) {
             return Reply{true, m.config_.version};
         }},
        {"GB", false,
         [](DeviceModel &m, int) {
             return Reply{true, std::to_string(m.config_.gb)};
         }},
        {"RS", false,
         [](DeviceModel &m, int) {
             return Reply{true, std::to_string(m.shownReading())};
         }},
        {"SDP=", true,
         [](DeviceModel &m, int n) {
             if (n != 1 && n != 2)
                 return Reply{};
             m.selected_ = n;
             return Reply{true, "ACK", true};
         }},
        {"IDP=", true,
         [](DeviceModel &m, int k) {
             m.step(-1, k);
             return Reply{true, "ACK", true};
         }},
        {"DDP=", true,
         [](DeviceModel &m, int k) {
             m.step(+1, k);
             return Reply{true, "ACK", true};
         }},
        {"SV=", true,
         [](DeviceModel &m, int n) {
             m.savedSV_ = n;
             ++m.saveCount_;
             // The shift comes before the save, so it is part of the saved level when the selected
             // channel is the one saved.
             if (m.config_.shiftAtSave != 0)
                 m.move(m.config_.shiftAtSave);
             m.saveAndReload(n);
             return Reply{true, "ACK", true};
         }},
    };

    for (const Entry &entry : table) {
        if (entry.payload ? !startsWith(command, entry.word) : command != entry.word)
            continue;
        int value = 0;
        if (entry.payload && !parsePayload(std::string_view(command).substr(entry.word.size()), value))
            return Reply{};
        return entry.act(*this, value);
    }
    return Reply{};
}

// The limits are the levels of readings 0 and 1023, so with saturation they are wider than
// 0..1023.
void DeviceModel::move(double counts) {
    const int s = config_.saturationCounts;
    double &level = level_[selected_ - 1];
    level = std::clamp(level + counts, levelFor(0, s), levelFor(kReadingMax, s));
}

// The dead band is taken only when the direction reverses: with gain 2 and dead band 3, k = 5
// moves 7 counts instead of 10. Direction and gain are shared by both channels, and a step of 0
// still updates them.
void DeviceModel::step(int sign, int k) {
    double counts = k * gain_;
    if (config_.deadBandCounts > 0 && sign != lastStepSign_)
        counts = std::max(0.0, counts - config_.deadBandCounts);
    move(sign * counts + config_.driftPerStep);
    // Replaces any creep still left: 7 counts at 20% leave 1.4 for later readings to release.
    creepLeft_[selected_ - 1] = sign * counts * config_.creepPercent / 100.0;
    lastStepSign_ = sign;
    gain_ *= config_.gainGrowth;
}

// Saving one channel returns the other to its last saved level, losing its unsaved steps. Other
// numbers do nothing here.
void DeviceModel::saveAndReload(int channel) {
    if (channel != 1 && channel != 2)
        return;
    saved_[channel - 1] = level_[channel - 1];
    const int other = 2 - channel; // the index of the channel not saved
    level_[other] = saved_[other];
    shown_[other] = respond(saved_[other], config_.saturationCounts);
}

// Reading changes the state: drift and creep move the level first, then the shown value follows.
int DeviceModel::shownReading() {
    if (config_.driftPerReading != 0)
        move(config_.driftPerReading);
    double &creep = creepLeft_[selected_ - 1];
    if (creep != 0) {
        // Releases half each time and the rest once below 1, so creep ends at exactly 0: 10 goes
        // as 5, 2.5, 1.25, 0.625, 0.625.
        const double now = std::fabs(creep) < 1 ? creep : creep / 2;
        move(now);
        creep -= now;
    }
    double &shown = shown_[selected_ - 1];
    const double truth = respond(level_[selected_ - 1], config_.saturationCounts);
    // With a lag of 60, a shown 500 and a true 600 give 540, then 564.
    shown += (truth - shown) * (100 - config_.lagPercent) / 100.0;
    long long value = std::llround(shown);
    // Noise is added to the result only, not to shown_, so it does not build up.
    if (config_.noise > 0)
        value += nextNoise();
    return clampReading(value);
}

int DeviceModel::nextNoise() {
    // xorshift32: the same seed gives the same replies on every platform.
    rng_ ^= rng_ << 13;
    rng_ ^= rng_ >> 17;
    rng_ ^= rng_ << 5;
    // A noise of 2 gives a span of 5 and values from -2 to 2.
    const uint32_t span = 2u * static_cast<uint32_t>(config_.noise) + 1u;
    return static_cast<int>(rng_ % span) - config_.noise;
}

bool DeviceModel::unplugged() const {
    return unplugged_;
}

const std::vector<std::string> &DeviceModel::commands() const {
    return commands_;
}

void DeviceModel::scriptRS(std::vector<std::string> lines) {
    scriptReplies("RS", std::move(lines));
}

// Replaces the lines still waiting for the same prefix. New prefixes go last, and handle tries
// them in that order.
void DeviceModel::scriptReplies(const std::string &commandPrefix, std::vector<std::string> lines) {
    auto it = std::find_if(scripts_.begin(), scripts_.end(),
                           [&](const Script &s) { return s.prefix == commandPrefix; });
    if (it == scripts_.end())
        it = scripts_.insert(scripts_.end(), Script{commandPrefix, {}});
    it->lines.assign(lines.begin(), lines.end());
}

// The true reading without lag or noise; unlike shownReading it changes nothing.
int DeviceModel::reading() const {
    return rounded(respond(level_[selected_ - 1], config_.saturationCounts));
}

int DeviceModel::selectedSDP() const {
    return selected_;
}

int DeviceModel::savedSV() const {
    return savedSV_;
}

int DeviceModel::saveCount() const {
    return saveCount_;
}

const DeviceConfig &DeviceModel::config() const {
    return config_;
}

} // namespace qmg2sim
