#pragma once
// The input jack of a patch bay: one destination, whose connection is the
// value index of one discrete parameter. It has no behaviour of its own; the
// cable manager that adopts it reads its parameter and its menu values.

#include "DeclarativeUI/SmartComponent.h"

#include <memory>
#include <string>

namespace Quilvane::JuceQuilvaneLib
{
class CableInput : public DeclarativeUI::SmartComponent
{
public:
    explicit CableInput(const std::string& name) : SmartComponent(name) {}
    ~CableInput() override = default;

    /** "cableinput": "param" (the main id of the declarations), "none-index"
        and "bypass-index" (style fallback, leading digits). */
    static std::unique_ptr<DeclarativeUI::SmartComponent>
    CreateFromXML(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared);

    /** Reads "none-index" and "bypass-index" (element, then style). */
    void ReadMenuValues(const rapidxml::xml_node<>* element, const rapidxml::xml_node<>* style);

    /** The connection parameter; -1 when the declarations give none. */
    int mParamId = -1;
    /** The index "Remove Connection" writes. */
    int mNoneValue = -1;
    /** The index "Bypass Default Connection" writes; -1: no such entry. */
    int mBypassValue = -1;
};

/** The integer of a text's leading digits (blanks and a sign allowed before
    them); 0 when the text does not start with a number. */
int LeadingInt(const char* text);
} // namespace Quilvane::JuceQuilvaneLib
