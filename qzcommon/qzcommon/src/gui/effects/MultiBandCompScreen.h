#pragma once
// "multibandcompscreen": a three-band compressor that compresses above and
// below two thresholds per band. One column per band (low, mid, high), in
// each a handle on the lower threshold and one on the upper; the level scale
// as horizontal grid lines, and the zones beyond each threshold drawn with
// the scale squeezed by the band's ratio. Dragging a handle up or down moves
// its threshold (the band's two never cross), dragging in the zone beyond it
// its ratio, a double-click resets either. Painted with the 2-D context on
// the message thread, like any component.

#include "DeclarativeUI/IViewControlledWithParamList.h"
#include "DeclarativeUI/ParameterNodes.h"
#include "DeclarativeUI/SmartComponent.h"

#include "PotardMapping.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <rapidxml/rapidxml.hpp>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib::QzCommon
{
class MultiBandCompScreen : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlledWithParamList
{
public:
    static const std::string kTag;
    static constexpr std::uint32_t kNoAlphaColour = 0x00FFFFFFu;
    /** The roles past the twelve band values (4 b + side * 2 + kind). */
    enum Role : int
    {
        kLowOnOff = 12,
        kHighOnOff = 13,
        kMode = 14
    };
    /** The zone code of no zone; a zone code is the role of the value it edits. */
    static constexpr int kNoZone = 12;
    /** Pixels of a ratio drag across the whole range; ten times more with ctrl
        or the right button. */
    static constexpr float kRatioDragSpan = 600.0f;
    static constexpr float kFineRatioDragSpan = 6000.0f;
    /** Six handle rectangles: low below, low above, mid below, ... high above;
        an empty one is a hidden handle. */
    using Handles = std::array<juce::Rectangle<float>, 6>;

    static const std::vector<std::string>& Roles();
    static std::unique_ptr<DeclarativeUI::SmartComponent>
    Create(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared);

    MultiBandCompScreen(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                        const DeclarativeUI::ParametersAttributes& declared);

    // ---------------------------------------------------------------- pure functions
    /** The level scale of a threshold's mapping: the same shape over the
        threshold's range widened by 5 either way. */
    static MappingTools::PotardMapping LevelScaleOf(const MappingTools::PotardMapping& threshold);
    /** The handles of a component of that size: `fractions` are the
        thresholds' heights on the level scale (0 at the bottom), in the
        handles' order; `mode` hides the below handles. */
    static Handles LayOut(float width, float height, bool lowOn, bool highOn, bool mode,
                          const std::array<float, 6>& fractions);
    /** The zone at a point, and whether its cursor is the up-down one (a
        handle) or the dragging hand (a ratio zone). */
    static int ZoneAt(const Handles& handles, juce::Point<float> point);
    /** The range of the squeezed scale beyond a handle whose centre line is
        at `level` on `scale`, for a plain ratio value. */
    static juce::Range<float> ZoneRange(const MappingTools::PotardMapping& scale, float level, float ratio, bool below);

    // ---------------------------------------------------------------- the binding
    void UpdateViewFromModel(int index) override;
    /** The value text of a bound entry: its plain value with its mapping's precision. */
    std::string GetValueText(int index) const;
    void FillTooltipEntries(std::vector<TooltipEntry>& entries) override;
    void FillDescriptionEntries(std::vector<TooltipEntry>& entries) override;

    // ---------------------------------------------------------------- layout and painting
    void LayoutChildren() override;
    void resized() override { LayoutChildren(); }
    void PaintBackground(juce::Graphics& g) override;

    // ---------------------------------------------------------------- mouse
    void mouseMove(const juce::MouseEvent& event) override;
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void mouseDoubleClick(const juce::MouseEvent& event) override;
    /** What the mouse handlers run, at component positions. */
    void HoverAt(juce::Point<float> position);
    void PressAt(juce::Point<float> position);
    void DragTo(juce::Point<float> position, bool fine);
    void ResetHovered();

    const Handles& GetHandles() const { return mHandles; }
    int GetHoverZone() const { return mHoverZone; }
    std::uint32_t GetAlphaColour() const { return mAlphaColour; }
    /** The "SetAlphaColor" slot: a hexadecimal ARGB text; another text keeps the colour. */
    void SetAlphaColour(const std::string& text);
    const MappingTools::PotardMapping& GetLevelScale() const { return mLevelMapping; }

protected:
    bool RegisterSlotImpl(const std::string& name) override;

private:
    /** The role's plain value through a mapping. */
    float PlainValue(int role, const MappingTools::PotardMapping& mapping) const;
    float Value(int role) const { return GetRoleValue(static_cast<std::size_t>(role)); }
    bool LowOn() const { return Value(kLowOnOff) > 0.0f; }
    bool HighOn() const { return Value(kHighOnOff) > 0.0f; }
    bool BelowHidden() const { return Value(kMode) > 0.0f; }
    /** Writes a role's value as one host edit and shows it. */
    void Write(int role, float value);
    /** A threshold's new value pushes the band's other threshold along so that they never cross. */
    void WriteThreshold(int role, float value);
    void UpdateHandles();
    /** The grid of a scale over an area: a line every 10 units, or the area
        filled in a blend when they would touch. */
    void DrawLevelGrid(juce::Graphics& g, const MappingTools::PotardMapping& scale, juce::Rectangle<float> area,
                       float thickness) const;

    MappingTools::PotardMapping mAboveRatioMapping, mBelowRatioMapping, mThresholdMapping, mLevelMapping;
    int mHoverZone = kNoZone;
    Handles mHandles{};
    juce::Point<float> mDragStart;
    float mValueAtDragStart = 0.0f;
    std::uint32_t mAlphaColour = kNoAlphaColour;
};
} // namespace Quilvane::JuceQuilvaneLib::QzCommon
