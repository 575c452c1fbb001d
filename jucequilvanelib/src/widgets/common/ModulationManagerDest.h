#pragma once
// What the modulation manager asks of a modulation destination: which of its
// parameter entries holds the modulation amount (the manager points it at the
// amount parameter of the selected source), the amount that means no
// modulation, and the switch into and out of modulation mode. Another widget
// that shows a route on the destination for a while gives it back to what
// its manager shows.

#include <functional>
#include <utility>

namespace Quilvane::JuceQuilvaneLib
{
class ModulationManagerDest
{
public:
    virtual ~ModulationManagerDest() = default;
    /** The entry of the amount parameter. */
    virtual int GetAmountEntryIndex() const = 0;
    /** Further entries the manager may set; -1 for none. */
    virtual int GetSecondAmountEntryIndex() const { return -1; }
    virtual int GetThirdAmountEntryIndex() const { return -1; }
    /** Told once when the manager registers the destination. */
    virtual void OnRegistered(int /*value*/) {}
    virtual float GetNeutralAmount() const = 0;
    virtual void SetModulationMode(bool on) = 0;

    /** What the manager shows on the destination again (nothing without a manager). */
    void ReturnToManager() const
    {
        if (mReturnToManager)
            mReturnToManager();
    }
    void SetReturnToManager(std::function<void()> handler) { mReturnToManager = std::move(handler); }

private:
    std::function<void()> mReturnToManager;
};
} // namespace Quilvane::JuceQuilvaneLib
