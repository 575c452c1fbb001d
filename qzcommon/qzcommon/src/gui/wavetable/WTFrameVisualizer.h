#pragma once
// "wt-frame-visualizer": one frame of a wavetable held in a slot of a sample
// memory, drawn as a curve with OpenGL in its ancestor's pass, filled to the
// centre line (or the bottom edge) plainly or in a gradient. "wt-pos" picks
// the frame; with "morph" the two frames around the position are blended. A
// vertical drag edits "wt-pos-cont", 600 pixels across its range.
//
// Threads: the message thread resamples the slot's frames (2048 values each)
// to one value per curve point whenever the slot's content or the layout
// changes, and publishes a finished frame set with the values it draws from;
// the render thread takes the latest and rebuilds its vertices only when
// they moved. Neither ever sees the other's half-written frames.

#include "DeclarativeUI/ComponentFXStack.h"
#include "DeclarativeUI/IViewControlledWithParamList.h"
#include "DeclarativeUI/ParameterNodes.h"
#include "DeclarativeUI/SampleMemory.h"
#include "DeclarativeUI/SmartComponent.h"
#include "Utils/PublishedFrame.h"
#include "graphics/KeptPicture.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <rapidxml/rapidxml.hpp>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib::QzCommon
{
class WTFrameVisualizer : public DeclarativeUI::SmartComponent,
                          public DeclarativeUI::IViewControlledWithParamList,
                          public DeclarativeUI::MultiSampleMemory::Listener
{
public:
    static const std::string kTag;
    /** Values in one frame of a slot's wavetable. */
    static constexpr std::size_t kFrameSize = 2048;
    /** Pixels of a drag across the whole range of "wt-pos-cont". */
    static constexpr float kDragSpan = 600.0f;
    enum Role : std::size_t
    {
        kPosition,
        kPositionControl,
        kMorph
    };
    enum class FillMode : int
    {
        kNone = 0,
        kPlain = 1,
        kGradient = 2
    };
    using Frames = std::vector<std::vector<float>>;

    /** What the render thread draws from. */
    struct State
    {
        std::shared_ptr<const Frames> mFrames;
        std::size_t mPointCount = 1;
        std::size_t mFrameCount = 1;
        float mPosition = 0.0f;
        bool mMorph = false;
        float mWidth = 0.0f, mHeight = 0.0f, mScale = 1.0f, mThickness = 3.0f;
        bool mUnipolar = false;
        FillMode mFillMode = FillMode::kGradient;
        std::uint32_t mCurveColour = 0xFFFFFFFFu, mFillColour = 0xFFFFFFFFu;
        /** Moves with every change that needs the vertices rebuilt. */
        std::uint32_t mSerial = 0;
        /** Moves with every publication (what a kept picture was drawn from). */
        std::uint32_t mPictureSerial = 0;
    };

    static const std::vector<std::string>& Roles();
    /** The view of the memory (none: the view shows nothing). */
    static std::unique_ptr<DeclarativeUI::SmartComponent> Create(const rapidxml::xml_node<>* element,
                                                                 const std::string& name,
                                                                 DeclarativeUI::MultiSampleMemory* memory,
                                                                 DeclarativeUI::SShared& shared);

    WTFrameVisualizer(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                      const DeclarativeUI::ParametersAttributes& declared, DeclarativeUI::MultiSampleMemory* memory,
                      std::int64_t slot);
    ~WTFrameVisualizer() override;

    // ---------------------------------------------------------------- pure functions
    /** A frame of kFrameSize values at `points` values (quintic interpolation). */
    static std::vector<float> Resample(const float* frame, std::size_t points);
    /** The frame shown without morphing at a position. */
    static std::size_t FrameIndex(float position, std::size_t frameCount);
    /** The points' x from 0 to 1, the last capped at 1. */
    static std::vector<float> XPositions(std::size_t points);
    /** The curve's values at the points, frames resampled to `points` values;
        empty without frames. */
    static void CurveValues(const Frames& frames, std::size_t frameCount, float position, bool morph,
                            const std::vector<float>& xs, std::vector<float>& values);
    /** The stroke strip and the fill polygon of a state (OpenGL coordinates, y up). */
    static void BuildVertices(const State& state, const std::vector<float>& xs, std::vector<float>& values,
                              std::vector<float>& curve, std::vector<float>& fill);

    // ---------------------------------------------------------------- building and values (message thread)
    void LoadSpecificAttributes(const rapidxml::xml_node<>* element, const rapidxml::xml_node<>* style,
                                DeclarativeUI::SShared& shared) override;
    void UpdateAfterChildrenLoading() override;
    void UpdateViewFromModel(int index) override;
    void OnSampleChanged(std::int64_t slot) override;
    void OnMemoryDeleted() override {}
    /** Resamples the slot's frames; an empty or missing slot leaves none. */
    void ReloadFrames();
    void LayoutChildren() override;
    void resized() override { LayoutChildren(); }
    const State& GetState() const { return mState; }
    /** "curve-color", "curve-thickness", "fill-color", "fill-mode" (its three
        texts; another is ignored) and "unipolar-fill" over SmartComponent's. */
    const DeclarativeUI::AttributesMap& GetAttributesMap() const override;

    // ---------------------------------------------------------------- drawing (render thread)
    void PaintBackground(juce::Graphics&) override {}
    /** Over an opaque background the view keeps its last picture and copies
        it while the published state is unchanged; it then fills that
        background itself. */
    bool DrawsWithBackgroundColour() const override;
    void RenderOpenGLWithinParentContext() override;
    /** Releases the kept picture's frame buffer (its context is current). */
    void OnOpenGLContextClosing() override;
    /** Whether clean frames copy the kept picture (the default) or every
        frame draws the view directly. */
    void SetKeepsPicture(bool keeps) { mKeepsPicture = keeps; }
    /** How many times the render thread has drawn the kept picture. */
    unsigned GetPictureCount() const { return mPicture.GetDrawCount(); }
    const std::vector<float>& GetCurveVertices() const { return mCurveVertices; }
    const std::vector<float>& GetFillVertices() const { return mFillVertices; }

    // ---------------------------------------------------------------- mouse
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void mouseEnter(const juce::MouseEvent&) override { Publish(false); }
    void mouseExit(const juce::MouseEvent&) override { Publish(false); }
    void enablementChanged() override { Publish(false); }
    /** A drag step to a component height (what mouseDrag runs). */
    void DragTo(float y);
    void BeginDragAt(float y) { mLastMouseY = y; }

private:
    /** The colour a state colour shows now: disabled, hovered or normal. */
    juce::Colour Resolve(const ComponentFXStack::StateColour& colour) const;
    /** Publishes the state, with a vertex rebuild when `geometry`, and asks for a frame. */
    void Publish(bool geometry);
    void DrawFill(const State& state);
    /** The curve and its fill in the current target and viewport. */
    void DrawPicture(const State& state);

    State mState;
    PublishedFrame<State> mPublished{[](State&) {}};
    ComponentFXStack::StateColour mCurveColour, mFillColour;
    float mLastMouseY = 0.0f;

    // The render thread's.
    std::uint32_t mBuiltSerial = ~0u;
    std::vector<float> mXPositions, mValues, mCurveVertices, mFillVertices;
    KeptPicture mPicture;
    std::atomic<bool> mKeepsPicture{true};
};
} // namespace Quilvane::JuceQuilvaneLib::QzCommon
