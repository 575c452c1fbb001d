#include "widgets/sliders/features/WithVaryingColor.h"

#include "widgets/sliders/common/ISlider.h"
#include "widgets/sliders/features/FeatureMaps.h"

#include "Utils/AColour.h"
#include "Utils/XMLUtils.h"

#include "CException.h"

#include <algorithm>
#include <cmath>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
constexpr double kVaryingFloatMax = 3.4028235e38;

juce::uint8 Mix(juce::uint8 neutral, juce::uint8 chosen, double e)
{
    return static_cast<juce::uint8>(static_cast<double>(neutral) * (1.0 - e) + static_cast<double>(chosen) * e);
}
} // namespace

void WithVaryingColor::AddAttributesToMap(DeclarativeUI::AttributesMap& map)
{
    using FeatureMaps::Field;
    Field(map, "min-alpha", &WithVaryingColor::mMinAlpha, 0.5f, false);
    Field(map, "max-alpha", &WithVaryingColor::mMaxAlpha, 1.0f, false);
    Field(map, "alpha-origin", &WithVaryingColor::mAlphaOrigin, 0.5f, false);
    Field(map, "positive-color", &WithVaryingColor::mPositiveColour, juce::Colour(0x00FFFFFFu), false);
    Field(map, "neutral-color", &WithVaryingColor::mNeutralColour, juce::Colour(0x00FFFFFFu), false);
    Field(map, "negative-color", &WithVaryingColor::mNegativeColour, juce::Colour(0x00FFFFFFu), false);
}

void WithVaryingColor::SetAttributes(const rapidxml::xml_node<>* node, const std::string& name,
                                     DeclarativeUI::SShared& shared,
                                     const DeclarativeUI::ParametersAttributes& /*params*/)
{
    using namespace XMLUtils;
    const Node* style = StyleOf(node, shared);
    const std::string prefix = "(" + name + ") WithVaryingColor: ";
    mMinAlpha = static_cast<float>(GetDoubleAttributeMax("min-alpha", node, style, shared, 0.5, kVaryingFloatMax));
    if (!(mMinAlpha >= 0.0f && mMinAlpha <= 1.0f))
        QUILVANE_THROW(prefix + "Invalid min alpha");
    mMaxAlpha = static_cast<float>(GetDoubleAttributeMax("max-alpha", node, style, shared, 1.0, kVaryingFloatMax));
    if (!(mMaxAlpha <= 1.0f && mMaxAlpha >= mMinAlpha))
        QUILVANE_THROW(prefix + "Invalid max alpha");
    mAlphaOrigin =
        static_cast<float>(GetDoubleAttributeMax("alpha-origin", node, style, shared, 0.5, kVaryingFloatMax));
    if (!(mAlphaOrigin >= 0.0f && mAlphaOrigin <= 1.0f))
        QUILVANE_THROW(prefix + "Invalid alpha origin");
    mPositiveColour = AColour::FindColourAttribute("positive-color", node, style, shared).value_or(mPositiveColour);
    mNeutralColour = AColour::FindColourAttribute("neutral-color", node, style, shared).value_or(mNeutralColour);
    mNegativeColour = AColour::FindColourAttribute("negative-color", node, style, shared).value_or(mNegativeColour);
    mNormalisingDistance = std::max(mMaxAlpha - mAlphaOrigin, mAlphaOrigin - mMinAlpha);
}

juce::Colour WithVaryingColor::ColourFor(float value, juce::Colour currentFill) const
{
    if (mPositiveColour.getAlpha() != 0 || mNeutralColour.getAlpha() != 0 || mNegativeColour.getAlpha() != 0)
    {
        const double e = std::fabs(2.0 * static_cast<double>(value) - 1.0);
        const juce::Colour chosen = value >= 0.5f ? mPositiveColour : mNegativeColour;
        return juce::Colour(
            Mix(mNeutralColour.getRed(), chosen.getRed(), e), Mix(mNeutralColour.getGreen(), chosen.getGreen(), e),
            Mix(mNeutralColour.getBlue(), chosen.getBlue(), e), Mix(mNeutralColour.getAlpha(), chosen.getAlpha(), e));
    }
    float d = std::fabs(value - mAlphaOrigin) / mNormalisingDistance;
    d = std::isnan(d) ? 0.0f : std::clamp(d, 0.0f, 1.0f);
    const float alpha = mMinAlpha + (mMaxAlpha - mMinAlpha) * d;
    juce::uint8 byte = 0;
    if (alpha >= 1.0f)
        byte = 255;
    else if (alpha > 0.0f)
        byte = static_cast<juce::uint8>(std::nearbyint(alpha * 255.0f));
    return currentFill.withAlpha(byte);
}

void WithVaryingColor::UpdateViewFromModel(int index)
{
    ISlider& slider = GetSlider();
    if (index < 0 || static_cast<std::size_t>(index) != slider.GetParamIdxToPaint())
        return;
    FilledDrawable& fill = slider.GetDrawable().GetBackground();
    const juce::Colour colour = ColourFor(ViewValueOf(PaintedParamId()), fill.GetColour());
    if (!fill.HasOwnColour() || fill.GetColour() != colour)
        fill.SetColour(colour);
    slider.repaint();
}
} // namespace Quilvane::JuceQuilvaneLib
