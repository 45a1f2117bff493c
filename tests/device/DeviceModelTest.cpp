// Tests of the device model: command set, framing, scripts, faults, and that
// the default device passes both calibration procedures.
#include "device/DeviceModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>

using qmg2sim::DeviceConfig;
using qmg2sim::DeviceModel;
using qmg2sim::SimOutput;

namespace {

// The speed for tests that are not about the speed; those pass their own.
constexpr int kBaud = 2400;

// Drops the delays and the borders between outputs. Tests that check when or in how many parts
// something is sent look at the result of feed() itself.
std::string joined(const std::vector<SimOutput> &out) {
    std::string all;
    for (const SimOutput &o : out)
        all += o.bytes;
    return all;
}

// Adds the carriage return that ends a command and gives back what the device puts on the line for
// it, possibly nothing.
std::string send(DeviceModel &model, const std::string &command, int baud = kBaud) {
    return joined(model.feed(command + "\r", baud));
}

// The host side of the two procedures, reduced to their device exchanges
// (no pauses, no stop requests), reading replies the way the program does.
class Host {
  public:
    // Holds a reference, so the model has to outlive the host. Several runs can share one host to
    // work on the same device.
    explicit Host(DeviceModel &model) : model_(model) {}

    // ACK may stand anywhere in the reply, so an echo or noise before it does no harm. The case
    // matters: "ack" does not count.
    bool ack(const std::string &command) { return send(model_, command).find("ACK") != std::string::npos; }
    // strtol skips blanks in front and stops at the line end. A reply without a number, an empty
    // one too, gives 0.
    uint32_t number(const std::string &command) {
        return static_cast<uint32_t>(std::strtol(send(model_, command).c_str(), nullptr, 10));
    }

    bool blank() {
        // Lowers the solution channel by 64 first and only then selects the blank channel, so the
        // steps that follow act on channel 1.
        if (!ack("SDP=2") || !ack("IDP=64") || !ack("SDP=1"))
            return false;
        uint32_t reading = number("RS");
        // Steps of 20 until the reading is 30 or less. The total is checked after the new reading,
        // so a step that gets there still counts. With readings that stay high it goes 20, 40, 60,
        // 80 and gives up at 80, the first total of 70 or more.
        for (int total = 0; reading > 30;) {
            if (!ack("IDP=20"))
                return false;
            total += 20;
            reading = number("RS");
            if (reading > 30 && total >= 70)
                return false;
        }
        return ack("SV=1");
    }

    bool solution(float current) {
        const uint32_t gb = number("GB");
        // 64 counts per mA above 4 mA, cut to a whole number: 14.9 gives 697. The current must not
        // be below 4, since a negative value cannot be converted to an unsigned one.
        const auto counts = static_cast<uint32_t>((current - 4.0f) * 64.0f);
        // With GB at 25 the target is 672. The comparison keeps the unsigned difference from
        // wrapping round when GB is the larger.
        const uint32_t target = counts > gb ? counts - gb : 0;
        // The band is the target plus and minus 60, kept within 0 and 1023; for 672 it is 612 to
        // 732.
        upper_ = std::min<uint32_t>(target + 60, 1023);
        lower_ = target >= 60 ? target - 60 : 0;
        if (!ack("SDP=2"))
            return false;
        reading_ = number("RS");
        // The coarse stages run only when the reading is outside the band. The default device
        // starts at 700, inside 612 to 732, and goes straight to the fine approach.
        if (!inBand() && !stages(target))
            return false;
        return fineApproachAndSave();
    }

  private:
    bool inBand() const { return reading_ >= lower_ && reading_ <= upper_; }
    // The larger minus the smaller, because an unsigned difference the other way would wrap to a
    // huge gap.
    uint32_t gapTo(uint32_t target) const {
        return reading_ > target ? reading_ - target : target - reading_;
    }

