#pragma once
// The "toggle-switch" feature: a thumb drawn over the button, one drawable
// per visual state, placed against one side of the button when off and
// another when on (left and right by default), with an optional drop shadow.

#include "DeclarativeUI/ShadowEffect.h"
#include "widgets/buttons/common/IButton.h"

#include <array>

namespace Quilvane::JuceQuilvaneLib
{
class WithToggleSwitch : public PlainButtonFeature
{
public:
    /** Off, off hovered, off disabled, on, on hovered, on disabled. */
    enum Thumb
    {
        kOff,
        kOffHover,
        kOffDisable,
        kOn,
        kOnHover,
        kOnDisable,
        kThumbCount
    };

    ADrawable& GetThumb(Thumb thumb) { return mSwitchDrawables[static_cast<std::size_t>(thumb)]; }
    ADrawable::Sides GetSwitchPos() const { return mSwitchPos; }
    ADrawable::Sides GetSwitchActivePos() const { return mSwitchActivePos; }
    void SetSwitchPos(ADrawable::Sides sides) { mSwitchPos = sides; }
    void SetSwitchActivePos(ADrawable::Sides sides) { mSwitchActivePos = sides; }
    const ShadowEffect& GetShadow() const { return mSwitchShadow; }
    /** The thumb the button paints now. */
    ADrawable& GetCurrentThumb();

protected:
    /** Throws CException for a bad side text or shadow offset. */
    void SetAttributes(const rapidxml::xml_node<>* element, const rapidxml::xml_node<>* style,
                       DeclarativeUI::SShared& shared);
    static void AddAttributesToMap(DeclarativeUI::AttributesMap& map);
    void FeatureLayout();
    void FeaturePaint(juce::Graphics& g);

private:
    /** Puts the thumb against the side, at the margin that centres it across. */
    void PlaceThumb(ADrawable& thumb, ADrawable::Sides side);

    std::array<ADrawable, kThumbCount> mSwitchDrawables;
    ADrawable::Sides mSwitchPos = ADrawable::kLeft;
    ADrawable::Sides mSwitchActivePos = ADrawable::kRight;
    ShadowEffect mSwitchShadow;
};

struct ToggleSwitch
{
    static constexpr const char* kTypeName = "toggle-switch";
};
using ToggleSwitchIButton = ButtonComposer<ToggleSwitch, WithToggleSwitch>;
} // namespace Quilvane::JuceQuilvaneLib
