/*
 * Parses text into a tree of TXmlNode and writes such a tree back as indented text. ParseXml runs
 * one TXmlReader, a recursive-descent reader whose single cursor FPos only moves forward through
 * the borrowed text. Document skips a byte-order mark and the prolog, Element reads a start tag
 * with its attributes, and Content loops over text, comments, CDATA and child elements until the
 * matching end tag. The first failure is recorded with its line and every caller then returns
 * null, so no partial tree is returned. WriteXml walks the tree depth first, escaping values on
 * the way.
 */
#include "scheduling/XmlLite.h"

#include "formats/SafeFormat.h"
#include "platform/CodePages.h"

#include <cstdlib>

namespace tx {

// Linear search in document order, so with a repeated name the first one wins.
const TXmlNode* TXmlNode::Child(const std::string& name) const {
    for (const auto& child : Children)
        if (child->Name == name)
            return child.get();
    return nullptr;
}

std::string TXmlNode::ChildText(const std::string& name, const std::string& fallback) const {
    const TXmlNode* child = Child(name);
    return child ? child->Text : fallback;
}

// An absent attribute and one with an empty value both give an empty string.
std::string TXmlNode::Attribute(const std::string& name) const {
    for (const auto& [key, value] : Attributes)
        if (key == name)
            return value;
    return {};
}

// The returned reference stays valid as more children are added, because each child lives in its
// own heap block and only the owning pointers move.
TXmlNode& TXmlNode::Add(const std::string& name, const std::string& text) {
    Children.push_back(std::make_unique<TXmlNode>());
    Children.back()->Name = name;
    Children.back()->Text = text;
    return *Children.back();
}

namespace {

class TXmlReader {
public:
    explicit TXmlReader(const std::string& text) : FText(text) {}

    std::unique_ptr<TXmlNode> Document() {
        // Skips a UTF-8 byte-order mark so that the prolog starts at the first real character.
        if (FText.compare(0, 3, "\xEF\xBB\xBF") == 0)
            FPos = 3;
        SkipMisc();
        if (!Peek('<'))
            return Fail("no root element");
        auto root = Element();
        if (!root)
            return nullptr;
        SkipMisc();
        if (FPos != FText.size())
            return Fail("text after the root element");
        return root;
    }

    const std::string& Error() const { return FError; }

private:
    bool Peek(char c) const { return FPos < FText.size() && FText[FPos] == c; }
    bool At(const char* s) const {
        return FText.compare(FPos, std::char_traits<char>::length(s), s) == 0;
    }

    std::unique_ptr<TXmlNode> Fail(const char* why) {
        if (FError.empty()) {
            int line = 1;
            for (size_t i = 0; i < FPos && i < FText.size(); ++i)
                line += FText[i] == '\n';
            FError = SafeFormat("line %d: %s", {line, why});
        }
        return nullptr;
    }

    void SkipBlanks() {
        while (FPos < FText.size() &&
               std::string_view(" \t\r\n").find(FText[FPos]) != std::string_view::npos)
            ++FPos;
    }

    // Skips up to and over 'end'; false when it does not come.
    bool SkipPast(const char* end) {
        const size_t found = FText.find(end, FPos);
        if (found == std::string::npos)
            return false;
        FPos = found + std::char_traits<char>::length(end);
        return true;
    }

    // Blanks, comments and processing instructions (the declaration among them).
    void SkipMisc() {
        for (;;) {
            SkipBlanks();
            if (At("<?")) {
                if (!SkipPast("?>"))
                    return;
            } else if (At("<!--")) {
                if (!SkipPast("-->"))
                    return;
            } else {
                return;
            }
        }
    }

    // Stops at the first blank, tag delimiter, equals sign or quote, and returns an empty name
    // without moving when one of those comes first.
    std::string Name() {
        const size_t start = FPos;
        while (FPos < FText.size() &&
               std::string_view(" \t\r\n/>=<\"'").find(FText[FPos]) == std::string_view::npos)
            ++FPos;
        return FText.substr(start, FPos - start);
    }

    // Every '&' needs a later ';' and either a predefined name or a numeric reference; anything
    // else gives false.
    bool Decode(const std::string& raw, std::string& out) {
        for (size_t i = 0; i < raw.size(); ++i) {
            if (raw[i] != '&') {
                out += raw[i];
                continue;
            }
            const size_t semi = raw.find(';', i);
            if (semi == std::string::npos)
                return false;
            const std::string entity = raw.substr(i + 1, semi - i - 1);
            i = semi;
            if (entity == "lt")
                out += '<';
            else if (entity == "gt")
                out += '>';
            else if (entity == "amp")
                out += '&';
            else if (entity == "quot")
                out += '"';
            else if (entity == "apos")
                out += '\'';
            else if (entity.size() < 2 || entity[0] != '#' || !AppendCodePoint(entity, out))
                return false;
        }
        return true;
    }

