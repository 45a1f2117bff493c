// PanelFile.cpp - the panel resource reader (PanelFile.h).
//
// Two passes over the text. The first reads it as XML into a light tree
// (elements, attributes, text, each with its offset in the file): just
// enough XML for Designer's output (declaration, comments, CDATA, DOCTYPE,
// character and the five named entities), line ends read as LF, as XML
// wants them. The second walks that tree in the file's order by the
// grammar of a panel resource and builds the document, checking every
// element, attribute and value; the references (actions and menus of
// <addaction>, buddies, tab stops) are checked once the whole file is read.
//
// Invariant: a fault stops the read at the first one found, and Parse
// reports that one; nothing of a faulty file is handed on.
#include "platform/panel/PanelFile.h"

#include "platform/panel/PanelVocabulary.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <map>
#include <set>
#include <sstream>
#include <utility>

namespace panelfile {

namespace {

// ---- the XML tree ----

struct Node {
    std::string name;
    std::vector<std::pair<std::string, std::string>> attributes;
    // A vector of the still incomplete Node is allowed since C++17. The tree is owned from the
    // root down, and the grammar pass reads it only through const references.
    std::vector<Node> children;
    // All character data directly inside the element, joined across comments, CDATA sections and
    // child elements: <string>a<!-- x -->b</string> gives "ab". In an element with children this
    // also holds the white space between them, which the grammar ignores.
    std::string text;
    size_t offset = 0; // of its '<'

    // Linear search. The pointer leads into `attributes`, so it holds only while that vector is
    // left alone. Null tells a missing attribute from an empty one.
    const std::string *attribute(std::string_view key) const {
        for (const auto &[k, v] : attributes)
            if (k == key)
                return &v;
        return nullptr;
    }
};

// A fault at an offset of the text.
struct XmlFault {
    // A byte offset, not a line: Parse turns it into line and column with PositionOf, so the
    // reader itself need not count lines.
    size_t offset = 0;
    // Empty means that no fault has been recorded; fail and document both test it that way.
    std::string what;
};

// The first byte carries the length mark and the top bits, each further byte 0x80 plus six bits.
// For 0x20AC the third branch gives E2 (0x20AC >> 12 is 2), 82 and AC. The code is not checked
// here: decode has already refused 0, surrogates and anything above 0x10FFFF.
void AppendUtf8(std::string &out, unsigned long code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// The offset of the first byte that is not part of valid UTF-8, or npos.
size_t InvalidUtf8At(std::string_view s) {
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        // The top bits of the first byte give the length of the sequence: 110 means 2, 1110 means
        // 3, 11110 means 4. A stray continuation byte such as 0x80 fits none of them and gets 0,
        // which the next test refuses.
        size_t length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        // The length test comes before any look at later bytes, so a sequence cut off by the end
        // of the text is caught here. C0 and C1 could only start overlong two-byte forms, and F4
        // followed by more than 8F would pass U+10FFFF.
        if (length == 0 || i + length > s.size() || (length == 2 && c < 0xC2) ||
            (c == 0xF4 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) > 0x8F) || c > 0xF4)
            return i;
        for (size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80)
                return i;
        if (length == 3) {
            const unsigned char next = static_cast<unsigned char>(s[i + 1]);
            if ((c == 0xE0 && next < 0xA0) || (c == 0xED && next > 0x9F))
                return i; // an overlong form, or a surrogate
        }
        // F0 followed by less than 90 would encode a value below U+10000, which has a shorter
        // form.
        if (length == 4 && c == 0xF0 && static_cast<unsigned char>(s[i + 1]) < 0x90)
            return i;
        i += length;
    }
    return std::string_view::npos;
}

struct NamedEntity {
    const char *name;
    char value;
};
// The complete set of names that decode accepts. Nothing a DOCTYPE declares is added to it, so
// another name ends the read with a fault.
constexpr NamedEntity kEntities[] = {{"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"quot", '"'}, {"apos", '\''}};

// Recursive descent over one text with a single cursor, pos_. Each step returns true with pos_
// just behind what it read, or false once a fault is recorded, so callers join steps with && and
// pass false straight up. The text is only viewed and must outlive the reader.
class XmlReader {
  public:
    explicit XmlReader(std::string_view text) : s_(text) {}

    bool document(Node &root, XmlFault &fault) {
        // A byte order mark is not white space to skipSpace, so it has to be stepped over before
        // misc looks for the declaration.
        if (s_.substr(0, 3) == "\xEF\xBB\xBF")
            pos_ = 3;
        // The && chain stops at the first step that fails. After the closing misc only the end of
        // the text may remain; anything else there, such as a second root element, is extra
        // content.
        const bool read = misc(true) && element(root) && misc(false);
        if (read && pos_ != s_.size())
            fail("extra content at the end of the document");
        if (!fault_.what.empty()) {
            fault = fault_;
            return false;
        }
        return true;
    }

  private:
    std::string_view s_;
    size_t pos_ = 0;
    XmlFault fault_;

    // Returns false so that callers can write `return fail(...)`. This form blames the current
    // position; the other takes the place where the faulty construct began.
    bool fail(const std::string &what) { return fail(pos_, what); }
    bool fail(size_t at, const std::string &what) {
        // The first fault wins: one reported later, while the calls unwind, cannot replace it. The
        // offset is cut to the text's length so that it can still be turned into a position.
        if (fault_.what.empty())
            fault_ = {std::min(at, s_.size()), what};
        return false;
    }
    bool premature() { return fail(s_.size(), "Premature end of document."); }

    bool startsWith(std::string_view prefix) const { return s_.substr(pos_, prefix.size()) == prefix; }

    // Moves behind the next terminator, or fails at the end of the text when there is none. What
    // is skipped is not looked at.
    bool skipPast(std::string_view terminator) {
        const size_t end = s_.find(terminator, pos_);
        if (end == std::string_view::npos)
            return premature();
        pos_ = end + terminator.size();
        return true;
    }

    static bool space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

    void skipSpace() {
        while (pos_ < s_.size() && space(s_[pos_]))
            ++pos_;
    }

