#pragma once
// A small pin the user drags inside its parent component: its horizontal
// position in the parent is the first parameter, its vertical position the
// second, 1 at the top. A double-click (and, with "reset-from-parent", one on
// the parent) resets both to their defaults; changes from elsewhere move the
// pin, over "time-ms" milliseconds when given. A drag is one step of the edit
// history.

#include "DeclarativeUI/ISmartComponentListener.h"
#include "DeclarativeUI/IViewControlled.h"
#include "DeclarativeUI/SmartComponent.h"
#include "Midi/MidiLearnBinding.h"
#include "widgets/curves/EditGesture.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <rapidxml/rapidxml.hpp>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
namespace DeclarativeUI
{
class IUIPresetManager;
class IMidiAssignmentLayout;
class SShared;
} // namespace DeclarativeUI

class XYParameterPin;

/** Moves its pin along the running animation every 20 ms. */
class XYParameterPinTimer : public juce::Timer
{
public:
    explicit XYParameterPinTimer(XYParameterPin* pin) : mPin(pin) {}
    ~XYParameterPinTimer() override { stopTimer(); }
    void timerCallback() override;

private:
    XYParameterPin* mPin;
};

class XYParameterPin : public DeclarativeUI::SmartComponent,
                       public DeclarativeUI::IViewControlled,
                       public DeclarativeUI::ISmartComponentListener
{
public:
    static constexpr int kAnimationPeriodMs = 20;

    XYParameterPin(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                   const std::vector<unsigned>& paramIds);
    ~XYParameterPin() override;
    using SmartComponent::GetName;

    /** The widget factory's creator for "xyparameterpin": throws CException
        with fewer than two parameters and for a negative or non-numeric
        "time-ms". */
    static std::unique_ptr<DeclarativeUI::SmartComponent>
    Create(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::IMidiAssignmentLayout* midi,
           DeclarativeUI::IUIPresetManager* presets, DeclarativeUI::SShared& shared);

    /** Places the pin where the parameters put it; with `animate` (and an
        animation time, after the first placing) it moves there over time. */
    void UpdatePosition(bool animate);
    /** One step of the running animation (the timer calls it). */
    void AnimationStep();
    bool IsAnimating() const { return mAnimationTimer != nullptr && mAnimationTimer->isTimerRunning(); }
    /** The tooltip's value text: "X:<x>, Y:<y>" with three decimals. */
    std::string GetValueText() const;

    void UpdateViewFromModel(int index) override;
    /** The preset manager whose edit history takes each drag as one step. */
    void SetPresetManager(DeclarativeUI::IUIPresetManager* presets) { mGesture.SetPresetManager(presets); }
    void FillTooltipEntries(std::vector<TooltipEntry>& entries) override;
    void InitAfterAllGUILoaded(DeclarativeUI::SShared& shared) override;
    void LayoutChildren() override;
    void parentSizeChanged() override;
    juce::Point<int> GetTooltipPosition() const override;
    void mouseEnter(const juce::MouseEvent& event) override;
    void mouseExit(const juce::MouseEvent& event) override;
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void mouseDoubleClick(const juce::MouseEvent& event) override;
    void OnDoubleClick(DeclarativeUI::SmartComponent* component) override;

    float mX = 0.0f;
    float mY = 0.0f;
    int mAnimationTimeMs = 0;
    bool mResetFromParent = false;

private:
    friend class XYParameterPinTimer;
    void ResetToDefaults();

    std::unique_ptr<XYParameterPinTimer> mAnimationTimer;
    DeclarativeUI::SmartComponent* mParent = nullptr;
    juce::Point<int> mAnimationFrom;
    juce::Point<int> mAnimationTo;
    bool mPositionedOnce = false;
    std::chrono::steady_clock::time_point mAnimationStart;
    juce::Point<int> mPositionAtMouseDown;
    MidiLearnBinding mMidiLearn;
    EditGesture mGesture;
};
} // namespace Quilvane::JuceQuilvaneLib
