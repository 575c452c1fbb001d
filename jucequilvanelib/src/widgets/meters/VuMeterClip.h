#pragma once
// "vumeterclip": the clip light of a level meter. A button that lights when
// its "Peak" level parameter reaches full scale and stays lit until it is
// reset: by a click, by the "ResetClip" slot, or by a timer whose delay its
// "Reset Mode" parameter chooses (0: 200 ms, 2: 1.5 s, 3: 3 s, other: off).

#include "DeclarativeUI/IViewControlled.h"
#include "widgets/buttons/Button.h"

#include <juce_events/juce_events.h>
#include <rapidxml/rapidxml.hpp>

#include <memory>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
namespace DeclarativeUI
{
class WidgetRegistry;
}

class VuMeterClip : public Button, public DeclarativeUI::IViewControlled, private juce::Timer
{
public:
    /** A level at or above this is a clip. */
    static constexpr float kClipLevel = 0.999f;

    VuMeterClip(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                const std::vector<unsigned>& paramIds);
    ~VuMeterClip() override;

    static std::unique_ptr<DeclarativeUI::SmartComponent>
    Create(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared);

    void UpdateViewFromModel(int index) override;
    /** Clears the latch and stops the timer. */
    virtual void Reset();
    void mouseDown(const juce::MouseEvent& event) override;
    /** The release of the clearing click leaves the light off (a button
        would toggle it). */
    void mouseUp(const juce::MouseEvent& event) override;
    void paint(juce::Graphics& g) override;
    bool IsResetTimerRunning() const { return isTimerRunning(); }

    int mPeakParamId = -1;
    int mResetModeParamId = -1;
    int mResetTimeMs = 0;
    bool mClipped = false;
    bool mAutoReset = false;
    float mGlowMarginVertical = 0.0f;
    float mGlowMarginHorizontal = 0.0f;

protected:
    /** "ResetClip" (void()), made when a connection asks for it. */
    bool RegisterSlotImpl(const std::string& name) override;

private:
    void timerCallback() override { Reset(); }
    /** The bound parameter of that id (null when it is not bound). */
    DeclarativeUI::IParameterController* ControllerOf(int paramId) const;
};

/** "vumeterpeak": the highest of its level parameters as a text in dB
    ("-6.0 dB"), "CLIP" at exactly full scale and "-inf" at silence. A level
    below full scale shows only when the reset timer (or a double click)
    takes the highest current level; the optional reset-mode parameter (the
    declaration's single id, when it is not the first) chooses the delay. */
class VuMeterPeakDisplay : public DeclarativeUI::SmartComponent,
                           public DeclarativeUI::IViewControlled,
                           private juce::Timer
{
public:
    VuMeterPeakDisplay(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                       const std::vector<unsigned>& paramIds, int resetModeParamId);
    ~VuMeterPeakDisplay() override;

    static std::unique_ptr<DeclarativeUI::SmartComponent>
    Create(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared);

    /** The readout of a level: "-inf", "CLIP" or the level in dB with one decimal. */
    static std::string TextOf(float value, bool showUnit);

    void UpdateViewFromModel(int index) override;
    /** The first text ("-inf"), once the element's looks are loaded. */
    void UpdateAfterChildrenLoading() override { UpdateText(); }
    /** Shows the highest current level and stops the timer. */
    virtual void ResetPeak();
    void mouseDoubleClick(const juce::MouseEvent& event) override;
    bool IsResetTimerRunning() const { return isTimerRunning(); }

    std::vector<unsigned> mLevelParamIds;
    int mResetModeParamId = -1;
    bool mAutoReset = false;
    int mResetTimeMs = 1500;
    float mValue = 0.0f;
    bool mShowUnit = true;

private:
    void timerCallback() override { ResetPeak(); }
    float HighestLevel() const;
    void UpdateText();
};

/** Registers "vumeterclip" and "vumeterpeak". */
void RegisterVuMeterClip(DeclarativeUI::WidgetRegistry& registry);
} // namespace Quilvane::JuceQuilvaneLib
