#include "xml_tools.h"

#include "NumberText.h"
#include "CException.h"
#include "ParsedXmlDocument.h"
#include "XMLUtils.h"
#include "stlutils.h"

#include <utf8cpp/utf8.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>

namespace xml_tools
{
namespace
{
using Node = rapidxml::xml_node<>;
using Attribute = rapidxml::xml_attribute<>;

constexpr std::size_t kMaxExcerpt = 100;
constexpr std::string_view kRootName = "rootnode";

std::string_view NameOf(const Node& node)
{
    return {node.name(), node.name_size()};
}
std::string_view NameOf(const Attribute& attribute)
{
    return {attribute.name(), attribute.name_size()};
}
std::string_view ValueOf(const Node& node)
{
    return {node.value(), node.value_size()};
}
std::string_view ValueOf(const Attribute& attribute)
{
    return {attribute.value(), attribute.value_size()};
}

/** The text where the parser stopped: at most 100 characters, up to a NUL or a
    line break, or through the first ">". */
std::string ErrorExcerpt(const char* where)
{
    std::string excerpt;
    if (!where)
        return excerpt;
    for (std::size_t i = 0; i < kMaxExcerpt && where[i] != '\0' && where[i] != '\n'; ++i)
    {
        excerpt.push_back(where[i]);
        if (where[i] == '>')
            break;
    }
    return excerpt;
}

// ------------------------------------------------------------ escaping

/** Which quote characters a value is written with as they are. */
enum class Quotes
{
    kNone,   ///< text content: both quote kinds escaped
    kSingle, ///< attribute in double quotes: single quotes stay
    kDouble  ///< attribute in single quotes: double quotes stay
};

/** Appends the value escaped for XML. Non-ASCII characters become hexadecimal
    character references, so the output is plain ASCII whatever the file's reader
    assumes; a text that is not valid UTF-8 throws CException. */
void AppendEscaped(std::string& out, std::string_view value, Quotes keep)
{
    const char* const end = value.data() + value.size();
    for (const char* p = value.data(); p != end;)
    {
        const char c = *p;
        if (static_cast<unsigned char>(c) >= 0x80)
        {
            const char* const start = p;
            std::uint32_t codePoint = 0;
            try
            {
                codePoint = utf8::next(p, end);
            }
            catch (const utf8::exception&)
            {
                QUILVANE_THROW("Invalid UTF-8 sequence in XML text at byte " + std::to_string(start - value.data()));
            }
            char reference[16];
            std::snprintf(reference, sizeof(reference), "&#x%x;", static_cast<unsigned>(codePoint));
            out += reference;
            continue;
        }
        switch (c)
        {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '\n':
            out += "&#10;";
            break;
        case '"':
            if (keep == Quotes::kDouble)
                out += c;
            else
                out += "&quot;";
            break;
        case '\'':
            if (keep == Quotes::kSingle)
                out += c;
            else
                out += "&apos;";
            break;
        default:
            out += c;
            break;
        }
        ++p;
    }
}

void AppendAttributes(std::string& out, const Node& node)
{
    for (const Attribute* attribute = node.first_attribute(); attribute; attribute = attribute->next_attribute())
    {
        const std::string_view value = ValueOf(*attribute);
        // A value holding a double quote is written in single quotes so that the
        // double quote can stay as it is.
        const bool single = value.find('"') != std::string_view::npos;
        out += ' ';
        out += NameOf(*attribute);
        out += single ? "='" : "=\"";
        AppendEscaped(out, value, single ? Quotes::kDouble : Quotes::kSingle);
        out += single ? '\'' : '"';
    }
}

void AppendIndent(std::string& out, int flags, int indent)
{
    if (!(flags & kPrintNoIndenting) && indent > 0)
        out.append(static_cast<std::size_t>(indent), '\t');
}

void AppendElement(std::string& out, const Node& node, int flags, int indent)
{
    AppendIndent(out, flags, indent);
    out += '<';
    out += NameOf(node);
    AppendAttributes(out, node);
    const Node* const child = node.first_node();
    if (node.value_size() == 0 && !child)
    {
        out += "/>";
        return;
    }
    out += '>';
    if (!child)
        AppendEscaped(out, ValueOf(node), Quotes::kNone);
    else if (!child->next_sibling() && child->type() == rapidxml::node_data)
        AppendEscaped(out, ValueOf(*child), Quotes::kNone);
    else
    {
        if (!(flags & kPrintNoIndenting))
            out += '\n';
        for (const Node* each = child; each; each = each->next_sibling())
            PrintNode(out, each, flags, indent + 1);
        AppendIndent(out, flags, indent);
    }
    out += "</";
    out += NameOf(node);
    out += '>';
}

bool WriteWholeFile(const std::string& path, const std::string& text)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    const bool flushed = std::fflush(file) == 0;
    return std::fclose(file) == 0 && written && flushed;
}

std::string ContextPrefix(std::string_view context)
{
    return context.empty() ? std::string() : std::string(context) + ": ";
}

// ------------------------------------------------------------ nesting depth

/** Walks an XML text the way rapidxml's parser does, with its character
    classes, but without recursion, counting the elements open at each point.
    Where the parser would stop on an error the walk ends too, or carries on,
    which can only find more depth than the parser would reach.

    The walk goes by pointer over a NUL-terminated text and stops at its first
    NUL: every character class leaves out '\0', so a character is read only
    where the one before it was not the end. */
class NestingWalk
{
public:
    NestingWalk(const std::string& text, bool full)
        : mBegin(text.c_str()), mEnd(mBegin + std::min(text.find('\0'), text.size())), mPos(mBegin), mFull(full)
    {
    }