    // The declaration: UTF-8 is the one encoding of our resources.
    bool declaration() {
        const size_t start = pos_;
        if (!skipPast("?>"))
            return false;
        const std::string_view text = s_.substr(start, pos_ - start);
        // A declaration without an encoding is accepted, since UTF-8 is XML's default and Parse
        // has already checked the bytes.
        const size_t at = text.find("encoding");
        if (at == std::string_view::npos)
            return true;
        const size_t quote = text.find_first_of("\"'", at);
        // The closing quote must be the same character as the opening one, so both 'utf-8' and
        // "utf-8" are read. With no opening quote `end` becomes npos too, and the one test below
        // covers both cases.
        const size_t end = quote == std::string_view::npos ? quote : text.find(text[quote], quote + 1);
        if (end == std::string_view::npos)
            return fail(start, "a declaration that is not well-formed");
        std::string encoding(text.substr(quote + 1, end - quote - 1));
        // Encoding names are compared without regard to case: "utf-8" becomes "UTF-8" and passes.
        std::transform(encoding.begin(), encoding.end(), encoding.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        if (encoding != "UTF-8" && encoding != "UTF8")
            return fail(start, "the encoding " + encoding + " is not UTF-8");
        return true;
    }

    // Declarations, processing instructions, comments, a DOCTYPE and white
    // space around the root element.
    bool misc(bool beforeRoot) {
        for (;;) {
            skipSpace();
            // A declaration belongs at the start of the text; the limit of 3 leaves room for the
            // byte order mark. Elsewhere "<?xml" falls to the next branch and is skipped as a
            // processing instruction.
            if (startsWith("<?xml") && beforeRoot && pos_ <= 3) {
                if (!declaration())
                    return false;
            } else if (startsWith("<?")) {
                if (!skipPast("?>"))
                    return false;
            } else if (startsWith("<!--")) {
                if (!skipPast("-->"))
                    return false;
            } else if (startsWith("<!DOCTYPE") && beforeRoot) {
                if (!skipPast(">"))
                    return false;
            } else {
                // Running out of text is a fault before the root element but the normal end after
                // it.
                if (beforeRoot && pos_ >= s_.size())
                    return premature();
                return true;
            }
        }
    }

    // Wider than XML's own rule: whatever does not delimit markup counts as part of a name. Names
    // the panel format does not know are refused later, by the grammar.
    static bool nameChar(char c) {
        return !space(c) && c != '/' && c != '>' && c != '=' && c != '<' && c != '"' && c != '\'' && c != '&';
    }

    bool name(std::string &out) {
        const size_t start = pos_;
        while (pos_ < s_.size() && nameChar(s_[pos_]))
            ++pos_;
        out = std::string(s_.substr(start, pos_ - start));
        if (!out.empty())
            return true;
        // A text that stops here is reported as cut off, not as a missing name, so the fault
        // points at the real cause.
        return pos_ >= s_.size() ? premature() : fail("a name was expected");
    }

    // Decodes s_[begin, end) into out: entities, and CR LF or CR as LF
    // (in an attribute every line end and tab is a space).
    bool decode(size_t begin, size_t end, std::string &out, bool inAttribute) {
        for (size_t i = begin; i < end; ++i) {
            const char c = s_[i];
            // The line end is normalised before anything else: "a\r\nb" becomes "a\nb" in text and
            // "a b" in an attribute. The inner step over LF makes the pair count once.
            if (c == '\r' || (inAttribute && (c == '\n' || c == '\t'))) {
                out += inAttribute ? ' ' : '\n';
                if (c == '\r' && i + 1 < end && s_[i + 1] == '\n')
                    ++i;
                continue;
            }
            // Reached only for attribute values: content ends its range at the next '<', so text
            // never holds one.
            if (c == '<')
                return fail(i, "'<' in an attribute value");
            if (c != '&') {
                out += c;
                continue;
            }
            // The ';' must lie inside the range. Without the test against `end`, a lone '&' in one
            // value could pair with a ';' further on in the file.
            const size_t semi = s_.find(';', i);
            if (semi == std::string_view::npos || semi >= end)
                return fail(i, "an entity without its ';'");
            const std::string_view entity = s_.substr(i + 1, semi - i - 1);
            bool known = false;
            if (entity.size() > 1 && entity[0] == '#') {
                const bool hex = entity[1] == 'x' || entity[1] == 'X';
                // For "&#x41;" the entity is "#x41", the digits are "41" and base 16 gives 65, the
                // letter A; "&#65;" gives the same in base 10.
                const std::string_view digits = entity.substr(hex ? 2 : 1);
                unsigned long code = 0;
                const auto [stop, error] =
                    std::from_chars(digits.data(), digits.data() + digits.size(), code, hex ? 16 : 10);
                // from_chars stops at the first character it cannot use, so `stop` must be
                // compared with the end to refuse "12z". `error` covers overflow, and the ranges
                // leave out NUL, the surrogates and codes past U+10FFFF.
                if (digits.empty() || error != std::errc() || stop != digits.data() + digits.size() ||
                    code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
                    return fail(i, "an invalid character reference");
                // The character goes out as it is, past the line-end rule above: "&#10;" in an
                // attribute stays a line feed where a raw one would become a space.
                AppendUtf8(out, code);
                known = true;
            } else {
                for (const NamedEntity &e : kEntities)
                    if (entity == e.name) {
                        out += e.value;
                        known = true;
                    }
            }
            if (!known)
                return fail(i, "the entity '" + std::string(entity) + "' is not declared");
            // Resumes at the ';', which the loop's own step then passes. The decoded text is not
            // scanned again, so "&amp;lt;" yields the four characters "&lt;".
            i = semi;
        }
        return true;
    }

    // Reads up to the '/' or '>' that ends the tag and leaves it for element to judge. On success
    // pos_ is therefore inside the text.
    bool attributes(Node &node) {
        for (;;) {
            const size_t before = pos_;
            skipSpace();
            if (pos_ >= s_.size())
                return premature();
            if (s_[pos_] == '/' || s_[pos_] == '>')
                return true;
            // No white space was skipped, so the attribute touches what stands before it, as in
            // a="1"b="2".
            if (pos_ == before)
                return fail("a space was expected before an attribute");
            std::string key;
            if (!name(key))
                return false;
            skipSpace();
            if (pos_ >= s_.size())
                return premature();
            if (s_[pos_] != '=')
                return fail("'=' was expected after the attribute '" + key + "'");
            ++pos_;
            skipSpace();
            if (pos_ >= s_.size())
                return premature();
            if (s_[pos_] != '"' && s_[pos_] != '\'')
                return fail("a quoted value was expected for the attribute '" + key + "'");
            const char quote = s_[pos_++];
            const size_t end = s_.find(quote, pos_);
            if (end == std::string_view::npos)
                return premature();
            // Tested before the value is decoded, so a repeated attribute is reported at its own
            // value and each key occurs once in a node.
            if (node.attribute(key) != nullptr)
                return fail("the attribute '" + key + "' twice");
            std::string value;
            if (!decode(pos_, end, value, true))
                return false;
            // Continues behind the closing quote. decode works on offsets of its own and does not
            // move pos_.
            pos_ = end + 1;
            node.attributes.emplace_back(std::move(key), std::move(value));
        }
    }

    bool element(Node &node) {
        // Set before anything is read, so even a fault found much later by the grammar can point
        // at the element's '<'.
        node.offset = pos_;
        if (pos_ >= s_.size())
            return premature();
        if (s_[pos_] != '<')
            return fail("an element was expected");
        ++pos_;
        if (!name(node.name) || !attributes(node))
            return false;
        if (startsWith("/>")) {
            pos_ += 2;
            return true;
        }
        // Safe to index, because attributes returns true only while standing on a '/' or '>'. What
        // fails here is a '/' without a '>' behind it.
        if (s_[pos_] != '>')
            return fail("'>' was expected");
        ++pos_;
        return content(node);
    }

    bool content(Node &node) {
        for (;;) {
            const size_t lt = s_.find('<', pos_);
            if (lt == std::string_view::npos)
                return premature();
            // The text up to the next markup is appended to what the node already has, so pieces
            // on both sides of a comment or child join up.
            if (!decode(pos_, lt, node.text, false))
                return false;
            pos_ = lt;
            if (startsWith("</")) {
                const size_t at = pos_;
                pos_ += 2;
                std::string closing;
                if (!name(closing))
                    return false;
                // The tag must close the element now open. A mismatch is reported at the '<' of
                // the closing tag, for which `at` was kept.
                if (closing != node.name)
                    return fail(at, "Opening and ending tag mismatch.");
                skipSpace();
                if (pos_ >= s_.size())
                    return premature();
                if (s_[pos_] != '>')
                    return fail("'>' was expected");
                ++pos_;
                return true;
            }
            // Comments and CDATA must be tried before the plain "<!" further down, which would
            // otherwise refuse them as declarations.
            if (startsWith("<!--")) {
                if (!skipPast("-->"))
                    return false;
            } else if (startsWith("<![CDATA[")) {
                const size_t begin = pos_ + 9;
                const size_t end = s_.find("]]>", begin);
                if (end == std::string_view::npos)
                    return premature();
                // In CDATA only the line ends are normalised; '&' and '<' are plain characters, so
                // decode cannot be used.
                std::string raw(s_.substr(begin, end - begin));
                for (size_t i = 0; i < raw.size(); ++i)
                    if (raw[i] == '\r') {
                        node.text += '\n';
                        if (i + 1 < raw.size() && raw[i + 1] == '\n')
                            ++i;
                    } else {
                        node.text += raw[i];
                    }
                pos_ = end + 3;
            } else if (startsWith("<?")) {
                if (!skipPast("?>"))
                    return false;
            } else if (startsWith("<!")) {
                return fail("a declaration inside an element");
            } else {
                // The child is created in place and filled by recursion. The reference to back()
                // stays valid because the deeper calls add only to the child's own vectors, not to
                // this node's children.
                node.children.emplace_back();
                if (!element(node.children.back()))
                    return false;
            }
        }
    }
};

// Lines and columns count from 1. Only LF starts a new line, which suits CR LF files too. In "é="
// the offset 3, just behind the '=', is column 3, since the second byte of é is a continuation
// byte and not counted.
Position PositionOf(std::string_view text, size_t offset) {
    Position at{1, 1};
    for (size_t i = 0; i < offset && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++at.line;
            at.column = 1;
        } else if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            ++at.column; // one character, however many bytes
        }
    }
    return at;
}

// ---- the grammar ----

constexpr std::string_view kLayoutClasses[] = {"QVBoxLayout", "QHBoxLayout", "QGridLayout", "QFormLayout"};
constexpr std::string_view kMarginProperties[] = {"leftMargin", "topMargin", "rightMargin", "bottomMargin"};
constexpr std::string_view kGridSpacings[] = {"horizontalSpacing", "verticalSpacing"};
// The keys of Qt::AlignmentFlag and of QSizePolicy::Policy, which the
// resource names by text.
constexpr std::string_view kAlignmentKeys[] = {
    "AlignLeft",    "AlignLeading",  "AlignRight",           "AlignTrailing", "AlignHCenter",
    "AlignJustify", "AlignAbsolute", "AlignHorizontal_Mask", "AlignTop",      "AlignBottom",
    "AlignVCenter", "AlignBaseline", "AlignVertical_Mask",   "AlignCenter"};
constexpr std::string_view kSizePolicies[] = {"Fixed",     "Minimum",          "Maximum", "Preferred",
                                              "Expanding", "MinimumExpanding", "Ignored"};
constexpr std::string_view kOrientations[] = {"Horizontal", "Vertical"};

// The table's length is taken from its type, so entries can be added to the tables above without
// changing any code.
template <size_t N> bool OneOf(const std::string_view (&table)[N], std::string_view key) {
    return std::find(std::begin(table), std::end(table), key) != std::end(table);
}

// "Qt::AlignRight" names AlignRight.
std::string_view Unscoped(std::string_view key) {
    // The last colon counts, so keys with a longer scope work as well: "Qt::Orientation::Vertical"
    // gives Vertical. A key without a colon comes back whole.
    const size_t colon = key.rfind(':');
    return colon == std::string_view::npos ? key : key.substr(colon + 1);
}

std::string_view Trimmed(std::string_view text) {
    // CR is not in the set, because the XML reader has already turned line ends into LF.
    const size_t first = text.find_first_not_of(" \t\n");
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\n") - first + 1);
}

// The whole text must be one decimal int: " +12 " gives 12, while "", "12px" and a value too large
// for an int give nullopt.
std::optional<int> IntOf(std::string_view text) {
    text = Trimmed(text);
    // from_chars takes a leading '-' but not a '+', so the '+' is removed first.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    int value = 0;
    const auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || stop != text.data() + text.size())
        return std::nullopt;
    return value;
}

