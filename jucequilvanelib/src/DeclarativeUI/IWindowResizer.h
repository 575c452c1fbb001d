#pragma once
// The face of the window resizer buttons that the UI builder tells after each
// resolution change: a button that is switched on adds its extra size, scaled
// by the new user-interface scale, to the root's size again.

#include <algorithm>
#include <vector>

namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
{
class IWindowResizer
{
public:
    IWindowResizer() = default;
    IWindowResizer(const IWindowResizer&) = delete;
    IWindowResizer& operator=(const IWindowResizer&) = delete;
    virtual ~IWindowResizer() { LeaveList(); }

    /** The GUI resolution changed (message thread). */
    virtual void OnResolutionChanged() = 0;

    /** Enters the builder's list of resizers; the resizer leaves it again
        when it is destroyed, unless the builder went first (ForgetList). */
    void JoinList(std::vector<IWindowResizer*>& list)
    {
        LeaveList();
        mList = &list;
        list.push_back(this);
    }
    void LeaveList()
    {
        if (mList != nullptr)
            mList->erase(std::remove(mList->begin(), mList->end(), this), mList->end());
        mList = nullptr;
    }
    /** The list's owner is going away. */
    void ForgetList() { mList = nullptr; }

private:
    std::vector<IWindowResizer*>* mList = nullptr;
};
} // namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
