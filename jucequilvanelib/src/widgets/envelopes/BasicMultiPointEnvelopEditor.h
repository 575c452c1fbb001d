#pragma once
// The multi-point envelope editor bound to the plug-in's parameters: every
// point's time and level, every segment's curve and every point's two
// randomness amounts are parameters, one value each, in the declared order
// (time and level pairs, then the curves); named control parameters (point
// count, edited point, playback position, bipolar display, linked ends,
// snap to grid, display depth, randomness) are found by their declared
// titles. Insertions and removals are one undo step each; a drag is one
// host gesture per value.

#include "DeclarativeUI/IViewControlled.h"
#include "DeclarativeUI/ParameterNodes.h"
#include "widgets/envelopes/IMultiPointEnvelopeEditor.h"
#include "widgets/painting/KeptShape.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
class IUndoSystem;

class BasicMultiPointEnvelopEditor : public IMultiPointEnvelopeEditor, public DeclarativeUI::IViewControlled
{
public:
    /** A segment handle that neither draws nor reacts (segments without curve). */
    class NotBendableSegment : public IMultiPointEnvelopeEditor::BendableSegment
    {
    public:
        NotBendableSegment(const std::string& name, IMultiPointEnvelopeEditor* owner, int index);
        void mouseEnter(const juce::MouseEvent&) override {}
        void mouseExit(const juce::MouseEvent&) override {}
        void mouseDown(const juce::MouseEvent&) override {}
        void mouseDrag(const juce::MouseEvent&) override {}
        void mouseUp(const juce::MouseEvent&) override {}
        void mouseDoubleClick(const juce::MouseEvent&) override {}
        void PaintBackground(juce::Graphics&) override {}
    };

    BasicMultiPointEnvelopEditor(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                                 const std::vector<unsigned>& paramIds);
    ~BasicMultiPointEnvelopEditor() override;

    /** The "multisegment" creator. */
    static std::unique_ptr<DeclarativeUI::SmartComponent>
    Create(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared);

    // IViewControlled: a bound parameter changed (its entry index).
    void UpdateViewFromModel(int index) override;

    // The model.
    int GetModelPointCount() override;
    float GetModelPointTime(int i) override;
    float GetModelPointLevel(int i) override;
    float GetModelSegmentCurve(int i) override;
    float GetModelPointTimeRandomness(int i) override;
    float GetModelPointLevelRandomness(int i) override;
    float XToTime(int x, int previousIndex) override;
    float YToLevel(int y) override;
    int GetPointX(int i) override;
    int GetPointY(int i) override;
    void WritePoint(int i) override;
    void WritePointCount() override;
    void WriteSegmentCurve(int i) override;
    void WritePointRandomness(int i) override;
    void WritePointInserted(int i) override;
    void WritePointRemoved(int i) override;
    void CommitInsertion(int i) override;
    void CommitRemoval(int i) override;
    bool CanRemoveLastPoint(int i) override;

    // Geometry and editing rules.
    int ClampPointX(int i, int x, bool relativeMove) override;
    int ClampPointY(int i, int y) override;
    void PlacePoint(int i) override;
    void EmitPointMoved(int i) override;
    void OnPointDoubleClicked(DraggablePoint* point, int index, const juce::MouseEvent& event) override;
    void MovePoint(int x, int y, int i, bool write, bool moveFollowing) override;
    void SetBipolar(bool bipolar) override;
    BendableSegment* CreateSegment(const std::string& name, int i) override;
    void SelectPoint(int i, bool notify) override;
    void TakeSegmentCurve(int i) override;
    void PaintBackground(juce::Graphics& g) override;

    /** Reads the attributes and finds the titled parameters (once, at creation). */
    virtual void SetEditorAttributes(const DeclarativeUI::ParametersAttributes& declaration,
                                     const rapidxml::xml_node<>* node, DeclarativeUI::SShared& shared);
    using IMultiPointEnvelopeEditor::SetEditorAttributes;
    virtual void OnParamChanged(int index);
    virtual void BuildParamIndexTables();
    virtual void SetDisplayState(int state);
    virtual void SendLastPointPosition();

    void MirrorEditedPointTime();
    void MirrorEditedPointLevel();
    void SyncEditedPointParam();
    /** The playback marker's rectangle; empty while no segment plays. */
    juce::Rectangle<float> GetCurvePositionMarker() const;
    void BeginEditGesture() override;
    /** Ends the host gestures that a drag opened (one per edited value). */
    void EndEditGesture() override;

    /** The entry's value; 0 with a log line when the entry is not declared. */
    float ReadEntry(int index) const;
    /** The entry's current step (a point index); 0 when not declared. */
    int ReadStep(int index) const;
    /** A user edit of the entry; nothing but the log line when not declared. */
    void WriteEntry(int index, float value);
    /** Writes a point index k as k / (max points - 1). */
    void WriteIndex(int index, int point);
    /** Whether an entry index names a declared parameter (logs when it does not). */
    bool HasEntry(int index) const;

    float mMagnetism = 0.2f;
    std::vector<int> mPointParamIndices;
    std::vector<int> mSegmentParamIndices;
    std::vector<int> mRandomnessParamIndices;
    int mLastActivePointIdx = -1;
    int mEditedPointIdx = -1;
    int mEditedXIdx = -1;
    int mEditedYIdx = -1;
    int mBipolarIdx = -1;
    int mAddedPointIdx = -1;
    int mRemovedPointIdx = -1;
    int mLinkFirstAndLastIdx = -1;
    bool mInvertLinkParam = false;
    int mSnapToGridIdx = -1;
    int mScaleIdx = -1;
    float mGridColourAlpha = 0.08f;
    float mSnapGridAlphaFactor = 2.5f;
    float mQuarterLineAlphaFactor = 2.8f;
    int mFeedbackPhaseIdx = -1;
    int mFeedbackPositionIdx = -1;
    std::int64_t mFeedbackSegment = 0;
    float mFeedbackPosition = 0.0f;
    bool mLinkFirstAndLast = false;
    bool mZeroFirstAndLast = false;
    bool mSnapToGrid = false;
    int mGridSize = -1;
    int mGridSizeY = -1;
    bool mDisplayGrid = true;
    bool mZeroLastLevel = false;
    bool mUpdatingParamBlock = false;
    bool mDisplayFeedbackLine = false;
    int mPanelIndex = 1;
    int mDisplayState = 3;
    juce::Colour mLineColour{0x00FFFFFFu};
    juce::Colour mDisplayColour{0x00FFFFFFu};
    juce::Colour mHighlightColour{0x00FFFFFFu};
    DeclarativeUI::SignalOf<void(double)> mSendLastPtPositionSignal;
    DeclarativeUI::SignalOf<void(int)> mIsFirstPointSelectedSignal;
    DeclarativeUI::SignalOf<void(int)> mIsLastPointSelectedSignal;
    /** The undo system insertions and removals are recorded in (null: none). */
    IUndoSystem* mUndo = nullptr;

protected:
    /** The grid position a value snaps to (in grid units). */
    float SnapToGrid(float units) const;
    bool Busy() const;
    void ApplyRandomnessTitle(const std::string& title, std::size_t index, bool time);

private:
    bool mGestureOpen = false;
    std::set<int> mGestureEntries;
    /** The playhead's dot (storage kept between paints) and its fill, taken
        again only when the dot moves. */
    juce::Path mMarkerPath;
    KeptShape mMarkerFill;
};
} // namespace Quilvane::JuceQuilvaneLib
