#include "widgets/meters/VuMeterViews.h"

#include "DeclarativeUI/SignalType.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "DeclarativeUI/WidgetFactory.h"
#include "Utils/AColour.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"
#include "widgets/sliders/common/SliderAttributeMaps.h"

#include "CException.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cfloat>
#include <cmath>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
/** The colour's alpha times f, rounded (halves to even), at most 255. */
juce::Colour ScaledAlpha(juce::Colour colour, float f)
{
    const float scaled = std::nearbyint(static_cast<float>(colour.getAlpha()) * f);
    return colour.withAlpha(static_cast<juce::uint8>(std::clamp(scaled, 0.0f, 255.0f)));
}

/** The children named `tag` of the element; of the style node when the element has none. */
std::vector<const rapidxml::xml_node<>*> ChildrenNamed(const rapidxml::xml_node<>* element,
                                                       const rapidxml::xml_node<>* style, const char* tag)
{
    std::vector<const rapidxml::xml_node<>*> found;
    for (const rapidxml::xml_node<>* holder : {element, style})
    {
        if (holder == nullptr)
            continue;
        for (const rapidxml::xml_node<>* child = holder->first_node(tag); child != nullptr;
             child = child->next_sibling(tag))
            found.push_back(child);
        if (!found.empty())
            break;
    }
    return found;
}
} // namespace

std::unique_ptr<DeclarativeUI::SmartComponent>
SoftVuMeter::Create(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared)
{
    auto meter = std::make_unique<SoftVuMeter>(name, shared.mParamGenerator, ReadParamId(element, name, shared));
    meter->SetAttributes(element, shared);
    return meter;
}

const DeclarativeUI::AttributesMap& SoftVuMeter::GetAttributesMap() const
{
    static const DeclarativeUI::AttributesMap map = [this] {
        using namespace SliderMaps;
        DeclarativeUI::AttributesMap built = CopyOf(SmartComponent::GetAttributesMap(), "softvumeter");
        Field(built, "backlight", &SoftVuMeter::mBacklight, 0.0f, true);
        Field(built, "glow", &SoftVuMeter::mGlow, 0.0f, true);
        Field(built, "glow-alpha", &SoftVuMeter::mGlowAlpha, 0.2f, true);
        Field(built, "separation-thickness", &SoftVuMeter::mSeparationThickness, 1.0f, true);
        return built;
    }();
    return map;
}

SoftVuMeter::OptionalColour SoftVuMeter::ReadColour(const rapidxml::xml_node<>* child, float defaultDecibels,
                                                    DeclarativeUI::SShared& shared)
{
    const rapidxml::xml_attribute<>* colour = child->first_attribute("color");
    XMLUtils::RequireAttribute(colour, __FILE__, __LINE__, "color", GetName());
    OptionalColour entry;
    entry.mColour = AColour::GetColourFromAttribute(colour, shared);
    entry.mThreshold = DecibelsToPosition(static_cast<float>(
        XMLUtils::GetDoubleAttributeMax("threshold", child, nullptr, shared, defaultDecibels, DBL_MAX)));
    if (const rapidxml::xml_attribute<>* gradient = child->first_attribute("gradient-color"))
    {
        entry.mGradientColour = AColour::GetColourFromAttribute(gradient, shared);
        entry.mHasGradientColour = true;
    }
    return entry;
}

