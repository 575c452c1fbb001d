#pragma once
// A fixed-size scale of the visible part of a timeline: numbers and ticks
// from start x max value to end x max value across the whole width. A
// horizontal drag pans the visible range, a vertical drag zooms it about
// the point under the pointer at the press; a double-click shows it all.
// Every drag publishes "ZoomChanged" (visible fraction, start fraction);
// "NewZoom" places the range without publishing.

#include "DeclarativeUI/Signals.h"
#include "widgets/common/DrawnSmartComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <rapidxml/rapidxml.hpp>

#include <memory>
#include <string>

namespace Quilvane::JuceQuilvaneLib
{
namespace DeclarativeUI
{
class WidgetRegistry;
}

class ZoomRuler : public DrawnSmartComponent
{
public:
    explicit ZoomRuler(const std::string& name);
    ~ZoomRuler() override;

    /** "max-value" (10), "max-zoom-factor" (512) and "display-mouse"
        (false); throws CException. */
    static std::unique_ptr<DeclarativeUI::SmartComponent>
    Create(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared);

    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void mouseDoubleClick(const juce::MouseEvent& event) override;
    void UpdateAfterChildrenLoading() override;
    void InitAfterAllGUILoaded(DeclarativeUI::SShared& shared) override;
    void PaintBackground(juce::Graphics& g) override;
    void LayoutChildren() override;

    void ResetZoom();
    void NewZoom(double visibleFraction, double startFraction);
    void SetMaxValue(float value);
    void SetMaxZoomFactor(double factor);
    /** One drag step from the last pointer position to (x, y). */
    void DragTo(int x, int y);
    /** The press at (x, y): the anchor and the last pointer position. */
    void PressAt(int x, int y);

    double GetStart() const { return mStart; }
    double GetEnd() const { return mEnd; }
    float GetMaxValue() const { return mMaxValue; }
    double GetMinVisibleFraction() const { return mMinVisible; }
    /** The label and tick steps the painting takes for a label width and
        pixels per unit. */
    static void Steps(int labelWidth, float pixelsPerUnit, float& tickStep, float& labelStep);

    bool mDisplayMouse = false;

private:
    void Emit();

    double mStart = 0.0;
    double mEnd = 1.0;
    double mAnchor = 0.0;
    int mLastX = 0;
    int mLastY = 0;
    float mMaxValue = 10.0f;
    double mMinVisible = 1.0 / 512.0;
    DeclarativeUI::SignalOf<void(double, double)> mZoomChanged;
};

void RegisterZoomRuler(DeclarativeUI::WidgetRegistry& registry);
} // namespace Quilvane::JuceQuilvaneLib
