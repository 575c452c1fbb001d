#pragma once
// Component templates: a "templates" element declares templates by "id" with
// typed attributes and defaults; an instance element defines its attribute
// values as constants while its template's content is built.

#include <rapidxml/rapidxml.hpp>

#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
{
class SShared;
class UIBuilder;

class ComponentTemplate
{
public:
    struct DeclaredAttribute
    {
        std::string mName;
        std::string mType; // "double", "string" or "color"
        std::string mDefault;
        bool mHasDefault = false;
    };

    /** Reads a "templates" element into the shared object's template map;
        "template-xml-file" children go to the builder's template file reader. */
    static void Read(const rapidxml::xml_node<>* templates, SShared& shared, UIBuilder& builder);

    std::string mId;
    const rapidxml::xml_node<>* mElement = nullptr;       // the template element
    const rapidxml::xml_node<>* mTemplatesNode = nullptr; // the "templates" element that declared it
    std::vector<DeclaredAttribute> mAttributes;
};
} // namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
