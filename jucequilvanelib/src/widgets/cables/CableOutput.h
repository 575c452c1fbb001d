#pragma once
// The output jack of a patch bay: one value of the connection parameters,
// named by its target text, with the colour of the cables plugged into it.

#include "DeclarativeUI/SmartComponent.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Quilvane::JuceQuilvaneLib
{
class CableOutput : public DeclarativeUI::SmartComponent
{
public:
    explicit CableOutput(const std::string& name) : SmartComponent(name) {}
    ~CableOutput() override = default;

    /** "cableoutput": "out-target" (required, on the element only, expanded)
        and "cable-color" (style fallback). */
    static std::unique_ptr<DeclarativeUI::SmartComponent>
    CreateFromXML(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared);

    /** Reads the target and the cable colour; throws CException without "out-target". */
    void ReadOutput(const rapidxml::xml_node<>* element, const rapidxml::xml_node<>* style,
                    DeclarativeUI::SShared& shared);

    /** The value name this jack stands for. */
    std::string mTarget;
    /** ARGB of its cables. */
    std::uint32_t mCableColour = 0;
};
} // namespace Quilvane::JuceQuilvaneLib
