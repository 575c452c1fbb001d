#include "widgets/sliders/views/ImageTextSlider.h"

#include "NumberText.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "Utils/XMLUtils.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>

namespace Quilvane::JuceQuilvaneLib
{
using Node = rapidxml::xml_node<>;

std::unique_ptr<DeclarativeUI::SmartComponent> ImageTextSlider::Create(const Node* element, const std::string& name,
                                                                       DeclarativeUI::SShared& shared)
{
    return CreateView<ImageTextSlider>(element, name, shared);
}

void ImageTextSlider::SetSpecificAttributes(const Node* node, DeclarativeUI::SShared& shared)
{
    if (node == nullptr)
        return;
    const Node* style = DeclarativeUI::UIBuilderUtils::GetStyleNode(shared, node->first_attribute("predefined-style"));
    DefineStrip(node, style, shared);
    mImageNb = 1;
    // The hit test reads the alpha of the shown frame: here the glyph of "0"
    // stretched over the slider.
    mCurrentFrame = 1;
    mImageHorizontalSpacing = static_cast<float>(XMLUtils::GetDoubleAttributeMax(
        "image-horizontal-spacing", node, style, shared, mImageHorizontalSpacing, FLT_MAX));
    mNbDigits = static_cast<std::size_t>(std::max(
        0, XMLUtils::GetIntAttributeMax("nb-digits", node, style, shared, static_cast<int>(mNbDigits), INT_MAX)));
    mSignedDigits = XMLUtils::GetBoolAttribute("signed-digits", node, style, shared, mSignedDigits);
    mDisplayZeroWithMinusSign =
        XMLUtils::GetBoolAttribute("display-zero-with-minus-sign", node, style, shared, mDisplayZeroWithMinusSign);
    mFloatPrecision = XMLUtils::GetIntAttributeMax("float-precision", node, style, shared, mFloatPrecision, INT_MAX);
}

void ImageTextSlider::UpdateCursor()
{
    setMouseCursor(PassesDisabledGate() ? juce::MouseCursor::UpDownResizeCursor : juce::MouseCursor::NormalCursor);
}

void ImageTextSlider::UpdateAfterChildrenLoading()
{
    UpdateCursor();
    int width = 0;
    int height = 0;
    if (GetImages().GetFrameSize("image", static_cast<std::uint32_t>(kMinusFrame), width, height) && getHeight() > 0)
        mGlyphHeightRatio = static_cast<float>(height) / static_cast<float>(getHeight());
}

void ImageTextSlider::enablementChanged()
{
    UpdateCursor();
    repaint();
}

void ImageTextSlider::UpdateViewFromModel(int index)
{
    ISlider::UpdateViewFromModel(index);
    if (index < 0 || static_cast<std::size_t>(index) == mParamIdxToPaint)
        repaint();
}

ImageTextSlider::GlyphRow ImageTextSlider::GlyphsOf(double value, const std::string* name) const
{
    GlyphRow row;
    const std::size_t places = mNbDigits - (mSignedDigits ? 1 : 0);
    std::string s;
    bool zero = false;
    bool pointShown = false;
    int pointIndex = -1;
    if (name != nullptr)
    {
        s = *name;
        zero = s == "0";
    }
    else
    {
        double m = mSignedDigits ? value : std::fabs(value);
        zero = m == 0.0;
        s = Quilvane::FormatFixed(m);
        const std::size_t p = s.find('.');
        pointShown = p < mNbDigits;
        const long digits = static_cast<long>(p) - (m < 0.0 ? 1 : 0);
        const long decimals = mFloatPrecision > 0 ? mFloatPrecision : static_cast<long>(places) - digits;
        const double scale = std::pow(10.0, static_cast<double>(decimals));
        const double r = std::round(m * scale) / scale;
        s = Quilvane::FormatFixed(r);
        if (pointShown && p < s.size())
            s.erase(p, 1);
        const long keep = decimals + digits;
        if (r == 0.0)
            s = std::string(static_cast<std::size_t>(std::max(keep, 0L)), '0');
        else if (r > 0.0)
            s = s.substr(0, static_cast<std::size_t>(std::max(keep, 0L)));
        else
            s = s.substr(0, static_cast<std::size_t>(std::max(keep + 1, 0L)));
        if (digits < static_cast<long>(places))
            pointIndex = static_cast<int>(static_cast<long>(mNbDigits) - decimals);
        else
            pointShown = false;
    }
    if (s.empty() || mNbDigits == 0)
        return row;
    if (zero && mDisplayZeroWithMinusSign)
    {
        row.mFrames.assign(mNbDigits, kBlankFrame);
        row.mFrames[mNbDigits / 2] = kMinusFrame;
        return row;
    }
    const bool negative = mSignedDigits && s[0] == '-';
    std::vector<int> glyphs;
    for (std::size_t index = negative ? 1 : 0; index < s.size() && glyphs.size() < places; ++index)
        glyphs.push_back(static_cast<int>(static_cast<unsigned char>(s[index])) - 47);
    if (negative)
        glyphs.insert(glyphs.begin(), kMinusFrame);
    while (glyphs.size() < mNbDigits)
        glyphs.insert(glyphs.begin(), kBlankFrame);
    row.mFrames = glyphs;
    if (pointShown)
        row.mPointIndex = pointIndex;
    return row;
}

ImageTextSlider::GlyphRow ImageTextSlider::GetGlyphRow()
{
    DeclarativeUI::IParameterController* controller = GetParamController(mParamIdxToPaint);
    if (controller == nullptr)
        return {};
    const std::vector<std::string> names = controller->GetValueNames();
    if (!names.empty())
    {
        const std::size_t item = static_cast<std::size_t>(controller->GetDiscreteIndex());
        return item < names.size() ? GlyphsOf(0.0, &names[item]) : GlyphRow{};
    }
    const int paramId = static_cast<int>(controller->GetParamId());
    return GlyphsOf(MapPosition(GetEffectiveMapping(paramId), controller->GetNormalizedValue()), nullptr);
}

void ImageTextSlider::PaintBackground(juce::Graphics& g)
{
    const GlyphRow row = GetGlyphRow();
    const int width = getWidth();
    const int height = getHeight();
    const int x0 = static_cast<int>(static_cast<float>(width) * 0.5f * (1.0f - mImageHorizontalSpacing));
    const int span = static_cast<int>(mImageHorizontalSpacing * static_cast<float>(width));
    const int glyphHeight = static_cast<int>(mGlyphHeightRatio * static_cast<float>(height));
    const int y = (height - glyphHeight) / 2;
    const int count = static_cast<int>(mNbDigits);
    for (int index = 0; index < static_cast<int>(row.mFrames.size()); ++index)
    {
        const juce::Image& glyph =
            GetImages().GetImage("image", static_cast<std::uint32_t>(std::max(row.mFrames[index], 0)));
        if (!glyph.isValid() || glyph.getHeight() <= 0)
            continue;
        const int glyphWidth = glyphHeight * glyph.getWidth() / glyph.getHeight();
        const int x = count > 1 ? x0 + index * (span - glyphWidth) / (count - 1) : x0 + (span - glyphWidth) / 2;
        g.drawImage(glyph, juce::Rectangle<float>(static_cast<float>(x), static_cast<float>(y),
                                                  static_cast<float>(glyphWidth), static_cast<float>(glyphHeight)));
    }
    if (row.mPointIndex >= 0 && row.mPointIndex < count)
    {
        const juce::Image& point = GetImages().GetImage("image", static_cast<std::uint32_t>(kPointFrame));
        if (point.isValid() && point.getHeight() > 0)
        {
            const int ph = static_cast<int>(static_cast<float>(height) * mGlyphHeightRatio);
            const int pw = ph * point.getWidth() / point.getHeight();
            g.drawImage(point, juce::Rectangle<float>(static_cast<float>(x0 + span * row.mPointIndex / count - pw / 2),
                                                      static_cast<float>((height - ph) / 2), static_cast<float>(pw),
                                                      static_cast<float>(ph)));
        }
    }
}
} // namespace Quilvane::JuceQuilvaneLib
