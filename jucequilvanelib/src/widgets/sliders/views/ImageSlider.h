#pragma once
// The film-strip slider ("imageslider"): shows one frame of an image strip
// for the painted value, another strip while hovered, and hit-tests on the
// opaque pixels of the frame shown.

#include "widgets/sliders/ISlider.h"

#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
class ImageSlider : public ISlider
{
public:
    ImageSlider(const std::string& name, const ISliderAttribute& settings,
                DeclarativeUI::IParameterControllerGenerator* generator, const std::vector<unsigned>& paramIds);

    static std::unique_ptr<DeclarativeUI::SmartComponent>
    Create(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared);

    void SetSpecificAttributes(const rapidxml::xml_node<>* node, DeclarativeUI::SShared& shared) override;
    const DeclarativeUI::AttributesMap& GetAttributesMap() const override;
    void UpdateViewFromModel(int index) override;
    void SetParamIdxToPaint(std::size_t index) override;
    void PaintBackground(juce::Graphics& g) override;
    bool hitTest(int x, int y) override;

    /** The frame shown, counted from 1 (0 before the first update). */
    int GetCurrentFrame() const { return mCurrentFrame; }
    int GetFrameCount() const { return mImageNb; }
    /** The frame count a strip's file name gives ("knob_64.png": 64); -1 when none. */
    static int FrameCountFromName(const std::string& file);

protected:
    void UpdateFrame();

    int mImageNb = 1;
    int mCurrentFrame = 0;
    bool mHasHoverImage = false;
};
} // namespace Quilvane::JuceQuilvaneLib
