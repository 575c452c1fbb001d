#include "widgets/functions/FunctionEditor.h"

#include "DeclarativeUI/SignalType.h"
#include "DeclarativeUI/Signals.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "Utils/AColour.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"

#include "CException.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Quilvane::JuceQuilvaneLib
{
namespace functioneditor
{
juce::Colour ColourText(const std::string& text)
{
    try
    {
        return juce::Colour(static_cast<juce::uint32>(std::stoull(text, nullptr, 16)));
    }
    catch (const std::exception&)
    {
        return juce::Colour(0x00FFFFFFu);
    }
}
} // namespace functioneditor

const std::vector<std::string>& FunctionEditor::RoleNames()
{
    static const std::vector<std::string> names{"horizontal-grid",
                                                "vertical-grid",
                                                "snap-to-grid",
                                                "sustain-point",
                                                "loopstart-point",
                                                "tension-mode",
                                                "feedback-phase",
                                                "feedback-next-segment-index",
                                                "feedback-phase-additional",
                                                "feedback-next-segment-index-additional",
                                                "bipolar",
                                                "draw-mode",
                                                "current-preset-path"};
    return names;
}

FunctionEditor::FunctionEditor(const std::string& name, const DeclarativeUI::ParametersAttributes& declared,
                               const std::vector<std::string>& roles)
    : SmartComponent(name), IViewControlledWithParamList(declared.mGenerator, declared, roles, this), mGesture(*this)
{
    setWantsKeyboardFocus(true);
    setMouseCursor(juce::MouseCursor::CrosshairCursor);
}

FunctionEditor::~FunctionEditor() = default;

void FunctionEditor::ReadAttributes(const rapidxml::xml_node<>* node, DeclarativeUI::SShared& shared)
{
    const rapidxml::xml_node<>* style =
        DeclarativeUI::UIBuilderUtils::GetStyleNode(shared, node->first_attribute("predefined-style"));
    constexpr double kFloatMax = 3.4028235e38;
    const auto flag = [&](const char* name, bool current) {
        return XMLUtils::GetBoolAttribute(name, node, style, shared, current);
    };
    const auto number = [&](const char* name, float current) {
        return static_cast<float>(XMLUtils::GetDoubleAttributeMax(name, node, style, shared, current, kFloatMax));
    };
    const auto integer = [&](const char* name, int current) {
        return XMLUtils::GetIntAttributeMax(name, node, style, shared, current, std::numeric_limits<int>::max());
    };
    const auto colour = [&](const char* name, juce::Colour current) {
        const auto found = AColour::FindColourAttribute(name, node, style, shared);
        return found ? *found : current;
    };
    mEdgeContinuity = flag("edge-continuity", true);
    mResetValue = number("reset-value", 0.0f);
    mMidiCurve = flag("midi-curve", false);
    mPointColour = colour("point-color", mPointColour);
    mUnselectedFillColour = colour("unselected-fill-point-color", mUnselectedFillColour);
    mSelectedFillColour = colour("selected-fill-point-color", mPointColour);
    mSpecificPointColour = colour("point-specific-color", mSpecificPointColour);
    mCurveColour = colour("curve-color", mCurveColour);
    mGridColour = colour("grid-color", mGridColour);
    mPointSize = std::max(1, integer("point-size", 40));
    mSegmentHandleSize = std::max(1, integer("segment-handle-size", 30));
    mPointsLimit = static_cast<unsigned>(
        XMLUtils::GetIntAttributeMax("points-limit", node, style, shared, 32, std::numeric_limits<int>::max()));
    mMaxTension = number("max-tension", 1000.0f);
    mPointStyle.LoadFromXml(node, shared);
    mBipolar = GetRoleParamId(kBipolar) >= 0 && GetRoleValue(kBipolar) >= 0.5f;
    mMargin = static_cast<float>(mPointSize) / 2.0f;
}

// ------------------------------------------------------------- the model

float FunctionEditor::EvaluateSegment(float x0, float y0, float x1, float y1, float x, float t, float m, bool cosine)
{
    if (x0 == x1 || std::isnan(x0) || std::isnan(x1))
        return y0;
    const float lo = std::min(y0, y1);
    const float hi = std::max(y0, y1);
    if (cosine)
    {
        constexpr float kK = 0.28721693f;
        const float u = std::clamp((x - x0) / (x1 - x0), 0.0f, 1.0f);
        const float limit = m == 0.0f ? 1.0f : m;
        float s = 0.0f;
        if (t >= 0.0f)
        {
            const float p = limit * kK * (std::exp(1.5f * t / limit) - 1.0f) + 1.0f;
            s = 0.5f - 0.5f * std::cos(juce::MathConstants<float>::pi * std::pow(u, p));
        }
        else
        {
            const float p = limit * kK * (std::exp(-1.5f * t / limit) - 1.0f) + 1.0f;
            s = 0.5f + 0.5f * std::cos(juce::MathConstants<float>::pi * std::pow(1.0f - u, p));
        }
        return std::clamp(y0 + (y1 - y0) * s, lo, hi);
    }
    float y = 0.0f;
    if (t == 0.0f)
        y = y0 + (x - x0) * (y1 - y0) / (x1 - x0);
    else if (t >= kTensionRange || t <= -kTensionRange)
        y = t > 0.0f ? y0 : y1;
    else if (t < 0.0f)
        y = y0 + (y1 - y0) * std::expm1(t * (x - x0) / (x1 - x0)) / std::expm1(t);
    else
        y = y1 + (y0 - y1) * std::expm1(-t * (x1 - x) / (x1 - x0)) / std::expm1(-t);
    return std::clamp(y, lo, hi);
}

float FunctionEditor::GetTension(int index) const
{
    return mPoints[static_cast<std::size_t>(index)].mSegment->mTension;
}

juce::Point<float> FunctionEditor::ScreenOf(float x, float y) const
{
    const auto w = static_cast<float>(getWidth());
    const auto h = static_cast<float>(getHeight());
    return {mMargin + (w - 2.0f * mMargin) * x, mMargin + (h - 2.0f * mMargin) * (1.0f - y)};
}

juce::Point<float> FunctionEditor::NormalisedOf(juce::Point<float> screen) const
{
    const float uw = static_cast<float>(getWidth()) - 2.0f * mMargin;
    const float uh = static_cast<float>(getHeight()) - 2.0f * mMargin;
    return {uw > 0.0f ? std::clamp((screen.x - mMargin) / uw, 0.0f, 1.0f) : 0.0f,
            uh > 0.0f ? std::clamp(1.0f - (screen.y - mMargin) / uh, 0.0f, 1.0f) : 0.0f};
}

void FunctionEditor::PlaceHandle(int index)
{
    Point& point = mPoints[static_cast<std::size_t>(index)];
    const juce::Point<float> screen = ScreenOf(point.mX, point.mY);
    point.mPoint->setSize(mPointSize, mPointSize);
    point.mPoint->setCentrePosition(juce::roundToInt(screen.x), juce::roundToInt(screen.y));
    if (getWidth() > 0 && getHeight() > 0)
        point.mPoint->mRelativePosition = {screen.x / static_cast<float>(getWidth()),
                                           screen.y / static_cast<float>(getHeight())};
}

void FunctionEditor::UpdateSegment(int index)
{
    const int count = GetPointCount();
    if (index < 0 || index >= count)
        return;
    const Point& point = mPoints[static_cast<std::size_t>(index)];
    const juce::Point<float> start = ScreenOf(point.mX, point.mY);
    const Point& next = mPoints[static_cast<std::size_t>((index + 1) % count)];
    juce::Point<float> end = ScreenOf(next.mX, next.mY);
    const auto w = static_cast<float>(getWidth());
    if (index == count - 1)
        end.x += w - 2.0f * mMargin;
    const float y = start.x == end.x ? (start.y + end.y) / 2.0f
                                     : EvaluateSegment(start.x, start.y, end.x, end.y, (start.x + end.x) / 2.0f,
                                                       std::clamp(GetTension(index), -mMaxTension, mMaxTension),
                                                       mMaxTension, mTensionMode);
    float x = (start.x + end.x) / 2.0f;
    if (start.x <= mMargin + 1.0f && end.x <= mMargin + 1.0f)
        x = mMargin;
    else if (x < mMargin)
        x += w - 2.0f * mMargin;
    else if (x > std::ceil(w - mMargin))
        x -= w - 2.0f * mMargin;
    point.mSegment->setSize(mSegmentHandleSize, mSegmentHandleSize);
    point.mSegment->setCentrePosition(juce::roundToInt(x), juce::roundToInt(y));
    point.mSegment->repaint();
}

void FunctionEditor::Renumber(int from)
{
    for (int i = std::max(0, from); i < GetPointCount(); ++i)
    {
        mPoints[static_cast<std::size_t>(i)].mPoint->mIndex = i;
        mPoints[static_cast<std::size_t>(i)].mSegment->mIndex = i;
    }
}

void FunctionEditor::ShowLastSegments()
{
    const int count = GetPointCount();
    for (int i = 0; i < count; ++i)
        mPoints[static_cast<std::size_t>(i)].mSegment->setVisible(i < count - 1 || (mEdgeContinuity && count >= 2));
}

int FunctionEditor::InsertPoint(float x, float y, float tension, bool beforeEqual)
{
    x = std::clamp(x, 0.0f, 1.0f);
    y = std::clamp(y, 0.0f, 1.0f);
    const auto at =
        beforeEqual
            ? std::lower_bound(mPoints.begin(), mPoints.end(), x, [](const Point& p, float v) { return p.mX < v; })
            : std::upper_bound(mPoints.begin(), mPoints.end(), x, [](float v, const Point& p) { return v < p.mX; });
    const int index = static_cast<int>(at - mPoints.begin());
    Point point;
    point.mX = x;
    point.mY = y;
    const juce::Point<float> screen = ScreenOf(x, y);
    point.mPoint = std::make_unique<DraggablePoint>(
        "Point", this, index, juce::Point<int>(juce::roundToInt(screen.x), juce::roundToInt(screen.y)), 26);
    point.mPoint->ApplyPointStyle(mPointStyle);
    point.mSegment = std::make_unique<BendableSegment>("Segment", this, index);
    point.mSegment->mTension = std::clamp(tension, -mMaxTension, mMaxTension);
    point.mSegment->mArrowsOnHoverOnly = true;
    point.mSegment->mColour = mCurveColour;
    point.mTension01 = (kTensionRange + tension) / (2.0f * kTensionRange);
    addAndMakeVisible(*point.mSegment);
    point.mSegment->toBack();
    addAndMakeVisible(*point.mPoint);
    mPoints.insert(mPoints.begin() + index, std::move(point));
    Renumber(index);
    PlaceHandle(index);
    UpdateSegment(index == 0 ? GetPointCount() - 1 : index - 1);
    UpdateSegment(index);
    ShowLastSegments();
    mDirty = true;
    return index;
}

float FunctionEditor::SnapAxis(float position, float size, int divisions, float tolerance) const
{
    const float usable = size - 2.0f * mMargin;
    if (usable <= 0.0f || divisions <= 0)
        return position;
    const float cell = std::round((position - mMargin) * static_cast<float>(divisions) / usable);
    const float snapped = mMargin + cell * usable / static_cast<float>(divisions);
    return std::abs(snapped - position) <= tolerance ? snapped : position;
}

void FunctionEditor::MovePoint(int index, juce::Point<float> screen, bool noSnap)
{
    const int count = GetPointCount();
    if (index < 0 || index >= count)
        return;
    const auto w = static_cast<float>(getWidth());
    const auto h = static_cast<float>(getHeight());
    if (mSnapToGrid && !noSnap)
    {
        screen.x = SnapAxis(screen.x, w, mGridDivisions[0], (w - 2.0f * mMargin) / 64.0f);
        screen.y = SnapAxis(screen.y, h, mGridDivisions[1], (h - 2.0f * mMargin) / 24.0f);
    }
    const auto screenX = [&](int i) { return ScreenOf(mPoints[static_cast<std::size_t>(i)].mX, 0.0f).x; };
    float lo = mMargin;
    float hi = w - mMargin;
    if (count > 1)
    {
        if (index == 0)
            hi = mEdgeContinuity ? screenX(1) : mMargin;
        else if (index == count - 1)
        {
            lo = mEdgeContinuity ? screenX(index - 1) : w - mMargin;
        }
        else
        {
            lo = screenX(index - 1);
            hi = screenX(index + 1);
        }
    }
    screen.x = std::clamp(screen.x, lo, std::max(lo, hi));
    screen.y = std::clamp(screen.y, mMargin, std::max(mMargin, h - mMargin));
    Point& point = mPoints[static_cast<std::size_t>(index)];
    const juce::Point<float> normalised = NormalisedOf(screen);
    point.mX = normalised.x;
    point.mY = normalised.y;
    PlaceHandle(index);
    UpdateSegment(index == 0 ? count - 1 : index - 1);
    UpdateSegment(index);
    mDirty = true;
}

int FunctionEditor::AddPointAt(juce::Point<float> screen)
{
    if (static_cast<unsigned>(GetPointCount()) >= mPointsLimit)
    {
        mActivePoint = nullptr;
        return -1;
    }
    const auto w = static_cast<float>(getWidth());
    const auto h = static_cast<float>(getHeight());
    screen.x = std::clamp(screen.x, mMargin, std::max(mMargin, w - mMargin));
    screen.y = std::clamp(screen.y, mMargin, std::max(mMargin, h - mMargin));
    if (mSnapToGrid && !mUpdatingFromParameter)
    {
        screen.x = SnapAxis(screen.x, w, mGridDivisions[0], (w - 2.0f * mMargin) / 64.0f);
        screen.y = SnapAxis(screen.y, h, mGridDivisions[1], (h - 2.0f * mMargin) / 24.0f);
    }
    const juce::Point<float> normalised = NormalisedOf(screen);
    const int index = InsertPoint(normalised.x, normalised.y, 0.0f, false);
    mActivePoint = mPoints[static_cast<std::size_t>(index)].mPoint.get();
    if (!mUpdatingFromParameter)
    {
        if (index <= mSustainIndex && GetRoleParamId(kSustainPoint) >= 0 && GetPointCount() > 1)
            SetSustainPoint(mSustainIndex + 1);
        if (index <= mLoopStartIndex && GetRoleParamId(kLoopStartPoint) >= 0 && GetPointCount() > 1)
            SetLoopStartPoint(mLoopStartIndex + 1);
        PointsChanged();
    }
    RecolourPoints();
    return index;
}

bool FunctionEditor::CanDelete(int index) const
{
    const int count = GetPointCount();
    if (index < 0 || index >= count)
        return false;
    return mEdgeContinuity || (index != 0 && index != count - 1);
}

bool FunctionEditor::DeletePoint(int index)
{
    if (!CanDelete(index))
        return false;
    DraggablePoint* handle = mPoints[static_cast<std::size_t>(index)].mPoint.get();
    mSelectedPoints.erase(std::remove(mSelectedPoints.begin(), mSelectedPoints.end(), handle), mSelectedPoints.end());
    if (mActivePoint == handle)
        mActivePoint = nullptr;
    if (GetPointCount() == 1)
    {
        ClearFunction(true);
        return true;
    }
    Retire(mPoints[static_cast<std::size_t>(index)]);
    mPoints.erase(mPoints.begin() + index);
    Renumber(index);
    const int count = GetPointCount();
    UpdateSegment((index - 1 + count) % count);
    UpdateSegment(index % count);
    ShowLastSegments();
    if (mSustainIndex != 0 && index <= mSustainIndex)
        SetSustainPoint(mSustainIndex - 1);
    if (mSustainIndex != 0 && mLoopStartIndex >= index && mLoopStartIndex > 0)
        SetLoopStartPoint(mLoopStartIndex - 1);
    RecolourPoints();
    PointsChanged();
    return true;
}

void FunctionEditor::ClearFunction(bool reset)
{
    mSelectedPoints.clear();
    mActivePoint = nullptr;
    for (Point& point : mPoints)
        Retire(point);
    mPoints.clear();
    mDirty = true;
    if (!reset)
        return;
    float b = mResetValue;
    if (b == 0.0f && GetRoleParamId(kBipolar) >= 0 && GetRoleValue(kBipolar) > 0.5f)
        b = 0.5f;
    b = std::clamp(b, 0.0f, 1.0f);
    const bool updating = mUpdatingFromParameter;
    mUpdatingFromParameter = true; // the default points are stored once, below
    if (mEdgeContinuity)
        InsertPoint(0.5f, mMidiCurve ? 0.0f : b, 0.0f, false);
    else
    {
        InsertPoint(0.0f, mMidiCurve ? 0.0f : b, 0.0f, false);
        InsertPoint(1.0f, mMidiCurve ? 1.0f : b, 0.0f, false);
    }
    mUpdatingFromParameter = updating;
    if (!mUpdatingFromParameter)
    {
        SetSustainPoint(0);
        SetLoopStartPoint(0);
    }
    RecolourPoints();
    PointsChanged();
}

void FunctionEditor::Duplicate()
{
    const int count = GetPointCount();
    if (count == 0 || static_cast<unsigned>(count) > mPointsLimit / 2)
        return;
    std::vector<std::pair<juce::Point<float>, float>> copies;
    for (Point& point : mPoints)
    {
        point.mX *= 0.5f;
        copies.push_back({{point.mX + 0.5f, point.mY}, point.mSegment->mTension});
    }
    for (int i = 0; i < count; ++i)
        PlaceHandle(i);
    for (const auto& [position, tension] : copies)
        InsertPoint(position.x, position.y, tension, false);
    for (int i = 0; i < GetPointCount(); ++i)
        UpdateSegment(i);
    RecolourPoints();
    PointsChanged();
}

void FunctionEditor::MirrorHorizontally()
{
    const int count = GetPointCount();
    if (count == 0)
        return;
    std::vector<float> tensions;
    for (const Point& point : mPoints)
        tensions.push_back(point.mSegment->mTension);
    std::reverse(mPoints.begin(), mPoints.end());
    for (Point& point : mPoints)
        point.mX = 1.0f - point.mX;
    // The segment leaving point i is the reversed old segment (count - 2 - i).
    for (int i = 0; i < count; ++i)
    {
        const int from = (2 * count - 2 - i) % count;
        mPoints[static_cast<std::size_t>(i)].mSegment->mTension =
            std::clamp(-tensions[static_cast<std::size_t>(from)], -mMaxTension, mMaxTension);
        mPoints[static_cast<std::size_t>(i)].mTension01 =
            (kTensionRange + mPoints[static_cast<std::size_t>(i)].mSegment->mTension) / (2.0f * kTensionRange);
    }
    Renumber(0);
    for (int i = 0; i < count; ++i)
        PlaceHandle(i);
    for (int i = 0; i < count; ++i)
        UpdateSegment(i);
    ShowLastSegments();
    RecolourPoints();
    PointsChanged();
}

void FunctionEditor::MirrorVertically()
{
    for (int i = 0; i < GetPointCount(); ++i)
    {
        mPoints[static_cast<std::size_t>(i)].mY = 1.0f - mPoints[static_cast<std::size_t>(i)].mY;
        PlaceHandle(i);
    }
    for (int i = 0; i < GetPointCount(); ++i)
        UpdateSegment(i);
    PointsChanged();
}

void FunctionEditor::Retire(Point& point)
{
    for (juce::Component* handle :
         {static_cast<juce::Component*>(point.mPoint.get()), static_cast<juce::Component*>(point.mSegment.get())})
        if (handle != nullptr)
        {
            removeChildComponent(handle);
            handle->setVisible(false);
        }
    if (point.mPoint != nullptr)
        mRetired.push_back(std::move(point.mPoint));
    if (point.mSegment != nullptr)
        mRetired.push_back(std::move(point.mSegment));
}

int FunctionEditor::IndexOf(const DraggablePoint* point) const
{
    for (int i = 0; i < GetPointCount(); ++i)
        if (mPoints[static_cast<std::size_t>(i)].mPoint.get() == point)
            return i;
    return -1;
}

void FunctionEditor::DeleteSelection()
{
    const std::vector<DraggablePoint*> selected = mSelectedPoints;
    BeginGesture();
    for (DraggablePoint* point : selected)
        DeletePoint(IndexOf(point));
    ClearSelection();
    EndGesture();
}

void FunctionEditor::Shift(int direction)
{
    const int count = GetPointCount();
    int wraps = 0;
    if (mEdgeContinuity && count > 0)
    {
        int d = mGridDivisions[0];
        if (d < 4)
            d = d == 3 ? 6 : 4;
        const float step = (direction == -1 ? -1.0f : 1.0f) / static_cast<float>(d);
        std::vector<bool> atEnd;
        for (Point& point : mPoints)
        {
            atEnd.push_back(point.mX >= 1.0f);
            point.mX += step;
            if (point.mX > 1.0f)
            {
                point.mX -= 1.0f;
                ++wraps;
            }
            else if (point.mX < 0.0f)
            {
                point.mX += 1.0f;
                --wraps;
            }
        }
        // A point that was at the period's end comes first among equal x.
        std::vector<std::size_t> order(mPoints.size());
        for (std::size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            if (mPoints[a].mX != mPoints[b].mX)
                return mPoints[a].mX < mPoints[b].mX;
            return atEnd[a] && !atEnd[b];
        });
        std::vector<Point> sorted;
        for (std::size_t i : order)
            sorted.push_back(std::move(mPoints[i]));
        mPoints = std::move(sorted);
        Renumber(0);
        for (int i = 0; i < count; ++i)
            PlaceHandle(i);
        for (int i = 0; i < count; ++i)
            UpdateSegment(i);
        ShowLastSegments();
    }
    if (count > 0)
    {
        const bool updating = mUpdatingFromParameter;
        mUpdatingFromParameter = true;
        const int sustain = ((mSustainIndex + wraps) % count + count) % count;
        const int loopStart = ((mLoopStartIndex + wraps) % count + count) % count;
        SetSustainPoint(sustain);
        SetLoopStartPoint(loopStart);
        mUpdatingFromParameter = updating;
    }
    RecolourPoints();
    PointsChanged();
}

