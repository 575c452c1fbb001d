#pragma once
// The editor of a free function: an ordered list of points in [0, 1] x [0, 1]
// joined by segments, each bent by a tension. A click on the background adds
// a point that the same gesture drags, a point handle moves its point, a
// segment handle bends its segment, a double click or the Delete key removes
// points, and the background menu resets, duplicates and flips the function.
// The editor never writes the points itself: after every change it asks the
// subclass to store them, once per gesture (press to release), so a drag is
// one step of the edit history. In the envelope modes one point is the
// sustain (mode 1) or the loop end and another the loop start (mode 2), moved
// by their pins. The curve is drawn through the "common/FunctionTracer"
// shader from a frame the message thread publishes, with the playing voice's
// place on it.

#include "DeclarativeUI/IViewControlledWithParamList.h"
#include "DeclarativeUI/SignalType.h"
#include "DeclarativeUI/SmartComponent.h"
#include "Utils/PublishedFrame.h"
#include "widgets/curves/EditGesture.h"
#include "widgets/envelopes/LooperPin.h"
#include "widgets/functions/CurveFrame.h"
#include "widgets/functions/FrameClock.h"
#include "widgets/functions/FunctionEditorMenus.h"
#include "widgets/functions/FunctionTracer.h"
#include "widgets/pointers/BendableSegment.h"
#include "widgets/pointers/DraggablePoint.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <rapidxml/rapidxml.hpp>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
namespace DeclarativeUI
{
class IUIPresetManager;
class SShared;
} // namespace DeclarativeUI

