#pragma once
// The slider that writes its value with digit glyphs taken from an image
// strip ("imagetextslider"), like a segment display: frames 1 to 10 are the
// digits, 11 the minus sign, 12 a blank place and 13 the decimal point.

#include "widgets/sliders/views/ImageSlider.h"

#include <cstddef>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
class ImageTextSlider : public ImageSlider
{
public:
    /** The glyph frames of a value and where its point goes (-1: none). */
    struct GlyphRow
    {
        std::vector<int> mFrames;
        int mPointIndex = -1;
    };

    using ImageSlider::ImageSlider;

    static std::unique_ptr<DeclarativeUI::SmartComponent>
    Create(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared);

    void SetSpecificAttributes(const rapidxml::xml_node<>* node, DeclarativeUI::SShared& shared) override;
    void UpdateAfterChildrenLoading() override;
    void UpdateViewFromModel(int index) override;
    void enablementChanged() override;
    void PaintBackground(juce::Graphics& g) override;

    /** The glyph row of the painted parameter's current value. */
    GlyphRow GetGlyphRow();
    /** The glyph row of a displayed value (or of a value name when given). */
    GlyphRow GlyphsOf(double value, const std::string* name) const;

    static constexpr int kMinusFrame = 11;
    static constexpr int kBlankFrame = 12;
    static constexpr int kPointFrame = 13;

private:
    void UpdateCursor();

    float mGlyphHeightRatio = 1.0f;
    float mImageHorizontalSpacing = 0.85f;
    bool mSignedDigits = true;
    bool mDisplayZeroWithMinusSign = true;
    int mFloatPrecision = 0;
    std::size_t mNbDigits = 3;
};
} // namespace Quilvane::JuceQuilvaneLib
