#pragma once
// The sample/granular oscillator's large waveform display: the sample held
// in one slot of the shared sample memory as a filled outline, the part
// outside the trimmed region dimmed, the loop region with its crossfade
// ramp, the start-position marker, and the positions of the grains the
// engine reports (a data parameter of 164 bytes: a count, then 20 slots and
// 20 positions). A horizontal drag moves the start position (600 pixels
// over the visible width) as one host gesture; the visible range follows the
// "NewZoom" slot and the view tells its zoom and the sample's length by
// signals.
//
// Everything is computed on the message thread (the outlines only when the
// sample, the zoom or the size changed) and handed to the render thread as a
// published frame; the render pass reads nothing else.

#include "chromaly_shared/gui/ValueDrag.h"

#include "DeclarativeUI/IViewControlled.h"
#include "DeclarativeUI/SampleMemory.h"
#include "DeclarativeUI/Signals.h"
#include "DeclarativeUI/SmartComponent.h"
#include "Utils/PublishedFrame.h"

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
/** The grains the engine reports for a synth part, as the sample views read them. */
struct GrainFeedback
{
    static constexpr std::uint32_t kMaxGrains = 20;
    static constexpr std::size_t kSize = 4 + 2 * kMaxGrains * sizeof(float);
    std::uint32_t mCount = 0;
    std::array<float, kMaxGrains> mSlots{};
    std::array<float, kMaxGrains> mPositions{};
    /** Reads a block of kSize bytes (false for another size); a count
        above 20 is read as 20, a negative one as 0. */
    bool Read(const std::string& block);
};

class ChromalySampleView : public DeclarativeUI::SmartComponent,
                           public DeclarativeUI::MultiSampleMemory::Listener,
                           public DeclarativeUI::IViewControlled
{
public:
    enum Slot : std::uint32_t
    {
        kTrimStart,
        kTrimEnd,
        kLoopStart,
        kLoopEnd,
        kLoopOn,
        kLoopCrossfade,
        kLoopMode,
        kStartPos,
        kStartPosControl,
        kEditMode,
        kGrainsFeedback,
        kReverse,
        kGranularOn,
        kSlotCount
    };

    struct Geometry
    {
        std::array<std::vector<float>, 2> mOutlines;
        std::array<float, 4> mLoopRect{};
        std::array<float, 8> mCrossfade{};
        bool mHasCrossfade = false;
        float mTrimX = 0.0f;
        float mTrimW = 0.0f;
        float mStartMarkerX = -1.0f;
        std::array<float, GrainFeedback::kMaxGrains> mGrainX{};
        std::uint32_t mGrains = 0;
        float mLoopAlpha = 0.0f;
        bool mLoopShown = false;
        juce::Colour mWaveColour;
        juce::Colour mMarkerColour;
        float mWidth = 0.0f;
        float mHeight = 0.0f;
        float mBandTop = 0.0f;
        float mBandHeight = 0.0f;
        float mScale = 1.0f;
    };

    /** "sgsampleview": "param" declarations titled by slot name, "listen-slot", "marker-color". */
    static std::unique_ptr<DeclarativeUI::SmartComponent> Create(const rapidxml::xml_node<>* element,
                                                                 const std::string& name,
                                                                 DeclarativeUI::ISampleMemory* memory,
                                                                 DeclarativeUI::SShared& shared);

    ChromalySampleView(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                       const std::vector<unsigned>& ids, const std::vector<std::string>& names,
                       DeclarativeUI::MultiSampleMemory* memory, std::int64_t slot);
    ~ChromalySampleView() override;

    static const std::array<const char*, kSlotCount>& SlotNames();

    void UpdateAfterChildrenLoading() override;
    void LayoutChildren() override;
    void resized() override;
    void UpdateViewFromModel(int index) override;
    void PaintBackground(juce::Graphics& g) override;
    void RenderOpenGLWithinParentContext() override;
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void OnSampleChanged(std::int64_t slot) override;
    void OnMemoryDeleted() override {}

    void NewZoom(double width, double start);
    void SetMarkerColour(juce::Colour colour);

    double GetVisibleStart() const { return mVisibleStart; }
    double GetVisibleEnd() const { return mVisibleEnd; }
    float GetPeakGain() const { return mPeakGain; }
    /** The geometry last computed (the render pass draws its published copy). */
    const Geometry& GetGeometry() const { return mComputed; }
    std::uint32_t GetGrainCount() const { return mGrains.mCount; }

private:
    const DeclarativeUI::IParameterController* Controller(Slot slot) const;
    float Value(Slot slot) const;
    void ResetZoom();
    void BuildOutlines();
    void BuildOverlays();
    void Publish();

    std::array<int, kSlotCount> mSlots{};
    float mBandTop = 0.0f;
    float mBandHeight = 0.0f;
    double mVisibleStart = 0.0;
    double mVisibleEnd = 1.0;
    float mPeakGain = 1.0f;
    bool mZoomNotifyPending = true;
    float mTrimStart = 0.0f;
    float mTrimEnd = 1.0f;
    float mLoopStart = 0.0f;
    float mLoopEnd = 0.0f;
    float mLoopCrossfade = 0.0f;
    bool mLoopMode = false;
    bool mLoopOn = false;
    float mStartPos = -1.0f;
    int mEditMode = 0;
    bool mReverse = false;
    bool mGranularOn = false;
    GrainFeedback mGrains;
    juce::Colour mMarkerColour{0xffffffffu};
    Geometry mComputed;
    ValueDrag mDrag;
    PublishedFrame<Geometry> mGeometry;
    DeclarativeUI::SignalOf<void(double, double)> mZoomChanged;
    DeclarativeUI::SignalOf<void(double)> mLengthChanged;
    DeclarativeUI::SignalOf<void(int)> mSampleLength;
    DeclarativeUI::SignalOf<void(double, double)> mSampleLengthAndSR;
    DeclarativeUI::SignalOf<void()> mClickOnEmptyWaveform;
};
} // namespace Quilvane::JuceQuilvaneLib::ChromalyShared