class FunctionEditor : public DeclarativeUI::SmartComponent,
                       public DeclarativeUI::IViewControlledWithParamList,
                       public DraggablePoint::Owner,
                       public BendableSegment::Owner,
                       public LooperPin::Owner,
                       public LooperPinAttributes,
                       private juce::AsyncUpdater
{
public:
    enum Role : std::size_t
    {
        kHorizontalGrid = 0,
        kVerticalGrid,
        kSnapToGrid,
        kSustainPoint,
        kLoopStartPoint,
        kTensionMode,
        kFeedbackPhase,
        kFeedbackSegment,
        kFeedbackPhase2,
        kFeedbackSegment2,
        kBipolar,
        kDrawMode,
        kCurrentPresetPath,
        kRoleCount
    };
    /** The role names, in the roles' order. */
    static const std::vector<std::string>& RoleNames();

    enum MenuItem : int
    {
        kMenuReset = 1,
        kMenuDuplicate = 2,
        kMenuHorizontalFlip = 3,
        kMenuVerticalFlip = 4,
        kMenuDeleteSelected = 5
    };
    enum PointMenuItem : int
    {
        kPointDelete = 1,
        kPointDeleteSelected = 2,
        kPointLoopStart = 3,
        kPointSustain = 4
    };

    enum FeedbackType : std::int32_t
    {
        kSmoothScanner = 0,
        kHardScanner = 1,
        kVerticalBar = 2,
        kFeedbackPoint = 3
    };
    enum DrawMode : int
    {
        kEditPoints = 0,
        kDrawSteps = 1,
        kDrawRampUp = 2,
        kDrawRampDown = 3
    };
    static constexpr std::size_t kVertexPadding = CurveFrame::kVertexPadding;

    /** What the OpenGL pass draws, published by the message thread. */
    struct Frame : CurveFrame
    {
        juce::Colour mCurve;
        juce::Colour mFeedback;
        bool mLooped = true;
        bool mBipolar = false;
        bool mCurveFeedback = false;
        bool mStereo = false;
        std::int32_t mFeedbackType = kSmoothScanner;
        float mFeedbackWidth = 1.0f;
        float mFeedbackX[2] = {0.0f, 0.0f};
        float mMarginBottom = 0.0f;
        /** The rubber band, in the component's coordinates (y down). */
        juce::Rectangle<int> mSelection;
        /** The playheads' dots (the point feedback type), y up. */
        bool mDotShown[2] = {false, false};
        juce::Point<float> mDot[2];
        float mDotRadius = 0.0f;
    };

    struct Point
    {
        std::unique_ptr<DraggablePoint> mPoint;
        std::unique_ptr<BendableSegment> mSegment;
        /** Normalised position, x to the right, y upwards. */
        float mX = 0.0f;
        float mY = 0.0f;
        /** (1000 + tension) / 2000: 0.5 is a straight segment. */
        float mTension01 = 0.5f;
    };

    static constexpr float kTensionRange = 1000.0f;

    /** `roles` lists the subclass's roles after the editor's own. */
    FunctionEditor(const std::string& name, const DeclarativeUI::ParametersAttributes& declared,
                   const std::vector<std::string>& roles);
    ~FunctionEditor() override;

    /** Reads the attributes of the widget's node (its style as fallback);
        throws CException for values out of range, an unknown "feedback-type"
        and a stereo feedback without its second pair of parameters. Also
        takes the grid choices from the grid parameters' item texts. */
    void ReadAttributes(const rapidxml::xml_node<>* node, DeclarativeUI::SShared& shared);

    /** The segment law from (x0, y0) to (x1, y1) at x with tension t, the
        raised cosine one when `cosine`, else the exponential one; m is the
        tension limit. */
    static float EvaluateSegment(float x0, float y0, float x1, float y1, float x, float t, float m, bool cosine);

    // The model (message thread).
    int GetPointCount() const { return static_cast<int>(mPoints.size()); }
    const Point& GetPoint(int index) const { return mPoints[static_cast<std::size_t>(index)]; }
    /** The raw tension of the segment leaving point `index`. */
    float GetTension(int index) const;
    juce::Point<float> ScreenOf(float x, float y) const;
    juce::Point<float> NormalisedOf(juce::Point<float> screen) const;
    float Margin() const { return mMargin; }
    /** Inserts a point at a normalised position; after points of equal x
        unless `beforeEqual`. Returns its index. */
    int InsertPoint(float x, float y, float tension, bool beforeEqual);
    /** Moves a point to a screen position within its neighbours (snapped
        unless `noSnap`). */
    void MovePoint(int index, juce::Point<float> screen, bool noSnap);
    /** Adds a point at a screen position unless the list is full; its index, or -1. */
    int AddPointAt(juce::Point<float> screen);
    /** Removes a point; the ends stay without edge continuity. Whether it went. */
    bool DeletePoint(int index);
    bool CanDelete(int index) const;
    /** Removes every point; with `reset` builds the default function. */
    void ClearFunction(bool reset);
    /** Each point's x halved and a copy half a period later; nothing beyond
        half the points limit. */
    void Duplicate();
    void MirrorHorizontally();
    void MirrorVertically();
    void DeleteSelection();
    /** Moves every point by one grid column (left for -1), wrapping round
        the period; the sustain and loop start stay on their points. Only
        with edge continuity. */
    void Shift(int direction);
    void SetSustainPoint(int index);
    void SetLoopStartPoint(int index);
    int GetSustainIndex() const { return mSustainIndex; }
    int GetLoopStartIndex() const { return mLoopStartIndex; }
    /** 0 a free function, 1 an envelope with a sustain point, 2 a loopable
        envelope; throws CException (after recolouring) when the mode's
        parameters are not declared. */
    void SetFunctionMode(int mode);
    int GetFunctionMode() const { return mFunctionMode; }
    /** The playhead's square of a channel (component coordinates); false
        when the channel plays no segment of the function. */
    bool ComputeFeedbackMarker(int channel, juce::Rectangle<float>& square) const;
    /** Paints the shape of the draw mode into the grid cell under `screen`. */
    void DrawInCell(juce::Point<float> screen);
    LooperPin& GetPin(int kind) { return kind == 0 ? *mStartPin : *mEndPin; }
    const std::vector<BendableSegment*>& GetSelectedSegments() const { return mSelectedSegments; }
    juce::Rectangle<int> GetSelectionRect() const { return mSelectionRect; }
    /** The curve in component coordinates, one vertex per pixel column. */
    void BuildCurve(std::vector<juce::Point<float>>& out) const;

    /** Opens and closes a gesture: the writes in between are one step of the
        edit history (nested gestures join the outer one). */
    void BeginGesture();
    void EndGesture();
    /** The background and point menus: the items shown, and what a chosen item does. */
    FunctionEditorMenus& Menus() { return mMenus; }
    /** The index of a point's handle, or -1. */
    int IndexOf(const DraggablePoint* point) const;

    /** The folder "preset-folder" names its preset folder in: the samples
        folder with "is-sample-path", else the resources folder. */
    const std::string& GetPresetRootFolder() const { return mPresetRootFolder; }
    const std::string& GetPresetFolder() const { return mPresetFolder; }
    /** Writes the root folder joined with `relative` into the
        "current-preset-path" text parameter. Refused (logged, nothing
        written): no such parameter bound, a path that leaves the root
        folder (absolute, or with a parent step), or one longer than the
        parameter's block. Whether it was written. */
    bool SetCurrentPresetPath(const std::string& relative);

    /** The preset manager whose edit history groups a gesture's writes (may be null). */
    void SetPresetManager(DeclarativeUI::IUIPresetManager* presets) { mGesture.SetPresetManager(presets); }
    const std::vector<DraggablePoint*>& GetSelectedPoints() const { return mSelectedPoints; }
    bool IsDirty() const { return mDirty; }
    /** Rebuilds the curve's vertices when the points changed and hands the
        OpenGL pass a new frame (message thread). */
    void PublishFrame();
    /** The frame the next OpenGL pass draws (render thread). */
    const Frame& LatestFrame() { return mFrame.Latest(); }
    /** The time the playhead's pulse follows. */
    FrameClock& FeedbackClock() { return mFeedbackClock; }

    // SmartComponent
    void UpdateAfterChildrenLoading() override;
    void LayoutChildren() override;
    void resized() override;
    void PaintBackground(juce::Graphics& g) override;
    void PaintHighlight(juce::Graphics& g) override;
    void RenderOpenGLWithinParentContext() override;
    /** Render thread, context current: the curve's texture goes. */
    void OnOpenGLContextClosing() override;
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    bool keyPressed(const juce::KeyPress& key) override;

    // IViewControlled: the entry index is the role.
    void UpdateViewFromModel(int role) override;

    // DraggablePoint::Owner
    void OnPointDragged(DraggablePoint* point, int index, juce::Point<int> position,
                        const juce::MouseEvent& event) override;
    void OnPointPressed(DraggablePoint* point, int index, juce::Point<int> position,
                        const juce::MouseEvent& event) override;
    void OnPointReleased(DraggablePoint* point, int index, juce::Point<int> position,
                         const juce::MouseEvent& event) override;
    void OnPointDoubleClicked(DraggablePoint* point, int index, const juce::MouseEvent& event) override;
    void OnPointEntered(DraggablePoint* point, int index, const juce::MouseEvent& event) override;
    void OnPointExited(DraggablePoint* point, int index, const juce::MouseEvent& event) override;

    // BendableSegment::Owner
    int GetPointScreenY(int pointIndex) override;
    void SyncSegmentTension(int index) override;
    void OnSegmentChanged(int index) override;
    float GetMaxTension() override { return mMaxTension; }
    void OnSegmentDragged(BendableSegment* segment, int index, juce::Point<int> position,
                          const juce::MouseEvent& event) override;
    void OnSegmentPressed(BendableSegment* segment, int index, juce::Point<int> position,
                          const juce::MouseEvent& event) override;
    void OnSegmentReleased(BendableSegment* segment, int index, juce::Point<int> position,
                           const juce::MouseEvent& event) override;

    // LooperPin::Owner
    void PinPressed(int pinKind) override;
    void PinReleased(int pinKind) override;
    void PinDragged(int pinKind, int x, int y) override;

    bool mEdgeContinuity = true;
    float mResetValue = 0.0f;
    bool mMidiCurve = false;
    juce::Colour mPointColour{0xFFFFFFFFu};
    juce::Colour mUnselectedFillColour{0xFFFFFFFFu};
    juce::Colour mSelectedFillColour{0xFFFFFFFFu};
    juce::Colour mSpecificPointColour{0xFF7FFF00u};
    juce::Colour mCurveColour{0xFFFF0000u};
    juce::Colour mGridColour{0xFFD3D3D3u};
    juce::Colour mFeedbackColour{0xFFFFFFFFu};
    float mPointBorderSize = 2.0f;
    bool mSelectedCircleAround = true;
    bool mStereoFeedback = false;
    float mFeedbackWidth = -1.0f;
    std::int32_t mFeedbackType = kSmoothScanner;
    int mFeedbackPointSize = 35;
    int mPointSize = 40;
    int mSegmentHandleSize = 30;
    unsigned mPointsLimit = 32;
    float mMaxTension = 1000.0f;
    bool mTensionMode = false;
    bool mSnapToGrid = false;
    bool mBipolar = false;
    int mDrawMode = kEditPoints;
    /** The playhead of each channel: its fraction of the segment, and the
        segment (1-based, 0 none). */
    float mFeedbackPhase[2] = {0.0f, 0.0f};
    int mFeedbackSegment[2] = {0, 0};
    int mGridDivisions[2] = {16, 1};
    /** The grid sizes the grid parameters step through, across and down. */
    std::vector<int> mGridChoices[2] = {
        {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 16, 24, 32},
        {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24}};

protected:
    bool RegisterSlotImpl(const std::string& name) override;
    bool RegisterSignalImpl(const std::string& name) override;
    /** Writes the point list to the model. */
    virtual void StorePoints() = 0;
    /** Stores now, or at the gesture's end while one is open. */
    void PointsChanged();

    bool mUpdatingFromParameter = false;
    std::vector<Point> mPoints;

private:
    void PlaceHandle(int index);
    void UpdateSegment(int index);
    void Renumber(int from);
    void ShowLastSegments();
    void RecolourPoints();
    void ClearSelection();
    float SnapAxis(float position, float size, int divisions, float tolerance) const;
    void WriteIndex(std::size_t role, int index);
    /** The points changed shape: a new curve in the next frame. */
    void MarkDirty();
    void handleAsyncUpdate() override;
    void ReadLoopPointParameter(std::size_t role);
    void PlacePins();
    juce::Colour IndexColour(int index) const;
    bool IsSelected(const DraggablePoint* point) const;
    void UpdateRubberBand(const juce::MouseEvent& event);
    void BuildVertices();
    /** The value of the function at x (straight between points, periodic). */
    float StraightValueAt(float x) const;
    void DrawCells(int from, int to, float value);
    void SetPointValue(int index, float y);
    /** Takes a point's handles off the editor; they are destroyed at the next
        press, never inside their own callback. */
    void Retire(Point& point);

    std::vector<std::unique_ptr<juce::Component>> mRetired;

    float mMargin = 20.0f;
    int mSustainIndex = 0;
    int mLoopStartIndex = 0;
    int mFunctionMode = 0;
    juce::Colour mSustainColour{0xFFFFFFFFu};
    juce::Colour mLoopStartColour{0xFFFFFFFFu};
    std::vector<DraggablePoint*> mSelectedPoints;
    std::vector<BendableSegment*> mSelectedSegments;
    DraggablePoint* mActivePoint = nullptr;
    bool mSuppressAdd = false;
    bool mDirty = true;
    bool mDragGuard = false;
    bool mDrawStroke = false;
    int mLastDrawCell = 0;
    bool mBatchEdit = false;
    int mDraggedPin = -1;
    juce::Rectangle<int> mSelectionRect;
    std::string mPresetRootFolder;
    std::string mPresetFolder;
    std::unique_ptr<LooperPin> mStartPin;
    std::unique_ptr<LooperPin> mEndPin;
    /** The curve in the shader's orientation with its padding, rebuilt when dirty. */
    std::vector<juce::Point<float>> mCurveVertices;
    int mCurveVertexCount = 0;
    PublishedFrame<Frame> mFrame{[](Frame& frame) { frame.mVertices.reserve(4096 + kVertexPadding / 2); }};
    /** The time the playhead's pulse follows (advanced on the render thread). */
    FrameClock mFeedbackClock;
    /** The curve's picture between frames (render thread). */
    FunctionTracerCache mTracerCache;
    int mGestureDepth = 0;
    bool mStorePending = false;
    EditGesture mGesture;
    FunctionEditorMenus mMenus{*this};
};
} // namespace Quilvane::JuceQuilvaneLib
