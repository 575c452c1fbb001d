#pragma once
// "vumeter": the self-contained bar meter. It draws like the image meter (a
// revealed image or a strip frame, a peak cursor, cell or segment) or, without
// images, plain bars in the background colour with an edge line at the
// moving end. Each new maximum makes the level fall linearly to zero over
// "time-to-zero"; the peak shows for "time-show-peak", then falls as long.

#include "DeclarativeUI/IViewControlled.h"
#include "DeclarativeUI/SmartComponent.h"
#include "widgets/meters/VuMeterViews.h"

#include <juce_events/juce_events.h>
#include <rapidxml/rapidxml.hpp>

#include <memory>
#include <string>

namespace Quilvane::JuceQuilvaneLib
{
class VuMeter : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled, private juce::Timer
{
public:
    static constexpr int kTickMs = 40;

    VuMeter(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator, unsigned paramId);
    ~VuMeter() override;

    static std::unique_ptr<DeclarativeUI::SmartComponent>
    Create(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared);

    void UpdateViewFromModel(int index) override;
    /** One 40 ms step now. */
    void Refresh() { UpdateMeter(true); }
    void UpdateAfterChildrenLoading() override;
    void LayoutChildren() override;
    void resized() override;
    void paint(juce::Graphics& g) override { PaintBackground(g); }
    void PaintBackground(juce::Graphics& g) override;
    bool IsStepTimerRunning() const { return isTimerRunning(); }

    bool mVertical = true;
    bool mInvert = false;
    float mPeakTarget = 0.0f;
    float mLevel = 0.0f;
    float mPeak = 0.0f;
    float mStep = 0.0f;
    bool mGoBackToZero = true;
    int mTimeToZeroTicks = 10;
    int mZeroCountdown = 0;
    int mPeakCountdown = 0;
    bool mShowPeak = false;
    int mPeakCursorSize = 3;
    int mTimeShowPeakTicks = 10;
    float mPeakCursorFraction = 0.1f;
    MeterImages mImages;
    bool mUseParamMapping = false;
    int mEdgeSize = 4;
    int mEdgePixels = 0;
    juce::Colour mEdgeColour{0x00FFFFFFu};

private:
    /** One step; a meter that a step leaves as it was, with no fall and no
        peak counting down, stops stepping until the next change of its value. */
    void timerCallback() override;
    /** Whether the meter moves by steps (a fall to zero or a peak). */
    bool Steps() const { return mGoBackToZero || mShowPeak; }
    void UpdateMeter(bool tick);
    /** The display position of the parameter's current value. */
    float CurrentPosition() const;
    void RepaintIfShowing();
};
} // namespace Quilvane::JuceQuilvaneLib
