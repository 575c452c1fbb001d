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
    // The curve sampled at each note's column, from the handles' positions.
    mNoteTable.fill(0.0f);
    const int w = getWidth();
    const auto h = static_cast<float>(getHeight());
    const int half = PointSide() / 2;
    const auto count = static_cast<int>(mPoints.size());
    for (int note = 0; note < kNotes; ++note)
    {
        const auto x = static_cast<float>(note * w / (kNotes - 1));
        int left = -1;
        while (left + 1 < count && static_cast<float>(mPoints[static_cast<std::size_t>(left + 1)]->getX() + half) <= x)
            ++left;
        float y = 0.0f;
        if (left >= 0 && left + 1 < count)
        {
            const DraggablePoint& a = *mPoints[static_cast<std::size_t>(left)];
            const DraggablePoint& b = *mPoints[static_cast<std::size_t>(left + 1)];
            const auto x0 = static_cast<float>(a.getX() + half);
            const auto y0 = static_cast<float>(a.getY() + half);
            const auto dx = static_cast<float>(b.getX() - a.getX());
            const auto dy = static_cast<float>(b.getY() - a.getY());
            const float c =
                left < static_cast<int>(mSegments.size()) ? mSegments[static_cast<std::size_t>(left)]->mBend : 0.0f;
            if (dx == 0.0f)
                y = y0;
            else if (c == 0.0f)
                y = dy * (x - x0) / dx + y0;
            else
                y = std::expm1((x - x0) * c / dx) * dy / std::expm1(c) + y0;
        }
        else if (left + 1 >= count)
        {
            mNoteTable[static_cast<std::size_t>(note)] = 1.0f; // past the last point: the table stops here
            break;
        }
        mNoteTable[static_cast<std::size_t>(note)] = h > 0.0f ? std::clamp(1.0f - y / h, 0.0f, 1.0f) : 0.0f;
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
    g.setFont(static_cast<float>(h) * 0.05f);
    const int box = static_cast<int>(0.083f * static_cast<float>(h));
    const int labelY = static_cast<int>(0.87f * static_cast<float>(h));
    const auto label = [&](int x, int octave) {
        g.setColour(GetTextPart().GetColour());
        g.drawText("C" + juce::String(octave), x, labelY, box, box, juce::Justification::bottomLeft, false);
    };
    label(static_cast<int>(0.01f * static_cast<float>(w)), -2);
    static constexpr float kDashes[] = {2.0f, 2.0f};
    for (int octave = -1; octave <= 8; ++octave)
    {
        const int note = 12 * (octave + 2);
        const auto x = static_cast<float>(std::floor(static_cast<float>(w) * static_cast<float>(note) / 127.0f));
        g.setColour(grid);
        g.drawDashedLine(juce::Line<float>(x, 0.0f, x, static_cast<float>(h)), kDashes, 2, 1.0f);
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