void FunctionEditor::WriteIndex(std::size_t role, int index)
{
    SetParamValue(role, mPointsLimit <= 1 ? 0.0f : static_cast<float>(index) / static_cast<float>(mPointsLimit - 1));
}

void FunctionEditor::SetSustainPoint(int index)
{
    if (index < 0 || static_cast<unsigned>(index) >= mPointsLimit || GetRoleParamId(kSustainPoint) < 0)
        return;
    mSustainIndex = index;
    WriteIndex(kSustainPoint, index);
    if (!mUpdatingFromParameter && mLoopStartIndex >= index && GetRoleParamId(kLoopStartPoint) >= 0)
        SetLoopStartPoint(std::max(0, index - 1));
    RecolourPoints();
    repaint();
}

void FunctionEditor::SetLoopStartPoint(int index)
{
    if (index < 0 || static_cast<unsigned>(index) >= mPointsLimit || GetRoleParamId(kLoopStartPoint) < 0)
        return;
    mLoopStartIndex = index;
    WriteIndex(kLoopStartPoint, index);
    RecolourPoints();
    repaint();
}

void FunctionEditor::RecolourPoints()
{
    for (int i = 0; i < GetPointCount(); ++i)
    {
        DraggablePoint& point = *mPoints[static_cast<std::size_t>(i)].mPoint;
        const bool special = (GetRoleParamId(kSustainPoint) >= 0 && i == mSustainIndex) ||
                             (GetRoleParamId(kLoopStartPoint) >= 0 && i == mLoopStartIndex);
        const juce::Colour colour = special ? mSpecificPointColour : mPointColour;
        if (point.mStyle.mColour != colour)
        {
            point.mStyle.mColour = colour;
            point.repaint();
        }
        point.SetFilled(true);
        const bool selected =
            std::find(mSelectedPoints.begin(), mSelectedPoints.end(), &point) != mSelectedPoints.end();
        point.SetFillColour(selected ? mSelectedFillColour : mUnselectedFillColour);
    }
}

