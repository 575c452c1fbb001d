#pragma once
// Grips in the bottom-right corner of a smart component. The resizable
// corner resizes its parent freely, in one direction only ("horizontal",
// "vertical") or with the aspect ratio of the press ("uniform"), within limits
// scaled by the render scale and the space left on the displays
// ("resizablecornercomponent"). The scale corner scales the editor's root
// view with a fixed aspect ratio and, on release, snaps to the nearest GUI
// resolution, which the UI builder applies ("scalecornercomponent").

#include "DeclarativeUI/ISmartComponentListener.h"
#include "DeclarativeUI/SmartComponent.h"

#include <memory>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
namespace DeclarativeUI
{
class SShared;
class UIBuilder;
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

class ScaleCornerComponent : public DeclarativeUI::SmartComponent, public DeclarativeUI::ISmartComponentListener
{
public:
    ScaleCornerComponent(const std::string& name, DeclarativeUI::UIBuilder& builder, float minScale);
    ~ScaleCornerComponent() override;

    /** "scalecornercomponent": "min-scale" (default 0.25). */
    static std::unique_ptr<DeclarativeUI::SmartComponent> Create(const rapidxml::xml_node<>* element,
                                                                 const std::string& name,
                                                                 DeclarativeUI::SShared& shared,
                                                                 DeclarativeUI::UIBuilder& builder);
    /** The index of the width whose ratio to the reference is nearest to the
        scale (the first one on a tie); -1 without widths. */
    static int ChooseResolution(const std::vector<int>& widths, float referenceWidth, float scale);

    void UpdateAfterChildrenLoading() override;
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void paint(juce::Graphics& g) override;
    void OnResized(DeclarativeUI::SmartComponent* component) override;
    void OnComponentDeleted(DeclarativeUI::SmartComponent* component) override;

    float GetReferenceWidth() const { return mReferenceWidth; }
    const ResizeLimits& GetLimits() const { return mLimits; }

private:
    DeclarativeUI::SmartComponent* mParent = nullptr;
    juce::Rectangle<float> mPressBounds;
    float mReferenceWidth = 0.0f;
    float mMinScale;
    ResizeLimits mLimits;
    DeclarativeUI::UIBuilder& mBuilder;
};

/** Registers "resizablecornercomponent" and "scalecornercomponent". */
void RegisterCornerResizers(DeclarativeUI::WidgetRegistry& registry);
} // namespace Quilvane::JuceQuilvaneLib