// Builds the Document from the node tree, one read method for each kind of element. Most of these
// return nothing: a fault is stored in fault_ and the caller asks ok() before going on, so a new
// step that relies on an earlier one must ask as well. The text is viewed only to work out
// positions.
class Grammar {
  public:
    Grammar(std::string_view text) : text_(text) {}

    bool read(const Node &root, Document &out) {
        document_ = &out;
        readUi(root);
        // An <addaction>, buddy or tab stop may name something that stands later in the file, so
        // names are looked up only when the reading is complete and without fault.
        if (ok())
            checkReferences();
        return ok();
    }
    const std::string &fault() const { return fault_; }

  private:
    std::string_view text_;
    Document *document_ = nullptr;
    std::string fault_;
    // What the references are checked against once the whole file is read.
    std::set<std::string> actionNames_;
    // Holds copies instead of pointers, because the elements are moved into their parent's body
    // right after they are read.
    struct Buddy {
        std::string label;
        std::string name;
        Position at;
    };
    std::vector<Buddy> buddies_;

    bool ok() const { return fault_.empty(); }
    Position at(const Node &node) const { return PositionOf(text_, node.offset); }
    void fail(const Node &node, const std::string &what) { fail(at(node), what); }
    void fail(Position where, const std::string &what) {
        // Later faults are often mere results of the first, such as a check on a half-filled
        // element, so they are dropped.
        if (ok())
            fault_ = FaultAt(where, what);
    }
    void unknownElement(const Node &node) { fail(node, "unknown element <" + node.name + ">"); }

