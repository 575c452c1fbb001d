#pragma once
// "timeruler": a horizontal time scale (numbers and ticks from 0 to a
// maximum time) above a sample or waveform view, zoomed and scrolled with
// the mouse, the wheel and the trackpad. The parent lays the ruler out at
// the visible width and clips it; the ruler widens itself to visible width x
// zoom and moves its own x between (visible width - content width) and 0.
// Every change is published as "ZoomChanged" (visible fraction, start
// fraction); "NewZoom", "AutoZoom", "ResetZoom", "SetMaxValue" and
// "SetMaxValueInt" drive it from the views.

#include "DeclarativeUI/Signals.h"
#include "widgets/common/DrawnSmartComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <rapidxml/rapidxml.hpp>

#include <memory>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
namespace DeclarativeUI
{
class WidgetRegistry;
}

class TimeRuler : public DrawnSmartComponent
{
public:
    TimeRuler(const std::string& name, float maxTime, int rulerHeight, float defaultZoom);
    ~TimeRuler() override;

    /** Creation function of "timeruler"; throws CException. */
    static std::unique_ptr<DeclarativeUI::SmartComponent>
    Create(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared);

    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void mouseDoubleClick(const juce::MouseEvent& event) override;
    void mouseWheelMove(const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;
    void mouseMagnify(const juce::MouseEvent& event, float scaleFactor) override;
    void UpdateAfterChildrenLoading() override;
    void InitAfterAllGUILoaded(DeclarativeUI::SShared& shared) override;
    void paint(juce::Graphics& g) override;
    /** Paints its own look from its drawable's values: the drawable itself is not painted. */
    void PaintBackground(juce::Graphics& /*g*/) override {}
    void resized() override;
    void LayoutChildren() override;
    /** "marker-text-color" and "marker-line-color". */
    void SetSpecificAttributes(const rapidxml::xml_node<>* element, const rapidxml::xml_node<>* style,
                               DeclarativeUI::SShared& shared) override;

    /** Zooms about the anchor (zoom kept in [1, max zoom]); emits nothing. */
    void ZoomAboutAnchor(float zoom);
    /** Resets to that zoom (the default one when not positive), scrolled to 0; emits. */
    void ResetZoom(float zoom);
    void NewZoom(double visibleFraction, double startFraction);
    void SetMaxValue(double value);
    /** Scrolls the content by dx (positive shows earlier times), within the
        content; the distance actually moved (0 at an end). Emits when it moved. */
    int ScrollBy(int dx);
    /** Replaces the tick steps from a comma-separated list of unsigned
        decimals; false (the list unchanged) for any other text. */
    bool SetZoomLevels(const std::string& text);
    void EmitZoomChanged();

    float GetZoom() const { return mZoom; }
    int GetVisibleWidth() const { return mVisibleWidth; }
    /** The span of content x that shows: [-x, -x + visible width). */
    int GetVisibleStart() const { return -getX(); }
    int GetMaxZoom() const { return mMaxZoom; }
    float GetMaxTime() const { return mMaxTime; }
    const std::vector<float>& GetZoomLevels() const { return mZoomLevels; }
    int BandHeight() const;

    bool mZoomReset = false;
    bool mAutoZoomReset = false;
    int mMaxZoom = 256;
    float mMinTimeInterval = -1.0f;
    bool mDisplayMouse = true;
    bool mTrackpadScroll = false;
    bool mTrackpadZoom = false;

protected:
    /** The colours of the labels and lines: the XML's, else the text colour. */
    juce::Colour MarkerTextColour() const;
    juce::Colour MarkerLineColour() const;

private:
    void PlaceAt(int x);
    /** The x that keeps the content filling the window. */
    int ClampedX(int x) const;
    /** The pointer position a drag step compares (screen x, or its distance
        from the display's left edge while the cursor is hidden). */
    bool PointerAt(const juce::MouseEvent& event, int& x, int& y) const;
    void ApplyMinTimeInterval();

    DeclarativeUI::SignalOf<void(double, double)> mZoomChanged;
    float mMaxTime;
    float mRulerHeightRatio = 1.0f;
    int mRulerHeight;
    int mVisibleWidth = 0;
    float mZoom = 1.0f;
    float mAnchorRatio = 0.0f;
    int mAnchorOffset = 0;
    int mLastPointerX = 0;
    int mLastPointerY = 0;
    bool mDragStarted = false;
    int mLastHeight = 0;
    int mLastWidth = 0;
    bool mMouseDown = false;
    float mDefaultZoom;
    juce::Colour mMarkerTextColour{0xFFFFFFFFu};
    juce::Colour mMarkerLineColour{0xFFFFFFFFu};
    bool mMarkerTextColourSet = false;
    bool mMarkerLineColourSet = false;
    std::vector<float> mZoomLevels{0.125f, 0.25f, 0.5f, 1.0f, 5.0f, 10.0f, 20.0f, 100.0f, 500.0f, 1000.0f};
    bool mInLayout = false;
    bool mEmitting = false;
    DeclarativeUI::SignalOf<void()> mAutoZoomResetSignal;
};

/** Registers "timeruler". */
void RegisterTimeRuler(DeclarativeUI::WidgetRegistry& registry);
} // namespace Quilvane::JuceQuilvaneLib
