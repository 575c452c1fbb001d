#include "widgets/sliders/views/ImageSlider.h"

#include "DeclarativeUI/ComponentColours.h"

#include "widgets/sliders/common/SliderAttributeMaps.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "Utils/XMLUtils.h"

#include "CException.h"
#include "TablePotardMapping.h"
#include "stlutils.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace Quilvane::JuceQuilvaneLib
{
using Node = rapidxml::xml_node<>;

ImageSlider::ImageSlider(const std::string& name, const ISliderAttribute& settings,
                         DeclarativeUI::IParameterControllerGenerator* generator, const std::vector<unsigned>& paramIds)
    : ISlider(name, settings, generator, paramIds)
{
}

ImageSlider::~ImageSlider() = default;

std::unique_ptr<DeclarativeUI::SmartComponent> ImageSlider::Create(const Node* element, const std::string& name,
                                                                   DeclarativeUI::SShared& shared)
{
    return CreateView<ImageSlider>(element, name, shared);
}

int ImageSlider::FrameCountFromName(const std::string& file)
{
    const std::string stem = stlutils::RemoveExtension(file);
    const std::size_t underscore = stem.rfind('_');
    const std::string part = underscore == std::string::npos ? stem : stem.substr(underscore + 1);
    if (part.empty() || !(part[0] == '-' || part[0] == '+' || std::isdigit(static_cast<unsigned char>(part[0]))))
        return -1;
    char* end = nullptr;
    const long value = std::strtol(part.c_str(), &end, 10);
    if (*end != '\0' || value < INT_MIN || value > INT_MAX)
        return -1;
    return static_cast<int>(value);
}

void ImageSlider::SetSpecificAttributes(const Node* node, DeclarativeUI::SShared& shared)
{
    if (node == nullptr)
        return;
    const Node* style = DeclarativeUI::UIBuilderUtils::GetStyleNode(shared, node->first_attribute("predefined-style"));
    XMLUtils::RequireAttribute(XMLUtils::FindAttributeWithFallback("image", node, style), __FILE__, __LINE__, "image",
                               GetName());
    const std::string file = XMLUtils::GetExpandedAttribute(node, "image", shared, "", style);
    mImageNb = XMLUtils::GetIntAttributeMax("image-nb", node, style, shared, -1, INT_MAX);
    if (mImageNb == -1)
    {
        mImageNb = FrameCountFromName(file);
        if (mImageNb == -1)
            XMLUtils::RequireAttribute(nullptr, __FILE__, __LINE__, "image-nb", GetName());
    }
    DefineStrip(node, style, shared);
    const std::string hover = XMLUtils::GetExpandedAttribute(node, "hover-image", shared, "", style);
    mHasHoverImage = !hover.empty();
    if (mHasHoverImage && !GetImages().DefineImage("hover-image", hover))
        QUILVANE_THROW("Can't find (hover) image strip " + hover + " for slider " + GetName());
    const std::string marker = XMLUtils::GetExpandedAttribute(node, "marker-image", shared, "", style);
    if (!marker.empty())
    {
        mMarkerImageNb = XMLUtils::GetIntAttributeMax("marker-image-nb", node, style, shared, -1, INT_MAX);
        if (mMarkerImageNb == -1)
        {
            mMarkerImageNb = FrameCountFromName(marker);
            if (mMarkerImageNb == -1)
                XMLUtils::RequireAttribute(nullptr, __FILE__, __LINE__, "marker-image-nb", GetName());
        }
        if (!GetImages().DefineImage("marker-image", marker))
            QUILVANE_THROW("Can't find marker image strip " + marker + " for slider " + GetName());
        mMarkerX = XMLUtils::GetIntAttributeMax("marker-x", node, style, shared, 0, INT_MAX);
        mMarkerY = XMLUtils::GetIntAttributeMax("marker-y", node, style, shared, 0, INT_MAX);
        int width = 0;
        int height = 0;
        if (!GetImages().GetFrameSize("marker-image", 1, width, height))
            width = height = 0;
        mMarkerW = XMLUtils::GetIntAttributeMax("marker-w", node, style, shared, width, INT_MAX);
        mMarkerH = XMLUtils::GetIntAttributeMax("marker-h", node, style, shared, height, INT_MAX);
    }
    const std::string table = XMLUtils::GetExpandedAttribute(node, "image-mapping-table", shared, "", style);
    if (!table.empty())
    {
        std::vector<std::string> pieces;
        stlutils::Split(table, pieces, ",", false);
        std::vector<float> points;
        for (const std::string& piece : pieces)
            points.push_back(static_cast<float>(XMLUtils::GetDoubleConstant(piece, shared)));
        mImageMapping = std::make_unique<MappingTools::TablePotardMapping>(points);
        if (points.front() < 0.0f || points.back() > 1.0f)
            QUILVANE_THROW("Can't read attribute image-mapping-table (must be bounded between 0 and 1) for slider " +
                           GetName());
    }
}

std::string ImageSlider::DefineStrip(const Node* node, const Node* style, DeclarativeUI::SShared& shared)
{
    XMLUtils::RequireAttribute(XMLUtils::FindAttributeWithFallback("image", node, style), __FILE__, __LINE__, "image",
                               GetName());
    const std::string file = XMLUtils::GetExpandedAttribute(node, "image", shared, "", style);
    if (!GetImages().DefineImage("image", file))
        QUILVANE_THROW("Can't find image strip " + file + " for slider " + GetName());
    return file;
}

void ImageSlider::UpdateViewFromModel(int index)
{
    ISlider::UpdateViewFromModel(index);
    if (index < 0 || static_cast<std::size_t>(index) == mParamIdxToPaint)
        UpdateFrame();
}

void ImageSlider::SetParamIdxToPaint(std::size_t index)
{
    ISlider::SetParamIdxToPaint(index);
    UpdateFrame();
}

void ImageSlider::UpdateFrame()
{
    if (GetParamController(mParamIdxToPaint) == nullptr)
        return;
    if (mImageNb == 0)
    {
        mCurrentFrame = 1;
        repaint();
        return;
    }
    const float v = std::clamp(mLastPaintedValue, 0.0f, 1.0f);
    int frame = 1;
    if (mImageNb >= 1)
    {
        const float t = mImageMapping != nullptr ? mImageMapping->Map(v) : v;
        int k = static_cast<int>(t * static_cast<float>(mImageNb));
        k = std::min(k, mImageNb - 1);
        frame = std::max(k, 0) + 1;
    }
    if (frame == mCurrentFrame)
        return;
    mCurrentFrame = frame;
    repaint();
}

void ImageSlider::PaintBackground(juce::Graphics& g)
{
    if (mCurrentFrame <= 0)
        return;
    const std::string key = mHasHoverImage && isMouseOver(false) ? "hover-image" : "image";
    const juce::Image& frame = GetImages().GetImage(key, static_cast<std::uint32_t>(mCurrentFrame));
    if (!frame.isValid())
        return;
    g.setColour(juce::Colours::white);
    // The learn tint of the painted parameter, none on a slider that ignores input while disabled.
    const juce::Colour learn = PassesDisabledGate() ? GetPaintedLearnColour() : juce::Colour(0x00FFFFFFu);
    DrawImageWithOverlays(g, frame, getLocalBounds().toFloat(), learn);
}

void ImageSlider::DrawImageWithOverlays(juce::Graphics& g, const juce::Image& image, juce::Rectangle<float> area,
                                        juce::Colour tint)
{
    g.drawImage(image, area);
    const bool disabled = IsDisabledInTree();
    const juce::Colour hover =
        !disabled && isMouseOver(false) ? DeclarativeUI::GetHoverColour(*this) : juce::Colour(0x00000000u);
    for (const juce::Colour wash : {tint, hover, ADrawable::GetForeground().GetColour(),
                                    disabled ? DeclarativeUI::GetDisabledTint(*this) : juce::Colour(0x00000000u)})
    {
        if (wash.getAlpha() == 0)
            continue;
        g.setColour(wash);
        g.drawImage(image, area, juce::RectanglePlacement::stretchToFit, true);
    }
}

void ImageSlider::DrawValueMarker(juce::Graphics& g, juce::Colour colour, juce::Colour tint, int /*paramId*/,
                                  float position)
{
    if (mMarkerImageNb <= 0)
        return;
    g.setColour(colour);
    const int k = std::min(static_cast<int>(static_cast<float>(mMarkerImageNb) * position), mMarkerImageNb - 1);
    const juce::Image& frame = GetImages().GetImage("marker-image", static_cast<std::uint32_t>(std::max(k, 0) + 1));
    if (!frame.isValid())
        return;
    const float s = mInitialHeight > 0 ? static_cast<float>(getHeight()) / static_cast<float>(mInitialHeight) : 1.0f;
    DrawImageWithOverlays(g, frame,
                          juce::Rectangle<float>(std::trunc(static_cast<float>(mMarkerX) * s),
                                                 std::trunc(static_cast<float>(mMarkerY) * s),
                                                 std::trunc(static_cast<float>(mMarkerW) * s),
                                                 std::trunc(static_cast<float>(mMarkerH) * s)),
                          tint);
}

bool ImageSlider::hitTest(int x, int y)
{
    if (!juce::Component::hitTest(x, y) || mCurrentFrame <= 0 || getWidth() <= 0 || getHeight() <= 0)
        return juce::Component::hitTest(x, y);
    const juce::Image& frame = GetImages().GetImage("image", static_cast<std::uint32_t>(mCurrentFrame));
    if (!frame.isValid())
        return true;
    const int px = x * frame.getWidth() / getWidth();
    const int py = y * frame.getHeight() / getHeight();
    return frame.getPixelAt(px, py).getAlpha() >= 64;
}
const DeclarativeUI::AttributesMap& ImageSlider::GetAttributesMap() const
{
    static const DeclarativeUI::AttributesMap map = [this] {
        using namespace SliderMaps;
        AttributesMap built = CopyOf(ISlider::GetAttributesMap(), "imageslider");
        Field(built, "image-nb", &ImageSlider::mImageNb, 1, true);
        Field(built, "marker-image-nb", &ImageSlider::mMarkerImageNb, 0, true);
        Field(built, "marker-x", &ImageSlider::mMarkerX, 0, true);
        Field(built, "marker-y", &ImageSlider::mMarkerY, 0, true);
        Field(built, "marker-w", &ImageSlider::mMarkerW, 0, true);
        Field(built, "marker-h", &ImageSlider::mMarkerH, 0, true);
        return built;
    }();
    return map;
}
} // namespace Quilvane::JuceQuilvaneLib
