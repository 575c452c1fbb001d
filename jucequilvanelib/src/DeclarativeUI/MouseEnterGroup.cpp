#include "DeclarativeUI/MouseEnterGroup.h"

namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
{
MouseEnterGroup::MouseEnterGroup(juce::Component& watched) : mWatched(watched), mHelper(*this)
{
    mWatched.addMouseListener(&mHelper, true);
}

MouseEnterGroup::~MouseEnterGroup()
{
    mHelper.cancelPendingUpdate();
    mWatched.removeMouseListener(&mHelper);
}

void MouseEnterGroup::Record(bool inside, const juce::MouseEvent& event)
{
    mInside = inside;
    mLastEvent.reset();
    mLastEvent.emplace(event.getEventRelativeTo(&mWatched));
    mHelper.triggerAsyncUpdate();
}

void MouseEnterGroup::Report()
{
    if (mInside == mReportedInside || !mLastEvent.has_value())
        return;
    mReportedInside = mInside;
    if (mInside)
        OnGroupEnter(*mLastEvent);
    else
        OnGroupExit(*mLastEvent);
}
} // namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
