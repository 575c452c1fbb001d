#pragma once
// Small helpers over rapidxml nodes shared by the description readers: finding
// attributes and reporting the ones a description must carry.

#include <rapidxml/rapidxml.hpp>

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace XMLUtils
{
/** Throws Quilvane::CException "Attribute (<name>) required not defined" (prefixed
    by "<context>: " when a context is given) at the caller's file and line when the
    attribute is missing; does nothing otherwise. */
void RequireAttribute(const rapidxml::xml_attribute<>* attribute, const char* file, int line, std::string_view name,
                      std::string_view context = {});

/** The first attribute of the node whose name equals the given one byte for byte
    (the first attribute at all when the name is empty; null when there is none),
    with a copy of the name that was looked for. */
std::pair<rapidxml::xml_attribute<>*, std::string> FindAttribute(const rapidxml::xml_node<>* node,
                                                                 std::string_view name);

/** The text with the string constants applied: the constant's value when the
    whole text is a constant's name; otherwise every occurrence of every name
    (in name order) replaced by its value, and when that changed something and
    the result is itself a constant's name, that constant's value. */
std::string ReplaceStringConstants(std::string_view text, const std::map<std::string, std::string>& constants);

/** ReplaceStringConstants over many texts with one table of constants: the names
    are read once, and a text in which no name occurs is given back as it is
    without the table's lookups and a search for each name. The table must
    outlive the replacer and stay unchanged while it is used. */
class StringConstantReplacer
{
public:
    explicit StringConstantReplacer(const std::map<std::string, std::string>& constants);

    /** What ReplaceStringConstants gives for the text and the table. */
    std::string Replace(std::string_view text) const;

private:
    bool AnyNameOccursIn(std::string_view text) const;

    const std::map<std::string, std::string>& mConstants;
    std::string mFirstBytes;              ///< the names' first bytes, each once
    std::vector<std::string_view> mNames; ///< the names that are not empty
};
} // namespace XMLUtils
