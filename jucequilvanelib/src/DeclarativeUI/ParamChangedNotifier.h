#pragma once
// A UI action that watches a list of parameters and turns their changes into
// the signal "oneParamChanged", at most once per burst: the first change after
// a quiet period emits at once, later changes are swallowed until
// "timer-interval" milliseconds pass without a change.

#include "DeclarativeUI/ISmartComponentListener.h"
#include "DeclarativeUI/IViewControlled.h"
#include "DeclarativeUI/SignalType.h"
#include "DeclarativeUI/Signals.h"

#include <juce_events/juce_events.h>

#include <rapidxml/rapidxml.hpp>

#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
namespace DeclarativeUI
{
class SShared;
}

class ParamChangedNotifier : public DeclarativeUI::IViewControlled,
                             public DeclarativeUI::ISmartComponentListener,
                             public DeclarativeUI::Signals,
                             public juce::Timer
{
public:
    /** The quiet period when the element gives none, in milliseconds. */
    static constexpr int kDefaultInterval = 1500;

    ParamChangedNotifier(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                         const std::vector<unsigned>& paramIds, int intervalMs);
    ~ParamChangedNotifier() override;

    /** Emits "oneParamChanged" unless a burst is already notified, and counts
        the quiet period again from this change. */
    void UpdateViewFromModel(int index) override;
    /** The quiet period is over: the next change emits again. */
    void timerCallback() override;
    void OnClick(DeclarativeUI::SmartComponent* /*component*/) override {}

    int GetInterval() const { return mInterval; }
    bool IsNotified() const { return mNotified; }

private:
    DeclarativeUI::SignalOf<void()> mOneParamChanged;
    bool mNotified = false;
    int mInterval;
};

/** The "param_changed_notifier" action of the actions node: reads "param"
    (the watched parameters) and "timer-interval" (milliseconds, default 1500,
    truncated toward zero). The caller owns the result. */
DeclarativeUI::ISmartComponentListener* CreateParamChangedNotifier(const rapidxml::xml_node<>* element,
                                                                   const std::string& name,
                                                                   DeclarativeUI::SShared& shared);

/** A millisecond count read as a double, truncated toward zero and kept
    within the range of an int (NaN counts as 0). */
int TruncateInterval(double milliseconds);
} // namespace Quilvane::JuceQuilvaneLib
