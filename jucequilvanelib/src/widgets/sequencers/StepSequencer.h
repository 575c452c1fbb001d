#pragma once
// The step sequencer: a row of slider children (sliders of either kind, the
// first-generation Slider or an ISlider), one per step, each bound to its
// step's parameter, edited together. The widget binds the sequence's own
// parameters: the active step count, the playing step, per-step link and
// accent flags and, optionally, the two grid choices. A drag paints steps
// (draw tool), draws a straight line (line tool) or resets them (reset
// tool); a right-click drag moves the pressed step alone. The playing step,
// accents and linked steps are coloured and stretched, the inactive steps
// tinted, a grid, a centre axis and a trail behind the playing step drawn.

#include "DeclarativeUI/ISmartComponentListener.h"
#include "DeclarativeUI/IViewControlled.h"
#include "DeclarativeUI/SmartComponent.h"
#include "widgets/curves/EditGesture.h"

#include <rapidxml/rapidxml.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
namespace DeclarativeUI
{
class IUIPresetManager;
class SShared;
} // namespace DeclarativeUI
class ISlider;
class Slider;

class StepSequencer : public DeclarativeUI::SmartComponent,
                      public DeclarativeUI::IViewControlled,
                      public DeclarativeUI::ISmartComponentListener
{
public:
    enum class StepTool : int
    {
        Draw = 0,
        Line = 1,
        Reset = 2,
        SingleStep = 3
    };
    static constexpr std::size_t kStepCountParam = 0;
    static constexpr std::size_t kCurrentStepParam = 1;
    /** The background draws at most this many grid divisions either way. */
    static constexpr std::uint64_t kMaxGrid = 254;

    struct SStepSequencerAttribute
    {
        std::uint32_t mAccentColour = 0;
        std::uint32_t mCurrentColour = 0;
        std::uint32_t mAxisColour = 0;
        bool mDrawGradient = true;
        float mGradientAlpha = 0.3f;
        float mResetValue = 0.5f;
        float mStepMargin = 4.0f;
        bool mGlowOnAxis = false;
        std::uint64_t mMaxStep = 0;
        std::int64_t mMinStep = 0;
        bool mLink = true;
        bool mAccent = true;
        bool mAutoLayout = false;
        bool mUniformStepsColour = false;
        std::uint32_t mGridColour = 0;
        std::uint64_t mHorizontalGrid = 1;
        std::uint64_t mVerticalGrid = 1;
    };

    /** "step-sequencer": the "param" declarations (step count, playing step,
        the link block, the accent block, the two grid choices) and the
        attributes. CException for a layout the widget cannot serve, naming
        the element: exactly one of "link" and "accent", a grid count above
        254, no "max-step". */
    static std::unique_ptr<DeclarativeUI::SmartComponent> Create(const rapidxml::xml_node<>* element,
                                                                 const std::string& name,
                                                                 DeclarativeUI::IUIPresetManager* presets,
                                                                 DeclarativeUI::SShared& shared);
    static SStepSequencerAttribute ReadAttributes(const rapidxml::xml_node<>* element, const std::string& name,
                                                  DeclarativeUI::SShared& shared);

    StepSequencer(const std::string& name, const SStepSequencerAttribute& attributes,
                  DeclarativeUI::IParameterControllerGenerator* generator, const std::vector<unsigned>& paramIds);
    ~StepSequencer() override;

    void UpdateAfterChildrenLoading() override;
    void PaintBackground(juce::Graphics& g) override;
    void PaintHighlight(juce::Graphics& g) override;
    void LayoutChildren() override;
    void UpdateViewFromModel(int index) override;
    /** The steps' pointer events (the widget listens to their mouse). */
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void OnComponentDeleted(DeclarativeUI::SmartComponent* component) override;

    /** The step under a horizontal position (a gap is its left step's). */
    std::size_t StepAt(int x) const;
    /** Writes a step's position (clamped to 0..1). */
    void SetStepValue(std::size_t step, float value);
    /** Rotates the active steps' positions by one place. */
    void RotateSteps(bool right);
    void SelectCurrentTool(int tool);
    void EraseAll();
    void Randomize();

    void SetPresetManager(DeclarativeUI::IUIPresetManager* presets) { mGesture.SetPresetManager(presets); }
    const SStepSequencerAttribute& GetAttributes() const { return mAttributes; }
    StepTool GetTool() const { return mTool; }
    std::uint64_t GetCurrentStep() const { return mCurrentStep; }
    std::uint64_t GetActiveSteps() const { return mActiveSteps; }
    const std::vector<std::uint8_t>& GetHorizontalGridChoices() const { return mHorizontalGridChoices; }
    const std::vector<std::uint8_t>& GetVerticalGridChoices() const { return mVerticalGridChoices; }
    std::size_t GetHorizontalGridParam() const { return mHorizontalGridParam; }
    std::size_t GetVerticalGridParam() const { return mVerticalGridParam; }
    /** A step child: either kind of slider. */
    DeclarativeUI::SmartComponent* GetStep(std::size_t step) const
    {
        return step < mSteps.size() ? mSteps[step].mComponent : nullptr;
    }

private:
    void ReadModel();
    void RefreshSteps();
    void ApplyTool(int x, float y);
    void ReadGridChoices(std::size_t position, std::vector<std::uint8_t>& choices) const;
    float StepPosition(std::size_t step) const;
    void SetOwnDrags(bool on);
    /** The step's bound parameter (the one it shows and edits); null when unbound. */
    DeclarativeUI::IParameterController* StepController(std::size_t step) const;
    bool IsStep(const juce::Component* component) const;
    /** A gesture's or a slot's edits as one step of the edit history, named after the widget. */
    void BeginTransaction() { mGesture.BeginNamed(SmartComponent::GetName()); }

    SStepSequencerAttribute mAttributes;
    std::vector<unsigned> mParamIds;
    std::size_t mLinkStart = 2;
    std::size_t mAccentStart = 2;
    std::size_t mHorizontalGridParam = 2;
    std::size_t mVerticalGridParam = 3;
    std::vector<float> mLinkValues;
    std::vector<float> mAccentValues;
    std::vector<int> mOriginalWidths;
    /** A step child, with the one of its two kinds it is. */
    struct Step
    {
        DeclarativeUI::SmartComponent* mComponent = nullptr;
        ISlider* mSlider = nullptr;
        Slider* mFirstGeneration = nullptr;
    };
    std::vector<Step> mSteps;
    std::uint64_t mCurrentStep = 0;
    std::uint64_t mActiveSteps = 0;
    StepTool mTool = StepTool::Draw;
    StepTool mSavedTool = StepTool::Draw;
    std::size_t mDragStartIndex = 0;
    std::size_t mDragIndex = 0;
    float mDragStartValue = 0.0f;
    float mDragValue = 0.0f;
    std::vector<std::uint8_t> mHorizontalGridChoices;
    std::vector<std::uint8_t> mVerticalGridChoices;
    juce::Colour mStepFillColour;
    juce::Colour mStepColour;
    juce::Colour mInactiveTint;
    EditGesture mGesture{*this};
};
} // namespace Quilvane::JuceQuilvaneLib
