#pragma once
// Makes a plain widget aware of modulation drags: a modulation source's
// drag resting on it for "timer-delay" ms (300 by default; at once for 0 or
// less) emits "IsDraggedOverByASource" once, so that, connected to another
// widget's slot, a tab can open its page under a dragged source.

#include "DeclarativeUI/SignalType.h"
#include "DeclarativeUI/SmartComponent.h"
#include "widgets/modulation/ModulationEditor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <string>

namespace Quilvane::JuceQuilvaneLib
{
template <class Base>
class ModulationDragTargetT : public Base, public juce::DragAndDropTarget, public juce::Timer
{
public:
    static constexpr int kDefaultDelayMs = 300;

    template <class... Args>
    explicit ModulationDragTargetT(int delayMs, Args&&... args)
        : Base(std::forward<Args>(args)...), mDraggedOver(std::make_unique<DeclarativeUI::SignalOf<void()>>()),
          mTimerDelay(delayMs)
    {
        Base::RegisterSignal("IsDraggedOverByASource", DeclarativeUI::e_void_void, mDraggedOver.get());
    }
    ~ModulationDragTargetT() override { stopTimer(); }

    int GetTimerDelay() const { return mTimerDelay; }

    void timerCallback() override
    {
        stopTimer();
        (*mDraggedOver)();
    }
    bool isInterestedInDragSource(const SourceDetails& details) override { return IDragSource::Of(details) != nullptr; }
    void itemDragEnter(const SourceDetails& details) override
    {
        if (IDragSource::Of(details) == nullptr)
            return;
        if (mTimerDelay < 1)
            (*mDraggedOver)();
        else
            startTimer(mTimerDelay);
    }
    void itemDragExit(const SourceDetails& /*details*/) override { stopTimer(); }
    /** The drag is over: no late emission. */
    void itemDropped(const SourceDetails& /*details*/) override { stopTimer(); }

private:
    std::unique_ptr<DeclarativeUI::SignalOf<void()>> mDraggedOver;
    int mTimerDelay;
};

/** "modulation-drag-target": "view" ("button", the default,
    "smartcomponentmousegroup" or "smartcomponent"; CException for another)
    and "timer-delay". */
std::unique_ptr<DeclarativeUI::SmartComponent> CreateModulationDragTarget(const rapidxml::xml_node<>* element,
                                                                          const std::string& name,
                                                                          DeclarativeUI::SShared& shared);
} // namespace Quilvane::JuceQuilvaneLib
