#pragma once
// An XML text together with the rapidxml document parsed from it. rapidxml parses
// in place, so the two live and die together; nodes point into the owned text.

#include <rapidxml/rapidxml.hpp>

#include <string>

namespace Quilvane
{
class ParsedXmlDocument
{
public:
    /** Takes the text over and parses it (full mode: declaration, comments, doctype
        and processing instructions kept, closing tags checked). A parse error throws
        CException "Failed to parse file: <name>..." with the given name. */
    ParsedXmlDocument(std::string&& text, bool full, std::string name);

    ParsedXmlDocument(const ParsedXmlDocument&) = delete;
    ParsedXmlDocument& operator=(const ParsedXmlDocument&) = delete;

    /** The first top-level node that is not the XML declaration (null when none). */
    rapidxml::xml_node<>* FirstNode() const { return mFirstNode; }
    /** The parsed document (nodes added to it are copied into its own memory). */
    rapidxml::xml_document<>& Document() { return mDocument; }
    /** The name used in error texts. */
    const std::string& Name() const { return mName; }

private:
    std::string mText;
    std::string mName;
    rapidxml::xml_document<> mDocument;
    rapidxml::xml_node<>* mFirstNode = nullptr;
};
} // namespace Quilvane
