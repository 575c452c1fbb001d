#pragma once
// One cycle of a synth part's wavetable oscillator as it sounds: the frame at
// the played table position (morphed between neighbours when morph is on),
// read through the oscillator's phase modulations (frequency and phase
// modulation, phase distortion) and wave folding driven by a simulated
// modulation oscillator, drawn with OpenGL as a glowing curve. The wavetable
// file is named by a data parameter; a vertical drag moves the table
// position, 600 pixels over its range.
//
// The geometry is computed on the message thread when a parameter or the
// layout changes and handed to the render thread as a published frame, so
// the render pass only draws finished vertex lists.

#include "chromaly_shared/gui/ValueDrag.h"
#include "chromaly_shared/gui/WavetableFrames.h"

#include "DeclarativeUI/IViewControlled.h"
#include "DeclarativeUI/SignalType.h"
#include "DeclarativeUI/SmartComponent.h"
#include "Utils/PublishedFrame.h"

#include "HarmonicMapping.h"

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
class WaveTableViewer : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled
{
public:
    /** The parameter names the viewer binds, in slot order. */
    enum Slot : std::uint32_t
    {
        kPath,
        kModOscShape,
        kModOscTuning,
        kModOscCoarse,
        kModOscFreq,
        kModOscFine,
        kPosition,
        kPlayedPosition,
        kMorph,
        kCoarse,
        kFine,
        kFreqMod,
        kFmType,
        kPhaseMod,
        kPhaseDist,
        kPhaseDistMod,
        kPhaseDistTarget,
        kFold,
        kFoldMod,
        kFoldShape,
        kSlotCount
    };
    static const std::array<const char*, kSlotCount>& SlotNames();

    /** "wtviewer": the "param" declarations with their titles as slot names. */
    static std::unique_ptr<DeclarativeUI::SmartComponent>
    Create(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared);

    WaveTableViewer(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                    const std::vector<unsigned>& ids, const std::vector<std::string>& names);
    ~WaveTableViewer() override;

    void UpdateAfterChildrenLoading() override;
    void LayoutChildren() override;
    /** A new size lays the view out again. */
    void resized() override;
    void UpdateViewFromModel(int index) override;
    void PaintBackground(juce::Graphics& g) override;
    void RenderOpenGLWithinParentContext() override;
    /** A change of the look publishes the geometry again, in the new colour. */
    void OnDrawableChanged(IDrawable& changed) override;
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;

    /** The displayed curve: one y per pixel column, in the drawing band's
        units (-1..1 before scaling), as last computed. */
    const std::vector<float>& GetCurve() const { return mCurve; }
    std::uint32_t GetFrameCount() const { return mFrames.GetFrameCount(); }
    float GetFramePosition() const { return mFramePosition; }
    /** Recomputes what is dirty and publishes the geometry (done after every
        change; public for the tests and benchmarks). */
    void Refresh();

    /** What the render thread draws. */
    struct Geometry
    {
        std::vector<float> mStroke;
        std::vector<float> mFill;
        float mWidth = 0.0f;
        float mHeight = 0.0f;
        float mBottom = 0.0f;
        float mBand = 0.0f;
        /** The foreground colour, read on the message thread. */
        juce::Colour mColour;
        bool mValid = false;
    };

private:
    float Normalised(Slot slot) const;
    float Plain(Slot slot) const;
    int StepIndex(Slot slot) const;
    bool Inverted(Slot slot) const;
    bool Bound(Slot slot) const { return mSlots[slot] >= 0; }
    void LoadWavetable();
    void ReadPlayedPosition();
    void UpdateModOscRatio();
    void ComputeModOsc();
    void ComputePositions();
    void ComputeWave();
    void RepaintBand();

    std::array<int, kSlotCount> mSlots{};
    WavetableFrames mFrames;
    std::string mRequestedPath;
    DeclarativeUI::SignalOf<void()> mLoadingFailed;

    std::uint32_t mPoints = 0;
    /** The frames resampled to the display width, frame-major. */
    std::vector<float> mDisplay;
    std::vector<float> mModBuffer;
    std::vector<float> mPositions;
    std::vector<float> mCurve;
    bool mWaveDirty = true;
    bool mModDirty = true;
    bool mModOscDirty = true;

    std::uint32_t mModShape = 0;
    std::uint32_t mModTuning = 0;
    float mModRelative = 1.0f;
    float mModRatio = 1.0f;
    float mModSmoothing = 1.0f;
    float mRatio = 1.0f;

    float mFramePosition = 0.0f;
    bool mMorph = false;
    float mFreqMod = 0.0f;
    int mFmType = 0;
    float mPhaseMod = 0.0f;
    float mPhaseDist = 0.0f;
    float mPhaseDistMod = 0.0f;
    std::uint32_t mPhaseDistCurve = 0;
    bool mPhaseDistOn = false;
    float mFold = 0.0f;
    float mFoldMod = 0.0f;
    std::uint32_t mFoldShape = 0;
    MappingTools::HarmonicMapping mFmMapping{64.0f};

    float mBottom = 0.0f;
    float mBand = 1.0f;
    ValueDrag mDrag;
    std::vector<juce::Point<float>> mPointScratch;
    PublishedFrame<Geometry> mGeometry;
};
} // namespace Quilvane::JuceQuilvaneLib::ChromalyShared