void SoftVuMeter::SetAttributes(const rapidxml::xml_node<>* element, DeclarativeUI::SShared& shared)
{
    IVuMeter::SetAttributes(element, shared);
    const rapidxml::xml_node<>* style =
        DeclarativeUI::UIBuilderUtils::GetStyleNode(shared, element->first_attribute("predefined-style"));
    const auto number = [&](const char* attribute, float current) {
        return static_cast<float>(
            XMLUtils::GetDoubleAttributeMax(attribute, element, style, shared, static_cast<double>(current), DBL_MAX));
    };
    mBacklight = number("backlight", mBacklight);
    mGlow = number("glow", mGlow);
    mGlowAlpha = number("glow-alpha", mGlowAlpha);
    mSeparationThickness = number("separation-thickness", mSeparationThickness);
    for (const rapidxml::xml_node<>* child : ChildrenNamed(element, style, "optionalcolor"))
        mOptionalColours.push_back(ReadColour(child, 0.0f, shared));
    const std::vector<const rapidxml::xml_node<>*> clipping = ChildrenNamed(element, style, "optionalclippingcolor");
    if (!clipping.empty())
    {
        mClippingColour = ReadColour(clipping.front(), 1.0f, shared);
        mHasClippingColour = true;
    }
    const auto threshold = [this](bool decibels) {
        return DeclarativeUI::SlotFunction<void(double, int)>([this, decibels](double value, int index) {
            if (index < 0 || static_cast<std::size_t>(index) >= mOptionalColours.size())
                return;
            const auto v = static_cast<float>(value);
            mOptionalColours[static_cast<std::size_t>(index)].mThreshold =
                decibels ? DecibelsToPosition(v) : (mVuMapping == 0 ? PpmPosition(v) : v);
        });
    };
    RegisterSlot("SetOptionalColorThresholdDB", DeclarativeUI::e_void_double_int, threshold(true));
    RegisterSlot("SetOptionalColorThreshold", DeclarativeUI::e_void_double_int, threshold(false));
}

bool SoftVuMeter::NeedsRepaint(bool /*isPeak*/, float oldPosition, float newPosition) const
{
    if (newPosition == 0.0f && oldPosition != 0.0f)
        return true;
    const auto length = static_cast<float>(mVertical ? getHeight() : getWidth());
    if (static_cast<int>(oldPosition * length) == static_cast<int>(newPosition * length))
        return false;
    return std::abs(oldPosition - newPosition) > 1e-5f;
}

juce::Colour SoftVuMeter::Lighten(juce::Colour colour) const
{
    const auto channel = [this](juce::uint8 value) {
        return static_cast<juce::uint8>(255.0f - (255.0f - static_cast<float>(value)) / (1.0f + mBacklight));
    };
    return juce::Colour(channel(colour.getRed()), channel(colour.getGreen()), channel(colour.getBlue()),
                        colour.getAlpha());
}

