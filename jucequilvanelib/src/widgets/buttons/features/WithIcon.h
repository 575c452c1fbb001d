#pragma once
// The "icon" feature: an icon (a text drawable, usually a glyph of an icon
// font) shown beside the button's label, one per visual state; by default it
// takes the label's text colour and sits on the left, the pair centred.

#include "graphics/TextDrawable.h"
#include "widgets/buttons/common/IButton.h"

#include <array>

namespace Quilvane::JuceQuilvaneLib
{
class WithIcon : public PlainButtonFeature
{
public:
    /** Off, off hovered, off disabled, on, on hovered, on disabled. */
    static constexpr int kIconCount = 6;

    TextDrawable& GetIcon(int index) { return mIcons[static_cast<std::size_t>(index)]; }
    /** The icon of the current state. */
    TextDrawable& GetCurrentIcon();
    bool GetIconLinkedTextColors() const { return mIconLinkedTextColors; }
    void SetIconLinkedTextColors(bool linked) { mIconLinkedTextColors = linked; }
    ADrawable::Sides GetIconAutoPosition() const { return mIconAutoPosition; }
    void SetIconAutoPosition(ADrawable::Sides sides) { mIconAutoPosition = sides; }
    float GetIconAutoPositionPadding() const { return mIconAutoPositionPadding; }
    void SetIconAutoPositionPadding(float padding) { mIconAutoPositionPadding = padding; }

protected:
    /** Throws CException for a side text that is not one side. */
    void SetAttributes(const rapidxml::xml_node<>* element, const rapidxml::xml_node<>* style,
                       DeclarativeUI::SShared& shared);
    static void AddAttributesToMap(DeclarativeUI::AttributesMap& map);
    /** The icon's colour and the layout of icon and label. */
    void FeatureBeforePaint();
    void FeaturePaint(juce::Graphics& g);

private:
    bool mIconLinkedTextColors = true;
    ADrawable::Sides mIconAutoPosition = ADrawable::kLeft;
    float mIconAutoPositionPadding = 10.0f;
    std::array<TextDrawable, kIconCount> mIcons;
};

struct IconButton
{
    static constexpr const char* kTypeName = "icon";
};
using IconIButton = ButtonComposer<IconButton, WithIcon>;
} // namespace Quilvane::JuceQuilvaneLib
