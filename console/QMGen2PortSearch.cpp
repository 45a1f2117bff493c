// QMGen2PortSearch.cpp - the handshake on several ports side by side.
//
// Invariants: a try is Waiting (not begun), Asking (its request out, the
// first wait running), Further (a further wait running), or done
// (Answered, Failed, Dropped). Only an Asking or Further try holds an open
// port, and its `line` assembles that port's bytes; complete lines wait in
// `lines` until the search looks at them, in order. `stamp` and `timeout`
// are the running wait's, counted in ticks as the device link counts them.
#include "console/QMGen2PortSearch.h"

#include "comm/HostDevComm.h"
#include "comm/SerialCom.h"
#include "platform/rs232.h"
#include "platform/ui.h"
#include "programstate/QMGen2State.h"

#include <deque>
#include <string>
#include <vector>

namespace {

enum class State { Waiting, Asking, Further, Answered, Failed, Dropped };

struct Search;

struct Try {
    PortTry *out = nullptr;
    State state = State::Waiting;
    int heldBy = -1; // an earlier try of the same port, which must end first
    bool opened = false;
    bool heardLine = false;
    int attempt = 0;
    int furtherWait = 0;
    uint32_t stamp = 0;
    uint32_t timeout = 0;
    uint32_t asked = 0; // when the first request went out
    comm::ReplyLine line{};
    std::deque<std::string> lines;
};

struct Search {
    std::vector<Try> tries;
    const HandshakeRules *rules = nullptr;
};

bool Running(const Try &t) {
    return t.state == State::Asking || t.state == State::Further;
}

// The port's receive callback: its bytes into the try's line.
void Receive(int port, int eventMask, void *data) {
    if ((eventMask & (LWRS_RXFLAG | LWRS_RECEIVE)) == 0)
        return;
    Try &t = *static_cast<Try *>(data);
    for (int pending = GetInQLen(port); pending > 0;) {
        char buffer[SERIAL_COM_CHUNK];
        const int chunk = pending > SERIAL_COM_CHUNK ? SERIAL_COM_CHUNK : pending;
        const int got = ComRd(port, buffer, chunk);
        if (got <= 0)
            break;
        pending -= got;
        for (int i = 0; i < got; i++)
            if (comm::AssembleLineByte(&t.line, static_cast<uint8_t>(buffer[i])))
                t.lines.emplace_back(t.line.text);
    }
}

void Close(Try &t) {
    if (t.opened)
        CloseCom(t.out->port);
    t.opened = false;
}

// The try failed on its open port.
void Fail(Try &t) {
    Close(t);
    t.state = State::Failed;
    t.out->result = t.heardLine ? PORT_TRY_OTHER_LINES : PORT_TRY_SILENT;
}

void Wait(Try &t, State state, uint32_t seconds) {
    t.state = state;
    t.stamp = TakeSystemTimeStamp();
    t.timeout = seconds;
}

// The next request, or the end of the tries when they have run out.
void Ask(Search &s, Try &t) {
    if (t.attempt >= s.rules->attempts) {
        Fail(t);
        return;
    }
    t.attempt++;
    t.lines.clear();
    const char *request = comm::FrameCommand(HOST_DEV_CMD_PC2DEV, nullptr, 0);
    const int length = static_cast<int>(std::char_traits<char>::length(request));
    // A request that does not go out gets no answer: the wait runs out.
    ComWrt(t.out->port, request, length);
    Wait(t, State::Asking, s.rules->replyTimeout);
}

void Begin(Search &s, Try &t) {
    t.out->result = PORT_TRY_NOT_OPENED; // until it opens
    comm::ResetLine(&t.line);
    if (comm::OpenAside(t.out->port, t.out->baud, Receive, &t) != comm::PortOpen::Opened) {
        t.state = State::Failed;
        return;
    }
    t.opened = true;
    Ask(s, t);
    t.asked = TakeSystemTimeStamp();
}

// Whether a try that waits for the first may begin.
bool FirstHadItsChance(const Search &s) {
    const Try &first = s.tries.front();
    return first.state == State::Failed || first.state == State::Dropped ||
           (Running(first) && IsSystemTimerExpired(first.asked, 1) == 1);
}

// One further wait has ended without the reply.
void FurtherWaitEnded(Search &s, Try &t) {
    if (++t.furtherWait >= s.rules->furtherWaits)
        Ask(s, t);
    else
        Wait(t, State::Further, s.rules->furtherTimeout);
}

// The lines that came, then the running wait's time-out.
void Advance(Search &s, Try &t) {
    while (Running(t) && !t.lines.empty()) {
        const std::string line = t.lines.front();
        t.lines.pop_front();
        t.heardLine = true;
        if (CheckReplyPattern(line.c_str(), s.rules->reply, s.rules->replyLength) == 1) {
            t.state = State::Answered;
            t.out->result = PORT_TRY_ANSWERED;
            return;
        }
        // Earlier lines (an echo, a late reply) may come first: wait for more.
        if (t.state == State::Asking) {
            t.furtherWait = 0;
            Wait(t, State::Further, s.rules->furtherTimeout);
        } else {
            FurtherWaitEnded(s, t);
        }
    }
    if (!Running(t) || IsSystemTimerExpired(t.stamp, t.timeout) != 1)
        return;
    if (t.state == State::Asking)
        Fail(t); // a request that goes unanswered ends the port's tries
    else if (t.out->timeoutEndsFurtherWaits)
        Ask(s, t);
    else
        FurtherWaitEnded(s, t);
}

// Begins each try whose port is free; a try whose port's earlier try
// answered is not needed.
void BeginFreeTries(Search &s) {
    for (Try &t : s.tries) {
        if (t.state != State::Waiting ||
            (t.out->afterTheFirst && &t != &s.tries.front() && !FirstHadItsChance(s)))
            continue;
        const State before = t.heldBy >= 0 ? s.tries[static_cast<size_t>(t.heldBy)].state : State::Failed;
        if (before == State::Failed)
            Begin(s, t);
        else if (before == State::Answered || before == State::Dropped)
            t.state = State::Dropped;
    }
}

// The first try in the list's order that answered while every one before it
// failed; -1 while that is not known yet, -2 when every try failed.
int Winner(const Search &s) {
    for (size_t i = 0; i < s.tries.size(); i++) {
        const State state = s.tries[i].state;
        if (state == State::Answered)
            return static_cast<int>(i);
        if (state != State::Failed && state != State::Dropped)
            return -1;
    }
    return -2;
}

} // namespace

