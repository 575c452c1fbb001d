#pragma once
// A smart component whose look is three drawables, normal, hover and
// disabled, the hover and disabled ones inheriting from the normal one; they
// are read from the element with the prefixes "", "hover-" and "disable-" and
// follow the component's size. The text boxes and the comboboxes draw so.

#include "DeclarativeUI/SmartComponent.h"
#include "graphics/ADrawable.h"

#include <string>

namespace Quilvane::JuceQuilvaneLib
{
class DrawnSmartComponent : public DeclarativeUI::SmartComponent, protected IDrawable::RepaintHandler
{
public:
    /** The colour that marks a colour not given (transparent white). */
    static constexpr juce::uint32 kUnsetColour = 0x00FFFFFFu;
    /** The tint painted over a disabled component unless "disable-color" gives one. */
    static constexpr juce::uint32 kDisabledTint = 0xD4555555u;
    static bool IsSet(juce::Colour colour) { return colour.getARGB() != kUnsetColour; }

    explicit DrawnSmartComponent(const std::string& name);
    ~DrawnSmartComponent() override;

    ADrawable& GetDrawable() { return mDrawable; }
    const ADrawable& GetDrawable() const { return mDrawable; }
    ADrawable& GetHoverDrawable() { return mHoverDrawable; }
    ADrawable& GetDisableDrawable() { return mDisableDrawable; }
    /** The disabled drawable when disabled, the hover one when hovered, else the normal one. */
    ADrawable& GetCurrentDrawable();

    /** The pointer is over the component itself, or the hover look is forced. */
    bool IsHovered() const;
    void SetForcedHover(bool forced);
    /** Enabled, or set to react to the mouse while disabled. */
    bool IsMouseEnabled() const { return isEnabled() || mReactWhenDisabled; }
    void SetReactToMouseWhenDisabled(bool react) { mReactWhenDisabled = react; }
    /** Repaints on mouse entry and exit (a hover look of its own). */
    void SetRepaintOnMouseActivity(bool repaintOnActivity) { setRepaintsOnMouseActivity(repaintOnActivity); }

    /** Reads the three drawables, then SetSpecificAttributes. */
    void LoadSpecificAttributes(const rapidxml::xml_node<>* element, const rapidxml::xml_node<>* style,
                                DeclarativeUI::SShared& shared) override;
    /** What a widget reads once its drawables are loaded. */
    virtual void SetSpecificAttributes(const rapidxml::xml_node<>* /*element*/, const rapidxml::xml_node<>* /*style*/,
                                       DeclarativeUI::SShared& /*shared*/)
    {
    }

    /** The component's text is its drawable's. */
    void SetText(const std::string& text) override;
    std::string GetText() const override { return mDrawable.GetText(); }

    void resized() override;
    /** The current look's shape, and that shape inside its border. */
    Outline GetOuterOutline() const override;
    Outline GetInnerOutline() const override;

protected:
    /** The current drawable. */
    virtual void PaintBackground(juce::Graphics& g);
    /** The disabled tint over the outline while disabled. */
    void PaintDisabledTint(juce::Graphics& g);
    /** The component's disabled tint: its "disable-color", else kDisabledTint. */
    juce::Colour GetDisabledTint() const;
    void OnDrawableChanged(IDrawable& drawable) override;

    ADrawable mDrawable;
    ADrawable mHoverDrawable;
    ADrawable mDisableDrawable;
    bool mForcedHover = false;
    bool mReactWhenDisabled = false;
};
} // namespace Quilvane::JuceQuilvaneLib
