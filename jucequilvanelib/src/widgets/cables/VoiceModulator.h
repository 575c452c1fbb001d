#pragma once
// A row of activity indicators (the widget's children): a parameter change
// lights one indicator in the active colour, and every lit one goes back to
// its colour 300 ms after the last lighting. With one parameter its value,
// spread over the row, picks the indicator; with a list, indicator i lights
// when parameter (first id + i) reaches 1.

#include "DeclarativeUI/IViewControlled.h"
#include "DeclarativeUI/SmartComponent.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
class VoiceModulator : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled, private juce::Timer
{
public:
    static constexpr int kLitMs = 300;

    VoiceModulator(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                   const std::vector<unsigned>& paramIds, bool multiParameter, juce::Colour active);
    ~VoiceModulator() override;

    /** "voicemodulator": "param" (one: single mode) or a list (multi mode)
        and "active-color" (on the element). */
    static std::unique_ptr<DeclarativeUI::SmartComponent>
    CreateFromXML(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared);

    void UpdateAfterChildrenLoading() override;
    void UpdateViewFromModel(int index) override;
    /** Stops the countdown and puts every lit indicator out. */
    void SwitchOffAll();

    bool IsLit(std::size_t indicator) const { return indicator < mLit.size() && mLit[indicator]; }
    /** Whether the countdown runs; the countdown's end (run by the timer). */
    bool IsCountingDown() const { return isTimerRunning(); }
    void CountdownEnded() { timerCallback(); }

private:
    void timerCallback() override { SwitchOffAll(); }
    void Light(std::size_t indicator);
    void SwitchOff(std::size_t indicator);
    void RestartCountdown();
    DeclarativeUI::SmartComponent* Indicator(std::size_t indicator) const;

    juce::Colour mActive;
    juce::Colour mSaved;
    std::int64_t mOffset;
    bool mMulti;
    std::size_t mLastLit = 0;
    std::vector<bool> mLit;
};
} // namespace Quilvane::JuceQuilvaneLib