    /** Offset of the '<' of the first element opened deeper than the limit;
        npos when there is none. */
    std::size_t FirstTooDeep(std::size_t limit)
    {
        if (Matches(mPos, "\xEF\xBB\xBF"))
            mPos += 3;
        std::size_t depth = 0;
        while (true)
        {
            SkipWhitespace();
            const char c = *mPos;
            if (c == '\0')
                return std::string_view::npos;
            if (c != '<')
            {
                if (depth == 0)
                    return std::string_view::npos; // the parser expects "<" here
                SkipData();
                continue;
            }
            if (depth > 0 && mPos[1] == '/')
            {
                mPos += 2;
                SkipWhile(rapidxml::internal::lookup_tables<0>::lookup_node_name);
                SkipWhitespace();
                if (*mPos != '>')
                    return std::string_view::npos;
                ++mPos;
                --depth;
                continue;
            }
            const char* const start = mPos++;
            const Step step = Node();
            if (step == Step::kError)
                return std::string_view::npos;
            if (step == Step::kOpened && ++depth > limit)
                return static_cast<std::size_t>(start - mBegin);
        }
    }

private:
    enum class Step
    {
        kError,   ///< the parser stops here
        kSkipped, ///< a node without content (or none at all) was passed
        kOpened   ///< an element's start tag was passed; its content follows
    };

    static bool IsWhitespace(char c)
    {
        return rapidxml::internal::lookup_tables<0>::lookup_whitespace[static_cast<unsigned char>(c)] != 0;
    }

    std::size_t Left(const char* position) const { return static_cast<std::size_t>(mEnd - position); }

    bool Matches(const char* position, std::string_view expected) const
    {
        return Left(position) >= expected.size() && std::memcmp(position, expected.data(), expected.size()) == 0;
    }

    /** Past the run of characters of the class; the end's NUL is in none. */
    void SkipWhile(const unsigned char (&table)[256])
    {
        const char* at = mPos;
        while (table[static_cast<unsigned char>(*at)])
            ++at;
        mPos = at;
    }

    void SkipWhitespace() { SkipWhile(rapidxml::internal::lookup_tables<0>::lookup_whitespace); }

    /** The next occurrence of the character from the position on, or null. */
    const char* FindChar(const char* from, char c) const
    {
        return static_cast<const char*>(std::memchr(from, c, Left(from)));
    }

    /** Text content runs up to the next "<" (entity references never pass one). */
    void SkipData()
    {
        const char* next = FindChar(mPos, '<');
        mPos = next == nullptr ? mEnd : next;
    }

