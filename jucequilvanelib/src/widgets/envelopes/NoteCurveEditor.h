#pragma once
// A curve over the 128 MIDI notes (note 0 at the left edge, 127 at the
// right), drawn like the other multi-point envelope editors. The whole point
// list lives in one data parameter; every edit also writes a table of 128
// values sampled from the curve into a second data parameter for the sound
// engine. Octave lines are drawn behind the curve, and played notes are
// marked by short-lived markers fed by 128 feedback parameters.

#include "DeclarativeUI/IViewControlled.h"
#include "widgets/envelopes/IMultiPointEnvelopeEditor.h"

#include <juce_events/juce_events.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
class NoteCurveEditor : public IMultiPointEnvelopeEditor, public DeclarativeUI::IViewControlled, private juce::Timer
{
public:
    static constexpr int kNotes = 128;
    static constexpr int kMaxCurvePoints = 32;
    static constexpr int kCurveEntry = kNotes;
    static constexpr int kTableEntry = kNotes + 1;

    /** The curve data parameter's block (384 bytes, native byte order). */
    struct CurveData
    {
        std::int32_t mCount = 0;
        float mTimes[kMaxCurvePoints] = {};
        float mLevels[kMaxCurvePoints] = {};
        float mCurves[kMaxCurvePoints - 1] = {};
    };
    static_assert(sizeof(CurveData) == 384, "the curve block's layout");

    NoteCurveEditor(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                    const std::vector<unsigned>& paramIds);
    ~NoteCurveEditor() override;

    /** The "notecurveeditor" creator. */
    static std::unique_ptr<DeclarativeUI::SmartComponent>
    Create(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared);

    int GetModelPointCount() override;
    float GetModelPointTime(int i) override;
    float GetModelPointLevel(int i) override;
    float GetModelSegmentCurve(int i) override;
    float XToTime(int x, int previousIndex) override;
    float YToLevel(int y) override;
    int GetPointX(int i) override;
    int GetPointY(int i) override;
    void WritePoint(int i) override;
    void WritePointCount() override {}
    void WriteSegmentCurve(int i) override;
    void OnPointDragged(DraggablePoint* point, int index, juce::Point<int> position,
                        const juce::MouseEvent& event) override;
    void SetEditorAttributes(const rapidxml::xml_node<>* node, DeclarativeUI::SShared& shared) override;
    void EmitPointMoved(int i) override;
    void WritePointsFrom(int i) override;
    void UpdateViewFromModel(int index) override;
    void PaintBackground(juce::Graphics& g) override;

    /** Takes a curve block; a count outside 2 .. max points is refused with
        one log line (the default two points instead). False when refused. */
    bool TakeCurveBlock(const std::string& bytes);
    /** One tick of the markers' fading (the timer calls it). */
    void FeedbackTick();

    CurveData mCurveData;
    std::vector<int> mFeedbackEntries;
    std::array<std::int32_t, kNotes> mFeedbackCountdown{};
    std::array<std::int32_t, kNotes> mFeedbackLevel{};
    bool mSendToProcessor = true;
    /** The last note table written (for its readers and tests). */
    std::array<float, kNotes> mNoteTable{};

private:
    void timerCallback() override { FeedbackTick(); }
    static CurveData DefaultCurve();
};
} // namespace Quilvane::JuceQuilvaneLib
