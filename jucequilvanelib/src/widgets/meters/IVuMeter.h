#pragma once
// The base of the level meters: one bound level parameter turned into a
// display position (0 at the meter's zero end, 1 at 0 dB), with a release, a
// held peak and a peak release stepped by a 40 ms timer. How the bar and the
// peak look is the subclass's; the base asks it whether a change shows.

#include "DeclarativeUI/IViewControlled.h"
#include "DeclarativeUI/Signals.h"
#include "widgets/common/DrawnSmartComponent.h"

#include <juce_events/juce_events.h>
#include <rapidxml/rapidxml.hpp>

#include <memory>
#include <string>

namespace Quilvane::JuceQuilvaneLib
{
class IVuMeter : public DrawnSmartComponent, public DeclarativeUI::IViewControlled, private juce::Timer
{
public:
    /** One step of the level and peak motion. */
    static constexpr int kTickMs = 40;

    IVuMeter(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator, unsigned paramId);
    ~IVuMeter() override;

    /** The element's single "param" declaration's id (invalid when it has none). */
    static unsigned ReadParamId(const rapidxml::xml_node<>* element, const std::string& name,
                                DeclarativeUI::SShared& shared);
    /** The meter scale of a linear amplitude (1.0 = 0 dB gives 1; not capped above). */
    static float PpmPosition(float amplitude);

    /** Reads the meter's motion attributes; subclasses call it first. */
    virtual void SetAttributes(const rapidxml::xml_node<>* element, DeclarativeUI::SShared& shared);
    /** A level in dB as a position on this meter's scale. */
    float DecibelsToPosition(float decibels) const;

    void UpdateViewFromModel(int index) override;
    /** One step of the motion now. */
    void Refresh() { UpdateMeter(); }
    void UpdateAfterChildrenLoading() override;

    bool IsStepTimerRunning() const { return isTimerRunning(); }

    int mVuMapping = 0;
    bool mVertical = true;
    int mReleaseTicks = 0;
    int mPeakHoldTicks = 0;
    int mPeakReleaseTicks = 0;
    int mPeakCursorSize = 0;
    bool mInvert = false;
    float mTarget = 0.0f;
    float mLevel = 0.0f;
    float mPeak = 0.0f;
    int mHoldCounter = 0;
    bool mPeakEnabled = false;
    float mPeakCursorFraction = 0.1f;
    bool mInfinitePeak = false;
    juce::Colour mPeakColour{0x00000000u};
    bool mHasPeakColour = false;

protected:
    /** Whether a change of the level (or of the peak) from old to new must repaint. */
    virtual bool NeedsRepaint(bool isPeak, float oldPosition, float newPosition) const = 0;
    virtual void OnLevelChanged() {}
    virtual void OnPeakChanged() {}
    /** "ParameterValueChanged" (void(double)): the level after each step. */
    bool RegisterSignalImpl(const std::string& name) override;

private:
    /** One step; a meter whose level and peak rest at their target stops
        stepping until the next change of its value. */
    void timerCallback() override;
    void UpdateMeter();
    /** Whether a step would leave the level and the peak where they are. */
    bool AtRest() const;
    /** Whether the meter moves by steps (a release or a peak). */
    bool Steps() const { return mReleaseTicks > 0 || mPeakEnabled; }
    /** A position falling one step of `ticks` towards the target, never below it nor above 1. */
    float Fall(float from, int ticks) const;

    std::unique_ptr<DeclarativeUI::SignalOf<void(double)>> mValueChanged;
};
} // namespace Quilvane::JuceQuilvaneLib