    /** Past the first occurrence of the end text, searched from the given
        number of bytes on. */
    Step SkipPast(std::string_view end, std::size_t from = 0)
    {
        if (from > Left(mPos))
            return Step::kError;
        const std::string_view rest(mPos + from, Left(mPos + from));
        const std::size_t found = rest.find(end);
        if (found == std::string_view::npos)
            return Step::kError;
        mPos += from + found + end.size();
        return Step::kSkipped;
    }

    Step SkipExactly(std::string_view expected)
    {
        if (!Matches(mPos, expected))
            return Step::kError;
        mPos += expected.size();
        return Step::kSkipped;
    }

    /** After the "<". */
    Step Node()
    {
        const char c = *mPos;
        if (c == '?')
        {
            ++mPos;
            const bool declaration = (mPos[0] == 'x' || mPos[0] == 'X') && (mPos[1] == 'm' || mPos[1] == 'M') &&
                                     (mPos[2] == 'l' || mPos[2] == 'L') && IsWhitespace(mPos[3]);
            if (declaration && mFull)
            {
                // Kept declarations have their attributes read, quotes and all.
                mPos += 4;
                SkipWhitespace();
                if (!SkipAttributes())
                    return Step::kError;
                return SkipExactly("?>");
            }
            return SkipPast("?>");
        }
        if (c == '!')
        {
            ++mPos;
            if (Matches(mPos, "--"))
                return SkipPast("-->", 2);
            if (Matches(mPos, "[CDATA["))
                return SkipPast("]]>", 7);
            if (Matches(mPos, "DOCTYPE") && IsWhitespace(mPos[7]))
            {
                mPos += 8;
                return SkipDoctype();
            }
            return SkipPast(">");
        }
        return Element();
    }

    /** To the ">" that ends the declaration, passing bracketed parts whole. */
    Step SkipDoctype()
    {
        while (*mPos != '>')
        {
            if (*mPos == '\0')
                return Step::kError;
            if (*mPos == '[')
            {
                ++mPos;
                for (int depth = 1; depth > 0; ++mPos)
                {
                    const char c = *mPos;
                    if (c == '\0')
                        return Step::kError;
                    depth += c == '[' ? 1 : c == ']' ? -1 : 0;
                }
            }
            else
                ++mPos;
        }
        ++mPos;
        return Step::kSkipped;
    }

    Step Element()
    {
        const char* const name = mPos;
        SkipWhile(rapidxml::internal::lookup_tables<0>::lookup_node_name);
        if (mPos == name)
            return Step::kError;
        SkipWhitespace();
        if (!SkipAttributes())
            return Step::kError;
        if (*mPos == '>')
        {
            ++mPos;
            return Step::kOpened;
        }
        return SkipExactly("/>");
    }

    bool SkipAttributes()
    {
        while (rapidxml::internal::lookup_tables<0>::lookup_attribute_name[static_cast<unsigned char>(*mPos)])
        {
            SkipWhile(rapidxml::internal::lookup_tables<0>::lookup_attribute_name);
            SkipWhitespace();
            if (*mPos != '=')
                return false;
            ++mPos;
            SkipWhitespace();
            const char quote = *mPos;
            if (quote != '\'' && quote != '"')
                return false;
            const char* const close = FindChar(mPos + 1, quote);
            if (close == nullptr)
                return false;
            mPos = close + 1;
            SkipWhitespace();
        }
        return true;
    }

    /** The text, its first NUL (or its terminating one) and the walk's place. */
    const char* mBegin;
    const char* mEnd;
    const char* mPos;
    bool mFull = false;
};

/** A NUL-terminated copy of the text in the document's memory. */
char* CopyText(rapidxml::xml_document<>& document, std::string_view text)
{
    char* copy = document.allocate_string(nullptr, text.size() + 1);
    text.copy(copy, text.size());
    copy[text.size()] = '\0';
    return copy;
}
} // namespace

// ---------------------------------------------------------------- reading

void CheckNestingDepth(const std::string& text, bool full, std::string_view sourceName)
{
    const std::size_t tooDeep = NestingWalk(text, full).FirstTooDeep(kMaxNestingDepth);
    if (tooDeep == std::string_view::npos)
        return;
    const std::size_t line = 1 + static_cast<std::size_t>(std::count(text.begin(), text.begin() + tooDeep, '\n'));
    std::string message = "Failed to parse file: ";
    message.append(sourceName);
    message += "\nwith message: \"elements nested deeper than " + std::to_string(kMaxNestingDepth) +
               " levels\"\nat line " + std::to_string(line);
    QUILVANE_THROW(message);
}

