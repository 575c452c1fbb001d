#pragma once
// The arpeggiator's 16-step rhythm on a ring: the steps are small circles
// clockwise from twelve o'clock (the pattern's length of them shown), a click
// toggles one. Inside, one circle per arpeggiator with a trail behind its
// play position; the step the widget's own arpeggiator ("index") reaches
// flashes and swells for about 180 ms. The pattern is the rhythmic pattern
// editor's 17-byte record.

#include "widgets/sequencers/RhythmicPatternEditor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
#include <vector>

namespace Quilvane::JuceQuilvaneLib::QzCommon
{
class ArpRhythmVisualizer : public RhythmicPatternEditor, private juce::Timer
{
public:
    /** "pattern", "length", "current-step-1..4", "enable-arp-1..4", "solo-arp-1..4". */
    static const std::vector<std::string>& ExpectedParams();
    static std::unique_ptr<DeclarativeUI::SmartComponent>
    Create(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared);

    ArpRhythmVisualizer(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                        const DeclarativeUI::ParametersAttributes& declared);
    ~ArpRhythmVisualizer() override;

    /** "index" (0 to 3), "circle-sizes" (at most four), the colours and "step-size";
        CException for an index past the four arpeggiators or a fifth circle. */
    void LoadSpecificAttributes(const rapidxml::xml_node<>* element, const rapidxml::xml_node<>* style,
                                DeclarativeUI::SShared& shared) override;
    void UpdateViewFromModel(int index) override;
    void LayoutChildren() override;
    void PaintBackground(juce::Graphics& g) override;
    bool hitTest(int x, int y) override;
    void mouseMove(const juce::MouseEvent& event) override;
    void mouseExit(const juce::MouseEvent& event) override;
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;

    std::uint64_t GetIndex() const { return mIndex; }
    float GetFlash(std::size_t step) const { return mSteps[step].mFlash; }
    const std::vector<float>& GetHistory(std::size_t arp) const { return mPositionHistory[arp]; }
    /** The step circles and bands, rebuilt first when stale. */
    const juce::Path& GetStepCircle(std::size_t step);
    const juce::Path& GetStepSegment(std::size_t step);
    /** Runs the flash timer's tick. */
    void Tick() { timerCallback(); }

private:
    struct Step
    {
        juce::Path mCircle;
        juce::Path mSegment;
        float mFlash = 0.0f;
    };
    void timerCallback() override;
    void UpdatePosition(std::size_t arp, float position);
    bool IsShown(std::size_t arp) const;
    void RebuildGeometry();
    int StepUnder(juce::Point<float> point) const;

    std::uint64_t mIndex = 0;
    std::array<bool, 4> mEnabled{};
    std::array<bool, 4> mSolo{};
    int mHover = 0;
    bool mHoverValid = false;
    int mPressed = 0;
    bool mPressedValid = false;
    std::array<std::vector<float>, 4> mPositionHistory;
    int mLastFlashedStep = 16;
    std::array<Step, 16> mSteps;
    bool mGeometryDirty = false;
    std::array<float, 4> mCircleSizes{1.0f, 0.0f, 0.0f, 0.0f};
    juce::Colour mRailColour{0xFF808080u};
    juce::Colour mCurrentRailColour{0xFF808080u};
    juce::Colour mStepOnColour{0xFFFFC0CBu};
    juce::Colour mStepOffColour{0xFFFFFFFFu};
    juce::Colour mStepOnHoverColour{0xFFFFC0CBu};
    juce::Colour mStepOffHoverColour{0xFFFFFFFFu};
    juce::Colour mCurrentStepColour{0xFFFFFFFFu};
    float mStepSize = 20.0f;
};
} // namespace Quilvane::JuceQuilvaneLib::QzCommon
