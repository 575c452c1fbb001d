#pragma once
// A curve of a curve data parameter redrawn with the mouse: freehand pencil
// and eraser, and shape tools (line, exponential ramp, sine period, noise,
// square, and the curvature of the last ramp) that preview between the press
// point and the mouse and are committed at the release. The editor works on
// a copy of the block and commits it with one data write inside the drag's
// host edit. Its own history ("Undo", "Redo") keeps the last 100 states.

#include "widgets/curves/CurveSmallView.h"
#include "widgets/painting/PaintCache.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
class CurveEditor : public CurveSmallView
{
public:
    enum Tool
    {
        kPencil = 0,
        kLine,
        kExponential,
        kSine,
        kNoise,
        kSquare,
        kEraser,
        kCurvature
    };
    /** The states the history keeps; the oldest goes first. */
    static constexpr std::size_t kHistoryLimit = 100;

    struct SCurveEditorAttribute
    {
        std::uint32_t mColour = 0xFFFFFFFFu;
        float mGlowSize = 1.0f;
        float mAlphaValue = 1.0f;
    };

    CurveEditor(const std::string& name, const std::vector<unsigned>& paramIds,
                const std::vector<std::string>& paramNames, const SCurveEditorAttribute& attributes,
                DeclarativeUI::IParameterControllerGenerator* generator);

    /** The widget factory's creator for "curve-editor". */
    static std::unique_ptr<DeclarativeUI::SmartComponent>
    Create(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared);

    void UpdateAfterChildrenLoading() override;
    void LayoutChildren() override;
    void UpdateViewFromModel(int index) override;
    /** The picture of the curve, drawn again only after a change. */
    void PaintBackground(juce::Graphics& g) override;
    void enablementChanged() override;
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;

    /** Rebuilds the curve's paths and invalidates the columns of the picture
        whose drawing they change. */
    void BuildEditPaths();
    /** Records the curve now in the parameter (nothing when it is the last state). */
    void PushUndoState();
    void Undo();
    void Redo();
    /** The columns of the curve's picture the next paint draws again. */
    juce::Range<int> GetColumnsToRedraw() const { return mPaintCache.GetColumnsToDraw(getWidth()); }
    std::size_t GetUndoCount() const { return mUndoStates.size(); }
    std::size_t GetRedoCount() const { return mRedoStates.size(); }

    int mTool = kPencil;
    float mCurvature = 1.0f;
    bool mDrawingEnabled = true;

private:
    /** The curve, its fill and the preview in those paths, then the dots and the trails. */
    void DrawCurve(juce::Graphics& g, const juce::Path& curve, const juce::Path& fill, const juce::Path& preview);
    /** The curve, its fill and the preview over the points first..last into
        the paths; over all of them they are the whole drawing. A part's paths
        start and end on its first and last points. */
    void TracePaths(int first, int last, juce::Path& curve, juce::Path& fill, juce::Path& preview) const;
    /** The widest a line drawn from the paths reaches beside them, in pixels. */
    float Reach() const;
    /** The columns where the drawing of the points first..last can change. */
    juce::Range<int> ColumnsOf(int first, int last) const;
    /** Rebuilds the dots and trails; a change of them draws the picture again. */
    void RefreshRemanence();
    PaintCache mPaintCache;
    juce::Point<float> Normalised(const juce::MouseEvent& event) const;
    /** The values shown and edited: the copy during a gesture, else the parameter's. */
    const std::vector<float>& Values() const { return mValues; }
    void ApplyShape(juce::Point<float> current, int i1, int i2);
    void ExponentialRamp(int i1, int i2, float height);
    /** One data write of the values (a user edit); `gesture` wraps it in a host edit of its own. */
    void Commit(bool gesture, bool notify);
    void ApplyState(const std::vector<float>& state);

    juce::Colour mEditColour{0xFFFF00FFu};
    float mGlowSize;
    float mAlphaValue;
    std::vector<float> mValues;
    std::vector<float> mWorkingCurve;
    juce::Path mPreviewPath;
    juce::Path mFillPath;
    /** The row shown at each point, with the press and release points and
        whether the preview is shown, as the paths were last built. */
    std::vector<float> mShownRows;
    int mShownFirst = 0;
    int mShownLast = 0;
    bool mShownPreview = false;
    /** The paths of the columns drawn again. */
    juce::Path mPartCurve;
    juce::Path mPartFill;
    juce::Path mPartPreview;
    juce::Point<float> mPressPoint;
    juce::Point<float> mPreviousPoint;
    juce::Point<float> mReleasePoint;
    float mX1 = 0.0f, mX2 = 0.0f, mY1 = 0.0f, mY2 = 0.0f;
    float mSavedX1 = 0.0f, mSavedX2 = 0.0f;
    std::int32_t mNoiseState = 0;
    bool mEditPending = false;
    bool mDrawing = false;
    bool mGestureOpen = false;
    bool mChanged = false;
    bool mSkipNextUndo = false;
    bool mLoaded = false;
    std::deque<std::vector<float>> mUndoStates;
    std::deque<std::vector<float>> mRedoStates;
};
} // namespace Quilvane::JuceQuilvaneLib