void SoftVuMeter::PaintBackground(juce::Graphics& g)
{
    const float level = std::clamp(mLevel, 0.0f, 1.0f);
    const float peak = std::clamp(mPeak, 0.0f, 1.0f);
    const bool clipping = mHasClippingColour && std::max(level, peak) >= mClippingColour.mThreshold;
    ADrawable& drawable = GetDrawable();
    OptionalColour base;
    base.mColour = drawable.GetForeground().GetColour();
    if (drawable.GetForeground().IsGradientEnabled())
    {
        base.mGradientColour = drawable.GetBackground().GetColour();
        base.mHasGradientColour = true;
    }
    const std::size_t count = mOptionalColours.size();
    // The stretches: 0 to the first threshold in the base colour, then from
    // each threshold to the next in the colour of the one below, the last
    // ending at the level.
    float from = 0.0f;
    for (std::size_t k = 0;; ++k)
    {
        const bool full = k < count && level > mOptionalColours[k].mThreshold;
        const float to = full ? mOptionalColours[k].mThreshold : level;
        const OptionalColour& entry = clipping ? mClippingColour : (k == 0 ? base : mOptionalColours[k - 1]);
        PaintSegment(g, from, to, entry, k == 0);
        if (!full)
            break;
        from = to;
    }
    juce::Colour peakColour = clipping ? mClippingColour.mColour : (mHasPeakColour ? mPeakColour : base.mColour);
    if (count > 0 && peak > mOptionalColours[0].mThreshold)
    {
        if (mHasPeakColour)
            peakColour = mPeakColour;
        else
        {
            std::size_t k = 1;
            while (k < count && peak > mOptionalColours[k].mThreshold)
                ++k;
            peakColour = mOptionalColours[std::min(k, count) - 1].mColour;
        }
    }
    if (!mPeakEnabled || peak <= mLevel)
        return;
    const int W = getWidth();
    const int H = getHeight();
    const float across = 1.0f - 2.0f * mGlow;
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
    if (mVertical)
    {
        h = static_cast<int>(mPeakCursorFraction * static_cast<float>(H));
        const float p = mInvert ? peak : 1.0f - peak;
        y = static_cast<int>(p * static_cast<float>(H)) - h / 2;
        w = static_cast<int>(across * static_cast<float>(W));
        x = (W - w) / 2;
    }
    else
    {
        w = static_cast<int>(mPeakCursorFraction * static_cast<float>(W));
        const float p = mInvert ? 1.0f - peak : peak;
        x = static_cast<int>(p * static_cast<float>(W)) - w / 2;
        h = static_cast<int>(across * static_cast<float>(H));
        y = (H - h) / 2;
    }
    const juce::Rectangle<int> rect(x, y, w, h);
    if (mBacklight > 0.0f)
    {
        const auto fx = static_cast<float>(x);
        const auto fy = static_cast<float>(y);
        juce::ColourGradient gradient(peakColour, fx, fy + static_cast<float>(h), peakColour,
                                      mVertical ? fx + static_cast<float>(w) : fx,
                                      mVertical ? fy + static_cast<float>(h) : fy, false);
        gradient.addColour(0.5, Lighten(peakColour));
        g.setGradientFill(gradient);
    }
    else
        g.setColour(peakColour);
    g.fillRect(rect);
}

void SoftVuMeter::PaintSegment(juce::Graphics& g, float from, float to, const OptionalColour& entry, bool first)
{
    const auto W = static_cast<float>(getWidth());
    const auto H = static_cast<float>(getHeight());
    const bool flipped = mVertical != mInvert;
    const float a = flipped ? 1.0f - from : from;
    const float b = flipped ? 1.0f - to : to;
    const float across = 1.0f - 2.0f * mGlow;
    const juce::Rectangle<float> bar = mVertical ? juce::Rectangle<float>((W - across * W) / 2.0f, 0.0f, across * W, H)
                                                 : juce::Rectangle<float>(0.0f, (H - across * H) / 2.0f, W, across * H);
    const float length = mVertical ? H : W;
    const float s = mSeparationThickness / 2.0f;
    const float p1 = a * length - (first && mVertical ? 0.0f : s);
    const float p2 = b * length + s;
    const float start = std::min(p1, p2);
    const float extent = std::max(p1, p2) - start;
    const juce::Rectangle<float> stretch = mVertical
                                               ? juce::Rectangle<float>(bar.getX(), start, bar.getWidth(), extent)
                                               : juce::Rectangle<float>(start, bar.getY(), extent, bar.getHeight());
    const juce::Colour c = entry.mColour;
    ADrawable& drawable = GetDrawable();
    {
        juce::Graphics::ScopedSaveState saved(g);
        const float corner = drawable.GetCornerRadius();
        if (corner > 0.0f)
        {
            juce::Path rounded;
            rounded.addRoundedRectangle(bar, corner);
            g.reduceClipRegion(rounded);
        }
        if (first)
        {
            g.setColour(drawable.GetBackground().GetColour());
            g.fillRect(bar);
        }
        if (mBacklight > 0.0f)
        {
            juce::ColourGradient gradient(c, stretch.getBottomLeft(), c,
                                          mVertical ? stretch.getBottomRight() : stretch.getTopLeft(), false);
            gradient.addColour(0.5, Lighten(c));
            g.setGradientFill(gradient);
        }
        else if (entry.mHasGradientColour)
        {
            g.setGradientFill(mVertical ? juce::ColourGradient(c, stretch.getTopLeft(), entry.mGradientColour,
                                                               stretch.getBottomLeft(), false)
                                        : juce::ColourGradient(c, stretch.getTopRight(), entry.mGradientColour,
                                                               stretch.getTopLeft(), false));
        }
        else
            g.setColour(c);
        g.fillRect(stretch);
    }
    // The glow band lies outside the rounded clip.
    if (mGlow > 0.0f)
    {
        const juce::Colour glow = ScaledAlpha(c, mGlowAlpha);
        juce::ColourGradient gradient =
            mVertical ? juce::ColourGradient(juce::Colours::transparentBlack, 0.0f, stretch.getBottom(),
                                             juce::Colours::transparentBlack, W, stretch.getBottom(), false)
                      : juce::ColourGradient(juce::Colours::transparentBlack, stretch.getX(), H,
                                             juce::Colours::transparentBlack, stretch.getX(), 0.0f, false);
        gradient.addColour(static_cast<double>(mGlow), glow);
        gradient.addColour(static_cast<double>(1.0f - mGlow), glow);
        g.setGradientFill(gradient);
        g.fillRect(mVertical ? juce::Rectangle<float>(0.0f, stretch.getY(), W, stretch.getHeight())
                             : juce::Rectangle<float>(stretch.getX(), 0.0f, stretch.getWidth(), H));
    }
    drawable.PaintStroke(g);
}