    // DDP raises the reading and IDP lowers it. A step adds to its own counter and takes the same
    // off the opposite one, down to 0: 40 by IDP and then 10 by DDP leave 30 and 10. The new
    // reading is fetched at once, so reading_ is up to date for the decisions that follow.
    void step(bool raise, int size) {
        ack((raise ? "DDP=" : "IDP=") + std::to_string(size));
        int &up = raise ? ddp_ : idp_;
        int &down = raise ? idp_ : ddp_;
        up += size;
        down = std::max(0, down - size);
        reading_ = number("RS");
    }

    // Runs stages 40 to 1; false on the adjustment limit.
    bool stages(uint32_t target) {
        // Step sizes with the gap, in percent of the target, from which each is used. For 672 the
        // thresholds are 268, 168, 67 and 33. From 400 with two counts a step, 40 leads to 480, 20
        // to 520 and 10 to 540; the DDP counter is then at 70 and the run fails.
        static const int sizes[] = {40, 20, 10, 5};
        static const int percent[] = {40, 25, 10, 5};
        for (int s = 0; s < 4; ++s) {
            const uint32_t threshold = target * percent[s] / 100;
            bool raise;
            if (reading_ < target && gapTo(target) >= threshold)
                raise = true;
            else if (reading_ > target && gapTo(target) >= threshold)
                raise = false;
            else
                continue;
            // True once the reading has met or passed the target, so a stage never goes on in its
            // direction beyond it.
            auto reached = [&] { return raise ? reading_ >= target : reading_ <= target; };
            do {
                if (reached())
                    break;
                step(raise, sizes[s]);
                if (inBand())
                    return true;
                if (reached())
                    break;
                // The limit applies to the direction in use and is checked after the band, so a
                // last step that lands in the band still succeeds. The stage of 40 takes one step
                // at most, through the test on s in the loop condition.
                if ((raise ? ddp_ : idp_) >= 70)
                    return false;
            } while (s != 0 && gapTo(target) >= threshold);
        }
        // What the stages left over is closed in single steps towards the band. Ten may be used;
        // an eleventh is still sent but ends the run as failed.
        for (int count = 0; !inBand();) {
            step(reading_ < lower_, 1);
            if (++count > 10 || ddp_ >= 70 || idp_ >= 70)
                return false;
        }
        return true;
    }

    bool fineApproachAndSave() {
        // The middle of the band, not the target itself. The two differ when the band was cut off
        // at 0 or 1023.
        const uint32_t centre = (upper_ + lower_) / 2;
        auto distance = [&](uint32_t r) { return r > centre ? r - centre : centre - r; };
        uint32_t previous = reading_;
        for (int counter = 0; reading_ != centre;) {
            const bool raised = reading_ < centre;
            step(raised, 1);
            // The counter grows by 2 a step and stops the loop above 10, so there are six steps at
            // most. From 700 with two counts a step the reading goes down to 688 and is saved
            // there, short of the centre 672.
            if (reading_ == centre || ddp_ >= 70 || idp_ >= 70 || (counter += 2) > 10)
                break;
            // Still on the same side of the centre as before, so go on in the same direction.
            if ((reading_ < centre) == (previous < centre)) {
                previous = reading_;
                continue;
            }
            // The step crossed the centre. It is taken back if it ended farther away than the
            // reading before; at equal distance, such as 671 to 673 around 672, it stays. No
            // reading follows, since the loop ends here either way.
            if (distance(reading_) > distance(previous))
                ack(raised ? "IDP=1" : "DDP=1");
            break;
        }
        return ack("SV=2");
    }

    DeviceModel &model_;
    uint32_t reading_ = 0, upper_ = 0, lower_ = 0;
    // Steps used in each direction. They are not reset between runs, so runs on one host share the
    // limit of 70.
    int idp_ = 0, ddp_ = 0;
};

} // namespace

