#pragma once
// A smart component that paints its looks (normal, hover and disabled, the
// component's own drawables) and its disabled tint, and reads its own
// attributes once they are loaded. The text boxes and the comboboxes draw so.

#include "DeclarativeUI/SmartComponent.h"
#include "graphics/ADrawable.h"

#include <string>

namespace Quilvane::JuceQuilvaneLib
{
class DrawnSmartComponent : public DeclarativeUI::SmartComponent
{
public:
    /** The colour that marks a colour not given (transparent white). */
    static constexpr juce::uint32 kUnsetColour = 0x00FFFFFFu;
    /** The tint painted over a disabled component unless "disable-color" gives one. */
    static constexpr juce::uint32 kDisabledTint = 0xD4555555u;
    static bool IsSet(juce::Colour colour) { return colour.getARGB() != kUnsetColour; }

    explicit DrawnSmartComponent(const std::string& name);
    ~DrawnSmartComponent() override;

    /** Enabled, or set to react to the mouse while disabled. */
    bool IsMouseEnabled() const { return isEnabled() || mReactWhenDisabled; }
    void SetReactToMouseWhenDisabled(bool react) { mReactWhenDisabled = react; }
    /** Repaints on mouse entry and exit (a hover look of its own). */
    void SetRepaintOnMouseActivity(bool repaintOnActivity) { setRepaintsOnMouseActivity(repaintOnActivity); }

    /** Reads "react-to-mouse-when-disabled", then SetSpecificAttributes. */
    void LoadSpecificAttributes(const rapidxml::xml_node<>* element, const rapidxml::xml_node<>* style,
                                DeclarativeUI::SShared& shared) override;
    /** What a widget reads once its drawables are loaded. */
    virtual void SetSpecificAttributes(const rapidxml::xml_node<>* /*element*/, const rapidxml::xml_node<>* /*style*/,
                                       DeclarativeUI::SShared& /*shared*/)
    {
    }

protected:
    /** The component's disabled tint: its "disable-color", else kDisabledTint. */
    juce::Colour GetDisabledTint() const;
    /** Any change of a look repaints the whole component. */
    void OnDrawableChanged(IDrawable& drawable) override;

    bool mReactWhenDisabled = false;
};
} // namespace Quilvane::JuceQuilvaneLib
