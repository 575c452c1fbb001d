#include "widgets/envelopes/NoteCurveEditor.h"

#include "DeclarativeUI/ParameterNodes.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"

#include "CException.h"
#include "CLog.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Quilvane::JuceQuilvaneLib
{
NoteCurveEditor::NoteCurveEditor(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                                 const std::vector<unsigned>& paramIds)
    : IMultiPointEnvelopeEditor(name), IViewControlled(generator, paramIds, this, 0)
{
    mConstrainedLastPoint = true;
    mBipolar = true;
    setMouseCursor(juce::MouseCursor::CrosshairCursor);
    mCurveData = DefaultCurve();
}

NoteCurveEditor::~NoteCurveEditor()
{
    stopTimer();
}

NoteCurveEditor::CurveData NoteCurveEditor::DefaultCurve()
{
    CurveData data;
    data.mCount = 2;
    data.mTimes[1] = 1.0f;
    data.mLevels[0] = 1.0f;
    return data;
}

std::unique_ptr<DeclarativeUI::SmartComponent>
NoteCurveEditor::Create(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared)
{
    const DeclarativeUI::ParametersAttributes declaration =
        DeclarativeUI::AddMultipleParameterNodes(element, name, shared, "param");
    auto editor = std::make_unique<NoteCurveEditor>(
        name, shared.mParamGenerator,
        std::vector<unsigned>(declaration.mParamIds.begin(), declaration.mParamIds.end()));
    editor->SetEditorAttributes(element, shared);
    return editor;
}

void NoteCurveEditor::SetEditorAttributes(const rapidxml::xml_node<>* node, DeclarativeUI::SShared& shared)
{
    IMultiPointEnvelopeEditor::SetEditorAttributes(node, shared);
    if (mMaxPoints > kMaxCurvePoints)
    {
        CLog::LogParts("gui", CLog::kWarning, GetName(), ": max-points ", mMaxPoints, " above the curve block's ",
                       kMaxCurvePoints, ", clamped");
        mMaxPoints = kMaxCurvePoints;
        mMinPoints = std::min(mMinPoints, mMaxPoints);
        ResizeArrays();
    }
    const rapidxml::xml_node<>* style =
        DeclarativeUI::UIBuilderUtils::GetStyleNode(shared, node->first_attribute("predefined-style"));
    if (XMLUtils::FindAttributeWithFallback("send-to-processor", node, style) != nullptr)
        mSendToProcessor = XMLUtils::GetDoubleAttributeMax("send-to-processor", node, style, shared, 1.0, 1e300) > 0.0;
    const std::size_t needed = static_cast<std::size_t>(mSendToProcessor ? kNotes + 2 : kNotes + 1);
    if (GetParamCount() < needed)
        throw CException("Note curve editor - Wrong number of parameters", __FILE__, __LINE__);
    mFeedbackEntries.clear();
    for (int k = 0; k < kNotes; ++k)
        mFeedbackEntries.push_back(k);
    if (const auto* curve = GetParamController(kCurveEntry))
        TakeCurveBlock(curve->GetDataAsString());
}

bool NoteCurveEditor::TakeCurveBlock(const std::string& bytes)
{
    CurveData data;
    if (bytes.size() < sizeof(CurveData))
    {
        mCurveData = DefaultCurve();
        return false;
    }
    std::memcpy(&data, bytes.data(), sizeof(CurveData));
    if (data.mCount < 2)
    {
        CLog::LogParts("preset", CLog::kError, "ConsumeGuiData Note curve editor : corrupted preset data");
        data.mCount = 2;
    }
    else if (data.mCount > std::min(kMaxCurvePoints, mMaxPoints))
    {
        CLog::LogParts("preset", CLog::kError, "ConsumeGuiData Note curve editor : ", data.mCount,
                       " points refused (at most ", std::min(kMaxCurvePoints, mMaxPoints), ")");
        mCurveData = DefaultCurve();
        return false;
    }
    for (float& value : data.mTimes)
        value = std::isfinite(value) ? std::clamp(value, 0.0f, 1.0f) : 0.0f;
    for (float& value : data.mLevels)
        value = std::isfinite(value) ? std::clamp(value, 0.0f, 1.0f) : 0.0f;
    for (float& value : data.mCurves)
        value = std::isfinite(value) ? std::clamp(value, -mMaxTension, mMaxTension) : 0.0f;
    mCurveData = data;
    return true;
}

int NoteCurveEditor::GetModelPointCount()
{
    return mCurveData.mCount;
}

float NoteCurveEditor::GetModelPointTime(int i)
{
    return i >= 0 && i < kMaxCurvePoints ? mCurveData.mTimes[i] : 0.0f;
}

float NoteCurveEditor::GetModelPointLevel(int i)
{
    return i >= 0 && i < kMaxCurvePoints ? mCurveData.mLevels[i] : 0.0f;
}

float NoteCurveEditor::GetModelSegmentCurve(int i)
{
    if (i < 0 || i >= kMaxCurvePoints - 1 || mMaxTension == 0.0f)
        return 0.0f;
    return (mMaxTension + mCurveData.mCurves[i]) / (2.0f * mMaxTension);
}

float NoteCurveEditor::XToTime(int x, int)
{
    return getWidth() > 0 ? static_cast<float>(x) / static_cast<float>(getWidth()) : 0.0f;
}

float NoteCurveEditor::YToLevel(int y)
{
    const int side = PointSide();
    const int span = getHeight() - side;
    return span > 0 ? static_cast<float>(y - side / 2) / static_cast<float>(span) : 0.0f;
}

int NoteCurveEditor::GetPointX(int i)
{
    if (i < 0 || i >= mNumPoints)
        return 0;
    return static_cast<int>(static_cast<float>(getWidth()) * mPointTimes[static_cast<std::size_t>(i)]);
}

int NoteCurveEditor::GetPointY(int i)
{
    if (i < 0 || i >= mNumPoints)
        return 0;
    const int side = PointSide();
    return static_cast<int>(static_cast<float>(getHeight() - side) * mPointLevels[static_cast<std::size_t>(i)] +
                            static_cast<float>(side / 2));
}

void NoteCurveEditor::WritePoint(int)
{
    WritePointsFrom(0);
}

void NoteCurveEditor::WriteSegmentCurve(int i)
{
    TakeSegmentCurve(i);
    WritePointsFrom(0);
}

void NoteCurveEditor::OnPointDragged(DraggablePoint* point, int index, juce::Point<int> position,
                                     const juce::MouseEvent& event)
{
    IMultiPointEnvelopeEditor::OnPointDragged(point, index, position, event);
    WritePointsFrom(0);
}

void NoteCurveEditor::EmitPointMoved(int i)
{
    const int n = mNumPoints;
    if (i < 0 || i >= n)
        return;
    const auto segments = static_cast<int>(mSegments.size());
    if (n >= 2 && segments > 0)
    {
        const int from = i == 0 ? 0 : i - 1;
        for (int k = from; k < segments; ++k)
            PlaceSegment(k);
        PlaceSegment(0);
    }
    mPointMovedSignal(i);
}

void NoteCurveEditor::WritePointsFrom(int)
{
    CurveData data;
    data.mCount = std::min(static_cast<int>(mPoints.size()), kMaxCurvePoints);
    for (int i = 0; i < data.mCount; ++i)
    {
        data.mTimes[i] = mPointTimes[static_cast<std::size_t>(i)];
        data.mLevels[i] = mPointLevels[static_cast<std::size_t>(i)];
    }
    for (int i = 0; i < std::min(static_cast<int>(mSegments.size()), kMaxCurvePoints - 1); ++i)
        data.mCurves[i] = mSegmentCurves[static_cast<std::size_t>(i)] * 2.0f * mMaxTension - mMaxTension;
    mCurveData = data;
    if (auto* curve = GetParamController(kCurveEntry))
        curve->SetData(std::string(reinterpret_cast<const char*>(&data), sizeof data), false);
    if (!mSendToProcessor || mPoints.size() < 2)
        return;
    // The curve as drawn, sampled at each note's column between the handles'
    // centres; a note left of the first point or at and after the last takes
    // that point's value. Values span the handles' usable height, as the
    // points' levels do: 1 at the top, 0 at the bottom.
    mNoteTable.fill(0.0f);
    const int w = getWidth();
    const int side = PointSide();
    const auto half = static_cast<float>(side / 2);
    const auto span = static_cast<float>(getHeight() - side);
    const auto count = static_cast<int>(mPoints.size());
    int left = 0;
    for (int note = 0; note < kNotes; ++note)
    {
        const auto x = static_cast<float>(note * w / (kNotes - 1));
        while (left + 1 < count && static_cast<float>(CentreOf(*mPoints[static_cast<std::size_t>(left + 1)]).x) <= x)
            ++left;
        const juce::Point<float> a = CentreOf(*mPoints[static_cast<std::size_t>(left)]).toFloat();
        float y = a.y;
        if (x > a.x && left + 1 < count)
        {
            const juce::Point<float> b = CentreOf(*mPoints[static_cast<std::size_t>(left + 1)]).toFloat();
            y = CurveValue(x, a.x, a.y, b.x, b.y, SegmentBend(left));
        }
        const float value = span > 0.0f ? 1.0f - (y - half) / span : 0.0f;
        mNoteTable[static_cast<std::size_t>(note)] = std::isfinite(value) ? std::clamp(value, 0.0f, 1.0f) : 0.0f;
    }
    if (auto* table = GetParamController(kTableEntry))
        table->SetData(std::string(reinterpret_cast<const char*>(mNoteTable.data()), sizeof(float) * kNotes), false);
}

void NoteCurveEditor::UpdateViewFromModel(int index)
{
    if (index == kCurveEntry)
    {
        if (const auto* curve = GetParamController(kCurveEntry))
            TakeCurveBlock(curve->GetDataAsString());
        RebuildFromModel(false);
        return;
    }
    if (index < 0 || index >= kNotes)
        return;
    const auto* feedback = GetParamController(static_cast<std::size_t>(index));
    if (feedback == nullptr)
        return;
    const float v = feedback->GetNormalizedValue();
    if (v == 0.0f || !std::isfinite(v))
        return;
    mFeedbackLevel[static_cast<std::size_t>(index)] = static_cast<std::int32_t>(v * static_cast<float>(getHeight()));
    mFeedbackCountdown[static_cast<std::size_t>(index)] = 20;
    if (!isTimerRunning())
        startTimer(60);
    repaint();
}

void NoteCurveEditor::FeedbackTick()
{
    bool alive = false;
    for (std::int32_t& countdown : mFeedbackCountdown)
    {
        if (countdown > 0 && countdown <= 20)
            --countdown;
        alive = alive || countdown > 0;
    }
    if (!alive)
        stopTimer();
    repaint();
}

void NoteCurveEditor::PaintBackground(juce::Graphics& g)
{
    const int w = getWidth();
    const int h = getHeight();
    const juce::Colour grid = mSegmentColour.withAlpha(
        static_cast<juce::uint8>(std::min(255, juce::roundToInt(mSegmentColour.getAlpha() / 2.0f))));
    const juce::Colour text = GetTextPart().GetColour();
    g.setFont(GetTextPart().GetFont().withHeight(static_cast<float>(h) * 0.05f));
    const int box = static_cast<int>(0.083f * static_cast<float>(h));
    const int labelY = static_cast<int>(0.87f * static_cast<float>(h));
    // The octaves' labels, "C-2" to "C8", made once.
    static const std::array<juce::String, 11> kLabels = [] {
        std::array<juce::String, 11> labels;
        for (int octave = -2; octave <= 8; ++octave)
            labels[static_cast<std::size_t>(octave + 2)] = "C" + juce::String(octave);
        return labels;
    }();
    const auto label = [&](int x, int octave) {
        g.setColour(text);
        g.drawText(kLabels[static_cast<std::size_t>(octave + 2)], x, labelY, box, box, juce::Justification::bottomLeft,
                   false);
    };
    label(static_cast<int>(0.01f * static_cast<float>(w)), -2);
    for (int octave = -1; octave <= 8; ++octave)
    {
        const int note = 12 * (octave + 2);
        const auto x = static_cast<float>(std::floor(static_cast<float>(w) * static_cast<float>(note) / 127.0f));
        // A vertical line one pixel wide centred on x, dashed 2 on and 2 off,
        // drawn as its dashes' rectangles.
        g.setColour(grid);
        for (int y = 0; y < h; y += 4)
            g.fillRect(
                juce::Rectangle<float>(x - 0.5f, static_cast<float>(y), 1.0f, static_cast<float>(std::min(2, h - y))));
        label(static_cast<int>(0.01f * static_cast<float>(w) + x), octave);
    }
    for (int note = 0; note < kNotes; ++note)
    {
        const int countdown = mFeedbackCountdown[static_cast<std::size_t>(note)];
        if (countdown <= 0)
            continue;
        const int x0 = w * note / 127;
        const float v = static_cast<float>(h - mFeedbackLevel[static_cast<std::size_t>(note)]) + 0.5f;
        for (int d = -4; d <= 4; ++d)
        {
            const float a = static_cast<float>(countdown) * 0.01f * static_cast<float>(5 - std::abs(d));
            const juce::Colour colour = mSegmentColour.withAlpha(std::clamp(a * a, 0.0f, 1.0f));
            const auto x = static_cast<float>(x0 + d);
            if (v < static_cast<float>(h))
            {
                g.setColour(colour);
                g.fillRect(x, v, 1.0f, static_cast<float>(h) - v);
            }
            g.setGradientFill(juce::ColourGradient(colour, x, v, colour.withAlpha(0.0f), x, 0.0f, false));
            g.fillRect(x, 0.0f, 1.0f, v);
        }
    }
    IMultiPointEnvelopeEditor::PaintBackground(g);
}
} // namespace Quilvane::JuceQuilvaneLib