TEST(DeviceModel, AnswersEachCommandOfTheSet) {
    // The cases go to one model in this order, and each builds on those before it. Two counts a
    // step turn 120 into 110 after IDP=5 and into 238 after DDP=64, while channel 2 still reads
    // 700 when selected again.
    struct Case {
        const char *command;
        const char *reply;
    } cases[] = {
        {"PC2DEV", "QMG2 Quillmere Gen2\r\n"},
        {"VER", "2.07.013\r\n"},
        {"GB", "25\r\n"},
        {"RS", "700\r\n"},
        {"SDP=1", "ACK\r\n"},
        {"RS", "120\r\n"},
        {"IDP=5", "ACK\r\n"},
        {"RS", "110\r\n"},
        {"DDP=64", "ACK\r\n"},
        {"RS", "238\r\n"},
        {"SDP=2", "ACK\r\n"},
        {"RS", "700\r\n"},
        {"SV=2", "ACK\r\n"},
        // Outside the command set: no reply, no effect.
        {"rs", ""},
        {"HELLO", ""},
        {"SDP=3", ""},
        {"SDP=", ""},
        {"IDP=x", ""},
        {"IDP=-5", ""},
        {"DDP=1 ", ""},
        {"SV=1234567890", ""},
        {"RS", "700\r\n"},
    };
    DeviceModel model;
    for (const Case &c : cases)
        EXPECT_EQ(send(model, c.command), c.reply) << c.command;
    // The malformed commands in the table came after SDP=2 and SV=2. One that was half understood
    // would show up in these three values.
    EXPECT_EQ(model.selectedSDP(), 2);
    EXPECT_EQ(model.savedSV(), 2);
    EXPECT_EQ(model.saveCount(), 1);
}

TEST(DeviceModel, ReplyComesAfterTheProcessingDelay) {
    DeviceConfig config;
    config.replyDelayMs = 7;
    config.lateReplyMs = 3000;
    DeviceModel model(config);
    auto out = model.feed("VER\r", kBaud);
    ASSERT_EQ(out.size(), 1u);
    // The late reply time is added to the normal delay, 7 + 3000, and does not replace it.
    EXPECT_EQ(out[0].delayMs, 3007);
}

TEST(DeviceModel, SplitsCommandsAtCarriageReturnAcrossFeeds) {
    DeviceModel model;
    EXPECT_TRUE(model.feed("SD", kBaud).empty());
    EXPECT_TRUE(model.feed("P=1", kBaud).empty());
    // The first CR completes the SDP=1 begun in the feeds before. The empty line between the last
    // line feed and CR is no command, and the G waits for the next feed.
    EXPECT_EQ(joined(model.feed("\r\nRS\r\n\rG", kBaud)), "ACK\r\n120\r\n");
    EXPECT_EQ(joined(model.feed("B\r", kBaud)), "25\r\n");
    EXPECT_EQ(model.commands(), (std::vector<std::string>{"SDP=1", "RS", "GB"}));
    EXPECT_EQ(send(model, "\nVER"), "2.07.013\r\n"); // an LF inside a line is dropped
}

TEST(DeviceModel, ReadingsStayWithinTheAdcRange) {
    DeviceConfig config;
    config.solutionReading = 1000;
    DeviceModel model(config);
    send(model, "DDP=40");
    // 1000 + 2 * 40 would be 1080 and stops at the end of the range.
    EXPECT_EQ(model.reading(), 1023);
    send(model, "IDP=999999999");
    EXPECT_EQ(model.reading(), 0);
    send(model, "SDP=1");
    EXPECT_EQ(model.reading(), 120); // the other channel kept its own reading
}

