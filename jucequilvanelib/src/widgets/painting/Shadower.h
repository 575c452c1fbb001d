#pragma once
// A wrapper that paints a soft drop shadow under its one child's rectangle,
// optionally only while a child button is off (or on). Its sizes are given
// for the wrapper's initial height and scale with its height afterwards.

#include "DeclarativeUI/ISmartComponentListener.h"
#include "DeclarativeUI/SmartComponent.h"

#include <memory>
#include <string>

namespace Quilvane::JuceQuilvaneLib
{
namespace DeclarativeUI
{
class SShared;
}

class Shadower : public DeclarativeUI::SmartComponent, public DeclarativeUI::ISmartComponentListener
{
public:
    explicit Shadower(const std::string& name);
    /** Stops listening to the child before it goes with this component. */
    ~Shadower() override;

    /** The widget factory's creation function for "shadower": "radius" (4),
        "off-x" and "off-y" (2), "alpha" (0.4), "clip-shadow" (false) and
        "toggle-mode" (1: while the child button is off; 0 always; other
        values while it is on). */
    static std::unique_ptr<DeclarativeUI::SmartComponent>
    Create(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared);

    /** Makes the sizes relative to the height and listens to the one child;
        throws CException unless there is exactly one. */
    void UpdateAfterChildrenLoading() override;
    /** The component's background, then the shadow of the child's rectangle
        while it is shown. */
    void PaintBackground(juce::Graphics& g) override;

    void OnToggleChanged(DeclarativeUI::SmartComponent* component) override;
    void OnMoved(DeclarativeUI::SmartComponent* component) override;
    void OnResized(DeclarativeUI::SmartComponent* component) override;
    void OnStateChanged(DeclarativeUI::SmartComponent* component, bool showing) override;

    bool IsShown() const { return mShown; }
    /** The radius and offset painted at the current height. */
    int GetPaintedRadius() const;
    juce::Point<int> GetPaintedOffset() const;

    bool mShown = true;
    juce::Point<float> mOffset{2.0f, 2.0f};
    float mRadius = 4.0f;
    float mOpacity = 0.4f;
    bool mClipShadow = false;
    int mToggleMode = 1;

private:
    /** Whether the shadow shows for the child's visibility and toggle state. */
    bool ComputeShown(const DeclarativeUI::SmartComponent& child) const;
    juce::Component* OnlyChild() const;
};
} // namespace Quilvane::JuceQuilvaneLib
