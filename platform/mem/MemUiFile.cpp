// MemUiFile.cpp - a small XML reader for Qt Designer .ui files and the walk
// that picks controls, menu bars and menu items out of them.
//
// The XML reader builds a light tree (elements, attributes, text) and knows
// just enough XML for Designer's output: declaration, comments, CDATA,
// DOCTYPE, character and the five named entities. Anything it cannot read
// makes the whole file unreadable rather than half-loaded.
#include "MemUiFile.h"

#include "platform/panel/PanelVocabulary.h"

#include <cstdlib>
#include <deque>
#include <fstream>
#include <sstream>
#include <utility>

namespace memuifile {
namespace {

// One XML element with its subtree. `text` joins all character data and CDATA directly inside the
// element, including the pieces between its children; their own text stays with them.
struct Node {
    std::string name;
    std::vector<std::pair<std::string, std::string>> attributes;
    std::vector<Node> children;
    std::string text;

    // An absent attribute and an empty one both give an empty string.
    std::string attribute(const std::string &key) const {
        for (const auto &[k, v] : attributes)
            if (k == key)
                return v;
        return {};
    }
    // Finds the first direct child of that name, not deeper ones. The pointer is good only while
    // the tree is left unchanged.
    const Node *child(const std::string &childName) const {
        for (const Node &c : children)
            if (c.name == childName)
                return &c;
        return nullptr;
    }
};

// Writes one to four bytes, with six bits in each byte after the first. 0xE9 becomes C3 A9: 0xE9
// >> 6 is 3, and the low six bits are 0x29. The caller must keep `code` at or below 0x10FFFF.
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

struct NamedEntity {
    const char *name;
    char value;
};
constexpr NamedEntity kEntities[] = {{"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"quot", '"'}, {"apos", '\''}};

// A recursive descent parser over one shared position. Each method starts at pos_ and on success
// leaves it just behind what it read; a false result travels up through all callers and ends the
// parse, so nothing backs up to try again.
class Reader {
  public:
    // Keeps a reference, so the text must outlive the reader.
    explicit Reader(const std::string &text) : s_(text) {}

    bool document(Node &root) {
        if (!misc())
            return false;
        if (!element(root))
            return false;
        // After the root only white space, comments, instructions or a DOCTYPE may follow; any
        // other trailing character makes the text unreadable.
        return misc() && pos_ == s_.size();
    }

  private:
    const std::string &s_;
    size_t pos_ = 0;

    bool startsWith(const char *prefix) const {
        return s_.compare(pos_, std::char_traits<char>::length(prefix), prefix) == 0;
    }

    // Leaves pos_ where it was when the terminator is missing.
    bool skipPast(const char *terminator) {
        size_t end = s_.find(terminator, pos_);
        if (end == std::string::npos)
            return false;
        pos_ = end + std::char_traits<char>::length(terminator);
        return true;
    }

    void skipSpace() {
        while (pos_ < s_.size() &&
               (s_[pos_] == ' ' || s_[pos_] == '\t' || s_[pos_] == '\r' || s_[pos_] == '\n'))
            ++pos_;
    }

    // Declarations, processing instructions, comments and white space
    // around the root element.
    bool misc() {
        // Loops because these parts may come in any order and number, with white space between
        // them.
        for (;;) {
            skipSpace();
            if (startsWith("<?")) {
                if (!skipPast("?>"))
                    return false;
            } else if (startsWith("<!--")) {
                if (!skipPast("-->"))
                    return false;
            } else if (startsWith("<!DOCTYPE")) {
                if (!skipPast(">"))
                    return false;
            } else {
                return true;
            }
        }
    }

    // Defined by what ends a name, so other characters, including bytes of UTF-8 sequences, count
    // as part of it.
    bool nameChar(char c) const {
        return c != ' ' && c != '\t' && c != '\r' && c != '\n' && c != '/' && c != '>' && c != '=' &&
               c != '<';
    }

    bool name(std::string &out) {
        size_t start = pos_;
        while (pos_ < s_.size() && nameChar(s_[pos_]))
            ++pos_;
        out = s_.substr(start, pos_ - start);
        return !out.empty();
    }