int QMGen2PortSearch_Run(PortTry *tries, int count, const HandshakeRules &rules) {
    if (count > PORT_SEARCH_MAX_TRIES)
        count = PORT_SEARCH_MAX_TRIES;
    Search s;
    s.rules = &rules;
    s.tries.resize(static_cast<size_t>(count > 0 ? count : 0)); // never grows: callbacks hold the tries
    for (int i = 0; i < count; i++) {
        Try &t = s.tries[static_cast<size_t>(i)];
        t.out = &tries[i];
        t.out->result = PORT_TRY_NOT_NEEDED;
        for (int j = i - 1; j >= 0 && t.heldBy < 0; j--)
            if (tries[j].port == tries[i].port)
                t.heldBy = j;
    }
    BeginFreeTries(s);
    bool firstPass = true;
    int winner;
    while ((winner = Winner(s)) == -1) {
        if (QMGen2_QuitRequest == 1 || QMGen2_StopRequest == 1)
            break;
        // What has arrived already is taken at once; then nothing can
        // change before the next event (a tick, bytes, a click).
        if (firstPass)
            ProcessSystemEvents();
        else
            WaitForSystemEvents();
        firstPass = false;
        for (Try &t : s.tries)
            if (Running(t))
                Advance(s, t);
        BeginFreeTries(s);
    }
    for (int i = 0; i < count; i++) {
        Try &t = s.tries[static_cast<size_t>(i)];
        if (i == winner)
            continue;
        if (Running(t) || t.state == State::Answered) {
            Close(t);
            t.out->result = PORT_TRY_ENDED;
        }
    }
    if (winner < 0)
        return -1;
    // Its bytes go to the transport before any event can reach this search's callback.
    (void)comm::Adopt(tries[winner].port);
    return winner;
}