TEST(DeviceModel, ScriptedRepliesComeFirstThenTheModelAgain) {
    DeviceModel model;
    model.scriptRS({"250", "  57", "ACK"});
    // Given by the beginning of the command, so the same script serves SDP=1 and then SDP=2. An
    // empty reply means silence.
    model.scriptReplies("SDP=", {"", "NAK"});
    EXPECT_EQ(send(model, "RS"), "250\r\n");
    EXPECT_EQ(send(model, "SDP=1"), ""); // no reply, but still selects
    EXPECT_EQ(model.selectedSDP(), 1);
    EXPECT_EQ(send(model, "RS"), "  57\r\n");
    EXPECT_EQ(send(model, "SDP=2"), "NAK\r\n");
    // The NAK was only what the line showed: the device selected channel 2 all the same, as the
    // readings that follow bear out.
    EXPECT_EQ(send(model, "RS"), "ACK\r\n");
    // A plain reading in the script is what the device then holds: 250 on
    // channel 2 ("  57" is no plain reading and holds nothing).
    EXPECT_EQ(send(model, "RS"), "250\r\n");
    EXPECT_EQ(send(model, "DDP=5"), "ACK\r\n");
    EXPECT_EQ(send(model, "RS"), "260\r\n");
    EXPECT_EQ(send(model, "SDP=1"), "ACK\r\n");
    EXPECT_EQ(send(model, "RS"), "120\r\n");
    model.scriptRS({"1"});
    model.scriptRS({"2"}); // replaces
    EXPECT_EQ(send(model, "RS"), "2\r\n");
    // The script is used up, but its last plain reading, 2, is what the channel now holds.
    EXPECT_EQ(send(model, "RS"), "2\r\n");
}

TEST(DeviceModel, FaultsChangeWhatGoesOnTheLine) {
    struct Case {
        const char *name;
        void (*set)(DeviceConfig &);
        const char *command;
        const char *line;
    } cases[] = {
        {"silent", [](DeviceConfig &c) { c.silent = true; }, "PC2DEV", ""},
        {"echo", [](DeviceConfig &c) { c.echoBeforeAck = true; }, "SDP=1", "SDP=1\r\nACK\r\n"},
        {"echo only before ACK", [](DeviceConfig &c) { c.echoBeforeAck = true; }, "GB", "25\r\n"},
        {"lower-case ack", [](DeviceConfig &c) { c.lowerCaseAck = true; }, "IDP=1", "ack\r\n"},
        {"CR only", [](DeviceConfig &c) { c.crOnly = true; }, "VER", "2.07.013\r"},
        {"noise bytes", [](DeviceConfig &c) { c.noiseBefore = "\n\x01"; }, "GB",
         "\n\x01"
         "25\r\n"},
        {"wrong baud", [](DeviceConfig &c) { c.answersAtBaud = 9600; }, "GB", "\xC7\xC2\x8D\x8A"},
        {"endless line", [](DeviceConfig &c) { c.endlessLineBytes = 12; }, "PC2DEV", "012345678901"},
        {"handshake text", [](DeviceConfig &c) { c.handshakeLine = "qmg2"; }, "PC2DEV", "qmg2\r\n"},
        {"echo of every command", [](DeviceConfig &c) { c.echoCommands = true; }, "GB", "GB\r\n25\r\n"},
        {"echo of a command without reply", [](DeviceConfig &c) { c.echoCommands = true; }, "HELLO",
         "HELLO\r\n"},
        {"echo once though both echoes are on",
         [](DeviceConfig &c) { c.echoCommands = c.echoBeforeAck = true; }, "SDP=1", "SDP=1\r\nACK\r\n"},
        {"every reply twice",
         [](DeviceConfig &c) {
             c.doubleReplies = true;
             c.noiseBefore = "~";
         },
         "VER", "~2.07.013\r\n~2.07.013\r\n"},
    };
    // A new model for each case, so no fault carries over into the next.
    for (const Case &c : cases) {
        DeviceConfig config;
        c.set(config);
        DeviceModel model(config);
        EXPECT_EQ(send(model, c.command), c.line) << c.name;
        // Commands are recorded when they are received, whether or not they are understood or
        // answered.
        EXPECT_EQ(model.commands().size(), 1u) << c.name;
    }
}

TEST(DeviceModel, DriftMovesTheReadingOnEveryStep) {
    DeviceConfig config;
    config.driftPerStep = 7;
    DeviceModel model(config);
    send(model, "IDP=1");
    // Drift comes once for each step command, whatever its size: IDP=1 gives 700 - 2 + 7 = 705,
    // and DDP=3 then 705 + 6 + 7 = 718.
    EXPECT_EQ(model.reading(), 705); // 2 down, 7 up
    send(model, "DDP=3");
    EXPECT_EQ(model.reading(), 718);
    send(model, "RS");
    EXPECT_EQ(model.reading(), 718); // only steps drift
}

