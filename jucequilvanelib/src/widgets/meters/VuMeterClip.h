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

/** Registers "vumeterclip". */
void RegisterVuMeterClip(DeclarativeUI::WidgetRegistry& registry);
} // namespace Quilvane::JuceQuilvaneLib
