#pragma once
// Reading, checking, building and writing the system's XML descriptions.
// Every description has one top-level element "rootnode"; written files start
// with the declaration <?xml version="1.0" encoding="utf-8"?>.

#include <rapidxml/rapidxml.hpp>

#include <cstddef>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>

namespace Quilvane
{
class ParsedXmlDocument;
}

namespace xml_tools
{
// ---------------------------------------------------------------- reading

/** Deepest nesting of elements accepted in any XML text read. */
inline constexpr std::size_t kMaxNestingDepth = 256;

/** Throws CException "Failed to parse file: <sourceName>" with the message
    "elements nested deeper than 256 levels" and the line of the first element
    past that depth. The parser recurses once per open element, so every text is
    checked here (without recursion, walking it as the parser does) before the
    parser sees it; ParseInPlace does so itself. Text after a NUL is ignored, as
    the parser ignores it. */
void CheckNestingDepth(const std::string& text, bool full, std::string_view sourceName);

/** Parses the text in place into the document (full mode keeps declaration,
    comment, doctype and PI nodes and checks closing tags). A text nested too
    deeply is refused first (CheckNestingDepth). A parse error throws
    CException "Failed to parse file: <sourceName>" with the parser's message and
    an excerpt of the text where it stopped. The text must outlive the document. */
void ParseInPlace(rapidxml::xml_document<>& document, std::string& text, bool full, std::string_view sourceName);

/** Reads the whole file into the buffer (kept by the caller: the document points
    into it) and parses it. False when the file is missing or empty; throws on a
    parse error. */
bool ReadXmlFile(const std::string& path, rapidxml::xml_document<>& document, std::string& buffer, bool full);

/** ReadXmlFile, then the top-level element "rootnode", or null. */
rapidxml::xml_node<>* ReadXmlRoot(const std::string& path, rapidxml::xml_document<>& document, std::string& buffer,
                                  bool full);

/** Parses a text held in memory; error texts name it "<string>". */
std::unique_ptr<Quilvane::ParsedXmlDocument> ParseDocument(std::string&& text, bool full);

/** Throws CException "Node (<name>) required not defined " (prefixed by
    "<context>: " when a context is given) at the caller's file and line when the
    node is missing. */
void RequireNode(const rapidxml::xml_node<>* node, const char* file, int line, std::string_view name,
                 std::string_view context = {});

/** "0"/"false" and "1"/"true" exactly; any other text throws CException naming the
    attribute and the node. */
bool ParseBool(std::string_view value, std::string_view nodeName, std::string_view attributeName);

/** The attribute's value read by ParseBool; throws when the attribute is missing. */
bool GetRequiredBool(const rapidxml::xml_attribute<>* attribute, std::string_view nodeName);

/** The value of the node's attribute of that name (exact); throws when missing. */
std::string GetRequiredAttributeText(const rapidxml::xml_node<>* node, std::string_view name);

/** Reads the required attribute "version" as major.minor.patch; throws when it is
    missing, has fewer than two dots or a part is not a number. */
bool ReadVersionAttribute(const rapidxml::xml_node<>* node, int& major, int& minor, int& patch);

/** For "predefined-style" nodes their "title", for other nodes their
    "predefined-style" attribute; empty when missing. */
std::string GetStyleTitle(const rapidxml::xml_node<>* node);

/** ParseBool on the value after replacing a whole "${name}" by the constant's value
    rounded to an integer (left as it is when the table lacks the name). The table
    maps names to doubles (any map with find()). */
template <class ConstantsMap>
bool ParseBoolWithConstants(std::string_view value, std::string_view nodeName, std::string_view attributeName,
                            const ConstantsMap& constants);

// ---------------------------------------------------------------- building

/** Appends the declaration (version "1.0", encoding "utf-8") and the element
    "rootnode" to the document and returns that element; null without document. */
rapidxml::xml_node<>* CreateXmlDocument(rapidxml::xml_document<>* document);

/** A new element (name copied into the document), appended to the parent if any. */
rapidxml::xml_node<>* AddElement(rapidxml::xml_document<>& document, std::string_view name,
                                 rapidxml::xml_node<>* parent);

/** A new attribute (texts copied into the document), appended to the node. */
rapidxml::xml_attribute<>* AddAttribute(rapidxml::xml_document<>& document, rapidxml::xml_node<>* node,
                                        std::string_view name, std::string_view value);

/** A new element under the parent with the given name, the source's attributes and
    a copy of its element children (recursively, under their own names); text
    content is not copied. */
rapidxml::xml_node<>* CopyNodeTree(rapidxml::xml_document<>& document, std::string_view name,
                                   rapidxml::xml_node<>* parent, const rapidxml::xml_node<>* source);

// ---------------------------------------------------------------- writing

/** Writes the document into the file, replacing it. False without document or
    when the file cannot be written. Throws CException, leaving the file as it was,
    when a text is not valid UTF-8. */
bool WriteXmlFile(const std::string& path, const rapidxml::xml_document<>* document);

/** The document as text, exactly as WriteXmlFile writes it. */
std::string PrintDocument(const rapidxml::xml_document<>& document);

/** Print flag: no indentation and no line breaks (rapidxml's value for it). */
inline constexpr int kPrintNoIndenting = 0x1;

/** Appends the node to the output. Flags: 0 indents with tabs and ends each node
    with a newline; kPrintNoIndenting writes neither. */
void PrintNode(std::string& output, const rapidxml::xml_node<>* node, int flags, int indent);

// ---------------------------------------------------------------- editing XML text

/** Empties both outputs; when the text holds ":", splits it at the first one. */
void SplitAtColon(std::string_view text, std::string& before, std::string& after);

/** Position of the attribute's name written as name="..., name= "..., name ="...
    or name = "... (the first form found wins); npos when none occurs. */
std::size_t FindAttributeInText(std::string_view text, std::string_view name);

/** The quoted value of the attribute in the text (up to its first ":" when asked);
    empty when not found. */
std::string GetAttributeValueInText(std::string_view text, std::string_view name, bool stopAtColon);

/** Removes the attribute's name through its closing quote from the text. */
void RemoveAttributeInText(std::string& text, std::string_view name);

/** The element text with the numeric constants written as their values inside
    its attribute values: each name (a word of letters, digits and "_" not
    starting with a digit) and each whole "${name}" reference of a constant
    that is not kept. Titles, texts and tooltips stay as written. */
std::string ReplaceNumericConstants(std::string_view text, const std::unordered_map<std::string, double>& constants,
                                    const std::set<std::string>& kept);

/** The range [begin, end] of the node's element in the text, the node being found
    by its "title" attribute from the start position; end is one past the closing
    ">" (normally the line break). The outputs are left unchanged when the node has
    no title or is not in the text. */
void FindNodeTextRange(std::string_view text, const rapidxml::xml_node<>* node, std::size_t start, std::size_t& begin,
                       std::size_t& end);

/** Replaces the node's element in the file with the node printed anew. False when
    there is no node, the file is empty, the node is not found or the file cannot
    be written. */
bool ReplaceNodeInFile(const std::string& path, const rapidxml::xml_node<>* node);

// ---------------------------------------------------------------- implementation

/** ParseBoolWithConstants after the lookup: value is the found constant or null. */
bool ParseBoolWithConstantValue(std::string_view value, std::string_view nodeName, std::string_view attributeName,
                                const double* constant);

/** The name inside a whole-value "${name}" reference, if the value is one. */
std::optional<std::string_view> ConstantReference(std::string_view value);

template <class ConstantsMap>
bool ParseBoolWithConstants(std::string_view value, std::string_view nodeName, std::string_view attributeName,
                            const ConstantsMap& constants)
{
    const std::optional<std::string_view> name = ConstantReference(value);
    const double* constant = nullptr;
    if (name)
    {
        const auto found = constants.find(std::string(*name));
        if (found != constants.end())
            constant = &found->second;
    }
    return ParseBoolWithConstantValue(value, nodeName, attributeName, constant);
}
} // namespace xml_tools
