#pragma once
// "histogram": a row of vertical bars, one per parameter (the levels or
// phases of an additive sound's harmonics), edited with the mouse through
// four drawing tools (pencil, line, eraser, scale), restricted to harmonic
// families, filled from the classic waveforms' recipes, and animated growing
// from the baseline. In feedback mode it only shows a marker at each value.

#include "DeclarativeUI/IViewControlled.h"
#include "DeclarativeUI/SmartComponent.h"
#include "DeclarativeUI/SignalType.h"
#include "widgets/curves/EditGesture.h"

#include <juce_events/juce_events.h>
#include <rapidxml/rapidxml.hpp>

#include <memory>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
class Histogram : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled, private juce::Timer
{
public:
    Histogram(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
              std::vector<unsigned> ids, int barCount, bool isSigned, float shift, bool feedbackMode);
    ~Histogram() override;

    static std::unique_ptr<DeclarativeUI::SmartComponent> Create(const rapidxml::xml_node<>* element,
                                                                 const std::string& name,
                                                                 DeclarativeUI::IUIPresetManager* presets,
                                                                 DeclarativeUI::SShared& shared);

    void UpdateViewFromModel(int index) override;
    void UpdateAfterChildrenLoading() override;
    void mouseMove(const juce::MouseEvent& event) override;
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void mouseDoubleClick(const juce::MouseEvent& event) override;
    void paint(juce::Graphics& g) override { PaintBackground(g); }
    void PaintBackground(juce::Graphics& g) override;

    /** 0 pencil, 1 line, 2 eraser, 3 scale, 4 chosen by the modifier keys. */
    void SwitchTool(int tool) { mTool = tool; }
    /** 1 odd harmonics, 2 even, 3 octaves, 4 fifths' octaves; others none. */
    void SetMode(int mode);
    /** Writes one value per bar to the parameters (locks and shift ignored). */
    void ApplyRecipe(const std::vector<float>& values);
    void Animate();
    /** One step of the grow animation, as the timer does it. */
    void AnimationStep() { timerCallback(); }
    bool IsAnimating() const { return isTimerRunning(); }

    int BarAt(float x) const;
    float ValueAt(float y) const;
    const std::vector<float>& GetValues() const { return mValues; }
    bool IsLocked(int bar) const { return mLocked[static_cast<std::size_t>(bar)]; }
    void SetTooltipLabel(std::string label) { mTooltipLabel = std::move(label); }
    /** The tooltip text of the bar ("Harmonic 1 Level: 0.250"). */
    std::string TooltipOf(int bar) const;

private:
    void timerCallback() override;
    void SetBarValue(int bar, float value);
    /** Opens the edit the writes join unless one is open; true when it opened one. */
    bool BeginEdit();
    void Drag(const juce::MouseEvent& event);
    void RegisterSlots();

    std::vector<float> mScaleReference;
    std::vector<float> mValues;
    std::vector<bool> mLocked;
    int mBarCount;
    bool mSigned;
    float mShift;
    bool mMouseDown = false, mMoved = false;
    int mStartIndex = -1, mCurrentIndex = -1;
    float mStartValue = 0.0f, mCurrentValue = 0.0f;
    float mLastY = 0.0f;
    int mTool = 0;
    int mRestriction = 0;
    float mBaseline;
    std::vector<float> mTargets;
    int mAnimationTick = 0;
    bool mFeedbackMode;
    std::string mTooltipLabel;
    DeclarativeUI::SignalOf<void()> mAnimationTriggered;
    /** A stroke, a recipe or a reset is one step of the edit history. */
    EditGesture mGesture{*this};
};
} // namespace Quilvane::JuceQuilvaneLib
