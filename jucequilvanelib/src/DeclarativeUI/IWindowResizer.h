#pragma once
// The face of the window resizer buttons that the UI builder tells after each
// resolution change: a button that is switched on adds its extra size, scaled
// by the new user-interface scale, to the root's size again.

#include <algorithm>
#include <set>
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
        when it is destroyed, unless the list went first (ListGone). */
    void JoinList(std::vector<IWindowResizer*>& list)
    {
        LeaveList();
        mList = &list;
        list.push_back(this);
        Joined().insert(this);
    }
    void LeaveList()
    {
        if (mList != nullptr)
            mList->erase(std::remove(mList->begin(), mList->end(), this), mList->end());
        mList = nullptr;
        Joined().erase(this);
    }
    /** The list's owner is going away: the resizers that joined it forget it
        (message thread, as every resizer operation). */
    static void ListGone(const std::vector<IWindowResizer*>& list)
    {
        for (IWindowResizer* resizer : Joined())
            if (resizer->mList == &list)
                resizer->mList = nullptr;
    }

private:
    /** The resizers that are in a list. */
    static std::set<IWindowResizer*>& Joined()
    {
        static std::set<IWindowResizer*> joined;
        return joined;
    }

    std::vector<IWindowResizer*>* mList = nullptr;
};
} // namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
