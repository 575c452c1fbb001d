#pragma once
// Small readers over the elements of the contents XML shared by the loader's
// files: attribute lookup, required attributes and expression evaluation.

#include "Content/ContentLoader.h"

#include <rapidxml/rapidxml.hpp>

#include <string>
#include <string_view>

namespace Quilvane::WrapperLib::ContentXml
{
using Node = rapidxml::xml_node<char>;
using Attribute = rapidxml::xml_attribute<char>;

/** The element's first attribute of that exact name, or null. */
const Attribute* Find(const Node& node, std::string_view name);
/** The attribute's value (empty for none). */
std::string Text(const Attribute* attribute);
std::string_view NameOf(const Node& node);
/** The attribute's value; a missing one throws "[<context>: ]Attribute (<name>) required not defined". */
std::string Required(const Node& node, std::string_view name, std::string_view context = {});
/** The text evaluated with the numeric constants. */
double Evaluate(const std::string& text, const ContentLoader::SPredefinedInfo& info);
/** The text evaluated and truncated toward zero; outside the 64-bit range throws. */
long long EvaluateInteger(const std::string& text, const ContentLoader::SPredefinedInfo& info, const std::string& what);
/** The same for a parameter's attribute: the error names "<name>: <attribute>", a text
    composed only when it is thrown. */
long long EvaluateInteger(const std::string& text, const ContentLoader::SPredefinedInfo& info, std::string_view name,
                          std::string_view attribute);
/** Makes a referenced file the current file of the reading context while it
    is read, restoring the previous one afterwards (also on errors). */
class CurrentFileScope
{
public:
    CurrentFileScope(ContentLoader::SPredefinedInfo& info, const std::string& path)
        : mInfo(info), mSaved(info.mContentsPath)
    {
        info.mContentsPath = path;
    }
    ~CurrentFileScope() { mInfo.mContentsPath = mSaved; }
    CurrentFileScope(const CurrentFileScope&) = delete;
    CurrentFileScope& operator=(const CurrentFileScope&) = delete;

private:
    ContentLoader::SPredefinedInfo& mInfo;
    std::string mSaved;
};

/** What std::atof reads from the NUL-terminated text. A plain decimal number
    (digits, a point, a sign after the first character and an exponent) is read
    to the same double without the C library's parser; any other text goes
    to std::atof. */
double ToDouble(const char* text);
/** A decimal integer that must be the whole text (std::invalid_argument / out_of_range otherwise). */
int ToInt(const std::string& text);
} // namespace Quilvane::WrapperLib::ContentXml