void FunctionEditor::ClearSelection()
{
    for (DraggablePoint* point : mSelectedPoints)
        point->SetCircled(false);
    mSelectedPoints.clear();
    RecolourPoints();
}

void FunctionEditor::BuildCurve(std::vector<juce::Point<float>>& out) const
{
    out.clear();
    const auto w = static_cast<float>(getWidth());
    const auto h = static_cast<float>(getHeight());
    const int count = GetPointCount();
    if (count < 2)
    {
        const float y = count == 0 ? h / 2.0f : ScreenOf(0.0f, mPoints[0].mY).y;
        out.push_back({mMargin, y});
        out.push_back({w - mMargin, y});
        return;
    }
    const float period = w - 2.0f * mMargin;
    const auto segment = [&](int i, juce::Point<float> a, juce::Point<float> b, float from, float to) {
        const float t = std::clamp(GetTension(i), -mMaxTension, mMaxTension);
        if (!mTensionMode && std::abs(t) < 0.0001f)
        {
            out.push_back({from, EvaluateSegment(a.x, a.y, b.x, b.y, from, t, mMaxTension, false)});
            out.push_back({to, EvaluateSegment(a.x, a.y, b.x, b.y, to, t, mMaxTension, false)});
            return;
        }
        for (float x = from; x < to; x += 1.0f)
            out.push_back({x, EvaluateSegment(a.x, a.y, b.x, b.y, x, t, mMaxTension, mTensionMode)});
        out.push_back({to, EvaluateSegment(a.x, a.y, b.x, b.y, to, t, mMaxTension, mTensionMode)});
    };
    const juce::Point<float> first = ScreenOf(mPoints.front().mX, mPoints.front().mY);
    const juce::Point<float> last = ScreenOf(mPoints.back().mX, mPoints.back().mY);
    if (mEdgeContinuity && first.x > mMargin)
        segment(count - 1, {last.x - period, last.y}, first, mMargin, first.x);
    for (int i = 0; i + 1 < count; ++i)
    {
        const juce::Point<float> a =
            ScreenOf(mPoints[static_cast<std::size_t>(i)].mX, mPoints[static_cast<std::size_t>(i)].mY);
        const juce::Point<float> b =
            ScreenOf(mPoints[static_cast<std::size_t>(i) + 1].mX, mPoints[static_cast<std::size_t>(i) + 1].mY);
        if (a.x == b.x)
        {
            out.push_back(a);
            out.push_back(b);
        }
        else
            segment(i, a, b, a.x, b.x);
    }
    if (mEdgeContinuity && last.x < w - mMargin - 1.0f)
        segment(count - 1, last, {first.x + period, first.y}, last.x, w - mMargin);
}

