#include "widgets/sliders/features/WithHighlightedRegion.h"

#include "widgets/sliders/common/ISlider.h"
#include "widgets/sliders/common/SliderAttributeMaps.h"

#include "Utils/AColour.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"

#include "CException.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
constexpr std::size_t kRegionBytes = 2 * sizeof(float);
constexpr int kStartEdgeModifiers =
    juce::ModifierKeys::shiftModifier | juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::rightButtonModifier;
constexpr float kEditSensitivity = 0.004f;
} // namespace

void WithHighlightedRegion::SetAttributes(const rapidxml::xml_node<>* node, const std::string& name,
                                          DeclarativeUI::SShared& shared,
                                          const DeclarativeUI::ParametersAttributes& params)
{
    const rapidxml::xml_node<>* style = StyleOf(node, shared);
    if (const auto* colour = XMLUtils::FindAttributeWithFallback("highlight-color", node, style))
        mHighlightColor = AColour::GetColourFromAttribute(colour, shared);
    mEditRange = XMLUtils::GetBoolAttribute("highlight-edit-range", node, style, shared, mEditRange);
    mDisplayExtremities =
        XMLUtils::GetBoolAttribute("highlight-display-extremities", node, style, shared, mDisplayExtremities);

    ISlider& slider = GetSlider();
    mRegionParamIdx = FindTitledParam(params, "highlighted-region");
    if (mRegionParamIdx == -1)
        QUILVANE_THROW("WithHighlightedRegion: Can't find highlighted-region parameter for component " + name);
    const int regionId = ParamIdOfEntry(mRegionParamIdx);
    const DeclarativeUI::IParameterController* region =
        regionId != -1 ? slider.GetParamController(static_cast<std::size_t>(mRegionParamIdx)) : nullptr;
    if (region == nullptr || !region->HoldsData() || region->GetDataSize() != static_cast<int>(kRegionBytes))
        QUILVANE_THROW("WithHighlightedRegion: highlighted-region parameter must be a data of size 8. (min value & max "
                       "value)" +
                       name);
    // The copy starts as the parameter holds it: a region that came with the
    // preset shows as soon as the editor opens.
    mRegion = ReadRegion();
    mOnParamIdx = FindOptionalTitledParam(params, "highlight-on", name, "WithHighlightedRegion", "showing on demand");
    mEditParamIdx = FindOptionalTitledParam(params, "highlight-edit", name, "WithHighlightedRegion", "editing");
    mHoverParamIdx = FindOptionalTitledParam(params, "highlight-hover", name, "WithHighlightedRegion", "hover display");

    slider.RegisterSignal("HasHighlight", DeclarativeUI::e_void_int, &mHasHighlightSignal);
    slider.RegisterSlot("RemoveHighlight", DeclarativeUI::e_void_void,
                        DeclarativeUI::SlotFunction<void()>([this] { RemoveHighlight(); }));
}

void WithHighlightedRegion::AddAttributesToMap(DeclarativeUI::AttributesMap& map)
{
    SliderMaps::Field(map, "highlight-color", &WithHighlightedRegion::mHighlightColor, juce::Colour(0xFFFFFF00), false);
    SliderMaps::Field(map, "highlight-edit-range", &WithHighlightedRegion::mEditRange, true, false);
    SliderMaps::Field(map, "highlight-display-extremities", &WithHighlightedRegion::mDisplayExtremities, true, false);
}

WithHighlightedRegion::Region WithHighlightedRegion::ReadRegion() const
{
    const int regionId = ParamIdOfEntry(mRegionParamIdx);
    if (regionId == -1)
        return {-1.0f, -1.0f};
    const std::vector<std::uint8_t> bytes = GetSlider().Controller(regionId).GetData();
    if (bytes.size() != kRegionBytes)
        return {-1.0f, -1.0f};
    std::array<float, 2> values{};
    std::memcpy(values.data(), bytes.data(), kRegionBytes);
    return {values[0], values[1]};
}

void WithHighlightedRegion::StoreRegion(const Region& region)
{
    if (region == mRegion)
        return;
    mRegion = region;
    WriteRegion(region);
}

void WithHighlightedRegion::WriteRegion(const Region& region)
{
    const int regionId = ParamIdOfEntry(mRegionParamIdx);
    if (regionId != -1)
    {
        const std::array<float, 2> values{region.first, region.second};
        std::array<std::uint8_t, kRegionBytes> bytes{};
        std::memcpy(bytes.data(), values.data(), kRegionBytes);
        GetSlider().Controller(regionId).SetData(bytes.data(), bytes.size());
    }
    GetSlider().repaint();
}

void WithHighlightedRegion::SetRegion(float start, float end)
{
    StoreRegion({start, end});
}

