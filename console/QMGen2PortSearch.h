// QMGen2PortSearch.h - the connection search's handshake, asked on several
// ports side by side.
//
// Each try is one port at one baud rate, asked as the search asks a port
// one after another (QMGen2Connection.cpp): "PC2DEV", a wait for the first
// line, further waits after lines without the handshake reply, up to the
// attempts given. All tries run at once, so that silent ports cost one wait
// in all; a try of a port that an earlier try holds begins when that one
// has failed. The try that wins is the first in the list's order that
// answered, once every try before it has failed: the port that asking them
// one after another would have found. Its port stays open and becomes the
// transport's open port (SerialCom_Adopt); every other port is closed.
// Call it while the transport has no port open.
//
// A quit or stop request ends every try at once: nothing is found.
//
// User-interface thread only; the waits sleep in the event loop.
#pragma once

#include <cstdint>

struct HandshakeRules {
    const char *reply; // looked for anywhere in a reply line, case-sensitive
    uint8_t replyLength;
    int attempts;            // requests sent on one port
    uint32_t replyTimeout;   // seconds, for the first line after a request
    int furtherWaits;        // after a line without the reply
    uint32_t furtherTimeout; // seconds, each
};

// What became of a try.
enum PortTryResult {
    PORT_TRY_NOT_NEEDED,  // not begun: an earlier try had won
    PORT_TRY_NOT_OPENED,  // the port could not be opened (no such port, busy, not permitted)
    PORT_TRY_SILENT,      // opened, and no line came
    PORT_TRY_OTHER_LINES, // lines came, none with the reply
    PORT_TRY_ANSWERED,    // a line with the reply came
    PORT_TRY_ENDED,       // ended by quit or stop, or by another try's win
};

struct PortTry {
    int port;
    int baud;
    bool timeoutEndsFurtherWaits; // else all further waits run unless the reply comes
    // Begins only once the list's first try has failed, or has had its
    // request out for a second without the reply: a port that answers at
    // once leaves the others untouched.
    bool afterTheFirst;
    PortTryResult result; // filled by the search
};

inline constexpr int PORT_SEARCH_MAX_TRIES = 64;

// Runs the tries (at most PORT_SEARCH_MAX_TRIES) and fills each one's
// result. Returns the index of the winning try, its port the transport's,
// or -1.
int QMGen2PortSearch_Run(PortTry *tries, int count, const HandshakeRules &rules);
