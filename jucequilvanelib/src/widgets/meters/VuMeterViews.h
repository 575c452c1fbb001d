#pragma once
// "softvumeter": the level meter drawn with vector graphics. Its bar is split
// into coloured stretches at dB thresholds ("optionalcolor" children), turns
// wholly to a clipping colour ("optionalclippingcolor") at its threshold, can
// light each stretch with a backlight gradient and a translucent glow, and
// shows the held peak as a cursor.

#include "widgets/meters/IVuMeter.h"

#include <functional>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
namespace DeclarativeUI
{
class WidgetRegistry;
}

class SoftVuMeter : public IVuMeter
{
public:
    struct OptionalColour
    {
        float mThreshold = 0.0f;
        juce::Colour mColour{0x00000000u};
        juce::Colour mGradientColour{0x00000000u};
        bool mHasGradientColour = false;
    };

    using IVuMeter::IVuMeter;

    static std::unique_ptr<DeclarativeUI::SmartComponent>
    Create(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared);

    const DeclarativeUI::AttributesMap& GetAttributesMap() const override;
    void SetAttributes(const rapidxml::xml_node<>* element, DeclarativeUI::SShared& shared) override;
    void paint(juce::Graphics& g) override { PaintBackground(g); }

    std::vector<OptionalColour> mOptionalColours;
    OptionalColour mClippingColour;
    bool mHasClippingColour = false;
    float mBacklight = 0.0f;
    float mGlow = 0.0f;
    float mGlowAlpha = 0.2f;
    float mSeparationThickness = 1.0f;

protected:
    bool NeedsRepaint(bool isPeak, float oldPosition, float newPosition) const override;
    void PaintBackground(juce::Graphics& g) override;

private:
    OptionalColour ReadColour(const rapidxml::xml_node<>* child, float defaultDecibels, DeclarativeUI::SShared& shared);
    void PaintSegment(juce::Graphics& g, float from, float to, const OptionalColour& entry, bool first);
    juce::Colour Lighten(juce::Colour colour) const;
};

/** One frame of a peak-segment strip: its image and its place along the
    meter as fractions of the length, counted from the far end (the top of a
    vertical meter, the left of a horizontal one). */
struct PeakSegment
{
    juce::Image mImage;
    float mStart = 0.0f;
    float mLength = 0.0f;
};

/** What the image meters ("imagevumeter", "vumeter") draw from: the
    foreground image (revealed with the level) or strip (a frame per level),
    and the peak as a cursor image, a cell of a peak image or a segment. */
struct MeterImages
{
    int mImageCount = 0;
    int mFrame = 1;
    std::vector<PeakSegment> mPeakSegments;
    int mPeakFrame = -1;

    /** The strip frame (from 1) that shows a level position. */
    int FrameOf(float level) const;
    /** The peak cell or segment of a peak position (-1 for none). */
    int PeakFrameOf(float peak) const;
    /** Registers the foreground and peak images of the files on the
        component (the peak file defaults from the foreground's); throws
        CException naming the file and the meter when one is missing. */
    void Load(DeclarativeUI::SmartComponent& meter, const std::string& foreground, std::string peak, int overlap,
              bool vertical, const char* source);
    /** The foreground, then the peak when `showPeak`; `fill` paints a part
        that has no image (null: left unpainted). */
    void Paint(juce::Graphics& g, DeclarativeUI::SmartComponent& meter, float level, float peak, bool showPeak,
               bool vertical, bool invert, float peakCursorFraction,
               const std::function<void(juce::Rectangle<int>, bool isPeak)>& fill);
};

/** "imagevumeter": the level of IVuMeter drawn with the skin's images. */
class ImageVuMeter : public IVuMeter
{
public:
    using IVuMeter::IVuMeter;

    static std::unique_ptr<DeclarativeUI::SmartComponent>
    Create(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared);

    void SetAttributes(const rapidxml::xml_node<>* element, DeclarativeUI::SShared& shared) override;
    void paint(juce::Graphics& g) override { PaintBackground(g); }

    MeterImages mImages;

protected:
    bool NeedsRepaint(bool isPeak, float oldPosition, float newPosition) const override;
    void OnLevelChanged() override;
    void OnPeakChanged() override;
    void PaintBackground(juce::Graphics& g) override;
};

/** Registers "softvumeter" and "imagevumeter". */
void RegisterVuMeterViews(DeclarativeUI::WidgetRegistry& registry);
} // namespace Quilvane::JuceQuilvaneLib