void ParseInPlace(rapidxml::xml_document<>& document, std::string& text, bool full, std::string_view sourceName)
{
    CheckNestingDepth(text, full, sourceName);
    try
    {
        // rapidxml skips a UTF-8 byte-order mark itself.
        if (full)
            document.parse<rapidxml::parse_full>(text.data());
        else
            document.parse<rapidxml::parse_default>(text.data());
    }
    catch (const rapidxml::parse_error& error)
    {
        // The parser stops inside the text it parses in place; its line breaks
        // are still there.
        const char* where = error.where<char>();
        const bool inside = where != nullptr && where >= text.data() && where <= text.data() + text.size();
        const std::size_t line =
            inside ? 1 + static_cast<std::size_t>(std::count(static_cast<const char*>(text.data()), where, '\n')) : 0;
        std::string message = "Failed to parse file: ";
        message.append(sourceName);
        message += "\nwith message: \"";
        message += error.what();
        message += "\"\nat line " + std::to_string(line) + ", location: ";
        message += ErrorExcerpt(where);
        QUILVANE_THROW(message);
    }
}

bool ReadXmlFile(const std::string& path, rapidxml::xml_document<>& document, std::string& buffer, bool full)
{
    buffer = Quilvane::stlutils::ReadFile(path);
    if (buffer.empty())
        return false;
    ParseInPlace(document, buffer, full, path);
    return true;
}

rapidxml::xml_node<>* ReadXmlRoot(const std::string& path, rapidxml::xml_document<>& document, std::string& buffer,
                                  bool full)
{
    if (!ReadXmlFile(path, document, buffer, full))
        return nullptr;
    for (Node* node = document.first_node(); node; node = node->next_sibling())
        if (node->type() == rapidxml::node_element && NameOf(*node) == kRootName)
            return node;
    return nullptr;
}

std::unique_ptr<Quilvane::ParsedXmlDocument> ParseDocument(std::string&& text, bool full)
{
    return std::make_unique<Quilvane::ParsedXmlDocument>(std::move(text), full, "<string>");
}

void RequireNode(const rapidxml::xml_node<>* node, const char* file, int line, std::string_view name,
                 std::string_view context)
{
    if (node)
        return;
    throw Quilvane::CException(ContextPrefix(context) + "Node (" + std::string(name) + ") required not defined ", file,
                               line);
}

bool ParseBool(std::string_view value, std::string_view nodeName, std::string_view attributeName)
{
    if (value == "1" || value == "true")
        return true;
    if (value == "0" || value == "false")
        return false;
    QUILVANE_THROW("Invalid argument for attribute " + std::string(attributeName) + " in node " +
                   std::string(nodeName) + ": required one of 0, false, 1, true instead of : " + std::string(value));
}

bool GetRequiredBool(const rapidxml::xml_attribute<>* attribute, std::string_view nodeName)
{
    if (!attribute)
        QUILVANE_THROW("Attribute empty for node " + std::string(nodeName));
    return ParseBool(ValueOf(*attribute), nodeName, NameOf(*attribute));
}

std::string GetRequiredAttributeText(const rapidxml::xml_node<>* node, std::string_view name)
{
    const Attribute* attribute = node ? XMLUtils::FindAttribute(node, name).first : nullptr;
    XMLUtils::RequireAttribute(attribute, __FILE__, __LINE__, name);
    return std::string(ValueOf(*attribute));
}

bool ReadVersionAttribute(const rapidxml::xml_node<>* node, int& major, int& minor, int& patch)
{
    const std::string text = GetRequiredAttributeText(node, "version");
    const std::size_t first = text.find('.');
    if (first == std::string::npos)
        QUILVANE_THROW("Version without . : " + text);
    const std::size_t second = text.find('.', first + 1);
    if (second == std::string::npos)
        QUILVANE_THROW("Version without 2 . : " + text);
    major = std::stoi(text.substr(0, first));
    minor = std::stoi(text.substr(first + 1, second - first - 1));
    patch = std::stoi(text.substr(second + 1));
    return true;
}

