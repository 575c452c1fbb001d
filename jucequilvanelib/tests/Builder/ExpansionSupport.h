#pragma once
// What the tests of the element walker share: fixture documents made of
// titled "case" elements, and a consumer that writes down every element it
// receives with the constants it sees at that moment.

#include "Utils/SShared.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "Utils/XMLUtils.h"

#include "BuilderTestSupport.h"
#include "ParsedXmlDocument.h"

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace buildertest
{
/** A fixture file of data/, parsed. */
inline std::unique_ptr<Quilvane::ParsedXmlDocument> LoadFixture(const std::string& file)
{
    std::ifstream in(DataFolder() + file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return std::make_unique<Quilvane::ParsedXmlDocument>(std::move(text).str(), false, file);
}

/** The "case" child of the root whose "title" is the given one, or null. */
inline rapidxml::xml_node<>* FindCase(const Quilvane::ParsedXmlDocument& document, const std::string& title)
{
    for (auto* node = document.FirstNode()->first_node("case"); node != nullptr; node = node->next_sibling("case"))
        if (const auto* attribute = node->first_attribute("title"); attribute != nullptr && attribute->value() == title)
            return node;
    return nullptr;
}

/** Writes each element as its tag, then "=" and its "v" attribute
    substituted, then "#" and its "n" attribute evaluated over the numeric
    constants (as an integer when it is one). */
class ExpansionRecorder
{
public:
    explicit ExpansionRecorder(ui::SShared& shared) : mShared(shared) {}

    ui::UIBuilderUtils::Consumer Consumer()
    {
        return [this](rapidxml::xml_node<>* element) { Record(element); };
    }

    void Record(const rapidxml::xml_node<>* element)
    {
        std::string line = element->name();
        if (const auto* v = element->first_attribute("v"))
            line += "=" + mShared.Substitute(v->value());
        if (const auto* n = element->first_attribute("n"))
        {
            char text[64];
            std::snprintf(text, sizeof text, "%g", XMLUtils::GetDoubleConstant(n->value(), mShared));
            line += "#" + std::string(text);
        }
        if (mRecordInsideTemplate && mShared.mInsideTemplate)
            line += " (inside template)";
        mLines.push_back(line);
    }

    std::vector<std::string> mLines;
    bool mRecordInsideTemplate = false;

private:
    ui::SShared& mShared;
};

/** The text of the exception that the call throws; empty when none. */
template <class Call>
std::string ErrorOf(Call&& call)
{
    try
    {
        call();
    }
    catch (const std::exception& error)
    {
        return error.what();
    }
    return {};
}
} // namespace buildertest
