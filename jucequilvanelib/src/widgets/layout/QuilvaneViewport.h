#pragma once
// A viewport that tells its listeners about changes of its visible area and
// uses only the part of a mouse-wheel movement it can scroll, handing the
// rest to its parent (a vertical list inside a horizontal scroller). Its
// scrollbars draw and drag their thumb at any length.

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>
#include <set>

namespace Quilvane::JuceQuilvaneLib
{
/** A scrollbar whose thumb is drawn (by the look and feel) and dragged along
    its whole length, however short: the toolkit's own leaves a bar shorter
    than 32 pixels and its least thumb blank and still, which a list two rows
    high is. A press beside the thumb moves a page towards the press. */
class ThinScrollBar : public juce::ScrollBar
{
public:
    using juce::ScrollBar::ScrollBar;

    /** Where the thumb lies along the bar, from `mStart`, `mLength` long; 0
        long when the whole range shows. */
    struct Thumb
    {
        int mStart = 0;
        int mLength = 0;
    };
    Thumb ThumbPlace() const;

    void paint(juce::Graphics& g) override;
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;

private:
    int AlongBar(const juce::MouseEvent& event) const { return isVertical() ? event.y : event.x; }

    bool mDraggingThumb = false;
    int mPressedAt = 0;
    double mPressedStart = 0.0;
};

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

    /** Where a scrollbar lies along its side: from `mStart`, `mLength` long. */
    struct Span
    {
        int mStart = 0;
        int mLength = 0;
        bool operator==(const Span& other) const { return mStart == other.mStart && mLength == other.mLength; }
    };

    explicit QuilvaneViewport(const juce::String& name = {});
    ~QuilvaneViewport() override;

    void AddListener(IListener* listener) { mListeners.insert(listener); }
    void RemoveListener(IListener* listener) { mListeners.erase(listener); }

    void visibleAreaChanged(const juce::Rectangle<int>& area) override;
    void mouseWheelMove(const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;

    /** A wheel delta in pixels for a single-step size: 0 for 0, else
        delta * 14 * step, at least 1 pixel either way, truncated. */
    static int WheelPixels(float delta, int singleStep);

    /** Lays the vertical (or horizontal) scrollbar out along that span of its
        side instead of the whole side; none: the whole side again. */
    void SetScrollBarSpan(bool vertical, std::optional<Span> span);
    std::optional<Span> GetScrollBarSpan(bool vertical) const { return vertical ? mVerticalSpan : mHorizontalSpan; }

protected:
    juce::ScrollBar* createScrollBarComponent(bool isVertical) override;

private:
    /** Puts a scrollbar back on its span whenever the viewport lays it out. */
    class BarWatcher : public juce::ComponentListener
    {
    public:
        explicit BarWatcher(QuilvaneViewport& owner) : mOwner(owner) {}
        void componentMovedOrResized(juce::Component& component, bool moved, bool resized) override;

    private:
        QuilvaneViewport& mOwner;
    };
    /** Places the scrollbar by its span (nothing without one). */
    void ApplySpan(juce::ScrollBar& bar);

    std::set<IListener*> mListeners;
    std::optional<Span> mVerticalSpan;
    std::optional<Span> mHorizontalSpan;
    bool mApplyingSpan = false;
    BarWatcher mBarWatcher{*this};
};
} // namespace Quilvane::JuceQuilvaneLib