// ------------------------------------------------------------- menus

std::vector<std::pair<int, std::string>> FunctionEditor::BackgroundMenuItems() const
{
    if (!mSelectedPoints.empty())
        return {{kMenuDeleteSelected, "Delete selected points"}};
    return {{kMenuReset, "Reset"},
            {kMenuDuplicate, "Duplicate"},
            {kMenuHorizontalFlip, "Horizontal Flip"},
            {kMenuVerticalFlip, "Vertical Flip"}};
}

void FunctionEditor::RunBackgroundMenuItem(int id)
{
    BeginGesture();
    switch (id)
    {
    case kMenuReset:
        ClearFunction(true);
        break;
    case kMenuDuplicate:
        Duplicate();
        break;
    case kMenuHorizontalFlip:
        MirrorHorizontally();
        break;
    case kMenuVerticalFlip:
        MirrorVertically();
        break;
    case kMenuDeleteSelected:
        DeleteSelection();
        break;
    default:
        break;
    }
    EndGesture();
    repaint();
}

std::vector<std::pair<int, std::string>> FunctionEditor::PointMenuItems(int index) const
{
    if (index < 0 || index >= GetPointCount())
        return {};
    const DraggablePoint* handle = mPoints[static_cast<std::size_t>(index)].mPoint.get();
    if (std::find(mSelectedPoints.begin(), mSelectedPoints.end(), handle) != mSelectedPoints.end())
        return {{kPointDeleteSelected, "Delete selected points"}};
    std::vector<std::pair<int, std::string>> items;
    if (CanDelete(index))
        items.push_back({kPointDelete, "Delete point"});
    if (GetRoleParamId(kSustainPoint) >= 0)
        items.push_back({kPointSustain, "Set sustain"});
    return items;
}