    // A numeric character reference ("#65", "#x41") in UTF-8; false for no character.
    static bool AppendCodePoint(const std::string& entity, std::string& out) {
        const bool hex = entity[1] == 'x';
        char* end = nullptr;
        // The number must use up the whole reference, so "#x" alone parses as 0 and is refused
        // like NUL, surrogates and values past U+10FFFF.
        const unsigned long cp = std::strtoul(entity.c_str() + (hex ? 2 : 1), &end, hex ? 16 : 10);
        if (*end != '\0' || cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        // Builds the UTF-16 units and converts them. For U+1F600, 0xF600 shifted right by 10 is
        // 0x3D and its low ten bits are 0x200, which gives 0xD83D 0xDE00.
        std::u16string units;
        if (cp < 0x10000) {
            units += static_cast<char16_t>(cp);
        } else {
            units += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
            units += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
        }
        out += Utf16ToUtf8(units);
        return true;
    }

    // Stops without consuming at '>' or '/' so that Element can spot a self-closing tag. At the
    // end of the text Name is empty, so the result is false. Values are decoded and keys kept as
    // written, in order and with duplicates.
    bool Attributes(TXmlNode& node) {
        for (;;) {
            SkipBlanks();
            if (Peek('>') || Peek('/'))
                return true;
            std::string key = Name();
            SkipBlanks();
            if (key.empty() || !Peek('='))
                return false;
            ++FPos;
            SkipBlanks();
            if (!Peek('"') && !Peek('\''))
                return false;
            const char quote = FText[FPos++];
            const size_t end = FText.find(quote, FPos);
            if (end == std::string::npos)
                return false;
            std::string value;
            if (!Decode(FText.substr(FPos, end - FPos), value))
                return false;
            FPos = end + 1;
            node.Attributes.emplace_back(std::move(key), std::move(value));
        }
    }

    std::unique_ptr<TXmlNode> Element() {
        ++FPos; // '<'
        auto node = std::make_unique<TXmlNode>();
        node->Name = Name();
        if (node->Name.empty())
            return Fail("an element without a name");
        if (!Attributes(*node))
            return Fail("a malformed attribute");
        if (At("/>")) {
            FPos += 2;
            return node;
        }
        // Attributes left FPos on '>' here, and this steps over it.
        ++FPos; // '>'
        return Content(std::move(node));
    }

    // Text outside CDATA is decoded and appended, so blanks and line breaks between child elements
    // also end up in Text. Blanks are allowed between the end tag's name and its '>'.
    std::unique_ptr<TXmlNode> Content(std::unique_ptr<TXmlNode> node) {
        for (;;) {
            if (FPos >= FText.size())
                return Fail("an element that is not closed");
            if (At("</")) {
                FPos += 2;
                if (Name() != node->Name)
                    return Fail("a closing tag that does not match");
                SkipBlanks();
                if (!Peek('>'))
                    return Fail("a malformed closing tag");
                ++FPos;
                return node;
            }
            if (At("<!--")) {
                if (!SkipPast("-->"))
                    return Fail("a comment that is not closed");
            } else if (At("<![CDATA[")) {
                // Nine is the length of "<![CDATA[". After SkipPast, FPos - 3 is where "]]>"
                // starts, so "<![CDATA[a&b]]>" adds "a&b" without decoding.
                const size_t start = FPos + 9;
                if (!SkipPast("]]>"))
                    return Fail("a CDATA section that is not closed");
                node->Text += FText.substr(start, FPos - 3 - start);
            } else if (At("<?")) {
                if (!SkipPast("?>"))
                    return Fail("a processing instruction that is not closed");
            } else if (Peek('<')) {
                auto child = Element();
                if (!child)
                    return nullptr;
                node->Children.push_back(std::move(child));
            } else {
                const size_t end = FText.find('<', FPos);
                const std::string raw = FText.substr(FPos, end - FPos);
                // With no further '<' the rest of the text is taken, and the next pass reports the
                // element that is not closed.
                FPos = end == std::string::npos ? FText.size() : end;
                if (!Decode(raw, node->Text))
                    return Fail("an unknown character reference");
            }
        }
    }

    const std::string& FText;
    size_t FPos = 0;
    std::string FError;
};

// Double quotes are escaped only in attribute values, which WriteNode always puts between double
// quotes.
std::string Escape(const std::string& text, bool attribute) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '&':
            out += "&amp;";
            break;
        case '"':
            out += attribute ? "&quot;" : "\"";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// A leaf goes on one line, as "<x />" without text or "<x>text</x>" with it. An element with
// children opens and closes on lines of their own, two blanks deeper per level.
void WriteNode(const TXmlNode& node, int depth, std::string& out) {
    const std::string indent(static_cast<size_t>(depth) * 2, ' ');
    out += indent + "<" + node.Name;
    for (const auto& [key, value] : node.Attributes)
        out += " " + key + "=\"" + Escape(value, true) + "\"";
    if (node.Children.empty()) {
        out +=
            node.Text.empty() ? " />\n" : ">" + Escape(node.Text, false) + "</" + node.Name + ">\n";
        return;
    }
    out += ">\n";
    for (const auto& child : node.Children)
        WriteNode(*child, depth + 1, out);
    out += indent + "</" + node.Name + ">\n";
}

} // namespace

// On success error comes back empty, because only Fail fills it.
std::unique_ptr<TXmlNode> ParseXml(const std::string& text, std::string& error) {
    TXmlReader reader(text);
    auto root = reader.Document();
    error = reader.Error();
    return root;
}

std::string WriteXml(const TXmlNode& root) {
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    WriteNode(root, 0, out);
    return out;
}

} // namespace tx
