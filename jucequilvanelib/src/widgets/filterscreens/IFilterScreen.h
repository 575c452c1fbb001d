#pragma once
// The base of the filter-response screens: the level (or phase) response of
// one filter model drawn over a logarithmic frequency axis in the editor's
// OpenGL pass, with a translucent fill under the curve, an optional glow and
// edge shadows; the stroke's edges fade out over a pixel on either side. A
// horizontal drag moves the cutoff's twin, a vertical one the resonance's (or
// what the model names instead), 1/750 of the range per pixel once the
// pointer has left a dead zone of 15 pixels across or 16 up; each axis's run
// is one host edit of its parameter, the whole drag one step of the history.
//
// The parameter notifications run on the message thread and only store
// values (atomics) and raise the dirty flag; the render pass rebuilds the
// frequency grid, the response and the vertices when the flag is up (two
// samples per pixel), so that a clean frame only draws the cached vertices.
// The grid is sized by the render pass from the published width, never while
// it draws; the colours of the current state are resolved on the message
// thread when the state changes.

#include "DeclarativeUI/IViewControlledWithParamList.h"
#include "DeclarativeUI/SmartComponent.h"
#include "graphics/OpenGLGraphicalUtility.h"
#include "widgets/curves/EditGesture.h"

#include "PotardMapping.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <rapidxml/rapidxml.hpp>

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
namespace DeclarativeUI
{
class IUIPresetManager;
class SShared;
struct ParametersAttributes;
} // namespace DeclarativeUI

/** The screens' axis-locked drag: until a drag picks its axis the pointer
    must leave a dead zone of 15 pixels across (more than) or 16 up (at
    least); once picked, the axis holds with a slack (a horizontal drag stays
    horizontal unless the vertical step is larger, a vertical one unless the
    horizontal step exceeds it by 2). Each step is measured from the last
    position it stored. */
struct AxisLockedDrag
{
    static constexpr int kDeadZoneX = 15;
    static constexpr int kDeadZoneY = 16;
    /** A drag of this many pixels moves a value over its whole normalised range. */
    static constexpr float kPixelsForRange = 750.0f;

    /** The step of a pointer move: the axis and the pixels (right or up positive). */
    struct Step
    {
        bool mHorizontal = false;
        int mPixels = 0;
    };
    /** The step to `at`, or nothing while the pointer is inside the dead zone. */
    std::optional<Step> Move(juce::Point<int> at);
    /** Forgets the axis (the next drag starts inside the dead zone again). */
    void Forget() { mHorizontal = mVertical = false; }

    juce::Point<int> mLastMouse;
    bool mHorizontal = false;
    bool mVertical = false;
};

class IFilterScreen : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlledWithParamList
{
public:
    /** The roles every screen binds first; a model's own follow from kFirstOwnRole. */
    enum BaseRole : int
    {
        kCutoff = 0,
        kCutoffCont = 1,
        kResonance = 2,
        kResonanceCont = 3,
        kFirstOwnRole = 4
    };
    /** The pixels a drag must leave across (more than) or up (at least) before it picks its axis. */
    static constexpr int kDeadZoneX = AxisLockedDrag::kDeadZoneX;
    static constexpr int kDeadZoneY = AxisLockedDrag::kDeadZoneY;
    static constexpr float kPixelsForRange = AxisLockedDrag::kPixelsForRange;

    /** `ownRoles` are the model's roles after the four of the base. */
    IFilterScreen(const std::string& name, const DeclarativeUI::ParametersAttributes& declared,
                  const std::vector<std::string>& ownRoles);
    ~IFilterScreen() override;

    /** The common attributes (element first, then its predefined style). */
    void SetAttributes(const rapidxml::xml_node<>* element, DeclarativeUI::SShared& shared);
    void SetPresetManager(DeclarativeUI::IUIPresetManager* presets) { mGesture.SetPresetManager(presets); }

    void UpdateViewFromModel(int index) override;
    void UpdateAfterChildrenLoading() override;
    /** The new width's grid: LayoutChildren. */
    void resized() override;
    void LayoutChildren() override;
    void PaintBackground(juce::Graphics&) override {}
    void RenderOpenGLWithinParentContext() override;
    void OnOpenGLContextClosing() override;
    void mouseEnter(const juce::MouseEvent& event) override;
    void mouseExit(const juce::MouseEvent& event) override;
    void enablementChanged() override;
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;

    /** Rebuilds the grid (when the width changed), the response and the
        vertices when the curve is dirty or has no stroke yet, for a screen of
        `width` x `height` pixels at the GUI scale. What the render pass runs
        first; a pure function of the stored values and the size. */
    void RebuildGeometry(int width, int height, float scale);

    /** The model's values at these frequencies for the stored values (what
        the rebuild computes over the grid). Render thread or tests. */
    std::vector<float> Evaluate(const std::vector<float>& frequencies);