float WithHighlightedRegion::OptionalValue(std::int32_t index) const
{
    const int paramId = ParamIdOfEntry(index);
    return paramId == -1 ? -1.0f : ViewValueOf(paramId);
}

bool WithHighlightedRegion::IsShown() const
{
    return mOnParamIdx == -1 || OptionalValue(mOnParamIdx) > 0.5f ||
           (mHoverParamIdx != -1 && OptionalValue(mHoverParamIdx) > 0.5f);
}

bool WithHighlightedRegion::IsHoverOn() const
{
    return mHoverParamIdx != -1 && OptionalValue(mHoverParamIdx) != 0.0f;
}

bool WithHighlightedRegion::IsEditable() const
{
    return IsShown() && mEditParamIdx != -1 && OptionalValue(mEditParamIdx) > 0.5f;
}

void WithHighlightedRegion::UpdateViewFromModel(int index)
{
    if (index < 0)
        return;
    if (index == mRegionParamIdx)
    {
        const Region region = ReadRegion();
        if (region != mRegion)
        {
            mRegion = region;
            GetSlider().repaint();
        }
    }
    else if (index == mOnParamIdx || index == mHoverParamIdx || index == mEditParamIdx)
    {
        GetSlider().repaint();
    }
    else
    {
        return;
    }
    const bool present = (IsEditable() || IsHoverOn()) && !IsNone(ReadRegion());
    if (present != mHasHighlight)
    {
        mHasHighlight = present;
        mHasHighlightSignal(present ? 1 : 0);
    }
}

void WithHighlightedRegion::Paint(juce::Graphics& g)
{
    if (!IsShown() || IsNone(mRegion))
        return;
    const bool extremities = IsEditable() && mDisplayExtremities;
    GetSlider().PaintHighlightedRegion(g, mHighlightColor, juce::Colour(0x00FFFFFF), extremities, IsHoverOn(),
                                       mRegion.first, mRegion.second);
}

bool WithHighlightedRegion::HandleMouseEvent(int kind, const juce::MouseEvent& event, int& paramId)
{
    if (!IsEditable() || !mEditRange || paramId != PaintedParamId())
        return false;
    Region region = ReadRegion();
    if (IsNone(region))
        return false;
    ISlider& slider = GetSlider();
    const int regionId = ParamIdOfEntry(mRegionParamIdx);
    const bool startEdge = (event.mods.getRawFlags() & kStartEdgeModifiers) != 0;
    switch (kind)
    {
    case ISlider::kMouseDown:
        slider.StartDrag(event, regionId, startEdge ? region.first : region.second);
        mEditingStart = startEdge;
        return true;
    case ISlider::kMouseDrag:
    case ISlider::kMouseWheelDrag:
    {
        const float edge = startEdge ? region.first : region.second;
        const float x = slider.MouseDrag(event, regionId, false, mEditingStart != startEdge, edge, kEditSensitivity);
        if (startEdge)
        {
            region.first = x;
            if (region.first > region.second - kMinimumWidth)
            {
                region.second = std::min(region.first + kMinimumWidth, 1.0f);
                if (region.second == 1.0f)
                    region.first = 1.0f - kMinimumWidth;
            }
        }
        else
        {
            region.second = x;
            if (region.first > region.second - kMinimumWidth)
            {
                region.first = std::max(region.second - kMinimumWidth, 0.0f);
                if (region.first == 0.0f)
                    region.second = kMinimumWidth;
            }
        }
        StoreRegion(region);
        mEditingStart = startEdge;
        return true;
    }
    case ISlider::kMouseDoubleClick:
    {
        const float v = ViewValueOf(-1);
        const float end = std::min(v + 0.25f, 1.0f);
        SetRegion(end == 1.0f ? 1.0f - kMinimumWidth : v, end);
        return true;
    }
    default:
        paramId = regionId;
        return false;
    }
}

int WithHighlightedRegion::GetRegionParamId() const
{
    return ParamIdOfEntry(mRegionParamIdx);
}

void WithHighlightedRegion::CreateDefaultRegion()
{
    if (!IsNone(ReadRegion()))
        return;
    const float v = ViewValueOf(-1);
    const float end = std::min(v + 0.25f, 1.0f);
    StoreRegion({v > 1.0f - kMinimumWidth && end == 1.0f ? 1.0f - kMinimumWidth : v, end});
}

void WithHighlightedRegion::RemoveHighlight()
{
    // Tested on the copy: a region the parameter holds without the copy
    // knowing is left alone.
    if (IsNone(mRegion))
        return;
    mRegion = {-1.0f, -1.0f};
    WriteRegion(mRegion);
}
} // namespace Quilvane::JuceQuilvaneLib
