#pragma once
// The trance gate's pattern editor: 2 to 32 steps on a ring, clockwise from
// twelve o'clock, each on or off, neighbouring on-steps tied into one longer
// gate. The steps and ties are two 32-byte data parameters; the step count
// is a 31-value parameter (value k: k + 2 steps), which the editor reads and
// writes as that value (StepCountToValue and ValueToStepCount are its one
// conversion). A press switches a step on, a release on the same on-step
// switches it off, a right press switches it off at once; a drag paints steps
// on (tied when it started on an on-step) or, with the right button, off, and
// going back restores the steps it had painted. All the writes from a press to
// its release are one step of the edit history. "rotate-left" and
// "rotate-right" are momentary buttons: a rotation comes of a press, the
// value index going from 0 to 1 or more while the editor is open; a value
// the editor finds held at its opening, or held again, rotates nothing.

#include "DeclarativeUI/IViewControlledWithParamList.h"
#include "DeclarativeUI/SmartComponent.h"
#include "widgets/curves/EditGesture.h"

#include <rapidxml/rapidxml.hpp>

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace Quilvane::JuceQuilvaneLib
{
namespace DeclarativeUI
{
class IUIPresetManager;
struct ParametersAttributes;
class SShared;
} // namespace DeclarativeUI

class TranceGateSequencerEditor : public DeclarativeUI::SmartComponent,
                                  public DeclarativeUI::IViewControlledWithParamList
{
public:
    static constexpr int kMaxSteps = 32;
    static constexpr int kMinSteps = 2;
    enum Role : std::size_t
    {
        kStepsParam = 0,
        kTiesParam = 1,
        kNbStepsParam = 2,
        kCurrentStepParam = 3,
        kRotateLeftParam = 4,
        kRotateRightParam = 5
    };
    struct Pattern
    {
        std::int32_t mCount = kMaxSteps;
        std::array<std::uint8_t, kMaxSteps> mSteps{};
        std::array<std::uint8_t, kMaxSteps> mTies{};
    };

    /** The step count a normalised "nb-steps" value stands for: 2 to 32. */
    static int ValueToStepCount(float value);
    /** The normalised "nb-steps" value of a step count. */
    static float StepCountToValue(int count);

    /** "trance-gate-sequencer-editor": its "param" declarations ("steps", "ties",
        "nb-steps", "current-step", "rotate-left", "rotate-right"). */
    static std::unique_ptr<DeclarativeUI::SmartComponent> Create(const rapidxml::xml_node<>* element,
                                                                 const std::string& name,
                                                                 DeclarativeUI::IUIPresetManager* presets,
                                                                 DeclarativeUI::SShared& shared);

    /** CException when "steps", "ties" or "nb-steps" is missing. */
    TranceGateSequencerEditor(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                              const DeclarativeUI::ParametersAttributes& declared);

    void LoadSpecificAttributes(const rapidxml::xml_node<>* element, const rapidxml::xml_node<>* style,
                                DeclarativeUI::SShared& shared) override;
    void UpdateViewFromModel(int index) override;
    void LayoutChildren() override;
    void PaintBackground(juce::Graphics& g) override;
    bool hitTest(int x, int y) override;
    void mouseMove(const juce::MouseEvent& event) override;
    void mouseExit(const juce::MouseEvent& event) override;
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;

    /** The preset manager whose edit history takes the edits (may be null). */
    void SetPresetManager(DeclarativeUI::IUIPresetManager* presets) { mGesture.SetPresetManager(presets); }
    void Rotate(bool right);
    void DuplicateSequence();

    const Pattern& GetPattern() const { return mPattern; }
    int GetDisplayedSteps() const { return mDisplayedSteps; }
    int GetCurrentStep() const { return mCurrentStep; }
    /** The arc of a step, in the component's coordinates. */
    const juce::Path& GetStepArc(int step) const { return mArcs[static_cast<std::size_t>(step)]; }

private:
    void WritePattern();
    void RebuildShapes(bool arcs);
    int StepUnder(juce::Point<float> point) const;
    void PaintStep(int q);
    void UndoStep(int p);

    /** Whether a rotate parameter's notice is a press: its index goes from 0 to 1 or more. */
    bool RotatePressed(Role role, int index);

    Pattern mPattern;
    Pattern mSnapshot;
    EditGesture mGesture{*this};
    /** The rotate parameters' value indexes last seen ("rotate-left", "rotate-right"). */
    std::array<int, 2> mRotateIndex{};
    int mDisplayedSteps = kMaxSteps;
    int mCurrentStep = 0;
    std::array<float, kMaxSteps> mEndAngles{};
    std::array<juce::Path, kMaxSteps> mArcs;
    std::array<juce::Path, kMaxSteps> mRuns;
    int mHover = 0;
    bool mHoverValid = false;
    int mPressed = 0;
    bool mPressedValid = false;
    bool mWasOn = false;
    int mDragMode = 0;
    bool mBackward = false;
    bool mUndo = false;
    juce::Colour mOffColour{0xFF000000};
    juce::Colour mOnColour{0xFF0000FF};
    juce::Colour mHoverColour{0xFF00FFFF};
    juce::Colour mHoverOnColour{0xFF00FFFF};
    juce::Colour mCurrentOnColour{0xFFFFC0CB};
    juce::Colour mCurrentOffColour{0xFFFFC0CB};
};
} // namespace Quilvane::JuceQuilvaneLib