// Each response option: a config, commands in order, and what each RS
// answers ("" after a command that is not RS), then the true reading.
TEST(DeviceModel, ResponseOptionsShapeWhatTheStepsAndReadingsShow) {
    struct Case {
        const char *name;
        void (*set)(DeviceConfig &);
        std::vector<std::pair<std::string, std::string>> exchange;
        int trueReading;
    };
    // Fractions are kept inside and rounded only for show: at 1.5 counts a step, 700 becomes
    // 698.5, shown as 699, and then 697. With a lag of 50 percent each reading covers half of what
    // is left to the true 660: 680, 670, 665, 662.5 and 661.25, the last two shown as 663 and 661.
    const Case cases[] = {
        {"FractionalCountsPerStepAccumulate",
         [](DeviceConfig &c) { c.countsPerStep = 1.5; },
         {{"IDP=1", ""}, {"RS", "699"}, {"IDP=1", ""}, {"RS", "697"}, {"DDP=10", ""}, {"RS", "712"}},
         712},
        {"HalfACountPerStepMovesEveryOtherStep",
         [](DeviceConfig &c) { c.countsPerStep = 0.5; },
         {{"DDP=1", ""}, {"RS", "701"}, {"DDP=1", ""}, {"RS", "701"}, {"DDP=5", ""}, {"RS", "704"}},
         704},
        // Linear up to 923, then ever flatter towards 1023: 40 steps of 2
        // counts move it 80 in the middle but far less near the top.
        {"SaturationFlattensNearTheEnd",
         [](DeviceConfig &c) { c.saturationCounts = 100; },
         {{"DDP=40", ""},
          {"RS", "780"},
          {"DDP=40", ""},
          {"RS", "860"},
          {"DDP=40", ""},
          {"RS", "939"},
          {"DDP=40", ""},
          {"RS", "985"},
          {"DDP=40", ""},
          {"RS", "1006"}},
         1006},
        {"SaturationNeverReachesTheEnd",
         [](DeviceConfig &c) {
             // Flattening starts at 1023 - 50 = 973, so this channel begins inside it at 1000. So
             // near the end, a step of 40 down shows as a single count.
             c.saturationCounts = 50;
             c.solutionReading = 1000;
         },
         {{"DDP=40", ""},
          {"DDP=40", ""},
          {"DDP=40", ""},
          {"DDP=40", ""},
          {"RS", "1023"},
          {"IDP=1", ""},
          {"RS", "1023"},
          {"IDP=40", ""},
          {"RS", "1022"}},
         1022},
        {"LagShowsTheStepOverTheNextReadings",
         [](DeviceConfig &c) { c.lagPercent = 50; },
         {{"IDP=20", ""}, {"RS", "680"}, {"RS", "670"}, {"RS", "665"}, {"RS", "663"}, {"RS", "661"}},
         660},
        {"DriftPerReadingMovesItWithoutSteps",
         [](DeviceConfig &c) { c.driftPerReading = -1.5; },
         {{"RS", "699"}, {"RS", "697"}, {"IDP=1", ""}, {"RS", "694"}},
         694},
        {"FractionalDriftPerStep",
         [](DeviceConfig &c) { c.driftPerStep = 0.5; },
         {{"IDP=1", ""}, {"IDP=1", ""}, {"RS", "697"}},
         697},
    };
    for (const Case &c : cases) {
        DeviceConfig config;
        c.set(config);
        DeviceModel model(config);
        for (const auto &[command, shown] : c.exchange) {
            const std::string reply = send(model, command);
            if (command == "RS")
                EXPECT_EQ(reply, shown + "\r\n") << c.name << " " << command;
            else
                EXPECT_EQ(reply, "ACK\r\n") << c.name << " " << command;
        }
        // The true reading may differ from the last one shown: under lag the line still says 661
        // when the channel is at 660.
        EXPECT_EQ(model.reading(), c.trueReading) << c.name;
    }
}

