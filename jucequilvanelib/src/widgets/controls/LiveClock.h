#pragma once
// Shows a cyclic parameter (a phase, one turn from 0 to 1) as a clock: a
// round face ("bg-color"), a mark at twelve o'clock, a hand at the phase and
// a fading trail of wedges over the last positions ("fg-color").

#include "widgets/common/DrawnControl.h"

#include <deque>

namespace Quilvane::JuceQuilvaneLib
{
class LiveClock : public DrawnControl, public DeclarativeUI::IViewControlled
{
public:
    static constexpr std::size_t kHistorySize = 16;

    LiveClock(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
              const std::vector<unsigned>& paramIds);
    ~LiveClock() override;

    /** "liveclock": "param" only. */
    static std::unique_ptr<DeclarativeUI::SmartComponent>
    CreateFromXML(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared);

    /** Adds the phase's angle to the history, kept continuous over wraps. */
    void UpdateViewFromModel(int index) override;
    void PaintBackground(juce::Graphics& g) override;
    const DeclarativeUI::AttributesMap& GetAttributesMap() const override;
    /** Angles in radians, newest first. */
    const std::deque<float>& GetHistory() const { return mHistory; }

private:
    std::deque<float> mHistory;
};
} // namespace Quilvane::JuceQuilvaneLib
