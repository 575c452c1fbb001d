#pragma once
// Makes a component and all its nested children one hover group: moving
// between the children of the group reports nothing; entering and leaving the
// group as a whole are reported once each, asynchronously on the message
// thread.

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
{
class MouseEnterGroup
{
public:
    /** Starts watching `watched` and its nested children. */
    explicit MouseEnterGroup(juce::Component& watched);
    /** Stops watching and cancels a pending report. */
    virtual ~MouseEnterGroup();
    MouseEnterGroup(const MouseEnterGroup&) = delete;
    MouseEnterGroup& operator=(const MouseEnterGroup&) = delete;

    /** Whether the pointer was over the group at the last report. */
    bool IsOverGroup() const { return mReportedInside; }

protected:
    /** The pointer came over the group (the event is relative to the watched component). */
    virtual void OnGroupEnter(const juce::MouseEvent& /*event*/) {}
    /** The pointer left the group. */
    virtual void OnGroupExit(const juce::MouseEvent& /*event*/) {}

private:
    /** The mouse listener of the group; reports changes asynchronously. */
    class Helper : public juce::MouseListener, public juce::AsyncUpdater
    {
    public:
        explicit Helper(MouseEnterGroup& group) : mGroup(group) {}
        void mouseEnter(const juce::MouseEvent& event) override { mGroup.Record(true, event); }
        void mouseExit(const juce::MouseEvent& event) override { mGroup.Record(false, event); }
        void handleAsyncUpdate() override { mGroup.Report(); }

    private:
        MouseEnterGroup& mGroup;
    };

    void Record(bool inside, const juce::MouseEvent& event);
    void Report();

    juce::Component& mWatched;
    Helper mHelper;
    bool mInside = false;
    bool mReportedInside = false;
    std::optional<juce::MouseEvent> mLastEvent;
};
} // namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