    bool onlyAttributes(const Node &node, std::initializer_list<std::string_view> names) {
        for (const auto &[key, value] : node.attributes)
            if (std::find(names.begin(), names.end(), key) == names.end()) {
                fail(node, "unknown attribute '" + key + "' of <" + node.name + ">");
                return false;
            }
        return true;
    }
    std::string attribute(const Node &node, std::string_view key) const {
        // A missing attribute reads as an empty one. A widget without a class is thus reported as
        // the unknown class ''.
        const std::string *value = node.attribute(key);
        return value != nullptr ? *value : std::string();
    }
    int intAttribute(const Node &node, std::string_view key, int fallback) {
        const std::string *text = node.attribute(key);
        if (text == nullptr)
            return fallback;
        const std::optional<int> value = IntOf(*text);
        // Text that is no number records a fault and still returns the fallback; a missing
        // attribute returns it without a fault. Callers see the difference only through ok().
        if (!value)
            fail(node, "attribute " + std::string(key) + "=\"" + *text + "\" is no number");
        return value.value_or(fallback);
    }
    // An element that holds nothing but text.
    const std::string &textOf(const Node &node) {
        // The text is returned even when a child element made this fail, so callers test ok()
        // before they complain about the text itself. The reference leads into the node tree.
        if (!node.children.empty())
            fail(node.children.front(),
                 "unknown element <" + node.children.front().name + "> in <" + node.name + ">");
        return node.text;
    }
    void readEmpty(const Node &node) {
        if (!node.children.empty())
            unknownElement(node.children.front());
    }

    // The start of every element of a body: its kind, place, attributes
    // (those named, no other) and name.
    bool begin(const Node &node, Element &element, Element::Kind kind,
               std::initializer_list<std::string_view> attributes) {
        // Kind and place are set before the attributes are checked, so they are valid even for an
        // element that is then refused. A missing name is left empty and is no fault here.
        element.kind = kind;
        element.at = at(node);
        if (!onlyAttributes(node, attributes))
            return false;
        element.name = attribute(node, "name");
        return true;
    }

    void readUi(const Node &root);
    void readCustomWidgets(const Node &node);
    bool readWidget(const Node &node, Element &widget);
    void readAction(const Node &node, Element &action);
    void readLayout(const Node &node, Element &layout);
    void readItem(const Node &node, Element &item);
    void readSpacer(const Node &node, Element &spacer);
    void readProperty(const Node &node, Element &property);
    void readProperties(const Node &node, Element &owner,
                        void (Grammar::*check)(const Node &, const Element &));
    void checkSpacerProperty(const Node &node, const Element &property);
    void readValue(const Node &node, Value &value);
    void readInts(const Node &node, std::initializer_list<std::pair<std::string_view, int *>> fields);
    void checkForm(const Node &node, const Element &property);
    void checkReferences();
};

void Grammar::readUi(const Node &root) {
    if (root.name != "ui") {
        fail(root, "no <ui> element: not a panel resource");
        return;
    }
    if (!onlyAttributes(root, {"version"}))
        return;
    bool haveTop = false;
    for (const Node &child : root.children) {
        // The branches below may record a fault without leaving the loop; this test ends the read
        // at the next child.
        if (!ok())
            return;
        if (child.name == "class") {
            document_->formClass = textOf(child); // nothing to build: the context of its texts
        } else if (child.name == "widget") {
            if (haveTop) {
                fail(child, "a second top-level <widget>");
                return;
            }
            haveTop = true;
            readWidget(child, document_->top);
            if (ok()) {
                // Checked here for the top-level widget because its geometry, when given, has to
                // be a rectangle. Leaving it out is allowed.
                const Element *geometry = document_->top.property("geometry");
                if (geometry != nullptr && geometry->value.type != Value::Type::Rect)
                    fail(geometry->at, "geometry is no <rect>");
            }
        } else if (child.name == "customwidgets") {
            readCustomWidgets(child);
        } else if (child.name == "tabstops") {
            // Tab stops are kept as bare names, so this one place of the section stands for all of
            // them when checkReferences finds a name without a widget.
            document_->tabStopsAt = at(child);
            for (const Node &stop : child.children) {
                if (stop.name != "tabstop") {
                    unknownElement(stop);
                    return;
                }
                document_->tabStops.push_back(textOf(stop));
            }
        } else if (child.name == "resources" || child.name == "connections") {
            // Both sections are accepted only when empty; a connection or resource inside one is
            // refused as an unknown element and not silently lost.
            readEmpty(child);
        } else {
            unknownElement(child);
        }
    }
    if (ok() && !haveTop)
        fail(root, "no top-level <widget>");
}

// Our own classes are built in; the section only has to name them.
void Grammar::readCustomWidgets(const Node &node) {
    for (const Node &custom : node.children) {
        if (custom.name != "customwidget") {
            unknownElement(custom);
            return;
        }
        for (const Node &part : custom.children) {
            if (part.name == "class") {
                const std::string &name = textOf(part);
                if (panelvocab::FindWidgetClass(name) == nullptr)
                    fail(part, "unknown custom widget class '" + name + "'");
            } else if (part.name == "extends" || part.name == "header") {
                // Called only for its check that the part holds nothing but text; the text itself
                // is not used.
                textOf(part);
            } else {
                unknownElement(part);
            }
            if (!ok())
                return;
        }
    }
}

