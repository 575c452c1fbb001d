#pragma once
// The harmonic oscillator's partials as a spectrum: one thin bar per partial
// on a logarithmic frequency axis, its two amplitudes above and below a
// centre line on a -60 dB to 0 dB scale, and a translucent window over the
// partials the oscillator's current effect acts on. The engine reports the
// partials through a data parameter (512 records of frequency and two
// amplitudes); when it falls silent the bars fade out over 20 ticks of 33 ms.
//
// The quads are computed on the message thread whenever the data, the window
// or the fade changes and handed to the render thread as a published frame
// of fixed size, so the render pass only draws a finished vertex array.

#include "DeclarativeUI/IViewControlled.h"
#include "DeclarativeUI/SmartComponent.h"
#include "Utils/PublishedFrame.h"

#include <juce_events/juce_events.h>
#include <rapidxml/rapidxml.hpp>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
{
class SShared;
}

namespace Quilvane::JuceQuilvaneLib::ChromalyShared
{
class HarmonicOscViewer : public DeclarativeUI::SmartComponent,
                          public DeclarativeUI::IViewControlled,
                          public juce::Timer
{
public:
    enum Role : std::uint32_t
    {
        kFeedback,
        kStream,
        kEffectMode,
        kWindowPos,
        kWindowSize,
        kClusterPos,
        kClusterSize,
        kShepardPos,
        kShepardSize,
        kPartialCount,
        kLimit,
        kRoleCount
    };
    static constexpr std::uint32_t kPartials = 512;
    static constexpr std::size_t kBlockSize = kPartials * 3 * sizeof(float);
    /** Centre line, two bars per partial and the window's bands. */
    static constexpr std::uint32_t kMaxQuads = 1 + 2 * kPartials + 8;

    struct Partial
    {
        float frequency;
        float upper;
        float lower;
    };
    using Spectrum = std::array<Partial, kPartials>;

    /** A finished picture: quads of four (x, y) corners with their RGBA bytes. */
    struct Frame
    {
        std::array<float, kMaxQuads * 4 * 2> mPositions{};
        std::array<std::uint8_t, kMaxQuads * 4 * 4> mColours{};
        std::uint32_t mQuads = 0;
        float mWidth = 0.0f;
        float mHeight = 0.0f;
    };

    /** "harmviewer": its "param" declarations titled by role name. */
    static std::unique_ptr<DeclarativeUI::SmartComponent>
    Create(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared);

    HarmonicOscViewer(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                      const std::vector<unsigned>& ids, const std::vector<std::string>& names);
    ~HarmonicOscViewer() override;

    static const std::array<const char*, kRoleCount>& RoleNames();

    void UpdateAfterChildrenLoading() override;
    void LayoutChildren() override;
    void resized() override;
    void UpdateViewFromModel(int index) override;
    void PaintBackground(juce::Graphics& g) override;
    void RenderOpenGLWithinParentContext() override;
    void timerCallback() override;
    bool RegisterSlotImpl(const std::string& name) override;

    void SetMinFrequency(float frequency);
    void SetMaxFrequency(float frequency);
    void SetBarColour(juce::Colour colour);
    void SetSelectedBarColour(juce::Colour colour);
    /** The slot "SetBarColor": a hexadecimal ARGB text; any other text gives transparent white. */
    void SetBarColourText(const std::string& text);

    /** x of a frequency on the axis. */
    float X(float frequency) const;
    /** The fast base-2 logarithm the axis is built on. */
    static float FastLog2(float x);
    float GetFadeAmount() const { return mFadeAmount; }
    bool IsFading() const { return mFading; }
    float GetWindowStart() const { return mWindowStart; }
    float GetWindowEnd() const { return mWindowEnd; }
    std::int32_t GetPartialCount() const { return mPartialCount; }
    juce::Colour GetBarColour() const { return mBarColour; }
    /** The level a linear amplitude is drawn at, 0..1. */
    static float Level(float amplitude);
    /** One more step of the fade (the timer's tick). */
    void AdvanceFade();

private:
    const DeclarativeUI::IParameterController* Controller(Role role) const;
    float PlainValue(Role role) const;
    int Step(Role role) const;
    void TakeFeedback();
    void Publish();

    std::array<int, kRoleCount> mRoles{};
    bool mFading = false;
    float mFadeAmount = 0.0f;
    Spectrum mShown{};
    float mPixelsPerDecade = 1.0f;
    float mAxisOffset = 1.0f;
    float mMinFrequency = 1.0f;
    float mMaxFrequency = 22050.0f;
    float mWindowStart = 0.0f;
    float mWindowEnd = 0.0f;
    std::int32_t mPartialCount = 0;
    /** The size of the data block last taken (the bars are drawn only for a valid one). */
    std::size_t mBlockSize = 0;
    juce::Colour mBarColour{0xffffffffu};
    juce::Colour mSelectedBarColour{0xffffffffu};
    PublishedFrame<Frame> mFrames;
};
} // namespace Quilvane::JuceQuilvaneLib::ChromalyShared
