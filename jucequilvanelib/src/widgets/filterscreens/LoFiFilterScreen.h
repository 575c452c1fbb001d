#pragma once
// "filterscreen_lofi": the lo-fi effect's screen. A live spectrum of the
// effect's input and output audio with the effect's two filters over it (the
// pre-filter as an outline, the post-filter as an outline over a fill that
// fades downwards) and a bar at the Nyquist frequency of the effect's sample
// rate. A horizontal drag moves "freq-cont", a vertical one "jitter", with the
// filter screens' dead zone and 1/750 of the range per pixel; the axis picked
// by a drag holds into the next one. The slot "SetDisplayMode" emphasises one
// filter ("pre-filter", "post-filter"); "idle" returns to neutral 300 ms later.
//
// The curves are rebuilt on the message thread when a value or the size
// changes and reach the render pass as one published frame, which only draws.

#include "DeclarativeUI/ISmartComponentListener.h"
#include "Utils/PublishedFrame.h"
#include "widgets/analysis/Spectrum.h"
#include "widgets/filterscreens/IFilterScreen.h"

#include <atomic>
#include <chrono>
#include <optional>

namespace Quilvane::JuceQuilvaneLib
{
class LoFiFilterScreen : public Spectrum, public DeclarativeUI::ISmartComponentListener
{
public:
    /** The screen's own parameters, after the two streams. */
    enum ScreenParam : int
    {
        kFreq = 0,
        kFreqCont,
        kJitter,
        kPreOn,
        kPreFreq,
        kPostOn,
        kPostFreq,
        kScreenParamCount
    };
    /** The declared names: the two streams, then the screen's parameters in order. */
    static const std::vector<std::string>& ParamNames();

    LoFiFilterScreen(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                     std::vector<unsigned>&& streamIds, std::vector<unsigned>&& screenIds);

    static std::unique_ptr<DeclarativeUI::SmartComponent>
    Create(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared);

    /** The spectrum's attributes, then the Nyquist bar's and the curves'. */
    void SetSpecificAttributes(const rapidxml::xml_node<>* element, const std::string& id,
                               DeclarativeUI::SShared& shared, std::size_t streamCount) override;

    void UpdateViewFromModel(int index) override;
    void LayoutChildren() override;
    void resized() override;
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void RenderOpenGLWithinParentContext() override;

    /** The heights (up from the bottom edge) of a second-order low-pass power
        response with its cutoff `octaves` from the Nyquist frequency, clamped
        into the axis, at each point frequency: 0.9 of the height in the pass
        band, the bottom 0.6 decades down. */
    static std::vector<float> CurveHeights(float octaves, float nyquist, const std::vector<float>& frequencies,
                                           float minimum, float maximum, float height);
    /** The Nyquist bar's position in point units over `points` display points. */
    static float NyquistPosition(float nyquist, std::size_t points, float sampleRate, float binWidth, float minimum,
                                 float maximum, bool logAxis);

    // Read-outs (message thread).
    int GetDisplayMode() const { return mDisplayMode.load(); }
    float GetNyquist() const { return mNyquist; }
    bool IsPreOn() const { return mPreOn; }
    bool IsPostOn() const { return mPostOn; }
    float GetPreOctaves() const { return mPreOctaves; }
    float GetPostOctaves() const { return mPostOctaves; }
    bool HasSpectrum() const { return mHasSpectrum; }
    /** The last curves built: outline strips, the post-filter's area and the bar. */
    const std::vector<float>& GetPreCurve() const { return mPreCurve; }
    const std::vector<float>& GetPostCurve() const { return mPostCurve; }
    const std::vector<float>& GetPostArea() const { return mPostArea; }
    float GetNyquistX() const { return mNyquistX; }
    /** The slot "SetDisplayMode": "pre-filter", "post-filter", or "idle" (neutral 300 ms later). */
    void SetDisplayMode(const std::string& mode);
    /** Runs the display mode's fall-back as a refresh tick at `now` would. */
    void CheckIdle(std::chrono::system_clock::time_point now);

protected:
    void timerCallback() override;
    bool RegisterSlotImpl(const std::string& name) override;

private:
    /** What the render pass draws. */
    struct Curves
    {
        std::vector<float> mPreStrip, mPostStrip, mPostArea;
        bool mPreOn = false, mPostOn = false, mHasSpectrum = false;
        float mNyquistX = 0.0f;
    };
    float ScreenValue(int param) const;
    /** Rebuilds the curves whose flags are up and publishes the frame. */
    void Rebuild();

    bool mHasSpectrum = false;
    std::atomic<int> mDisplayMode{0};
    float mNyquist = 22050.0f;
    bool mPreOn = false;
    float mPreOctaves = 0.0f;
    bool mPostOn = false;
    float mPostOctaves = 0.0f;
    std::uint32_t mNyquistColour = 0xFFFFFFFFu, mNyquistHover = 0, mNyquistDisabled = 0;
    float mNyquistThickness = 1.5f;
    std::uint32_t mCurveColour = 0xFF0000FFu, mCurveHover = 0, mCurveDisabled = 0;
    float mCurveThickness = 2.0f;
    bool mPreDirty = false, mPostDirty = false;
    std::optional<std::chrono::system_clock::time_point> mIdleTime;
    AxisLockedDrag mDrag;

    // Message thread: the curves as last built.
    std::vector<float> mPreCurve, mPostCurve, mPostArea;
    float mNyquistX = 0.0f;
    /** The resolved colours of the current state, for the render pass. */
    std::atomic<std::uint32_t> mDrawnCurveColour{0xFF0000FFu}, mDrawnNyquistColour{0xFFFFFFFFu};
    PublishedFrame<Curves> mCurves{[](Curves& c) {
        c.mPreStrip.reserve(16384);
        c.mPostStrip.reserve(16384);
        c.mPostArea.reserve(8192);
    }};
};
} // namespace Quilvane::JuceQuilvaneLib
