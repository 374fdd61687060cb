#pragma once
// A small XML reader and writer for task definitions: elements, attributes, text,
// comments, CDATA and the predefined and numeric character references. No DTDs,
// namespaces are kept as written in the names.

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tx {

struct TXmlNode {
    std::string Name;
    std::vector<std::pair<std::string, std::string>> Attributes;
    std::vector<std::unique_ptr<TXmlNode>> Children;
    std::string Text; // the element's text content (all text parts joined)

    // The first child element of that name, or null.
    const TXmlNode* Child(const std::string& name) const;
    // The text of the child of that name; fallback when there is none.
    std::string ChildText(const std::string& name, const std::string& fallback = {}) const;
    std::string Attribute(const std::string& name) const;
    TXmlNode& Add(const std::string& name, const std::string& text = {});
};

// Parses a document; null and error (with line number) when it is not well-formed.
std::unique_ptr<TXmlNode> ParseXml(const std::string& text, std::string& error);

// The document with an XML declaration, indented by two blanks per level.
std::string WriteXml(const TXmlNode& root);

} // namespace tx