    // Decodes entities of s_[begin, end) into out.
    bool decode(size_t begin, size_t end, std::string &out) {
        // Adds to `out` without clearing it, because content() collects an element's text in
        // several pieces.
        for (size_t i = begin; i < end; ++i) {
            if (s_[i] != '&') {
                out += s_[i];
                continue;
            }
            size_t semi = s_.find(';', i);
            // The semicolon must lie inside the range; one found further on belongs to later text,
            // and the `&` here is then unfinished.
            if (semi == std::string::npos || semi >= end)
                return false;
            std::string entity = s_.substr(i + 1, semi - i - 1);
            bool known = false;
            if (entity.size() > 1 && entity[0] == '#') {
                // Both "&#x41;" and "&#65;" give 65, the letter A: the first skips "#x" and reads
                // base 16, the second skips "#" and reads base 10.
                bool hex = entity[1] == 'x' || entity[1] == 'X';
                const char *digits = entity.c_str() + (hex ? 2 : 1);
                char *stop = nullptr;
                unsigned long code = std::strtoul(digits, &stop, hex ? 16 : 10);
                // Refuses missing digits, trailing characters and codes beyond Unicode. A number
                // too large for strtoul comes back as the largest unsigned long and fails the same
                // test.
                if (*digits == '\0' || *stop != '\0' || code > 0x10FFFF)
                    return false;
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
                return false;
            // Moves to the semicolon; the loop's own step then passes it.
            i = semi;
        }
        return true;
    }

    bool attributes(Node &node) {
        for (;;) {
            skipSpace();
            if (pos_ >= s_.size())
                return false;
            // Stops in front of the `/` or `>` without taking it, as element() must see which of
            // the two ends the tag.
            if (s_[pos_] == '/' || s_[pos_] == '>')
                return true;
            std::string key;
            if (!name(key))
                return false;
            skipSpace();
            if (pos_ >= s_.size() || s_[pos_] != '=')
                return false;
            ++pos_;
            skipSpace();
            if (pos_ >= s_.size() || (s_[pos_] != '"' && s_[pos_] != '\''))
                return false;
            char quote = s_[pos_++];
            // The closing quote is sought in the raw text before decoding, so a quote written as
            // an entity does not end the value. The other kind of quote may stand inside.
            size_t end = s_.find(quote, pos_);
            if (end == std::string::npos)
                return false;
            std::string value;
            if (!decode(pos_, end, value))
                return false;
            pos_ = end + 1;
            node.attributes.emplace_back(std::move(key), std::move(value));
        }
    }

    bool element(Node &node) {
        if (pos_ >= s_.size() || s_[pos_] != '<')
            return false;
        ++pos_;
        if (!name(node.name) || !attributes(node))
            return false;
        if (startsWith("/>")) {
            pos_ += 2;
            return true;
        }
        // Reading s_[pos_] is in range because attributes() returns true only with a character
        // left. A `/` without a `>` behind it fails here.
        if (s_[pos_] != '>')
            return false;
        ++pos_;
        return content(node);
    }

    // Takes the text up to the next `<`, then decides by what follows. Only the matching end tag
    // returns true; running out of text is a failure.
    bool content(Node &node) {
        for (;;) {
            size_t lt = s_.find('<', pos_);
            if (lt == std::string::npos)
                return false;
            if (!decode(pos_, lt, node.text))
                return false;
            pos_ = lt;
            if (startsWith("</")) {
                pos_ += 2;
                std::string closing;
                if (!name(closing) || closing != node.name)
                    return false;
                skipSpace();
                if (pos_ >= s_.size() || s_[pos_] != '>')
                    return false;
                ++pos_;
                return true;
            }
            if (startsWith("<!--")) {
                if (!skipPast("-->"))
                    return false;
            } else if (startsWith("<![CDATA[")) {
                // 9 is the length of "<![CDATA[". The section goes in as it stands, without
                // decoding, so "&amp;" inside it stays five characters.
                size_t begin = pos_ + 9;
                size_t end = s_.find("]]>", begin);
                if (end == std::string::npos)
                    return false;
                node.text.append(s_, begin, end - begin);
                pos_ = end + 3;
            } else if (startsWith("<?")) {
                if (!skipPast("?>"))
                    return false;
            } else {
                // The child is built in place. The recursive call adds only to that child's own
                // vector, so the reference from back() stays valid.
                node.children.emplace_back();
                if (!element(node.children.back()))
                    return false;
            }
        }
    }
};

// ---- property values ----

const Node *Property(const Node &owner, const char *propertyName) {
    // Returns the element inside the property, such as <string> or <number>, whose name tells the
    // type of the value. A missing property and an empty one both give null, which the value
    // functions below accept.
    for (const Node &c : owner.children)
        if (c.name == "property" && c.attribute("name") == propertyName)
            return c.children.empty() ? nullptr : &c.children.front();
    return nullptr;
}

std::optional<long> ParseLong(const std::string &text, int base) {
    size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return std::nullopt;
    const char *begin = text.c_str() + first;
    char *stop = nullptr;
    long v = std::strtol(begin, &stop, base);
    // White space may surround the number but nothing else may: " 12 " gives 12, "12px" gives
    // nothing.
    if (stop == begin || text.find_first_not_of(" \t\r\n", stop - text.c_str()) != std::string::npos)
        return std::nullopt;
    return v;
}

// Also reads a number written as a string. For a bool, only the exact text "true" gives 1.
std::optional<int> IntValue(const Node *value) {
    if (value == nullptr)
        return std::nullopt;
    if (value->name == "number" || value->name == "string") {
        if (auto v = ParseLong(value->text, 10))
            return static_cast<int>(*v);
    } else if (value->name == "bool") {
        return value->text == "true" ? 1 : 0;
    }
    return std::nullopt;
}

std::optional<std::string> StringValue(const Node *value) {
    if (value == nullptr || value->name != "string")
        return std::nullopt;
    return value->text;
}

// Gives 0xRRGGBB from any of three forms: a <color> element, a plain number or a hexadecimal
// string.
std::optional<int> ColorValue(const Node *value) {
    if (value == nullptr)
        return std::nullopt;
    if (value->name == "color") {
        int rgb = 0;
        for (const char *part : {"red", "green", "blue"}) {
            const Node *c = value->child(part);
            std::optional<long> v = c != nullptr ? ParseLong(c->text, 10) : std::nullopt;
            // Each part pushes the earlier ones up by eight bits: 255, 128, 0 gives 0xFF, 0xFF80,
            // then 0xFF8000. A missing or unreadable part counts as 0.
            rgb = (rgb << 8) | static_cast<int>(v.value_or(0) & 0xFF);
        }
        return rgb;
    }
    if (value->name == "number")
        return IntValue(value);
    if (value->name == "string") {
        // "#00FF00", "0x00FF00" and "00FF00" all give 0x00FF00.
        std::string t = value->text;
        if (!t.empty() && t[0] == '#')
            t.erase(0, 1);
        else if (t.size() > 1 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X'))
            t.erase(0, 2);
        if (auto v = ParseLong(t, 16))
            return static_cast<int>(*v & 0xFFFFFF);
    }
    return std::nullopt;
}

// An empty result means that the element has no usable ID, and the walk then leaves it out of the
// lists.
std::optional<int> CtrlId(const Node &owner) {
    return IntValue(Property(owner, panelvocab::kControlId));
}

std::string Callback(const Node &owner) {
    return StringValue(Property(owner, panelvocab::kCallback)).value_or("");
}

// ---- the walk ----

ControlDesc Describe(const Node &widget, int id) {
    ControlDesc d;
    d.className = widget.attribute("class");
    d.name = widget.attribute("name");
    d.id = id;
    d.callback = Callback(widget);
    // The plain text is consulted only when there is no text property at all; a text that is
    // present but empty is kept.
    d.text = StringValue(Property(widget, panelvocab::kText));
    if (!d.text)
        d.text = StringValue(Property(widget, panelvocab::kPlainText));
    // Without the property the default of ControlDesc stands.
    if (auto enabled = IntValue(Property(widget, panelvocab::kEnabled)))
        d.enabled = *enabled != 0;
    d.value = IntValue(Property(widget, panelvocab::kLedValue));
    d.onColor = ColorValue(Property(widget, panelvocab::kOnColor));
    d.offColor = ColorValue(Property(widget, panelvocab::kOffColor));
    d.intervalMs = IntValue(Property(widget, panelvocab::kInterval));
    return d;
}

// Flattens nested menus into one list, each menu before its submenus. A widget without an ID is
// left out, but its children are still visited.
void CollectMenus(const Node &node, MenuBarDesc &bar) {
    for (const Node &c : node.children) {
        if (c.name == "property")
            continue;
        if (c.name == "widget")
            if (auto id = CtrlId(c))
                bar.menus.push_back({c.attribute("name"), *id, Callback(c)});
        CollectMenus(c, bar);
    }
}

void Collect(const Node &node, UiFile &out) {
    for (const Node &c : node.children) {
        // Properties hold values, not widgets, so their subtree is skipped.
        if (c.name == "property")
            continue;
        if (c.name == "action") {
            if (auto id = CtrlId(c))
                out.actions.push_back({c.attribute("name"), *id, Callback(c)});
            continue;
        }
        // The bar's whole subtree goes to CollectMenus. Going on to the code below would list its
        // menus as controls as well.
        if (c.name == "widget" && c.attribute("class") == "QMenuBar") {
            MenuBarDesc bar;
            bar.id = CtrlId(c);
            CollectMenus(c, bar);
            out.menuBars.push_back(std::move(bar));
            continue;
        }
        if (c.name == "widget")
            if (auto id = CtrlId(c))
                out.controls.push_back(Describe(c, *id));
        // Also descends into layouts and into widgets without an ID, since controls may sit at any
        // depth inside them.
        Collect(c, out);
    }
}

} // namespace

// Returns -1 when the text is unreadable or its root is not "ui", and leaves `out` alone then. A
// readable file without a widget still gives 1, with an empty result.
int Parse(const std::string &xml, UiFile &out) {
    Node root;
    if (!Reader(xml).document(root) || root.name != "ui")
        return -1;
    out = UiFile{};
    const Node *top = root.child("widget");
    if (top == nullptr)
        return 1;
    // The top-level widget gives only its ID here; Collect looks at children, so the widget never
    // appears among its own controls.
    out.topLevelId = CtrlId(*top);
    Collect(*top, out);
    // Designer may also keep actions beside the top-level widget.
    for (const Node &c : root.children)
        if (c.name == "action")
            if (auto id = CtrlId(c))
                out.actions.push_back({c.attribute("name"), *id, Callback(c)});
    return 1;
}

int Read(const std::string &fileName, UiFile &out) {
    std::ifstream in(fileName, std::ios::binary);
    if (!in)
        return -1;
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad())
        return -1;
    // Suites and fuzz targets load the same few resources thousands of times:
    // a file whose text was parsed lately is not parsed again.
    struct Parsed {
        std::string xml;
        int result;
        UiFile file;
    };
    static std::deque<Parsed> lately;
    const std::string xml = text.str();
    // The whole text is compared, not the file name, so an edited file is parsed anew and two
    // files with the same content share an entry.
    for (const Parsed &p : lately)
        if (p.xml == xml) {
            out = p.file;
            return p.result;
        }
    // Starts as a failure and is stored whatever Parse returns, so an unreadable text is not
    // parsed again either.
    Parsed parsed{xml, -1, {}};
    parsed.result = Parse(xml, parsed.file);
    // At most four texts are kept. The one added first leaves first, however often it has been
    // hit.
    if (lately.size() == 4)
        lately.pop_back();
    lately.push_front(parsed);
    if (parsed.result == 1)
        out = parsed.file;
    return parsed.result;
}

} // namespace memuifile