// ---------------------------------------------------------------- image meters

int MeterImages::FrameOf(float level) const
{
    const int j = std::min(mImageCount - 1, static_cast<int>(static_cast<float>(mImageCount) * level));
    return j <= 0 ? 1 : j + 1;
}

int MeterImages::PeakFrameOf(float peak) const
{
    const int k = std::min(mImageCount - 1, static_cast<int>(static_cast<float>(mImageCount) * peak));
    return k <= 0 ? -1 : k - 1;
}

void MeterImages::Load(DeclarativeUI::SmartComponent& meter, const std::string& foreground, std::string peak,
                       int overlap, bool vertical, const char* source)
{
    const std::string name = meter.GetName();
    if (!foreground.empty())
    {
        if (mImageCount > 1 && !meter.GetImages().DefineImage("fg-image", foreground))
            throw CException("Can't find image strip " + foreground + " for vumeter " + name, source, __LINE__);
        if (mImageCount <= 1 && !meter.GetImages().SetImageAttribute("fg-image", foreground))
            throw CException("Can't find image " + foreground + " for vumeter " + name, source, __LINE__);
    }
    if (peak.empty() && mImageCount < 2)
        peak = foreground;
    else if (peak.empty() && !foreground.empty())
    {
        // A strip file's last frame, or the numbered file of the frame count.
        const std::string count = std::to_string(mImageCount);
        const std::size_t dot = foreground.find_last_of('.');
        const std::size_t slash = foreground.find_last_of("/\\");
        const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
        const std::string extension = hasExtension ? foreground.substr(dot) : std::string();
        peak = extension == ".qstr" ? foreground + "[" + count + "]"
                                    : foreground.substr(0, hasExtension ? dot : foreground.size()) + count + extension;
    }
    if (peak.empty())
        return;
    if (meter.GetImages().SetImageAttribute("peak-image", peak))
    {
        mPeakSegments.clear();
        return;
    }
    if (mImageCount < 2 || !meter.GetImages().DefineImage("peak-image", peak))
        throw CException("Can't find image " + peak + " for vumeter " + name, source, __LINE__);
    mPeakSegments.assign(static_cast<std::size_t>(mImageCount - 1), PeakSegment{});
    float sum = 0.0f;
    for (int i = mImageCount - 2; i >= 0; --i)
    {
        const auto frame = static_cast<std::uint32_t>(i + 1);
        PeakSegment& segment = mPeakSegments[static_cast<std::size_t>(i)];
        segment.mImage = meter.GetImages().GetImage("peak-image", frame);
        segment.mStart = sum;
        segment.mLength = segment.mImage.isValid()
                              ? static_cast<float>(vertical ? segment.mImage.getHeight() : segment.mImage.getWidth())
                              : 0.0f;
        sum += segment.mLength - (frame == 1 ? 0.0f : static_cast<float>(overlap));
    }
    if (sum != 0.0f)
        for (PeakSegment& segment : mPeakSegments)
        {
            segment.mStart /= sum;
            segment.mLength /= sum;
        }
}

