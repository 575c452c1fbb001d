#pragma once
// The reverb's room drawn as a box in perspective: a front rectangle, a
// smaller back one shifted up and to the right, and the four edges joining
// their corners. The first parameter scales the box from half to the whole
// widget, the second sets the opacity of its fill ("color", mid grey when
// absent). Painted with the 2-D context; a press tells the listeners of a
// click at once.

#include "DeclarativeUI/IViewControlled.h"
#include "DeclarativeUI/SmartComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <rapidxml/rapidxml.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
namespace DeclarativeUI
{
class SShared;
}

class ReverbScreen : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled
{
public:
    /** Reads both bound values; throws CException with fewer than two
        parameters or one without a controller. */
    ReverbScreen(const std::string& name, std::uint32_t colour, DeclarativeUI::IParameterControllerGenerator* generator,
                 const std::vector<unsigned>& paramIds);
    ~ReverbScreen() override;

    /** The widget factory's creator for "reverb-screen": "param" (size,
        then fill) and "color"; throws CException with fewer than two parameters. */
    static std::unique_ptr<DeclarativeUI::SmartComponent>
    Create(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared);

    /** The box; the state look is not painted under it. */
    void PaintBackground(juce::Graphics& g) override;
    /** Reads both bound values again (whichever parameter changed) and repaints. */
    void UpdateViewFromModel(int paramId) override;
    /** A press is the click its listeners hear; the release adds none. */
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;

    /** The box's front and back rectangles for a size and a size value. */
    struct Box
    {
        juce::Rectangle<int> mFront;
        juce::Rectangle<int> mBack;
    };
    static Box BoxOf(int width, int height, float sizeValue);
    /** Both rectangles, then the four edges joining their corners. */
    static juce::Path BoxPath(const Box& box);
    /** The fill's alpha byte: half the fill value, within 0 to 255. */
    static juce::uint8 FillAlpha(float fillValue);

    float GetSizeValue() const { return mSizeValue; }
    float GetFillValue() const { return mFillValue; }

private:
    float mSizeValue = 0.0f;
    float mFillValue = 0.0f;
    std::vector<unsigned> mParamIds;
    std::uint32_t mColour = 0xFF808080u;
};
} // namespace Quilvane::JuceQuilvaneLib