    /** The curve's values in dB (or radians), one per grid frequency, as last rebuilt. */
    const std::vector<float>& GetFrequencies() const { return mFrequencies; }
    const std::vector<float>& GetValues() const { return mValues; }
    /** The curve's points (x = index, y up from the bottom) and the stroke's strip. */
    const OpenGLGraphicalUtility::Points& GetPoints() const { return mPoints; }
    const std::vector<float>& GetStrip() const { return mStrip; }
    const std::vector<float>& GetFillPolygon() const { return mFillPolygon; }
    float GetDbBottom() const { return mDbMapping.GetMinimum(); }
    float GetDbTop() const { return mDbMapping.GetMaximum(); }
    float GetCutoff() const { return mCutoff.load(); }
    float GetResonance() const { return mResonance.load(); }
    bool IsDirty() const { return mDirty.load(); }
    bool ShowsPhase() const { return mShowPhase; }
    const MappingTools::PotardMapping& GetCutoffMapping() const { return mCutoffMapping; }

    /** The built-in cutoff mapping: 20 Hz to 20 kHz, exponential of curve 6. */
    static MappingTools::PotardMapping DefaultCutoffMapping();
    /** An exponential mapping of curve 5 over the range. */
    static MappingTools::PotardMapping ExponentialMapping(float minimum, float maximum);
    /** The value's position in the mapping (clamped into its range, the
        inverse curve, reversed when inverted), 0 to 1. */
    static float PositionIn(const MappingTools::PotardMapping& mapping, float value);
    /** The curve's height for a value on the axis: -10 below it (NaN too),
        height + 10 above it, else its position times the height. */
    static float AxisY(const MappingTools::PotardMapping& axis, float value, float height);

    /** Draws the interleaved x, y vertices as one triangle strip in the colour (nothing when empty). */
    static void DrawStrip(const std::vector<float>& vertices, juce::Colour colour);

    /** The role the drags move; -1 for none (the role has no parameter). */
    virtual int GetHorizontalDragParam() const { return Bound(kCutoffCont); }
    virtual int GetVerticalDragParam() const { return Bound(kResonanceCont); }

protected:
    /** The model's curve values, one per frequency (zero-filled on entry):
        levels in dB, or phases in radians after setting mShowPhase. Render thread. */
    virtual void ComputeResponse(const std::vector<float>& frequencies, std::vector<float>& values) = 0;
    /** One of the model's own roles changed (message thread); sets dirty when the curve changes. */
    virtual void UpdateSpecificParam(int role, bool& dirty) = 0;

    /** The role when it has a parameter, else -1. */
    int Bound(int role) const { return GetRoleParamId(static_cast<std::size_t>(role)) != -1 ? role : -1; }
    /** The role's parameter's mapping (linear 0 to 1 without one). */
    MappingTools::PotardMapping RoleMapping(int role) const;
    /** The role's normalised value, its discrete index and its value through its own mapping. */
    float RoleValue(int role) const { return GetRoleValue(static_cast<std::size_t>(role)); }
    int RoleIndex(int role) const;
    float RoleDisplayValue(int role) const;
    /** Stores the value; true when it differs (NaN counts as no change). */
    template <class T>
    static bool Store(std::atomic<T>& slot, T value)
    {
        if (value != value || slot.load() == value)
            return false;
        slot.store(value);
        return true;
    }
    void MarkDirty() { mDirty.store(true); }
    void Repaint() { RequestOpenGLRepaint(); }

    std::atomic<bool> mDirty{false};
    std::atomic<float> mCutoff{1.0f};
    MappingTools::PotardMapping mCutoffMapping;
    std::atomic<float> mResonance{1.0f};
    MappingTools::PotardMapping mResonanceMapping;
    /** The dB axis; the adaptive axis refits it in the render pass. */
    MappingTools::PotardMapping mDbMapping;
    MappingTools::PotardMapping mPhaseMapping;
    bool mAdaptiveYAxis = false;
    float mAdaptiveTop = 60.0f;
    std::atomic<bool> mResonanceChanged{true};
    /** Set by ComputeResponse: the values are phases. Render thread. */
    bool mShowPhase = false;

private:
    /** Takes the curve's and the zero line's colours from the current state's drawable. */
    void ResolveColours();
    void BuildGrid(std::size_t count);
    void Draw(float width, float height, float scale);
    void WriteDrag(int role, float pixels);

    // Render thread: the cache of the curve.
    std::vector<float> mFrequencies;
    std::vector<float> mValues;
    OpenGLGraphicalUtility::Points mPoints;
    std::vector<float> mStrip;
    std::vector<float> mGlowStrip;
    std::vector<float> mFillPolygon;
    float mBuiltScale = 0.0f;
    int mBuiltHeight = -1;

    /** The state's foreground (curve) and background (zero line) colours, ARGB. */
    std::atomic<std::uint32_t> mCurveColour{0u};
    std::atomic<std::uint32_t> mZeroColour{0u};
    /** The fill colour (ARGB); transparent white stands for the curve's colour. */
    std::atomic<std::uint32_t> mAlphaColour{0x00FFFFFFu};
    float mFreqMin = 20.0f;
    float mFreqMax = 20000.0f;
    float mLogFreqMin = 1.30103f;
    float mLogFreqSpan = 3.0f;
    /** The width the grid follows, published by the layout. */
    std::atomic<int> mGridWidth{0};
    AxisLockedDrag mDrag;
    bool mDrawShadows = false;
    bool mDrawGlow = false;
    float mLineThickness = 4.0f;
    float mPrettyAlphaAmount = 0.4f;
    OpenGLGraphicalUtility::GaussianBlur mGlowBlur;
    EditGesture mGesture;

protected:
    bool RegisterSlotImpl(const std::string& name) override;
};
} // namespace Quilvane::JuceQuilvaneLib