namespace
{
/** The image drawn into the rectangle from the same part of the image (as a
    fraction of the component's size), the source at least 1 pixel. */
void DrawPart(juce::Graphics& g, const juce::Image& image, juce::Rectangle<int> r, int W, int H, bool atLeastOne)
{
    if (W <= 0 || H <= 0)
        return;
    const int iw = image.getWidth();
    const int ih = image.getHeight();
    int sw = r.getWidth() * iw / W;
    int sh = r.getHeight() * ih / H;
    if (atLeastOne)
    {
        sw = std::max(sw, 1);
        sh = std::max(sh, 1);
    }
    g.drawImage(image, r.getX(), r.getY(), r.getWidth(), r.getHeight(), r.getX() * iw / W, r.getY() * ih / H, sw, sh);
}
} // namespace

void MeterImages::Paint(juce::Graphics& g, DeclarativeUI::SmartComponent& meter, float level, float peak, bool showPeak,
                        bool vertical, bool invert, float peakCursorFraction,
                        const std::function<void(juce::Rectangle<int>, bool)>& fill)
{
    const int W = meter.getWidth();
    const int H = meter.getHeight();
    const float lvl = std::clamp(level, 0.0f, 1.0f);
    const float pk = std::clamp(peak, 0.0f, 1.0f);
    juce::Rectangle<int> bar = meter.getLocalBounds();
    juce::Image image;
    if (mImageCount > 1)
        image = meter.GetImages().GetImage("fg-image", static_cast<std::uint32_t>(mFrame));
    else
    {
        image = meter.GetImages().GetKeyImage("fg-image");
        if (vertical)
        {
            const int h = static_cast<int>(lvl * static_cast<float>(H));
            bar = {0, invert ? 0 : H - h, W, h};
        }
        else
        {
            const int w = static_cast<int>(lvl * static_cast<float>(W));
            bar = {invert ? W - w : 0, 0, w, H};
        }
    }
    if (image.isValid())
    {
        meter.DeclarativeUI::SmartComponent::PaintBackground(g);
        DrawPart(g, image, bar, W, H, false);
    }
    else if (fill)
        fill(bar, false);
    if (!showPeak || pk <= level)
        return;
    if (!mPeakSegments.empty())
    {
        if (mPeakFrame >= 0 && mFrame < mPeakFrame + 2 && static_cast<std::size_t>(mPeakFrame) < mPeakSegments.size())
        {
            const PeakSegment& segment = mPeakSegments[static_cast<std::size_t>(mPeakFrame)];
            const juce::Rectangle<int> at =
                vertical
                    ? juce::Rectangle<int>(0, static_cast<int>(segment.mStart * static_cast<float>(H)), W,
                                           static_cast<int>(std::ceil(segment.mLength * static_cast<float>(H))))
                    : juce::Rectangle<int>(static_cast<int>(segment.mStart * static_cast<float>(W)), 0,
                                           static_cast<int>(std::ceil(segment.mLength * static_cast<float>(W))), H);
            if (segment.mImage.isValid())
                g.drawImage(segment.mImage, at.toFloat());
        }
        return;
    }
    juce::Rectangle<int> cell;
    if (mImageCount < 2)
    {
        if (vertical)
            cell = {0, static_cast<int>((1.0f - pk) * static_cast<float>(H)), W,
                    static_cast<int>(static_cast<float>(H) * peakCursorFraction)};
        else
        {
            const float c = static_cast<float>(W) * peakCursorFraction;
            cell = {static_cast<int>(pk * static_cast<float>(W) - c), 0, static_cast<int>(c), H};
        }
    }
    else
    {
        if (mFrame >= mPeakFrame + 2)
            return;
        const float d = 1.0f / static_cast<float>(mImageCount - 1);
        if (mPeakFrame >= 0)
            cell =
                vertical
                    ? juce::Rectangle<int>(0,
                                           static_cast<int>(std::ceil((1.0f - static_cast<float>(mPeakFrame + 1) * d) *
                                                                      static_cast<float>(H))),
                                           W, static_cast<int>(std::ceil(d * static_cast<float>(H))))
                    : juce::Rectangle<int>(
                          static_cast<int>(std::ceil(static_cast<float>(mPeakFrame) * d * static_cast<float>(W))), 0,
                          static_cast<int>(std::ceil(d * static_cast<float>(W))), H);
    }
    const juce::Image peakImage = meter.GetImages().GetKeyImage("peak-image");
    if (peakImage.isValid())
        DrawPart(g, peakImage, cell, W, H, true);
    else if (fill)
        fill(cell, true);
}