std::string GetStyleTitle(const rapidxml::xml_node<>* node)
{
    if (!node)
        return {};
    const std::string_view key = NameOf(*node) == "predefined-style" ? "title" : "predefined-style";
    const Attribute* attribute = XMLUtils::FindAttribute(node, key).first;
    return attribute ? std::string(ValueOf(*attribute)) : std::string();
}

std::optional<std::string_view> ConstantReference(std::string_view value)
{
    if (value.size() < 3 || value.compare(0, 2, "${") != 0 || value.back() != '}')
        return std::nullopt;
    return value.substr(2, value.size() - 3);
}

bool ParseBoolWithConstantValue(std::string_view value, std::string_view nodeName, std::string_view attributeName,
                                const double* constant)
{
    if (!constant)
        return ParseBool(value, nodeName, attributeName);
    // Halves round away from zero; anything but 0 and 1 then fails in ParseBool
    // with the number in its message.
    const double rounded = std::round(*constant);
    std::string text;
    if (std::isfinite(rounded) && std::fabs(rounded) < 9.0e18)
        text = std::to_string(static_cast<long long>(rounded));
    else
    {
        std::ostringstream stream;
        stream << rounded;
        text = stream.str();
    }
    return ParseBool(text, nodeName, attributeName);
}

// ---------------------------------------------------------------- building

rapidxml::xml_node<>* CreateXmlDocument(rapidxml::xml_document<>* document)
{
    if (!document)
        return nullptr;
    Node* declaration = document->allocate_node(rapidxml::node_declaration);
    document->append_node(declaration);
    AddAttribute(*document, declaration, "version", "1.0");
    AddAttribute(*document, declaration, "encoding", "utf-8");
    return AddElement(*document, kRootName, document);
}

rapidxml::xml_node<>* AddElement(rapidxml::xml_document<>& document, std::string_view name,
                                 rapidxml::xml_node<>* parent)
{
    Node* node = document.allocate_node(rapidxml::node_element, CopyText(document, name), nullptr, name.size());
    if (parent)
        parent->append_node(node);
    return node;
}

rapidxml::xml_attribute<>* AddAttribute(rapidxml::xml_document<>& document, rapidxml::xml_node<>* node,
                                        std::string_view name, std::string_view value)
{
    Attribute* attribute =
        document.allocate_attribute(CopyText(document, name), CopyText(document, value), name.size(), value.size());
    if (node)
        node->append_attribute(attribute);
    return attribute;
}

rapidxml::xml_node<>* CopyNodeTree(rapidxml::xml_document<>& document, std::string_view name,
                                   rapidxml::xml_node<>* parent, const rapidxml::xml_node<>* source)
{
    Node* copy = AddElement(document, name, parent);
    if (!source)
        return copy;
    for (const Attribute* attribute = source->first_attribute(); attribute; attribute = attribute->next_attribute())
        AddAttribute(document, copy, NameOf(*attribute), ValueOf(*attribute));
    // Only element children carry structure; text, comments and the like carry
    // nothing but their value, which is not copied (an unnamed element would make
    // the written file unreadable).
    for (const Node* child = source->first_node(); child; child = child->next_sibling())
        if (child->type() == rapidxml::node_element)
            CopyNodeTree(document, NameOf(*child), copy, child);
    return copy;
}

// ---------------------------------------------------------------- writing

bool WriteXmlFile(const std::string& path, const rapidxml::xml_document<>* document)
{
    if (!document)
        return false;
    // Printed first, so that a text that cannot be written leaves the file untouched.
    return WriteWholeFile(path, PrintDocument(*document));
}

std::string PrintDocument(const rapidxml::xml_document<>& document)
{
    std::string out;
    PrintNode(out, &document, 0, 0);
    return out;
}

