#pragma once
// A grip in the bottom-right corner of a smart component that resizes that
// parent freely, in one direction only ("horizontal", "vertical") or with the
// aspect ratio of the press ("uniform"), within limits scaled by the render
// scale and the space left on the displays ("resizablecornercomponent").

#include "DeclarativeUI/ISmartComponentListener.h"
#include "DeclarativeUI/SmartComponent.h"

#include <memory>
#include <string>

namespace Quilvane::JuceQuilvaneLib
{
namespace DeclarativeUI
{
class SShared;
class WidgetRegistry;
} // namespace DeclarativeUI

/** The bounds a corner may give its parent; aspect ratio 0 is free. */
struct ResizeLimits
{
    int mMinWidth = 0;
    int mMaxWidth = 1073741823;
    int mMinHeight = 0;
    int mMaxHeight = 1073741823;
    double mAspectRatio = 0.0;

    /** The target clamped into the limits and, with an aspect ratio, brought to it
        (the parent's current size chooses which side follows). */
    juce::Rectangle<int> Apply(juce::Rectangle<int> target, int parentWidth, int parentHeight) const;
};

class ResizableCornerComponent : public DeclarativeUI::SmartComponent, public DeclarativeUI::ISmartComponentListener
{
public:
    enum class Mode
    {
        kFree,
        kUniform,
        kVertical,
        kHorizontal
    };

    ResizableCornerComponent(const std::string& name, Mode mode, int minWidth, int minHeight, int maxHeight);
    ~ResizableCornerComponent() override;

    /** "resizablecornercomponent": "mode", "resize-min-width", "resize-min-height", "resize-max-height". */
    static std::unique_ptr<DeclarativeUI::SmartComponent>
    Create(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared);

    void UpdateAfterChildrenLoading() override;
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void paint(juce::Graphics& g) override;
    void OnResized(DeclarativeUI::SmartComponent* component) override;
    void OnComponentDeleted(DeclarativeUI::SmartComponent* component) override;

    const ResizeLimits& GetLimits() const { return mLimits; }

    /** The height from the parent's top edge on screen to the bottom of the lowest display. */
    static int AvailableHeight(const juce::Component& parent);

private:
    DeclarativeUI::SmartComponent* mParent = nullptr;
    juce::Rectangle<int> mPressBounds;
    Mode mMode;
    int mMinWidth;
    int mMinHeight;
    int mMaxHeight;
    ResizeLimits mLimits;
};

/** Registers "resizablecornercomponent". */
void RegisterCornerResizers(DeclarativeUI::WidgetRegistry& registry);
} // namespace Quilvane::JuceQuilvaneLib