std::unique_ptr<DeclarativeUI::SmartComponent>
ImageVuMeter::Create(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared)
{
    auto meter = std::make_unique<ImageVuMeter>(name, shared.mParamGenerator, ReadParamId(element, name, shared));
    meter->SetAttributes(element, shared);
    return meter;
}

void ImageVuMeter::SetAttributes(const rapidxml::xml_node<>* element, DeclarativeUI::SShared& shared)
{
    IVuMeter::SetAttributes(element, shared);
    const rapidxml::xml_node<>* style =
        DeclarativeUI::UIBuilderUtils::GetStyleNode(shared, element->first_attribute("predefined-style"));
    mImages.mImageCount = XMLUtils::GetIntAttributeMax("image-nb", element, style, shared, 0, INT_MAX);
    const std::string foreground = XMLUtils::GetExpandedAttribute(element, "fg-image", shared, "", style);
    const int overlap = XMLUtils::GetIntAttributeMax("peak-image-overlap", element, style, shared, 0, INT_MAX);
    const std::string peak = XMLUtils::GetExpandedAttribute(element, "peak-image", shared, "", style);
    mImages.Load(*this, foreground, peak, overlap, mVertical, "jucequilvanelib/src/widgets/meters/VuMeterViews");
    // The peak shows with its hold time, whatever the cursor size.
    mPeakEnabled = mPeakHoldTicks > 0;
}

bool ImageVuMeter::NeedsRepaint(bool isPeak, float oldPosition, float newPosition) const
{
    if (mImages.mImageCount >= 2)
        return isPeak ? mImages.PeakFrameOf(oldPosition) != mImages.PeakFrameOf(newPosition)
                      : mImages.FrameOf(oldPosition) != mImages.FrameOf(newPosition);
    return std::abs(oldPosition - newPosition) > 1e-5f;
}

void ImageVuMeter::OnLevelChanged()
{
    if (mImages.mImageCount >= 2)
        mImages.mFrame = mImages.FrameOf(mLevel);
}

void ImageVuMeter::OnPeakChanged()
{
    if (mImages.mImageCount >= 2)
        mImages.mPeakFrame = mImages.PeakFrameOf(mPeak);
}

void ImageVuMeter::PaintBackground(juce::Graphics& g)
{
    mImages.Paint(g, *this, mLevel, mPeak, mPeakEnabled, mVertical, mInvert, mPeakCursorFraction, nullptr);
}

void RegisterVuMeterViews(DeclarativeUI::WidgetRegistry& registry)
{
    registry.Register("softvumeter",
                      {DeclarativeUI::WidgetRegistry::Adapt(&SoftVuMeter::Create), /*clears children*/ true});
    registry.Register("imagevumeter", {DeclarativeUI::WidgetRegistry::Adapt(&ImageVuMeter::Create)});
}
} // namespace Quilvane::JuceQuilvaneLib