void PrintNode(std::string& out, const rapidxml::xml_node<>* node, int flags, int indent)
{
    if (!node)
        return;
    const rapidxml::node_type type = node->type();
    if (type == rapidxml::node_document)
    {
        for (const Node* child = node->first_node(); child; child = child->next_sibling())
            PrintNode(out, child, flags, indent);
    }
    else if (type == rapidxml::node_element)
        AppendElement(out, *node, flags, indent);
    else
    {
        AppendIndent(out, flags, indent);
        const std::string_view value = ValueOf(*node);
        switch (type)
        {
        case rapidxml::node_data:
            AppendEscaped(out, value, Quotes::kNone);
            break;
        case rapidxml::node_cdata:
            out.append("<![CDATA[").append(value).append("]]>");
            break;
        case rapidxml::node_comment:
            out.append("<!--").append(value).append("-->");
            break;
        case rapidxml::node_doctype:
            out.append("<!DOCTYPE ").append(value).append(">");
            break;
        case rapidxml::node_pi:
            out.append("<?").append(NameOf(*node)).append(" ").append(value).append("?>");
            break;
        case rapidxml::node_declaration:
            out += "<?xml";
            AppendAttributes(out, *node);
            out += "?>";
            break;
        default:
            break;
        }
    }
    if (!(flags & kPrintNoIndenting))
        out += '\n';
}

// ---------------------------------------------------------------- editing XML text

void SplitAtColon(std::string_view text, std::string& before, std::string& after)
{
    before.clear();
    after.clear();
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos)
        return;
    before = text.substr(0, colon);
    after = text.substr(colon + 1);
}

std::size_t FindAttributeInText(std::string_view text, std::string_view name)
{
    static constexpr std::string_view kSeparators[] = {"=\"", "= \"", " =\"", " = \""};
    for (const std::string_view separator : kSeparators)
    {
        const std::size_t found = text.find(std::string(name).append(separator));
        if (found != std::string_view::npos)
            return found;
    }
    return std::string_view::npos;
}

std::string GetAttributeValueInText(std::string_view text, std::string_view name, bool stopAtColon)
{
    if (text.empty() || name.empty())
        return {};
    const std::size_t found = FindAttributeInText(text, name);
    if (found == std::string_view::npos)
        return {};
    const std::size_t open = text.find('"', found + name.size());
    std::string_view value = text.substr(open + 1);
    value = value.substr(0, value.find('"'));
    if (stopAtColon)
        value = value.substr(0, value.find(':'));
    return std::string(value);
}

void RemoveAttributeInText(std::string& text, std::string_view name)
{
    const std::size_t found = FindAttributeInText(text, name);
    if (found == std::string::npos)
        return;
    const std::size_t open = text.find('"', found + name.size());
    const std::size_t close = open == std::string::npos ? open : text.find('"', open + 1);
    if (close == std::string::npos)
        text.erase(found);
    else
        text.erase(found, close - found + 1);
}

std::string ReplaceNumericConstants(std::string_view text, const std::unordered_map<std::string, double>& constants,
                                    const std::set<std::string>& kept)
{
    const auto valueOf = [&](std::string_view name) -> std::optional<std::string> {
        const auto found = constants.find(std::string(name));
        if (found == constants.end() || kept.count(found->first) != 0)
            return std::nullopt;
        return Quilvane::FormatGeneral(found->second, 15);
    };
    const auto isWordStart = [](char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0 || c == '_'; };
    const auto isWord = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; };
    std::string result;
    result.reserve(text.size());
    std::size_t at = 0;
    while (at < text.size())
    {
        // The next attribute value: a quote after "=" (blanks allowed between).
        const std::size_t equals = text.find('=', at);
        if (equals == std::string_view::npos)
            break;
        std::size_t open = equals + 1;
        while (open < text.size() && text[open] == ' ')
            ++open;
        if (open >= text.size() || text[open] != '"')
        {
            result.append(text.substr(at, open - at));
            at = open;
            continue;
        }
        const std::size_t close = text.find('"', open + 1);
        if (close == std::string_view::npos)
            break;
        std::size_t nameEnd = equals;
        while (nameEnd > at && text[nameEnd - 1] == ' ')
            --nameEnd;
        std::size_t nameBegin = nameEnd;
        while (nameBegin > at && (isWord(text[nameBegin - 1]) || text[nameBegin - 1] == '-'))
            --nameBegin;
        const std::string_view attribute = text.substr(nameBegin, nameEnd - nameBegin);
        result.append(text.substr(at, open + 1 - at));
        const std::string_view value = text.substr(open + 1, close - open - 1);
        if (attribute == "title" || attribute == "text" || attribute == "tooltip")
            result.append(value);
        else
            for (std::size_t i = 0; i < value.size();)
            {
                if (value.compare(i, 2, "${") == 0)
                {
                    const std::size_t end = value.find('}', i + 2);
                    const std::optional<std::string> replaced =
                        end == std::string_view::npos ? std::nullopt : valueOf(value.substr(i + 2, end - i - 2));
                    if (replaced)
                    {
                        result.append(*replaced);
                        i = end + 1;
                        continue;
                    }
                    result.append("${");
                    i += 2;
                    continue;
                }
                if (!isWordStart(value[i]) || (i > 0 && isWord(value[i - 1])))
                {
                    result.push_back(value[i++]);
                    continue;
                }
                std::size_t end = i;
                while (end < value.size() && isWord(value[end]))
                    ++end;
                const std::optional<std::string> replaced = valueOf(value.substr(i, end - i));
                result.append(replaced ? std::string_view(*replaced) : value.substr(i, end - i));
                i = end;
            }
        result.push_back('"');
        at = close + 1;
    }
    result.append(text.substr(std::min(at, text.size())));
    return result;
}