void FunctionEditor::RunPointMenuItem(int index, int id)
{
    BeginGesture();
    if (id == kPointDelete)
        DeletePoint(index);
    else if (id == kPointDeleteSelected)
        DeleteSelection();
    else if (id == kPointSustain)
        SetSustainPoint(index);
    EndGesture();
}

// ------------------------------------------------------------- gestures

void FunctionEditor::PointsChanged()
{
    mDirty = true;
    repaint();
    if (mUpdatingFromParameter)
        return;
    if (mGestureDepth > 0)
        mStorePending = true;
    else
        StorePoints();
}

void FunctionEditor::BeginGesture()
{
    if (mGestureDepth++ == 0)
        mGesture.Begin();
}

void FunctionEditor::EndGesture()
{
    if (mGestureDepth == 0)
        return;
    if (--mGestureDepth != 0)
        return;
    if (mStorePending)
    {
        mStorePending = false;
        StorePoints();
    }
    mGesture.End();
}

void FunctionEditor::mouseDown(const juce::MouseEvent& event)
{
    mRetired.clear();
    SmartComponent::mouseDown(event);
    if (event.mods.isCtrlDown() || event.mods.isCommandDown())
        return;
    if (event.mods.isPopupMenu())
    {
        juce::PopupMenu menu;
        for (const auto& [id, text] : BackgroundMenuItems())
            menu.addItem(id, text);
        juce::Component::SafePointer<FunctionEditor> self(this);
        menu.showMenuAsync(juce::PopupMenu::Options().withTargetComponent(this), [self](int chosen) {
            if (self != nullptr && chosen > 0)
                self->RunBackgroundMenuItem(chosen);
        });
        return;
    }
    if (!mSelectedPoints.empty())
    {
        ClearSelection();
        mActivePoint = nullptr;
        mSuppressAdd = true;
        return;
    }
    BeginGesture();
    const int index = AddPointAt(event.position);
    if (index >= 0 && mActivePoint != nullptr)
    {
        mActivePoint->mMouseDownCentre = mActivePoint->getBounds().getCentre();
        MovePoint(index, event.position, event.mods.isCtrlDown());
    }
}

