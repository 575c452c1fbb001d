#pragma once
// A touch strip on one bipolar parameter: a press and a slide move the
// parameter away from its centre by the distance travelled from the press
// point, the release springs it back to the centre, and a thumb image
// ("image") shows the position while the strip is in use. The press, the
// slide and the return are one host edit.

#include "DeclarativeUI/IViewControlled.h"
#include "DeclarativeUI/SmartComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <rapidxml/rapidxml.hpp>

#include <memory>
#include <string>

namespace Quilvane::JuceQuilvaneLib
{
namespace DeclarativeUI
{
class SShared;
}

class Ribbon : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled, private juce::Timer
{
public:
    /** How long the thumb stays after the value came back to the centre. */
    static constexpr int kHideDelayMs = 1000;

    Ribbon(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator, unsigned paramId);
    ~Ribbon() override;

    /** The widget factory's creator for "ribbon": throws CException without
        a parameter, without "image" and for an image that is not found. */
    static std::unique_ptr<DeclarativeUI::SmartComponent>
    Create(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared);

    /** The value a pointer at x gives for the current press point. */
    float ValueAt(int x) const;
    /** Where the thumb is drawn now. */
    int ThumbX() const;
    bool IsThumbShown() const { return mThumbShown; }
    bool IsHideTimerRunning() const { return isTimerRunning(); }
    /** What the hide timer does when it fires. */
    void HideTimerFired();

    void UpdateViewFromModel(int index) override;
    void PaintBackground(juce::Graphics& g) override;
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;

    int mPressX = -1;

private:
    void timerCallback() override { HideTimerFired(); }
    float Value() const;
    int ThumbWidth();

    bool mThumbShown = false;
    int mThumbX = 0;
    bool mDragging = false;
    bool mPressed = false;
    bool mReturning = false;
    bool mGestureOpen = false;
};
} // namespace Quilvane::JuceQuilvaneLib