// Reads a widget with everything below it by recursion. The result repeats ok(), so false means
// that a fault is stored.
bool Grammar::readWidget(const Node &node, Element &widget) {
    if (!begin(node, widget, Element::Kind::Widget, {"class", "name"}))
        return false;
    widget.className = attribute(node, "class");
    if (panelvocab::FindWidgetClass(widget.className) == nullptr) {
        fail(node, "unknown widget class '" + widget.className + "'");
        return false;
    }
    // A main window takes one child widget besides its menu bars, the central one. Other classes
    // have no such limit.
    const bool mainWindow = widget.className == "QMainWindow";
    bool haveCentral = false;
    bool haveLayout = false;
    for (const Node &child : node.children) {
        if (!ok())
            return false;
        Element element;
        if (child.name == "property") {
            readProperty(child, element);
            // Run even if readProperty failed, because checkForm begins with its own ok() test.
            checkForm(child, element);
            // Noted now and checked at the end: the buddy often stands later in the file than its
            // label.
            if (ok() && widget.className == "QLabel" && element.name == "buddy")
                buddies_.push_back({widget.name, element.value.text, element.at});
        } else if (child.name == "widget") {
            if (!readWidget(child, element))
                return false;
            if (mainWindow && element.className != "QMenuBar") {
                if (haveCentral) {
                    fail(child, "a second central widget '" + element.name + "'");
                    return false;
                }
                haveCentral = true;
            }
        } else if (child.name == "layout") {
            if (haveLayout) {
                fail(child, "a second <layout> on '" + widget.name + "'");
                return false;
            }
            haveLayout = true;
            readLayout(child, element);
        } else if (child.name == "action") {
            readAction(child, element);
        } else if (child.name == "addaction") {
            if (begin(child, element, Element::Kind::AddAction, {"name"}))
                readEmpty(child);
        } else {
            unknownElement(child);
        }
        // Children of all kinds go into one body in the file's order. Describe relies on that
        // order for its controls and menu items, and menu lookup takes the first match.
        widget.body.push_back(std::move(element));
    }
    return ok();
}

void Grammar::readAction(const Node &node, Element &action) {
    if (!begin(node, action, Element::Kind::Action, {"name"}))
        return;
    // <addaction> refers to actions by name, so the name must be unique in the file. A missing
    // name counts as "", so a second nameless action is refused too.
    if (!actionNames_.insert(action.name).second) {
        fail(node, "a second action '" + action.name + "'");
        return;
    }
    readProperties(node, action, &Grammar::checkForm);
}

void Grammar::readLayout(const Node &node, Element &layout) {
    if (!begin(node, layout, Element::Kind::Layout, {"class", "name", "stretch"}))
        return;
    layout.className = attribute(node, "class");
    layout.stretch = attribute(node, "stretch");
    if (!OneOf(kLayoutClasses, layout.className)) {
        fail(node, "unknown layout class '" + layout.className + "'");
        return;
    }
    const bool grid = layout.className == "QGridLayout";
    const bool form = layout.className == "QFormLayout";
    std::set<std::pair<int, int>> formCells; // row, role
    int items = 0;
    for (const Node &child : node.children) {
        if (!ok())
            return;
        Element element;
        if (child.name == "property") {
            readProperty(child, element);
            const bool number =
                OneOf(kMarginProperties, element.name) || (grid && OneOf(kGridSpacings, element.name));
            if (ok() && number && element.value.type != Value::Type::Number)
                fail(child, "layout property '" + element.name + "' is no <number>");
        } else if (child.name == "item") {
            readItem(child, element);
            ++items;
            // The roles of a form layout's row: label, field, or both at once.
            const int role = element.columnSpan > 1 ? 2 : element.column == 0 ? 0 : 1;
            // The insert refuses a cell already taken, and the other two tests keep a spanning
            // item apart from a label or field. With {3, 0} present, an item in row 3 with colspan
            // 2 gets role 2 and is a fault; a field {3, 1} would be fine.
            if (ok() && form &&
                (!formCells.insert({element.row, role}).second ||
                 (role == 2 && (formCells.count({element.row, 0}) + formCells.count({element.row, 1})) > 0) ||
                 (role != 2 && formCells.count({element.row, 2}) > 0)))
                fail(child, "two items in row " + std::to_string(element.row) + " of form layout '" +
                                layout.name + "'");
        } else {
            unknownElement(child);
        }
        layout.body.push_back(std::move(element));
    }
    if (!ok() || layout.stretch.empty())
        return;
    const bool box = layout.className == "QVBoxLayout" || layout.className == "QHBoxLayout";
    std::vector<std::string_view> values;
    std::string_view rest = layout.stretch;
    // Cuts at each comma: "1,0,2" gives "1" and "0" here, and the last piece "2" is added after
    // the loop. The views lead into layout.stretch, which must not change before they are parsed.
    for (size_t comma; (comma = rest.find(',')) != std::string_view::npos; rest.remove_prefix(comma + 1))
        values.push_back(rest.substr(0, comma));
    values.push_back(rest);
    // Only the two box layouts take a stretch list, with at most one value per item. Fewer is
    // allowed: "1,2" fits three items, while "1,2" on a single item is a fault.
    if (!box || static_cast<int>(values.size()) > items) {
        fail(node, "stretch \"" + layout.stretch + "\" does not fit layout '" + layout.name + "'");
        return;
    }
    for (std::string_view value : values) {
        // Each piece must be a number of 0 or more. "1,,2" fails here, as its middle piece is
        // empty.
        const std::optional<int> stretch = IntOf(value);
        if (!stretch || *stretch < 0) {
            fail(node, "stretch \"" + layout.stretch + "\" is no list of numbers");
            return;
        }
    }
}

void Grammar::readItem(const Node &node, Element &item) {
    if (!begin(node, item, Element::Kind::Item, {"row", "column", "rowspan", "colspan", "alignment"}))
        return;
    // The fallbacks describe one cell at the origin, which is what an item in a box layout gets,
    // where these attributes do not occur.
    item.row = intAttribute(node, "row", 0);
    item.column = intAttribute(node, "column", 0);
    item.rowSpan = intAttribute(node, "rowspan", 1);
    item.columnSpan = intAttribute(node, "colspan", 1);
    item.alignment = attribute(node, "alignment");
    if (!item.alignment.empty()) {
        // Checks each key between the bars, so "Qt::AlignRight|Qt::AlignTop" is tested as
        // AlignRight and AlignTop. The string itself is stored unsplit. For the last key `bar` is
        // npos, and substr then takes all that is left.
        std::string_view rest = item.alignment;
        for (;;) {
            const size_t bar = rest.find('|');
            if (!OneOf(kAlignmentKeys, Unscoped(Trimmed(rest.substr(0, bar))))) {
                fail(node, "unknown alignment \"" + item.alignment + "\"");
                return;
            }
            if (bar == std::string_view::npos)
                break;
            rest.remove_prefix(bar + 1);
        }
    }
    // Catches a bad row, column or span from intAttribute, which did not leave the method.
    if (!ok())
        return;
    if (node.children.empty()) {
        fail(node, "an empty layout <item>");
        return;
    }
    const Node &child = node.children.front();
    if (child.name != "widget" && !item.alignment.empty()) {
        fail(child, "an alignment on a layout item that holds no widget");
        return;
    }
    Element element;
    if (child.name == "widget")
        readWidget(child, element);
    else if (child.name == "layout")
        readLayout(child, element);
    else if (child.name == "spacer")
        readSpacer(child, element);
    else
        unknownElement(child);
    item.body.push_back(std::move(element));
    // Asked only after the first child has been read, so a fault inside that child is the one
    // reported.
    if (ok() && node.children.size() > 1)
        unknownElement(node.children[1]); // one thing per item
}