void FunctionEditor::mouseDrag(const juce::MouseEvent& event)
{
    if (event.mods.isPopupMenu() || mSuppressAdd || mActivePoint == nullptr)
        return;
    SmartComponent::mouseDrag(event);
    const int index = IndexOf(mActivePoint);
    if (index < 0)
        return;
    MovePoint(index, event.position, event.mods.isCtrlDown());
    PointsChanged();
}

void FunctionEditor::mouseUp(const juce::MouseEvent& event)
{
    const bool suppressed = mSuppressAdd;
    mSuppressAdd = false;
    SmartComponent::mouseUp(event);
    if (!suppressed && !event.mods.isPopupMenu() && !event.mods.isCtrlDown() && !event.mods.isCommandDown())
        EndGesture();
    if (mActivePoint != nullptr)
        mActivePoint->SetFillColour(mUnselectedFillColour);
}

bool FunctionEditor::keyPressed(const juce::KeyPress& key)
{
    if ((key.getKeyCode() == juce::KeyPress::deleteKey || key.getKeyCode() == juce::KeyPress::backspaceKey) &&
        !mSelectedPoints.empty())
    {
        DeleteSelection();
        return true;
    }
    return false;
}

void FunctionEditor::OnPointPressed(DraggablePoint* point, int index, juce::Point<int>, const juce::MouseEvent& event)
{
    if (event.mods.isPopupMenu())
    {
        juce::PopupMenu menu;
        for (const auto& [id, text] : PointMenuItems(index))
            menu.addItem(id, text);
        juce::Component::SafePointer<FunctionEditor> self(this);
        juce::Component::SafePointer<DraggablePoint> handle(point);
        menu.showMenuAsync(juce::PopupMenu::Options().withTargetComponent(point), [self, handle](int chosen) {
            if (self != nullptr && handle != nullptr && chosen > 0)
                self->RunPointMenuItem(self->IndexOf(handle), chosen);
        });
        return;
    }
    const bool selected = std::find(mSelectedPoints.begin(), mSelectedPoints.end(), point) != mSelectedPoints.end();
    if (event.mods.isCtrlDown() || event.mods.isCommandDown())
    {
        if (selected)
        {
            mSelectedPoints.erase(std::find(mSelectedPoints.begin(), mSelectedPoints.end(), point));
            point->SetCircled(false);
        }
        else
        {
            mSelectedPoints.push_back(point);
            point->SetCircled(true);
        }
    }
    else if (!selected)
        ClearSelection();
    point->mMouseDownCentre = point->getBounds().getCentre();
    for (DraggablePoint* other : mSelectedPoints)
        other->mMouseDownCentre = other->getBounds().getCentre();
    RecolourPoints();
    point->SetFillColour(mSelectedFillColour);
    BeginGesture();
}

