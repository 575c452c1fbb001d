#include "ParsedXmlDocument.h"

#include "xml_tools.h"

namespace Quilvane
{
ParsedXmlDocument::ParsedXmlDocument(std::string&& text, bool full, std::string name)
    : mText(std::move(text)), mName(std::move(name))
{
    xml_tools::ParseInPlace(mDocument, mText, full, mName);
    mFirstNode = mDocument.first_node();
    if (mFirstNode && mFirstNode->type() == rapidxml::node_declaration)
        mFirstNode = mFirstNode->next_sibling();
}
} // namespace Quilvane