// Designer's spacer: its size hint, orientation and size type.
void Grammar::readSpacer(const Node &node, Element &spacer) {
    if (begin(node, spacer, Element::Kind::Spacer, {"name"}))
        readProperties(node, spacer, &Grammar::checkSpacerProperty);
}

void Grammar::checkSpacerProperty(const Node &node, const Element &property) {
    // The property may be half-filled if readProperty failed, and its type would then mean
    // nothing.
    if (!ok())
        return;
    const Value &value = property.value;
    if (property.name == "sizeHint") {
        if (value.type != Value::Type::Size)
            fail(node, "sizeHint is no <size>");
    } else if (property.name == "orientation") {
        // The type is tested along with the key, so a <string> that happens to hold "Vertical" is
        // refused.
        if (value.type != Value::Type::Enum || !OneOf(kOrientations, Unscoped(value.text)))
            fail(node,
                 "unknown enum value \"" + std::string(Unscoped(value.text)) + "\" for the orientation");
    } else if (property.name == "sizeType") {
        if (value.type != Value::Type::Enum || !OneOf(kSizePolicies, Unscoped(value.text)))
            fail(node, "unknown enum value \"" + std::string(Unscoped(value.text)) + "\" for the size type");
    } else {
        fail(node, "unknown spacer property '" + property.name + "'");
    }
}

// A body of properties and nothing else, each checked by `check`.
void Grammar::readProperties(const Node &node, Element &owner,
                             void (Grammar::*check)(const Node &, const Element &)) {
    // `check` is called even after readProperty has failed; a new check function must therefore
    // start with an ok() test, as checkForm and checkSpacerProperty do.
    for (const Node &child : node.children) {
        if (child.name != "property") {
            unknownElement(child);
            return;
        }
        Element property;
        readProperty(child, property);
        (this->*check)(child, property);
        owner.body.push_back(std::move(property));
        if (!ok())
            return;
    }
}

void Grammar::readProperty(const Node &node, Element &property) {
    if (!begin(node, property, Element::Kind::Property, {"name", "stdset"}))
        return;
    // Only the exact text "0" marks the property as dynamic; without the attribute it is not.
    property.dynamic = attribute(node, "stdset") == "0";
    if (node.children.empty()) {
        fail(node, "a <property> without a value");
        return;
    }
    // The tag of the value element, not the property's name, decides the type. Whether that type
    // suits the name is the matter of the check run afterwards.
    readValue(node.children.front(), property.value);
    if (ok() && node.children.size() > 1)
        unknownElement(node.children[1]); // one value per property
}

// The properties of the vocabulary: the type each has.
void Grammar::checkForm(const Node &node, const Element &property) {
    if (!ok())
        return;
    // A name that is not in the table is accepted with the type it has, so a property needs an
    // entry there before its type is enforced.
    for (const panelvocab::PropertyForm &form : panelvocab::kPropertyForms) {
        if (form.name != property.name)
            continue;
        // front() is valid here: a property without a value was already a fault, and ok() has been
        // tested above.
        const Node &value = node.children.front();
        if (value.name != form.valueElement)
            fail(node, "property '" + property.name + "' is no <" + std::string(form.valueElement) + ">");
        else if (form.name == panelvocab::kControlId && property.value.number < 1)
            fail(node, "ctrlId " + std::to_string(property.value.number) + " is not above 0");
    }
}

// Fills ints by the tag names of the children, in whatever order they come. A field that is absent
// keeps its present value, and a repeated one takes the last value given.
void Grammar::readInts(const Node &node, std::initializer_list<std::pair<std::string_view, int *>> fields) {
    for (const Node &child : node.children) {
        int *field = nullptr;
        for (const auto &[fieldName, target] : fields)
            if (child.name == fieldName)
                field = target;
        if (field == nullptr) {
            unknownElement(child);
            return;
        }
        const std::optional<int> value = IntOf(textOf(child));
        // If the child held an element, textOf has already recorded that, and its text is not
        // worth a second test.
        if (!ok())
            return;
        if (!value) {
            fail(child, "\"" + child.text + "\" is no number");
            return;
        }
        *field = *value;
    }
}