void FunctionEditor::OnPointDragged(DraggablePoint* point, int index, juce::Point<int> position,
                                    const juce::MouseEvent& event)
{
    // A handle whose point went (a load from the host mid-drag) moves nothing.
    if (event.mods.isPopupMenu() || index < 0 || index >= GetPointCount() || IndexOf(point) != index)
        return;
    mSnapToGrid = (GetRoleParamId(kSnapToGrid) >= 0 && GetRoleValue(kSnapToGrid) >= 0.5f) != event.mods.isShiftDown();
    const juce::Point<int> offset = position - point->mMouseDownCentre;
    MovePoint(index, position.toFloat(), event.mods.isCtrlDown());
    for (DraggablePoint* other : mSelectedPoints)
        if (other != point)
            MovePoint(IndexOf(other), (other->mMouseDownCentre + offset).toFloat(), event.mods.isCtrlDown());
    PointsChanged();
}

void FunctionEditor::OnPointReleased(DraggablePoint* point, int, juce::Point<int>, const juce::MouseEvent&)
{
    point->SetFillColour(mUnselectedFillColour);
    mSnapToGrid = GetRoleParamId(kSnapToGrid) >= 0 && GetRoleValue(kSnapToGrid) >= 0.5f;
    EndGesture();
}

void FunctionEditor::OnPointDoubleClicked(DraggablePoint* point, int index, const juce::MouseEvent& event)
{
    if (event.mods.isPopupMenu())
        return;
    const bool selected = std::find(mSelectedPoints.begin(), mSelectedPoints.end(), point) != mSelectedPoints.end();
    if (DeletePoint(index) && !selected)
        ClearSelection();
}

int FunctionEditor::GetPointScreenY(int pointIndex)
{
    const int count = GetPointCount();
    if (count == 0)
        return 0;
    const Point& point = mPoints[static_cast<std::size_t>(((pointIndex % count) + count) % count)];
    return static_cast<int>(ScreenOf(point.mX, point.mY).y);
}

void FunctionEditor::SyncSegmentTension(int index)
{
    if (index < 0 || index >= GetPointCount())
        return;
    Point& point = mPoints[static_cast<std::size_t>(index)];
    point.mTension01 = (kTensionRange + point.mSegment->mTension) / (2.0f * kTensionRange);
    point.mSegment->mTension = std::clamp(point.mSegment->mTension, -mMaxTension, mMaxTension);
}

void FunctionEditor::OnSegmentChanged(int index)
{
    if (index < 0 || index >= GetPointCount())
        return;
    UpdateSegment(index);
    PointsChanged();
}

void FunctionEditor::OnSegmentPressed(BendableSegment*, int, juce::Point<int>, const juce::MouseEvent&)
{
    BeginGesture();
}

void FunctionEditor::OnSegmentDragged(BendableSegment* segment, int index, juce::Point<int>,
                                      const juce::MouseEvent& event)
{
    if (index < 0 || index >= GetPointCount() || mPoints[static_cast<std::size_t>(index)].mSegment.get() != segment)
        return;
    segment->ApplyBendDrag(event.mods.isPopupMenu(), static_cast<float>(event.getDistanceFromDragStartY()));
    SyncSegmentTension(index);
    OnSegmentChanged(index);
}

void FunctionEditor::OnSegmentReleased(BendableSegment*, int, juce::Point<int>, const juce::MouseEvent&)
{
    EndGesture();
}

// ------------------------------------------------------------- view

