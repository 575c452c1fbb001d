#pragma once
// The base of the multi-point envelope editors: a row of points joined by
// segments, each bent by an exponential curve. It owns the values, the point,
// segment and randomness handles, the drawn outline and its painting, and
// the editing gestures (insert by pressing on the background, drag, remove
// with a popup click, bend a segment). Where the values live is the
// subclass's: it fills the model reads and writes.

#include "DeclarativeUI/SignalType.h"
#include "DeclarativeUI/SmartComponent.h"
#include "widgets/painting/KeptShape.h"
#include "widgets/painting/PaintCache.h"
#include "widgets/pointers/DraggablePoint.h"
#include "widgets/pointers/IMouseBoundsScrollComp.h"
#include "widgets/pointers/RandomnessMarker.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <rapidxml/rapidxml.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
class IMultiPointEnvelopeEditor : public DeclarativeUI::SmartComponent,
                                  public DraggablePoint::Owner,
                                  public IMouseBoundsScrollComp
{
public:
    /** The segment handle between point mIndex and the next one: dragging it
        up or down bends the segment, a double click straightens it. */
    class BendableSegment : public DeclarativeUI::SmartComponent
    {
    public:
        BendableSegment(const std::string& name, IMultiPointEnvelopeEditor* owner, int index);

        void mouseEnter(const juce::MouseEvent& event) override;
        void mouseExit(const juce::MouseEvent& event) override;
        void mouseDown(const juce::MouseEvent& event) override;
        void mouseDrag(const juce::MouseEvent& event) override;
        void mouseUp(const juce::MouseEvent& event) override;
        void mouseDoubleClick(const juce::MouseEvent& event) override;
        void PaintBackground(juce::Graphics& g) override;

        IMultiPointEnvelopeEditor* mOwner;
        std::int32_t mIndex;
        /** -max tension .. +max tension; 0 is straight. */
        float mBend = 0.0f;
        float mLastDragY = 0.0f;

    private:
        juce::Path mArrows;
        juce::Point<int> mArrowsSize{-1, -1};
        KeptShape mArrowsFill;
    };

    /** Told of the editor's insertions, removals and placements. */
    class EnvelopeListener
    {
    public:
        virtual ~EnvelopeListener() = default;
        virtual void OnPointInserted(int index) = 0;
        /** False refuses the removal. */
        virtual bool OnPointRemoved(int index) = 0;
        virtual void OnPointPlaced(DraggablePoint& handle, int index) = 0;
    };

    explicit IMultiPointEnvelopeEditor(const std::string& name);
    ~IMultiPointEnvelopeEditor() override;

    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void UpdateAfterChildrenLoading() override;
    void PaintBackground(juce::Graphics& g) override;
    void LayoutChildren() override;

    // ------------------------------------------------------------- the model
    virtual int GetModelPointCount() = 0;
    virtual float GetModelPointTime(int i) = 0;
    virtual float GetModelPointLevel(int i) = 0;
    virtual float GetModelSegmentCurve(int i) = 0;
    virtual float GetModelPointTimeRandomness(int /*i*/) { return 0.0f; }
    virtual float GetModelPointLevelRandomness(int /*i*/) { return 0.0f; }
    /** The time value of a point at screen x (previousIndex: the point before it). */
    virtual float XToTime(int x, int previousIndex) = 0;
    /** The level at screen y (callers clamp it to 0..1). */
    virtual float YToLevel(int y) = 0;
    virtual int GetPointX(int i) = 0;
    virtual int GetPointY(int i) = 0;
    virtual void WritePoint(int i) = 0;
    virtual void WritePointCount() = 0;
    virtual void WriteSegmentCurve(int i) = 0;
    virtual void WritePointRandomness(int /*i*/) {}
    virtual void WritePointInserted(int /*i*/) {}
    virtual void WritePointRemoved(int /*i*/) {}
    virtual void CommitInsertion(int i);
    virtual void CommitRemoval(int i);
    virtual bool CanRemoveLastPoint(int /*i*/) { return false; }
    /** A point or segment drag starts or ends: the writes in between are one
        host gesture per value. */
    virtual void BeginEditGesture() {}
    virtual void EndEditGesture() {}

    // ------------------------------------------------------- handle callbacks
    void OnPointDragged(DraggablePoint* point, int index, juce::Point<int> position,
                        const juce::MouseEvent& event) override;
    void OnPointPressed(DraggablePoint* point, int index, juce::Point<int> position,
                        const juce::MouseEvent& event) override;
    void OnPointReleased(DraggablePoint* point, int index, juce::Point<int> position,
                         const juce::MouseEvent& event) override;
    void OnPointEntered(DraggablePoint* point, int index, const juce::MouseEvent& event) override;
    void OnPointExited(DraggablePoint* point, int index, const juce::MouseEvent& event) override;
    void OnPointDoubleClicked(DraggablePoint* point, int index, const juce::MouseEvent& event) override;
    /** Point i's handle for 0 < i < number of handles, else null. */
    DraggablePoint* GetDraggedHandle(int index) override;

    // ------------------------------------------------------------- editing
    /** The new point's index; -1 when the editor is full. */
    virtual int InsertPoint(int x, int y, bool write, float curveBefore, float curveAfter);
    virtual void RemovePoint(int i, bool write);
    virtual void MovePoint(int x, int y, int i, bool write, bool moveFollowing);
    virtual void RebuildFromModel(bool writeLastPoint);
    virtual void SetBipolar(bool bipolar);
    /** Reads the editor's attributes (the point look first). */
    virtual void SetEditorAttributes(const rapidxml::xml_node<>* node, DeclarativeUI::SShared& shared);
    /** Adapts the number of points to a model value. */
    virtual void SetPointCount(int count);
    virtual void SelectPoint(int i, bool notify);
    virtual BendableSegment* CreateSegment(const std::string& name, int i);
    virtual int ClampPointX(int i, int x, bool relativeMove);
    virtual int ClampPointY(int /*i*/, int y) { return y; }
    virtual void TakeSegmentCurve(int i);
    virtual void PlacePoint(int i);
    virtual void UpdateEnvelopePath();
    virtual void EmitPointMoved(int i);
    virtual void WritePointsFrom(int i);

    void PlaceSegment(int i);
    void PlacePointsFrom(int i);
    void AddEnvelopeListener(EnvelopeListener* listener);
    void SetDisplayDepth(float depth);
    void SetEditable(bool editable);

    // --------------------------------------------------------------- geometry
    float GetRenderScaleOrOne() const;
    int PointSide() const;
    int SegmentWidth() const;
    int SegmentHeight() const;
    /** The centre of a handle (integer halving of its width for both axes). */
    static juce::Point<int> CentreOf(const juce::Component& handle);
    /** The y drawn for a handle centre's y under the display depth. */
    float DisplayY(float centreY) const;
    /** The value at x of a segment from (x0, y0) to (x1, y1) bent by `bend`. */
    static float CurveValue(float x, float x0, float y0, float x1, float y1, float bend);
    /** The bend of segment handle i clamped to the tension range (0 when none). */
    float SegmentBend(int i) const;
    /** The index of the first point whose centre x exceeds x (the count when none). */
    int InsertionIndex(int x) const;

    std::vector<EnvelopeListener*> mEnvelopeListeners;
    float mMaxTension = 10.0f;
    int mDesignHeight = 0;
    int mMinPoints = 2;
    int mMaxPoints = 2;
    float mSegmentThickness = 3.0f;
    float mWidgetsScale = 1.0f;
    bool mFillBottom = true;
    bool mShowRandomness = false;
    bool mRemoveOnRelease = false;
    std::vector<float> mPointTimes;
    std::vector<float> mPointLevels;
    std::vector<float> mPointTimeRandomness;
    std::vector<float> mPointLevelRandomness;
    std::vector<float> mSegmentCurves;
    std::vector<std::unique_ptr<DraggablePoint>> mPoints;
    std::vector<std::unique_ptr<RandomnessMarker>> mRandomnessMarkers;
    std::vector<std::unique_ptr<BendableSegment>> mSegments;
    int mNumPoints = 0;
    int mDragTarget = -1;
    int mSelectedPoint = 0;
    int mRememberedPoint = 0;
    bool mConstrainedLastPoint = true;
    bool mUsingRates = false;
    bool mInvertedRates = false;
    float mDisplayDepth = 1.0f;
    juce::Colour mSegmentColour{0x00000000u};
    juce::Colour mBipolarLineColour{0x00000000u};
    float mFillAlpha = 0.3f;
    float mAlphaMultiplier = 1.0f;
    bool mDrawGlow = true;
    bool mDrawAlpha = true;
    bool mPrettyAlpha = false;
    bool mEditable = true;
    bool mBipolar = false;
    bool mXRelative = false;
    bool mForceRelativeMove = false;
    bool mSetValueOnMouseUp = false;
    /** Presses, drags and releases still edit while the editor or a parent
        is disabled ("react-to-mouse-when-disabled"). */
    bool mReactWhenDisabled = false;
    bool mHasCurveParameters = true;
    juce::Path mEnvelopePath;
    bool mHasLevel = true;
    DeclarativeUI::SignalOf<void(int)> mPointMovedSignal;

protected:
    /** Sizes the value arrays to mMaxPoints. */
    void ResizeArrays();
    std::unique_ptr<RandomnessMarker> MakeMarker(int index, juce::Point<int> centre);
    /** Paints the kept outline, its glow and its fill, drawn again only when
        the outline or a value it is drawn from has changed. */
    void PaintEnvelope(juce::Graphics& g);

private:
    /** The values besides the outline that its picture is drawn from. */
    struct EnvelopeLook
    {
        int mWidth = 0;
        int mHeight = 0;
        int mDesignHeight = 0;
        float mThickness = 0.0f;
        float mFillAlpha = 0.0f;
        juce::Colour mSegment;
        juce::Colour mBipolarLine;
        juce::Colour mBorder;
        bool mGlow = false;
        bool mFill = false;
        bool mPretty = false;
        bool mBipolar = false;

        bool operator==(const EnvelopeLook& other) const;
    };
    EnvelopeLook CurrentLook();
    /** Draws the outline with a reusable copy limited to the clip. */
    void DrawEnvelope(juce::Graphics& g);
    /** The outline's stroke width at the editor's height. */
    float OutlineThickness() const;
    /** How far the outline's stroke and glow reach beside it. */
    float OutlineMargin() const;
    /** The columns (full height) where the outline differs from the one last
        painted, grown by what its stroke and glow reach; empty when equal. */
    juce::Rectangle<int> ChangedColumns();
    float Baseline() const;
    bool IgnoresMouse() const;

    juce::Path mClippedPath;
    PaintCache mEnvelopePicture;
    EnvelopeLook mPaintedLook;
    juce::Path mPaintedPath;
    std::vector<juce::Point<float>> mPaintedVertices;
    std::vector<juce::Point<float>> mEnvelopeVertices;
};
} // namespace Quilvane::JuceQuilvaneLib