void Grammar::readValue(const Node &node, Value &value) {
    using Type = Value::Type;
    const std::string &tag = node.name;
    // Exact match without trimming: " true" is a fault. The result is false after a fault, so
    // callers need no case of their own.
    auto boolOf = [&](const Node &n) {
        const std::string &text = textOf(n);
        if (ok() && text != "true" && text != "false")
            fail(n, "\"" + text + "\" is neither true nor false");
        return text == "true";
    };
    if (tag == "number") {
        value.type = Type::Number;
        const std::optional<int> number = IntOf(textOf(node));
        if (ok() && !number)
            fail(node, "\"" + node.text + "\" is no number");
        value.number = number.value_or(0);
    } else if (tag == "double") {
        value.type = Type::Double;
        // from_chars does not depend on the locale, so the decimal sign is '.' everywhere. Unlike
        // IntOf, this takes no leading '+'.
        const std::string_view text = Trimmed(textOf(node));
        const auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), value.real);
        if (ok() && (text.empty() || error != std::errc() || stop != text.data() + text.size()))
            fail(node, "\"" + node.text + "\" is no number");
    } else if (tag == "string") {
        value.type = Type::String;
        if (onlyAttributes(node, {"notr", "comment", "extracomment", "id"})) {
            value.text = textOf(node);
            value.notr = attribute(node, "notr") == "true";
            value.comment = attribute(node, "comment");
        }
    } else if (tag == "cstring") {
        value.type = Type::CString;
        value.text = textOf(node);
    } else if (tag == "bool") {
        value.type = Type::Bool;
        // A bool is stored as 1 or 0 in `number`, which lets NumberOf read flags and numbers
        // alike; DescribeControl uses that for the enabled state.
        value.number = boolOf(node) ? 1 : 0;
    } else if (tag == "rect") {
        value.type = Type::Rect;
        readInts(node,
                 {{"x", &value.x}, {"y", &value.y}, {"width", &value.width}, {"height", &value.height}});
    } else if (tag == "size") {
        value.type = Type::Size;
        readInts(node, {{"width", &value.width}, {"height", &value.height}});
    } else if (tag == "enum" || tag == "set") {
        value.type = tag == "enum" ? Type::Enum : Type::Set;
        // The key is kept as written, scope included. Which keys are valid depends on the
        // property, so that is left to checks such as checkSpacerProperty.
        value.text = textOf(node);
    } else if (tag == "color") {
        value.type = Type::Color;
        if (!onlyAttributes(node, {"alpha"}))
            return;
        // Without the attribute the colour is opaque.
        value.alpha = intAttribute(node, "alpha", 255);
        readInts(node, {{"red", &value.red}, {"green", &value.green}, {"blue", &value.blue}});
        // Checked after all parts are in, so that a value such as 300 is refused here and not cut
        // to 8 bits by ColorOf later.
        for (const int part : {value.red, value.green, value.blue, value.alpha})
            if (ok() && (part < 0 || part > 255))
                fail(node, "a colour part " + std::to_string(part) + " outside 0..255");
    } else if (tag == "font") {
        value.type = Type::Font;
        // Parts that are not given stay as Value::Font sets them up, so a font may state just its
        // family or just bold.
        Value::Font &font = value.font;
        for (const Node &part : node.children) {
            if (part.name == "family") {
                font.family = textOf(part);
            } else if (part.name == "pointsize") {
                const std::optional<int> size = IntOf(textOf(part));
                if (ok() && !size)
                    fail(part, "\"" + part.text + "\" is no number");
                font.pointSize = size;
            } else if (part.name == "bold") {
                font.bold = boolOf(part);
            } else if (part.name == "italic") {
                font.italic = boolOf(part);
            } else if (part.name == "underline") {
                font.underline = boolOf(part);
            } else {
                unknownElement(part);
            }
            if (!ok())
                return;
        }
    } else if (tag == "sizepolicy") {
        value.type = Type::SizePolicy;
        if (!onlyAttributes(node, {"hsizetype", "vsizetype"}))
            return;
        value.sizePolicy.horizontal = attribute(node, "hsizetype");
        value.sizePolicy.vertical = attribute(node, "vsizetype");
        // A policy may be left out, but one that is given must be a plain key: "Expanding" passes,
        // while a scoped form does not, since Unscoped is not used here.
        for (const std::string &key : {value.sizePolicy.horizontal, value.sizePolicy.vertical})
            if (!key.empty() && !OneOf(kSizePolicies, key)) {
                fail(node, "unknown size policy \"" + key + "\"");
                return;
            }
        readInts(node, {{"horstretch", &value.sizePolicy.horizontalStretch},
                        {"verstretch", &value.sizePolicy.verticalStretch}});
    } else {
        fail(node, "unknown property type <" + tag + ">");
    }
}

// Whether a widget named `name` is below `element` (not the element itself).
bool HasWidgetBelow(const Element &element, std::string_view name, std::string_view className = {}) {
    for (const Element &child : element.body) {
        // An empty className accepts a widget of whatever class, which tab stops and buddies want;
        // <addaction> passes "QMenu".
        if (child.kind == Element::Kind::Widget && child.name == name &&
            (className.empty() || child.className == className))
            return true;
        // Descends through every kind of element, since widgets also sit inside layouts and their
        // items.
        if (HasWidgetBelow(child, name, className))
            return true;
    }
    return false;
}

// Pairs each <addaction> with the element that directly holds it, because the search for a menu
// starts from there. The pointers lead into the document's tree and hold only while it is
// unchanged.
void CollectAddActions(const Element &element,
                       std::vector<std::pair<const Element *, const Element *>> &out) {
    for (const Element &child : element.body) {
        if (child.kind == Element::Kind::AddAction)
            out.emplace_back(&element, &child);
        CollectAddActions(child, out);
    }
}

void Grammar::checkReferences() {
    std::vector<std::pair<const Element *, const Element *>> addActions;
    CollectAddActions(document_->top, addActions);
    for (const auto &[widget, addAction] : addActions) {
        const std::string &name = addAction->name;
        // Three things satisfy an <addaction>: the word "separator", an action from anywhere in
        // the file, or a QMenu below the widget itself. A menu elsewhere in the file does not
        // count.
        if (name == "separator" || actionNames_.count(name) != 0 || HasWidgetBelow(*widget, name, "QMenu"))
            continue;
        fail(addAction->at, "<addaction> of '" + widget->name + "' names no action or menu '" + name + "'");
        return;
    }
    for (const std::string &name : document_->tabStops)
        if (!HasWidgetBelow(document_->top, name)) {
            fail(document_->tabStopsAt, "<tabstop> names no widget '" + name + "'");
            return;
        }
    for (const Buddy &buddy : buddies_)
        if (!HasWidgetBelow(document_->top, buddy.name)) {
            fail(buddy.at, "the buddy of '" + buddy.label + "' names no widget '" + buddy.name + "'");
            return;
        }
}

// ---- what the program knows of a panel ----

std::optional<int> ControlIdOf(const Element &element) {
    // nullopt is how the walk tells that a widget is no control, or that a menu or action has no
    // ID to list.
    const Element *id = element.property(panelvocab::kControlId);
    return id != nullptr ? std::optional<int>(id->value.number) : std::nullopt;
}

std::string CallbackOf(const Element &element) {
    const Element *callback = element.property(panelvocab::kCallback);
    // Trimmed, so a callback of white space alone counts as none, just like a missing property.
    return callback != nullptr ? std::string(Trimmed(callback->value.text)) : std::string();
}

std::optional<int> NumberOf(const Element &element, const char *name) {
    const Element *property = element.property(name);
    // Also used for <bool> properties, whose value is kept in `number` as 1 or 0.
    return property != nullptr ? std::optional<int>(property->value.number) : std::nullopt;
}

std::optional<int> ColorOf(const Element &element, const char *name) {
    const Element *property = element.property(name);
    if (property == nullptr)
        return std::nullopt;
    const Value &c = property->value;
    // Packs the colour as 0xRRGGBB: red 255, green 128 and blue 0 give 0xFF8000. The alpha part is
    // not carried over.
    return ((c.red & 0xFF) << 16) | ((c.green & 0xFF) << 8) | (c.blue & 0xFF);
}

ControlDesc DescribeControl(const Element &widget, int id) {
    ControlDesc d;
    d.className = widget.className;
    d.name = widget.name;
    d.id = id;
    d.callback = CallbackOf(widget);
    // kText is tried first, and kPlainText counts only if the first is absent. An empty text is
    // still a text and blocks the second.
    for (const char *name : {panelvocab::kText, panelvocab::kPlainText})
        if (const Element *text = widget.property(name); text != nullptr && !d.text)
            d.text = text->value.text;
    // Without the property, `enabled` keeps the default of ControlDesc.
    if (const std::optional<int> enabled = NumberOf(widget, panelvocab::kEnabled))
        d.enabled = *enabled != 0;
    d.value = NumberOf(widget, panelvocab::kLedValue);
    d.onColor = ColorOf(widget, panelvocab::kOnColor);
    d.offColor = ColorOf(widget, panelvocab::kOffColor);
    d.intervalMs = NumberOf(widget, panelvocab::kInterval);
    return d;
}