void FindNodeTextRange(std::string_view text, const rapidxml::xml_node<>* node, std::size_t start, std::size_t& begin,
                       std::size_t& end)
{
    if (!node)
        return;
    const Attribute* title = XMLUtils::FindAttribute(node, "title").first;
    if (!title)
        return;
    const std::string key = "title=\"" + std::string(ValueOf(*title)) + "\"";
    const std::string_view name(node->name(), node->name_size());
    // The node's own start tag: its name, then the title as one of its
    // attributes. The same title on an element of another name (a style and
    // the component it styles), in another attribute ("subtitle") or in a
    // comment is passed over, as replacing that would overwrite another
    // element. A node that is not in the text has no range.
    std::size_t open = std::string_view::npos;
    for (std::size_t keyAt = text.find(key, start); keyAt != std::string_view::npos; keyAt = text.find(key, keyAt + 1))
    {
        if (keyAt == 0 || !std::isspace(static_cast<unsigned char>(text[keyAt - 1])))
            continue;
        const std::size_t tag = text.rfind('<', keyAt);
        if (tag == std::string_view::npos || text.find('>', tag) < keyAt)
            continue;
        const std::size_t after = tag + 1 + name.size();
        if (text.compare(tag + 1, name.size(), name) != 0 || after >= text.size() ||
            !std::isspace(static_cast<unsigned char>(text[after])))
            continue;
        const std::size_t comment = text.rfind("<!--", tag);
        if (comment != std::string_view::npos && text.find("-->", comment) > tag)
            continue;
        open = tag;
        break;
    }
    if (open == std::string_view::npos)
        return;

    std::size_t close = std::string_view::npos;
    // rapidxml's last_node() may only be asked when the node has children.
    if (node->first_node())
    {
        const Node* lastChild = node->last_node();
        // The element ends after its last child; a last child that cannot be
        // located (no title) leaves the whole range unknown.
        std::size_t childBegin = std::string_view::npos;
        std::size_t childEnd = std::string_view::npos;
        FindNodeTextRange(text, lastChild, open + 1, childBegin, childEnd);
        if (childEnd == std::string_view::npos)
            return;
        close = text.find('>', childEnd);
    }
    else
    {
        const std::size_t selfClose = text.find("/>", open);
        close = selfClose == std::string_view::npos ? selfClose : selfClose + 1;
    }
    if (close == std::string_view::npos)
        return;
    begin = open;
    end = close + 1;
}

bool ReplaceNodeInFile(const std::string& path, const rapidxml::xml_node<>* node)
{
    if (!node)
        return false;
    std::string text = Quilvane::stlutils::ReadFile(path);
    if (text.empty())
        return false;
    std::size_t begin = std::string::npos;
    std::size_t end = std::string::npos;
    FindNodeTextRange(text, node, 0, begin, end);
    if (begin == std::string::npos || end == std::string::npos)
        return false;
    std::string printed;
    PrintNode(printed, node, 0, 0);
    // The range's end (normally the line break after the element) is replaced too;
    // the printed node brings its own line break.
    text.replace(begin, end - begin + 1, printed);
    return WriteWholeFile(path, text);
}
} // namespace xml_tools
