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
        "template-xml-file" children go to the builder's template file reader.
        An id that is already in the map fails. */
    static void Read(const rapidxml::xml_node<>* templates, SShared& shared, UIBuilder& builder);

    /** Removes from the map every template that this "templates" element declared. */
    static void RemoveDeclaredBy(const rapidxml::xml_node<>* templates, SShared& shared);

    /** Defines the instance element's values of the declared attributes (or
        their defaults) as constants of the declared types. */
    void DefineInstanceConstants(const rapidxml::xml_node<>* instance, SShared& shared) const;
    /** Removes the constants that DefineInstanceConstants defined. */
    void RemoveInstanceConstants(SShared& shared) const;

    std::string mId;
    rapidxml::xml_node<>* mElement = nullptr;             // the template element (its body)
    const rapidxml::xml_node<>* mTemplatesNode = nullptr; // the "templates" element that declared it
    std::vector<DeclaredAttribute> mAttributes;
    /** Set while the template's body is expanded: an instance of it met then
        would expand without end. */
    bool mExpanding = false;
};
} // namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
