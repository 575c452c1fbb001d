#pragma once
// Opens one XML description file and finds its top-level element "rootnode".

#include <rapidxml/rapidxml.hpp>

#include <memory>
#include <string>

namespace Quilvane
{
class XMLReader
{
public:
    /** Opens and parses the file. A missing file or one without "rootnode" is
        logged (category "gui") and leaves the reader closed; a parse error throws
        the CException of xml_tools::ReadXmlFile. */
    explicit XMLReader(const std::string& path);
    virtual ~XMLReader();

    XMLReader(const XMLReader&) = delete;
    XMLReader& operator=(const XMLReader&) = delete;

    /** True when the file was parsed and its "rootnode" found. */
    bool IsOpen() const { return mOpen; }
    /** The element "rootnode", or null when the reader is closed. */
    rapidxml::xml_node<>* GetRoot() const { return mRoot; }

private:
    bool mOpen = false;
    std::unique_ptr<rapidxml::xml_document<>> mDocument;
    std::string mBuffer; ///< the parsed text; the document's nodes point into it
    rapidxml::xml_node<>* mRoot = nullptr;
};
} // namespace Quilvane
