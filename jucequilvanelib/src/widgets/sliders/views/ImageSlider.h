#pragma once
// The film-strip slider ("imageslider"): shows one frame of an image strip
// for the painted value, another strip while hovered, and hit-tests on the
// opaque pixels of the frame shown.

#include "widgets/sliders/common/ISlider.h"

#include <memory>
#include <string>
#include <vector>

namespace Quilvane::MappingTools
{
class TablePotardMapping;
}

namespace Quilvane::JuceQuilvaneLib
{
class ImageSlider : public ISlider
{
public:
    ImageSlider(const std::string& name, const ISliderAttribute& settings,
                DeclarativeUI::IParameterControllerGenerator* generator, const std::vector<unsigned>& paramIds);
    ~ImageSlider() override;

    static std::unique_ptr<DeclarativeUI::SmartComponent>
    Create(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared);

    void SetSpecificAttributes(const rapidxml::xml_node<>* node, DeclarativeUI::SShared& shared) override;
    const DeclarativeUI::AttributesMap& GetAttributesMap() const override;
    void UpdateViewFromModel(int index) override;
    void SetParamIdxToPaint(std::size_t index) override;
    void PaintBackground(juce::Graphics& g) override;
    bool hitTest(int x, int y) override;
    /** Only a change of frame repaints, unless features draw over the frame. */
    bool RepaintsEveryNewValue() const override { return HasPaintingFeatures(); }
    /** One frame of "marker-image" for the value, at the marker's rectangle. */
    void DrawValueMarker(juce::Graphics& g, juce::Colour colour, juce::Colour tint, int paramId,
                         float position) override;

    /** The frame shown, counted from 1 (0 before the first update). */
    int GetCurrentFrame() const { return mCurrentFrame; }
    int GetFrameCount() const { return mImageNb; }
    /** The frame count a strip's file name gives ("knob_64.png": 64); -1 when none. */
    static int FrameCountFromName(const std::string& file);

protected:
    /** Registers the strip that "image" names (required) under the key
        "image"; answers its file name. Throws CException when it is missing or
        not found. */
    std::string DefineStrip(const rapidxml::xml_node<>* node, const rapidxml::xml_node<>* style,
                            DeclarativeUI::SShared& shared);
    void UpdateFrame();
    /** The image stretched to the rectangle, then washed over its opaque
        pixels with the tint, the foreground colour and, when disabled, the
        disabled tint. */
    void DrawImageWithOverlays(juce::Graphics& g, const juce::Image& image, juce::Rectangle<float> area,
                               juce::Colour tint);

    int mImageNb = 1;
    int mCurrentFrame = 0;
    bool mHasHoverImage = false;
    int mMarkerImageNb = 0;
    int mMarkerX = 0;
    int mMarkerY = 0;
    int mMarkerW = 0;
    int mMarkerH = 0;
    /** Bends which frame a value shows ("image-mapping-table"); none when absent. */
    std::unique_ptr<MappingTools::TablePotardMapping> mImageMapping;
};
} // namespace Quilvane::JuceQuilvaneLib