// Collects what Describe returns. collectActions must run before controls, because itemsOf looks
// names up in `actions`. That map points into the document, so a Walk must not outlive it.
struct Walk {
    std::map<std::string, const Element *> actions;
    PanelDesc out;

    void collectActions(const Element &element) {
        // Actions may be defined in the top widget or deeper, so the whole tree is searched. Names
        // are unique in a document that was parsed without fault; otherwise emplace would keep the
        // first.
        for (const Element &child : element.body) {
            if (child.kind == Element::Kind::Action)
                actions.emplace(child.name, &child);
            collectActions(child);
        }
    }

    // The menu named `name` below `element`, as a toolkit finds it: the
    // first in the file's order.
    static const Element *menuBelow(const Element &element, std::string_view name) {
        for (const Element &child : element.body) {
            if (child.kind == Element::Kind::Widget && child.className == "QMenu" && child.name == name)
                return &child;
            // Each child's subtree is searched before the next child, which makes the result the
            // first in file order and not the one nearest the top.
            if (const Element *found = menuBelow(child, name))
                return found;
        }
        return nullptr;
    }

    // The items that `shower` (a menu bar or menu) shows, through its menus.
    void itemsOf(const Element &shower, MenuBarDesc &bar, int depth) {
        // The menu bar itself is depth 0 and each menu inside adds 1.
        if (depth > 16)
            return; // a menu that shows itself
        for (const Element &child : shower.body) {
            if (child.kind != Element::Kind::AddAction || child.name == "separator")
                continue;
            // Actions come before menus of the same name, in the order checkReferences uses. An
            // action without an ID is left out of the list.
            if (auto action = actions.find(child.name); action != actions.end()) {
                if (const std::optional<int> id = ControlIdOf(*action->second))
                    bar.items.push_back({action->second->name, *id, CallbackOf(*action->second)});
            } else if (const Element *menu = menuBelow(shower, child.name)) {
                // The items of a submenu are put in place of it, giving one flat list. A bar that
                // shows a menu with Open and Quit and then the action Help yields Open, Quit,
                // Help.
                itemsOf(*menu, bar, depth + 1);
            }
        }
    }

    // Lists the IDs of all menus inside the bar, at every depth, whether or not an <addaction>
    // shows them; itemsOf follows only those shown.
    void menusOf(const Element &element, MenuBarDesc &bar) {
        for (const Element &child : element.body) {
            if (child.kind == Element::Kind::Widget && child.className == "QMenu")
                if (const std::optional<int> id = ControlIdOf(child))
                    bar.menus.push_back(*id);
            menusOf(child, bar);
        }
    }

    void controls(const Element &element) {
        for (const Element &child : element.body) {
            // Menu bars get a description of their own. Skipping their contents matters because
            // menu IDs may repeat control IDs.
            if (child.kind == Element::Kind::Widget && child.className == "QMenuBar") {
                MenuBarDesc bar;
                bar.id = ControlIdOf(child);
                itemsOf(child, bar, 0);
                menusOf(child, bar);
                out.menuBars.push_back(std::move(bar));
                continue; // what is inside a menu bar is no control
            }
            // A menu outside a menu bar is skipped with everything in it, for the same reason.
            if (child.kind == Element::Kind::Widget && child.className == "QMenu")
                continue;
            if (child.kind == Element::Kind::Widget)
                if (const std::optional<int> id = ControlIdOf(child))
                    out.controls.push_back(DescribeControl(child, *id));
            // Goes on below widgets without an ID as well as through layouts and items, so a
            // control is found however deep it sits. A parent is listed before its children.
            controls(child);
        }
    }
};

} // namespace

const Element *Element::property(std::string_view propertyName) const {
    // Looks only at the element's own body, not deeper, and takes the first match if a property is
    // repeated. The pointer leads into `body`, so adding to that vector may invalidate it.
    for (const Element &child : body)
        if (child.kind == Kind::Property && child.name == propertyName)
            return &child;
    return nullptr;
}

std::string FaultAt(Position at, std::string_view what) {
    return "line " + std::to_string(at.line) + ", column " + std::to_string(at.column) + ": " +
           std::string(what);
}

bool Parse(std::string_view xml, Document &out, std::string &fault) {
    out = Document{};
    fault.clear();
    // Must come first: the XML reader copies bytes unchecked, and PositionOf counts characters on
    // the assumption of valid sequences.
    if (const size_t bad = InvalidUtf8At(xml); bad != std::string_view::npos) {
        fault = FaultAt(PositionOf(xml, bad), "text that is not UTF-8");
        return false;
    }
    Node root;
    XmlFault xmlFault;
    if (!XmlReader(xml).document(root, xmlFault)) {
        // At this stage `out` is still empty, because only the grammar writes to it.
        fault = FaultAt(PositionOf(xml, xmlFault.offset), xmlFault.what);
        return false;
    }
    Grammar grammar(xml);
    if (!grammar.read(root, out)) {
        fault = grammar.fault();
        // The grammar fills `out` as it goes, so after a fault it holds part of a panel and is
        // emptied again.
        out = Document{};
        return false;
    }
    return true;
}

std::optional<std::string> ReadText(const std::string &path) {
    // Binary mode keeps the bytes as they are on disk; the XML reader sees to the CR LF line ends
    // itself.
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream text;
    // An empty file gives an empty string and not nullopt: the failed insertion marks `text`, not
    // `in`. Parse then reports a premature end.
    text << in.rdbuf();
    if (in.bad())
        return std::nullopt;
    return text.str();
}

bool Read(const std::string &path, Document &out, std::string &fault) {
    out = Document{};
    fault.clear();
    const std::optional<std::string> text = ReadText(path);
    // False with an empty `fault` means that the file could not be read; false with a text means
    // that its contents were refused. Callers can tell the two apart by that.
    return text && Parse(*text, out, fault);
}

PanelDesc Describe(const Document &document) {
    Walk walk;
    walk.collectActions(document.top);
    // The top-level widget supplies the panel's ID and is not itself listed as a control, since
    // controls looks only at what is below it.
    walk.out.id = ControlIdOf(document.top);
    walk.controls(document.top);
    // A member of a local object is not moved from by itself on return, so without std::move the
    // whole description would be copied.
    return std::move(walk.out);
}

} // namespace panelfile
