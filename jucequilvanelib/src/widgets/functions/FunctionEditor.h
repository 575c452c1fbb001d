#pragma once
// The editor of a free function: an ordered list of points in [0, 1] x [0, 1]
// joined by segments, each bent by a tension. A click on the background adds
// a point that the same gesture drags, a point handle moves its point, a
// segment handle bends its segment, a double click or the Delete key removes
// points, and the background menu resets, duplicates and flips the function.
// The editor never writes the points itself: after every change it asks the
// subclass to store them, once per gesture (press to release), so a drag is
// one step of the edit history.

#include "DeclarativeUI/IViewControlledWithParamList.h"
#include "DeclarativeUI/SmartComponent.h"
#include "widgets/curves/EditGesture.h"
#include "widgets/pointers/BendableSegment.h"
#include "widgets/pointers/DraggablePoint.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <rapidxml/rapidxml.hpp>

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
                       public BendableSegment::Owner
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
        throws CException for values out of range. */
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
    /** The curve in component coordinates, one vertex per pixel column. */
    void BuildCurve(std::vector<juce::Point<float>>& out) const;

    // Menus: the items shown, and what a chosen item does.
    std::vector<std::pair<int, std::string>> BackgroundMenuItems() const;
    void RunBackgroundMenuItem(int id);
    std::vector<std::pair<int, std::string>> PointMenuItems(int index) const;
    void RunPointMenuItem(int index, int id);

    /** The preset manager whose edit history groups a gesture's writes (may be null). */
    void SetPresetManager(DeclarativeUI::IUIPresetManager* presets) { mGesture.SetPresetManager(presets); }
    const std::vector<DraggablePoint*>& GetSelectedPoints() const { return mSelectedPoints; }
    bool IsDirty() const { return mDirty; }

    // SmartComponent
    void UpdateAfterChildrenLoading() override;
    void LayoutChildren() override;
    void resized() override;
    void PaintBackground(juce::Graphics& g) override;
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

    bool mEdgeContinuity = true;
    float mResetValue = 0.0f;
    bool mMidiCurve = false;
    juce::Colour mPointColour{0xFFFFFFFFu};
    juce::Colour mUnselectedFillColour{0xFFFFFFFFu};
    juce::Colour mSelectedFillColour{0xFFFFFFFFu};
    juce::Colour mSpecificPointColour{0xFF7FFF00u};
    juce::Colour mCurveColour{0xFFFF0000u};
    juce::Colour mGridColour{0xFFD3D3D3u};
    int mPointSize = 40;
    int mSegmentHandleSize = 30;
    unsigned mPointsLimit = 32;
    float mMaxTension = 1000.0f;
    bool mTensionMode = false;
    bool mSnapToGrid = false;
    bool mBipolar = false;
    int mGridDivisions[2] = {16, 1};
    /** The grid sizes the grid parameters step through, across and down. */
    std::vector<int> mGridChoices[2] = {
        {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 16, 24, 32},
        {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24}};

protected:
    bool RegisterSlotImpl(const std::string& name) override;
    /** Writes the point list to the model. */
    virtual void StorePoints() = 0;
    /** Stores now, or at the gesture's end while one is open. */
    void PointsChanged();
    void BeginGesture();
    void EndGesture();

    bool mUpdatingFromParameter = false;
    std::vector<Point> mPoints;

private:
    void PlaceHandle(int index);
    void UpdateSegment(int index);
    void Renumber(int from);
    void ShowLastSegments();
    void RecolourPoints();
    void ClearSelection();
    int IndexOf(const DraggablePoint* point) const;
    float SnapAxis(float position, float size, int divisions, float tolerance) const;
    void WriteIndex(std::size_t role, int index);
    /** Takes a point's handles off the editor; they are destroyed at the next
        press, never inside their own callback. */
    void Retire(Point& point);

    std::vector<std::unique_ptr<juce::Component>> mRetired;

    float mMargin = 20.0f;
    int mSustainIndex = 0;
    int mLoopStartIndex = 0;
    std::vector<DraggablePoint*> mSelectedPoints;
    DraggablePoint* mActivePoint = nullptr;
    bool mSuppressAdd = false;
    bool mDirty = true;
    int mGestureDepth = 0;
    bool mStorePending = false;
    EditGesture mGesture;
};
} // namespace Quilvane::JuceQuilvaneLib
