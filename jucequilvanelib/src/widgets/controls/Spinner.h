#pragma once
// A busy indicator: the component's text (usually one glyph of an icon font)
// turns around its centre, one full turn per period, while spinning is on
// and the component is showing.

#include "widgets/common/DrawnControl.h"

#include <juce_events/juce_events.h>

namespace Quilvane::JuceQuilvaneLib
{
class Spinner : public DrawnControl, private juce::Timer
{
public:
    static constexpr int kTickMs = 20;

    /** `period`: seconds per full turn. The timer does not start here. */
    Spinner(const std::string& name, float period);
    ~Spinner() override;

    /** "spinner": "spinning" (default true) and "period" (required, an expression). */
    static std::unique_ptr<DeclarativeUI::SmartComponent>
    CreateFromXML(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared);

    /** Off: stops and puts the glyph upright; on: starts when visible. */
    void SetSpinning(bool on);
    bool IsSpinning() const { return mSpinning; }
    bool IsTurning() const { return isTimerRunning(); }
    float GetAngleStep() const { return mAngleStep; }
    /** One tick: the angle advances by the step, modulo a full turn. */
    void Tick();
    void visibilityChanged() override;

private:
    void timerCallback() override;

    bool mSpinning = true;
    float mAngleStep;
};
} // namespace Quilvane::JuceQuilvaneLib
