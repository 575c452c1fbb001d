#pragma once
// The ruler beside a slider or a meter: main ticks at regular value steps,
// optional sub-ticks between them and a number at each main tick, over the
// range and curve of a bound parameter's mapping or of a mapping the
// attributes describe, in one of four directions. Ticks that would crowd
// each other are dropped or demoted to sub-ticks. It only draws.

#include "DeclarativeUI/SmartComponent.h"

#include "PotardMapping.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <rapidxml/rapidxml.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
namespace DeclarativeUI
{
class SShared;
}

enum class GraduationStyle : int
{
    BottomToTop = 0,
    TopToBottom = 1,
    LeftToRight = 2,
    RightToLeft = 3
};

class GraduationComponent : public DeclarativeUI::SmartComponent
{
public:
    struct Tick
    {
        float mPosition;
        float mValue;
    };

    explicit GraduationComponent(const std::string& name);
    ~GraduationComponent() override;

    /** The widget factory's creator for "graduation" (the attributes are read
        by LoadSpecificAttributes). */
    static std::unique_ptr<DeclarativeUI::SmartComponent> Create(const std::string& name);

    /** Throws CException for a mapping described beside "param", an unknown
        "style", a "graduation-step" of 0 or less and a "sub-graduation-step"
        of 0 or less. */
    void LoadSpecificAttributes(const rapidxml::xml_node<>* element, const rapidxml::xml_node<>* style,
                                DeclarativeUI::SShared& shared) override;
    void UpdateAfterChildrenLoading() override;
    void LayoutChildren() override;
    void PaintBackground(juce::Graphics& g) override;

    /** Recomputes both tick lists for the current size. */
    void ComputeGraduations();
    const std::vector<Tick>& GetGraduations() const { return mGraduations; }
    const std::vector<float>& GetSubGraduations() const { return mSubGraduations; }
    bool IsVertical() const { return mStyle == GraduationStyle::BottomToTop || mStyle == GraduationStyle::TopToBottom; }

    int mPadding = 0;
    MappingTools::PotardMapping mMapping;
    float mGraduationStep = 0.1f;
    float mSubGraduationStep = 0.05f;
    bool mHasSubGraduations = true;
    GraduationStyle mStyle = GraduationStyle::BottomToTop;
    float mFactor = 1.0f;
    int mMinDistance = 15;
    int mSubMinDistance = 5;
    bool mDrawText = true;
    float mGraduationLineWidth = 8.0f;
    float mSubGraduationLineWidth = 6.0f;
    float mGraduationLineDistance = 4.0f;
    std::uint32_t mGraduationColour = 0;
    bool mGraduationColourSet = false;

private:
    /** The value at a position of 0..1 along the scale. */
    float ValueAt(float q) const;
    /** The pixel position of a value. */
    float Pos(float value) const;
    void AddSubTick(float position, bool checked);
    void DrawVerticalTick(juce::Graphics& g, bool main, float value, float y, float scale, float width,
                          const juce::Font& font, int justification);
    juce::Colour TextColour() const;

    std::vector<Tick> mGraduations;
    std::vector<float> mSubGraduations;
    float mBase = 0.0f;
    float mDirection = -1.0f;
    float mSpan = 0.0f;
    float mScale = 1.0f;
};
} // namespace Quilvane::JuceQuilvaneLib
