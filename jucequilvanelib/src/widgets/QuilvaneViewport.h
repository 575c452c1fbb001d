#pragma once
// A viewport that tells its listeners about changes of its visible area and
// uses only the part of a mouse-wheel movement it can scroll, handing the
// rest to its parent (a vertical list inside a horizontal scroller).

#include <juce_gui_basics/juce_gui_basics.h>

#include <set>

namespace Quilvane::JuceQuilvaneLib
{
class QuilvaneViewport : public juce::Viewport
{
public:
    /** Told of every change of the visible area; never deleted by the viewport. */
    class IListener
    {
    public:
        virtual void VisibleAreaChanged(const juce::Rectangle<int>& area) = 0;

    protected:
        ~IListener() = default;
    };

    explicit QuilvaneViewport(const juce::String& name = {}) : juce::Viewport(name) {}

    void AddListener(IListener* listener) { mListeners.insert(listener); }
    void RemoveListener(IListener* listener) { mListeners.erase(listener); }

    void visibleAreaChanged(const juce::Rectangle<int>& area) override;
    void mouseWheelMove(const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;

    /** A wheel delta in pixels for a single-step size: 0 for 0, else
        delta * 14 * step, at least 1 pixel either way, truncated. */
    static int WheelPixels(float delta, int singleStep);

private:
    std::set<IListener*> mListeners;
};
} // namespace Quilvane::JuceQuilvaneLib