TEST(DeviceModel, IdleLinesFollowTheirCommandUnasked) {
    DeviceConfig config;
    config.idleLine = "5";
    config.idleLineCount = 3;
    config.idleAfterCommand = 2;
    config.idleDelayMs = 400;
    DeviceModel model(config);
    EXPECT_EQ(send(model, "PC2DEV"), "QMG2 Quillmere Gen2\r\n");
    const std::vector<SimOutput> out = model.feed("VER\r", kBaud);
    // One output for the reply and one for the three idle lines together. Their delay is counted
    // from the command and includes the reply's own.
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].bytes, "2.07.013\r\n");
    EXPECT_EQ(out[1].delayMs, config.replyDelayMs + 400);
    EXPECT_EQ(out[1].bytes, "5\r\n5\r\n5\r\n");
    EXPECT_EQ(send(model, "GB"), "25\r\n"); // once only
}

TEST(DeviceModel, AtTheWrongBaudRateCommandsAreNotUnderstood) {
    DeviceConfig config;
    config.answersAtBaud = 9600;
    DeviceModel model(config);
    const std::string garbage = send(model, "SDP=1", 2400);
    EXPECT_EQ(garbage.size(), 7u);
    // Without CR or LF the garbled bytes never make up a complete line for a host that reads by
    // lines.
    EXPECT_EQ(garbage.find_first_of("\r\n"), std::string::npos);
    EXPECT_EQ(model.selectedSDP(), 2);
    // The device is not harmed by what it could not read: the same command works as soon as the
    // speed is right.
    EXPECT_EQ(send(model, "SDP=1", 9600), "ACK\r\n");
    EXPECT_EQ(model.selectedSDP(), 1);
}

TEST(DeviceModel, UnpluggedAfterItsLastCommandNothingMore) {
    DeviceConfig config;
    config.unplugAfterCommands = 2;
    DeviceModel model(config);
    EXPECT_EQ(send(model, "PC2DEV"), "QMG2 Quillmere Gen2\r\n");
    EXPECT_FALSE(model.unplugged());
    // VER is the second and last command. GB is lost although it arrived in the same feed, so the
    // limit is applied command by command.
    EXPECT_EQ(joined(model.feed("VER\rGB\r", kBaud)), "2.07.013\r\n");
    EXPECT_TRUE(model.unplugged());
    EXPECT_EQ(send(model, "RS"), "");
    EXPECT_EQ(model.commands().size(), 2u);

    config.unplugAfterCommands = 0;
    // With 0 the device is gone from the start, before any command.
    EXPECT_TRUE(DeviceModel(config).unplugged());
}

TEST(DeviceModel, EchoGoesOutAtOnceAndTheAckAfterTheDelay) {
    DeviceConfig config;
    config.echoBeforeAck = true;
    config.noiseBefore = "~";
    DeviceModel model(config);
    auto out = model.feed("SV=1\r", kBaud);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].delayMs, 0);
    EXPECT_EQ(out[0].bytes, "SV=1\r\n");
    EXPECT_EQ(out[1].delayMs, config.replyDelayMs);
    // The noise goes before the reply and not before the echo.
    EXPECT_EQ(out[1].bytes, "~ACK\r\n");
}

TEST(DeviceModel, NoiseStaysWithinItsBoundsAndFollowsTheSeed) {
    DeviceConfig config;
    config.noise = 3;
    config.seed = 42;
    // Equal seeds must give equal noise, so that a test using noise can be repeated exactly.
    DeviceModel a(config), b(config);
    std::set<int> seen;
    for (int i = 0; i < 200; ++i) {
        const std::string reply = send(a, "RS");
        EXPECT_EQ(reply, send(b, "RS"));
        const int value = std::atoi(reply.c_str());
        EXPECT_GE(value, 697);
        EXPECT_LE(value, 703);
        seen.insert(value);
    }
    // Seven values, 697 to 703, so both ends of the range are reached and not just allowed.
    EXPECT_EQ(seen.size(), 7u);
    // Noise affects what RS answers and does not build up in the channel.
    EXPECT_EQ(a.reading(), 700);
}