void FunctionEditor::UpdateViewFromModel(int role)
{
    const bool updating = mUpdatingFromParameter;
    mUpdatingFromParameter = true;
    const auto value = [&](std::size_t r) { return GetRoleValue(r); };
    switch (role)
    {
    case kHorizontalGrid:
    case kVerticalGrid:
    {
        const std::vector<int>& choices = mGridChoices[role == kHorizontalGrid ? 0 : 1];
        if (choices.empty())
            break;
        const int n = static_cast<int>(choices.size());
        const int at =
            std::clamp(static_cast<int>(value(static_cast<std::size_t>(role)) * static_cast<float>(n)), 0, n - 1);
        mGridDivisions[role == kHorizontalGrid ? 0 : 1] = choices[static_cast<std::size_t>(at)];
        repaint();
        break;
    }
    case kSnapToGrid:
        mSnapToGrid = value(kSnapToGrid) >= 0.5f;
        break;
    case kTensionMode:
        mTensionMode = value(kTensionMode) > 0.5f;
        for (int i = 0; i < GetPointCount(); ++i)
            UpdateSegment(i);
        mDirty = true;
        repaint();
        break;
    case kBipolar:
        mBipolar = value(kBipolar) >= 0.5f;
        repaint();
        break;
    case kSustainPoint:
    case kLoopStartPoint:
    {
        const float index = value(static_cast<std::size_t>(role)) * static_cast<float>(std::max(1u, mPointsLimit) - 1);
        const int whole = std::clamp(juce::roundToInt(index), 0, static_cast<int>(mPointsLimit) - 1);
        (role == kSustainPoint ? mSustainIndex : mLoopStartIndex) = whole;
        RecolourPoints();
        break;
    }
    default:
        break;
    }
    mUpdatingFromParameter = updating;
}

bool FunctionEditor::RegisterSlotImpl(const std::string& name)
{
    using DeclarativeUI::SlotFunction;
    const auto action = [&](void (FunctionEditor::*operation)()) {
        RegisterSlot(name, DeclarativeUI::e_void_void, SlotFunction<void()>([this, operation] {
                         BeginGesture();
                         (this->*operation)();
                         EndGesture();
                     }));
        return true;
    };
    if (name == "DoubleCurve")
        return action(&FunctionEditor::Duplicate);
    if (name == "MirrorVertical")
        return action(&FunctionEditor::MirrorVertically);
    if (name == "MirrorHorizontal")
        return action(&FunctionEditor::MirrorHorizontally);
    if (name == "Shift" && mEdgeContinuity)
    {
        RegisterSlot(name, DeclarativeUI::e_void_int, SlotFunction<void(int)>([this](int direction) {
                         BeginGesture();
                         Shift(direction);
                         EndGesture();
                     }));
        return true;
    }
    if (name == "Clear")
    {
        RegisterSlot(name, DeclarativeUI::e_void_void, SlotFunction<void()>([this] { ClearFunction(true); }));
        return true;
    }
    if (name == "SetCurveColor")
    {
        RegisterSlot(name, DeclarativeUI::e_void_string,
                     SlotFunction<void(const std::string&)>([this](const std::string& text) {
                         mCurveColour = functioneditor::ColourText(text);
                         for (Point& point : mPoints)
                             point.mSegment->mColour = mCurveColour;
                         repaint();
                     }));
        return true;
    }
    return SmartComponent::RegisterSlotImpl(name);
}

void FunctionEditor::UpdateAfterChildrenLoading()
{
    SmartComponent::UpdateAfterChildrenLoading();
    LayoutChildren();
}

void FunctionEditor::LayoutChildren()
{
    SmartComponent::LayoutChildren();
    for (int i = 0; i < GetPointCount(); ++i)
        PlaceHandle(i);
    for (int i = 0; i < GetPointCount(); ++i)
        UpdateSegment(i);
    mDirty = true;
}

void FunctionEditor::resized()
{
    SmartComponent::resized();
    LayoutChildren();
}

void FunctionEditor::PaintBackground(juce::Graphics& g)
{
    SmartComponent::PaintBackground(g);
    const auto w = static_cast<float>(getWidth());
    const auto h = static_cast<float>(getHeight());
    const float ux = w - 2.0f * mMargin;
    const float uy = h - 2.0f * mMargin;
    const int dx = std::max(1, mGridDivisions[0]);
    const int dy = std::max(1, mGridDivisions[1]);
    for (int i = 0; i <= dx; ++i)
    {
        const bool major = dx < 12 || i % (dx == 12 ? 3 : (dx == 16 ? 4 : 8)) == 0;
        g.setColour(major ? mGridColour : mGridColour.withMultipliedAlpha(0.35f));
        g.fillRect(mMargin + static_cast<float>(i) * ux / static_cast<float>(dx), mMargin, 2.0f, uy);
    }
    g.setColour(mGridColour);
    g.fillRect(mMargin, mMargin, ux, 2.0f);
    g.fillRect(mMargin, mMargin + uy, ux, 2.0f);
    if (mBipolar)
        g.fillRect(mMargin, mMargin + uy / 2.0f, ux, 2.0f);
    g.setColour(mGridColour.withMultipliedAlpha(0.35f));
    for (int i = 1; i < dy; ++i)
        g.fillRect(mMargin, mMargin + static_cast<float>(i) * uy / static_cast<float>(dy), ux, 2.0f);
    std::vector<juce::Point<float>> curve;
    BuildCurve(curve);
    if (curve.size() < 2)
        return;
    juce::Path line;
    line.startNewSubPath(curve.front());
    for (std::size_t i = 1; i < curve.size(); ++i)
        line.lineTo(curve[i]);
    juce::Path fill(line);
    fill.lineTo(curve.back().x, mMargin + uy);
    fill.lineTo(curve.front().x, mMargin + uy);
    fill.closeSubPath();
    g.setColour(mCurveColour.withMultipliedAlpha(0.25f));
    g.fillPath(fill);
    g.setColour(mCurveColour);
    g.strokePath(line, juce::PathStrokeType(2.4f));
    mDirty = false;
}
} // namespace Quilvane::JuceQuilvaneLib
