#pragma once
// The predefined styles a GUI build declares ("predefined-styles"): each a
// named element whose attributes stand in for those an element leaves out.
// A style may inherit from an earlier one ("name:base"); style files, arrays,
// "for" loops and "if" conditions declare styles in bulk. The styles are
// looked up by name in the shared object; the copies and style files they
// point into are kept here.

#include <rapidxml/rapidxml.hpp>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Quilvane
{
class ParsedXmlDocument;
}

namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
{
class SShared;

/** What the styles read of the build that serves them. */
class IStylesHost
{
public:
    using Documents = std::vector<std::unique_ptr<ParsedXmlDocument>>;
    using FileHandler = std::function<void(rapidxml::xml_node<>* root)>;

    virtual ~IStylesHost() = default;
    /** The constants, and the style table (mPredefinedStyles). */
    virtual SShared& GetShared() = 0;
    /** Reads the included file an element names ("filename") into the
        documents, reads its constants, then runs the handler on its root. */
    virtual void ReadIncludedFile(rapidxml::xml_node<>* element, Documents& keptIn, const FileHandler& handler) = 0;
};

class BuilderStyles
{
public:
    using Node = rapidxml::xml_node<>;
    using Attribute = rapidxml::xml_attribute<>;

    explicit BuilderStyles(IStylesHost& host);
    ~BuilderStyles();
    BuilderStyles(const BuilderStyles&) = delete;
    BuilderStyles& operator=(const BuilderStyles&) = delete;

    /** Reads a "predefined-styles" element: styles, style files, and the
        "array", "for" and "if" elements around them. */
    void BuildPredefinedStylesNode(Node* styles);
    /** Declares one style; a title "name:base" inherits from an earlier style. */
    void AddPredefinedStyle(Node* style);
    /** Removes the styles that a "predefined-styles" element declared. */
    void CleanPredefinedStylesFromNode(Node* styles);
    /** Reads a style file ("predef-xml-file"): its constants and styles. */
    void ReadPredefinedStyleFile(Node* element);
    /** The predefined style that the element's "predefined-style" names, or null. */
    Node* GetPredefinedStyle(const Node* element);
    /** The element's attribute, else its predefined style's (null when neither). */
    Attribute* FindAttribute(const Node* element, std::string_view name);
    static Node* CopyNodeWithSubstitution(rapidxml::xml_document<>& target, const std::string& elementName,
                                          Node* parent, const Node* source,
                                          const std::map<std::string, std::string>& stringConstants, bool macroSyntax);
    /** Hands over the style files read since the last call (the build's end):
        the styles of a page that waits still point into them. */
    IStylesHost::Documents TakeStyleFiles();

private:
    IStylesHost& mHost;
    /** The style files and inheriting styles' merged copies of the current build. */
    IStylesHost::Documents mStyleDocuments;
    /** The copies of expanded arrays and loops, kept as long as the builder. */
    IStylesHost::Documents mKeptDocuments;
};
} // namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