TEST(DeviceModel, DefaultDevicePassesBlankCalibration) {
    DeviceModel model;
    EXPECT_TRUE(Host(model).blank());
    // Readings on the way are 120, 80, 40 and 0. 40 is still above 30, which makes the third
    // IDP=20 necessary.
    EXPECT_EQ(model.commands(), (std::vector<std::string>{"SDP=2", "IDP=64", "SDP=1", "RS", "IDP=20", "RS",
                                                          "IDP=20", "RS", "IDP=20", "RS", "SV=1"}));
    EXPECT_EQ(model.savedSV(), 1);
}

TEST(DeviceModel, DefaultDevicePassesSolutionCalibration) {
    DeviceModel model;
    EXPECT_TRUE(Host(model).solution(14.9f));
    EXPECT_EQ(model.savedSV(), 2);
    EXPECT_EQ(model.saveCount(), 1);
    EXPECT_GE(model.reading(), 612);
    EXPECT_LE(model.reading(), 732);
}

TEST(DeviceModel, DefaultDevicePassesBlankThenSolutionCalibration) {
    DeviceModel model;
    Host host(model);
    ASSERT_TRUE(host.blank());
    // This is the blank channel, still selected. The solution channel was lowered by 128 counts in
    // the set-up, to 572 and below the band, and has its setting back through the blank's save.
    EXPECT_EQ(model.reading(), 0);
    EXPECT_TRUE(host.solution(14.9f));
    EXPECT_EQ(model.saveCount(), 2);
    EXPECT_EQ(model.savedSV(), 2);
    EXPECT_GE(model.reading(), 612);
    EXPECT_LE(model.reading(), 732);
}

// Steps that are never saved do not stay: the blank set-up's IDP=64 on the
// solution channel is gone with the blank's save, and a failed run's steps
// with the next save. Training runs follow each other in any order.
TEST(DeviceModel, ASaveReloadsTheOtherChannelSoThatRunsNeverDrift) {
    DeviceModel model;
    Host host(model);
    for (const char *run : {"blank", "blank", "solution", "blank", "blank", "blank", "solution", "solution",
                            "blank", "solution"}) {
        SCOPED_TRACE(run);
        // The names are told apart by their first letter, so a new kind of run needs more than an
        // entry in the list.
        ASSERT_TRUE(run[0] == 'b' ? host.blank() : host.solution(14.9f));
    }
    // A channel moved and never saved is back at its saved setting after
    // the other channel's save: the solution channel lowered by the blank's
    // set-up, the blank channel raised.
    struct Unsaved {
        const char *select, *step, *selectOther, *saveOther;
    };
    // Each case moves one channel, saves the other and comes back. The first is lowered by 128
    // counts and the second raised by 200, so a step that stayed would be plain to see.
    for (const Unsaved &u :
         {Unsaved{"SDP=2", "IDP=64", "SDP=1", "SV=1"}, Unsaved{"SDP=1", "DDP=100", "SDP=2", "SV=2"}}) {
        SCOPED_TRACE(u.step);
        send(model, u.select);
        const int saved = model.reading();
        send(model, u.step);
        send(model, u.selectOther);
        send(model, u.saveOther);
        send(model, u.select);
        EXPECT_EQ(send(model, "RS"), std::to_string(saved) + "\r\n");
    }
    // Another SV= payload saves nothing of either channel.
    const int blankSaved = model.reading();
    send(model, "DDP=10");
    send(model, "SV=7");
    // The blank channel is the one selected last. Its 10 steps, 20 counts, are still there, so
    // SV=7 did not reload it.
    EXPECT_EQ(model.reading(), blankSaved + 20);
}
