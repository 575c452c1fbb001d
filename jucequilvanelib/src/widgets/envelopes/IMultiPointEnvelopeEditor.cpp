#include "widgets/envelopes/IMultiPointEnvelopeEditor.h"

#include "DeclarativeUI/ISmartComponentListener.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "NumberText.h"
#include "Utils/AColour.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"

#include "CException.h"
#include "CLog.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
constexpr float kEditorNoLimit = std::numeric_limits<float>::max();
constexpr int kEditorIntLimit = std::numeric_limits<int>::max();

bool IsEnvelopePopupClick(const juce::MouseEvent& event)
{
    return event.mods.isCtrlDown() || event.mods.isRightButtonDown();
}
} // namespace

// ------------------------------------------------------------ segment handle
IMultiPointEnvelopeEditor::BendableSegment::BendableSegment(const std::string& name, IMultiPointEnvelopeEditor* owner,
                                                            int index)
    : SmartComponent(name), mOwner(owner), mIndex(index)
{
    setMouseCursor(juce::MouseCursor::UpDownResizeCursor);
    setBounds(0, 0, 26, 38);
}

void IMultiPointEnvelopeEditor::BendableSegment::mouseEnter(const juce::MouseEvent&)
{
    repaint();
}

void IMultiPointEnvelopeEditor::BendableSegment::mouseExit(const juce::MouseEvent&)
{
    repaint();
}

void IMultiPointEnvelopeEditor::BendableSegment::mouseDown(const juce::MouseEvent& event)
{
    SmartComponent::mouseDown(event);
    event.source.enableUnboundedMouseMovement(true, false);
    mLastDragY = 0.0f;
    mOwner->BeginEditGesture();
}

void IMultiPointEnvelopeEditor::BendableSegment::mouseDrag(const juce::MouseEvent& event)
{
    SmartComponent::mouseDrag(event);
    const auto d = static_cast<float>(juce::roundToInt(event.position.y - event.mouseDownPosition.y));
    float step = (mLastDragY - d) / (IsEnvelopePopupClick(event) ? 500.0f : 50.0f);
    mLastDragY = d;
    const int next = mIndex + 1;
    const int top = mIndex < static_cast<int>(mOwner->mPoints.size()) ? mOwner->mPoints[mIndex]->getY() : 0;
    const int nextTop = next < static_cast<int>(mOwner->mPoints.size()) ? mOwner->mPoints[next]->getY() : 0;
    if (top < nextTop)
        step = -step;
    const float bend = mBend < 0.0f ? -std::expm1(std::log1p(-mBend) + step) : std::expm1(std::log1p(mBend) - step);
    const float limit = mOwner->mMaxTension;
    mBend = std::clamp(bend, -limit, limit);
    mOwner->TakeSegmentCurve(mIndex);
    mOwner->PlaceSegment(mIndex);
    if (!mOwner->mSetValueOnMouseUp)
        mOwner->WriteSegmentCurve(mIndex);
}

void IMultiPointEnvelopeEditor::BendableSegment::mouseUp(const juce::MouseEvent& event)
{
    SmartComponent::mouseUp(event);
    // The hidden cursor comes back on the handle it bent.
    juce::MouseInputSource source = event.source;
    source.enableUnboundedMouseMovement(false, false);
    source.setScreenPosition(localPointToGlobal(getLocalBounds().getCentre()).toFloat());
    if (mOwner->mSetValueOnMouseUp)
        mOwner->WriteSegmentCurve(mIndex);
    mOwner->EndEditGesture();
}

void IMultiPointEnvelopeEditor::BendableSegment::mouseDoubleClick(const juce::MouseEvent&)
{
    mBend = 0.0f;
    mOwner->TakeSegmentCurve(mIndex);
    mOwner->PlaceSegment(mIndex);
    mOwner->WriteSegmentCurve(mIndex);
    mOwner->UpdateEnvelopePath();
}

void IMultiPointEnvelopeEditor::BendableSegment::PaintBackground(juce::Graphics& g)
{
    const auto w = static_cast<float>(getWidth());
    const auto h = static_cast<float>(getHeight());
    const juce::Colour base = mOwner->mSegmentColour;
    const juce::uint8 alpha = isMouseOver(false) ? base.getAlpha() : juce::uint8(0x80);
    const auto lighten = [](juce::uint8 c) {
        return static_cast<juce::uint8>(static_cast<int>(255.0f - (255.0f - static_cast<float>(c)) * 0.71428573f));
    };
    const juce::Colour colour(lighten(base.getRed()), lighten(base.getGreen()), lighten(base.getBlue()), alpha);
    if (mArrowsSize != getLocalBounds().getBottomRight())
    {
        // The two arrows of this size, kept until the handle is resized.
        const float gap = 0.30769232f * w;
        const float mid = (h - gap) / 2.0f;
        mArrows.clear();
        mArrows.addTriangle(0.5f * w, 0.0f, 0.8f * w, mid, 0.2f * w, mid);
        mArrows.addTriangle(0.2f * w, mid + gap, 0.8f * w, mid + gap, 0.5f * w, h);
        mArrowsSize = getLocalBounds().getBottomRight();
    }
    g.setColour(colour);
    mArrowsFill.Fill(g, mArrows);
}

// -------------------------------------------------------------------- editor
IMultiPointEnvelopeEditor::IMultiPointEnvelopeEditor(const std::string& name) : SmartComponent(name)
{
    RegisterSignal("PointMoved", DeclarativeUI::e_void_int, &mPointMovedSignal);
    ResizeArrays();
}

IMultiPointEnvelopeEditor::~IMultiPointEnvelopeEditor()
{
    removeAllChildren();
    while (!mPoints.empty())
        mPoints.pop_back();
    mRandomnessMarkers.clear();
    mSegments.clear();
}

void IMultiPointEnvelopeEditor::ResizeArrays()
{
    const auto n = static_cast<std::size_t>(std::max(mMaxPoints, 1));
    mPointTimes.resize(n, 0.0f);
    mPointLevels.resize(n, 0.0f);
    mPointTimeRandomness.resize(n, 0.0f);
    mPointLevelRandomness.resize(n, 0.0f);
    mSegmentCurves.resize(n - 1, 0.0f);
    mPoints.reserve(n);
    mSegments.reserve(n);
}

float IMultiPointEnvelopeEditor::GetRenderScaleOrOne() const
{
    const float scale = GetRenderScale();
    return scale > 0.0f && std::isfinite(scale) ? scale : 1.0f;
}

int IMultiPointEnvelopeEditor::PointSide() const
{
    return static_cast<int>(64.0f * GetRenderScaleOrOne() * mWidgetsScale);
}

int IMultiPointEnvelopeEditor::SegmentWidth() const
{
    return static_cast<int>(26.0f * GetRenderScaleOrOne() * mWidgetsScale);
}

int IMultiPointEnvelopeEditor::SegmentHeight() const
{
    return static_cast<int>(38.0f * GetRenderScaleOrOne() * mWidgetsScale);
}

juce::Point<int> IMultiPointEnvelopeEditor::CentreOf(const juce::Component& handle)
{
    return {handle.getX() + handle.getWidth() / 2, handle.getY() + handle.getWidth() / 2};
}

float IMultiPointEnvelopeEditor::DisplayY(float cy) const
{
    const auto h = static_cast<float>(getHeight());
    const float d = mDisplayDepth;
    if (mBipolar)
        return (cy - h / 2.0f) * d + h / 2.0f;
    if (d >= 0.0f)
        return (cy - h) * d + h;
    return d * cy + h;
}

float IMultiPointEnvelopeEditor::CurveValue(float x, float x0, float y0, float x1, float y1, float bend)
{
    if (x0 == x1)
        return (y0 + y1) / 2.0f;
    if (bend == 0.0f)
        return y0 + (y1 - y0) * (x - x0) / (x1 - x0);
    if (std::abs(bend) >= 1000.0f)
        return bend > 0.0f ? y0 : y1;
    const float f = (x - x0) / (x1 - x0);
    float value;
    if (bend < 0.0f)
        value = y0 + (y1 - y0) * std::expm1(bend * f) / std::expm1(bend);
    else
        value = y1 + (y0 - y1) * std::expm1(-bend * (1.0f - f)) / std::expm1(-bend);
    return std::clamp(value, std::min(y0, y1), std::max(y0, y1));
}

float IMultiPointEnvelopeEditor::SegmentBend(int i) const
{
    if (i < 0 || i >= static_cast<int>(mSegments.size()))
        return 0.0f;
    return std::clamp(mSegments[i]->mBend, -mMaxTension, mMaxTension);
}

int IMultiPointEnvelopeEditor::InsertionIndex(int x) const
{
    for (int k = 0; k < static_cast<int>(mPoints.size()); ++k)
        if (CentreOf(*mPoints[k]).x > x)
            return k;
    return mNumPoints;
}

bool IMultiPointEnvelopeEditor::IgnoresMouse() const
{
    return !isEnabled() && !mReactWhenDisabled;
}

void IMultiPointEnvelopeEditor::mouseDown(const juce::MouseEvent& event)
{
    if (IgnoresMouse())
        return;
    SmartComponent::mouseDown(event);
    if (!mEditable || !event.mods.isLeftButtonDown() || mNumPoints >= mMaxPoints)
        return;
    const int x = juce::roundToInt(event.position.x);
    const int y = juce::roundToInt(event.position.y);
    const int k = InsertionIndex(x);
    const float before = (k > 0 && k < mNumPoints) ? mSegmentCurves[static_cast<std::size_t>(k - 1)] : 0.5f;
    const int created = InsertPoint(x, y, true, before, 0.5f);
    mDragTarget = created;
    if (created < 0)
        return;
    SelectPoint(created, true);
    if (created < static_cast<int>(mPoints.size()))
        mPoints[created]->mouseDown(event.getEventRelativeTo(mPoints[created].get()));
}

void IMultiPointEnvelopeEditor::mouseDrag(const juce::MouseEvent& event)
{
    if (IgnoresMouse())
        return;
    SmartComponent::mouseDrag(event);
    if (mDragTarget >= 0 && mDragTarget < static_cast<int>(mPoints.size()))
        mPoints[mDragTarget]->mouseDrag(event.getEventRelativeTo(mPoints[mDragTarget].get()));
}

void IMultiPointEnvelopeEditor::mouseUp(const juce::MouseEvent& event)
{
    if (IgnoresMouse())
        return;
    SmartComponent::mouseUp(event);
    if (!mEditable)
        return;
    if (mDragTarget >= 0 && mDragTarget < static_cast<int>(mPoints.size()))
        mPoints[mDragTarget]->mouseUp(event.getEventRelativeTo(mPoints[mDragTarget].get()));
    mDragTarget = -1;
}

void IMultiPointEnvelopeEditor::UpdateAfterChildrenLoading()
{
    mDesignHeight = getHeight();
    RebuildFromModel(false);
}

void IMultiPointEnvelopeEditor::CommitInsertion(int i)
{
    WritePointInserted(i);
    WritePointCount();
    WritePointsFrom(i);
}

void IMultiPointEnvelopeEditor::CommitRemoval(int i)
{
    WritePointRemoved(i);
    WritePointCount();
    WritePointsFrom(i);
}

void IMultiPointEnvelopeEditor::WritePointsFrom(int i)
{
    if (mNumPoints <= 0)
        return;
    if (i > 0)
        WriteSegmentCurve(i - 1);
    for (int j = std::max(i, 0); j <= mNumPoints - 2; ++j)
    {
        WritePoint(j);
        WriteSegmentCurve(j);
        WritePointRandomness(j);
    }
    WritePoint(mNumPoints - 1);
    WritePointRandomness(mNumPoints - 1);
}

DraggablePoint* IMultiPointEnvelopeEditor::GetDraggedHandle(int index)
{
    return index > 0 && index < static_cast<int>(mPoints.size()) ? mPoints[index].get() : nullptr;
}

std::unique_ptr<RandomnessMarker> IMultiPointEnvelopeEditor::MakeMarker(int index, juce::Point<int> centre)
{
    auto marker = std::make_unique<RandomnessMarker>("RandMarker " + std::to_string(index));
    marker->mIndex = index;
    marker->mColour = mSegmentColour;
    marker->mPointSize = PointSide();
    marker->mTimeRandomness = mPointTimeRandomness[static_cast<std::size_t>(index)];
    marker->mLevelRandomness = mPointLevelRandomness[static_cast<std::size_t>(index)];
    marker->setInterceptsMouseClicks(false, false);
    marker->setSize(getWidth() / 4, getHeight() / 2);
    marker->setTopLeftPosition(centre.x - marker->getWidth() / 2, centre.y - marker->getHeight() / 2);
    return marker;
}

void IMultiPointEnvelopeEditor::RebuildFromModel(bool writeLastPoint)
{
    const int modelCount = GetModelPointCount();
    if (modelCount > mMaxPoints)
        CLog::LogParts("gui", CLog::kWarning, GetName(), ": the model holds ", modelCount,
                       " points, more than max-points ", mMaxPoints, "; clamped");
    mNumPoints = std::min(std::max(mMinPoints, modelCount), mMaxPoints);
    for (auto& point : mPoints)
        removeChildComponent(point.get());
    for (auto& marker : mRandomnessMarkers)
        removeChildComponent(marker.get());
    for (auto& segment : mSegments)
        removeChildComponent(segment.get());
    mPoints.clear();
    mRandomnessMarkers.clear();
    mSegments.clear();
    const int side = PointSide();
    for (int i = 0; i < mNumPoints; ++i)
    {
        auto point =
            std::make_unique<DraggablePoint>("Point " + std::to_string(i), this, i, juce::Point<int>(0, 0), 26);
        point->setSize(side, side);
        point->setVisible(true);
        addAndMakeVisible(point.get());
        mPoints.push_back(std::move(point));
        if (mShowRandomness)
        {
            auto marker = MakeMarker(i, {0, 0});
            addAndMakeVisible(marker.get());
            mRandomnessMarkers.push_back(std::move(marker));
        }
        mPointLevels[static_cast<std::size_t>(i)] = GetModelPointLevel(i);
        mPointTimes[static_cast<std::size_t>(i)] =
            (i == mNumPoints - 1 && mConstrainedLastPoint) ? 1.0f : GetModelPointTime(i);
    }
    for (int i = 0; i + 1 < mNumPoints; ++i)
    {
        std::unique_ptr<BendableSegment> segment(CreateSegment("Segment " + std::to_string(i), i));
        segment->setSize(SegmentWidth(), SegmentHeight());
        segment->mBend = 0.0f;
        addAndMakeVisible(segment.get());
        segment->toBack();
        mSegments.push_back(std::move(segment));
        mSegmentCurves[static_cast<std::size_t>(i)] = GetModelSegmentCurve(i);
    }
    if (writeLastPoint && mConstrainedLastPoint && mNumPoints > 0)
        WritePoint(mNumPoints - 1);
    SelectPoint(0, false);
    for (int i = 0; i < mNumPoints; ++i)
        PlacePoint(i);
    for (int i = 0; i + 1 < mNumPoints; ++i)
        PlaceSegment(i);
}

IMultiPointEnvelopeEditor::BendableSegment* IMultiPointEnvelopeEditor::CreateSegment(const std::string& name, int i)
{
    return new BendableSegment(name, this, i);
}

int IMultiPointEnvelopeEditor::InsertPoint(int x, int y, bool write, float curveBefore, float curveAfter)
{
    if (mNumPoints >= mMaxPoints)
        return -1;
    if (!mHasLevel)
        y = getHeight() / 2;
    const int k = InsertionIndex(x);
    ++mNumPoints;
    const int last = mNumPoints - 1;
    const int side = PointSide();
    auto point =
        std::make_unique<DraggablePoint>("Point " + std::to_string(last), this, last, juce::Point<int>(x, y), 26);
    point->setSize(side, side);
    point->setTopLeftPosition(x - side / 2, y - side / 2);
    addAndMakeVisible(point.get());
    mPoints.push_back(std::move(point));
    if (mShowRandomness)
    {
        auto marker = MakeMarker(last, {x, y});
        addAndMakeVisible(marker.get());
        mRandomnessMarkers.push_back(std::move(marker));
    }
    if (mNumPoints >= 2)
    {
        std::unique_ptr<BendableSegment> segment(
            CreateSegment("Segment " + std::to_string(mNumPoints - 2), mNumPoints - 2));
        segment->setSize(SegmentWidth(), SegmentHeight());
        addAndMakeVisible(segment.get());
        segment->toBack();
        mSegments.push_back(std::move(segment));
    }
    const auto curves = static_cast<int>(mSegmentCurves.size());
    for (int j = last; j > k; --j)
    {
        const auto at = static_cast<std::size_t>(j);
        mPointTimes[at] = mPointTimes[at - 1];
        mPointLevels[at] = mPointLevels[at - 1];
        mPointTimeRandomness[at] = mPointTimeRandomness[at - 1];
        mPointLevelRandomness[at] = mPointLevelRandomness[at - 1];
    }
    for (int j = std::min(mNumPoints - 2, curves - 1); j > k; --j)
        mSegmentCurves[static_cast<std::size_t>(j)] =
            mHasCurveParameters ? mSegmentCurves[static_cast<std::size_t>(j - 1)] : 0.5f;
    const auto at = static_cast<std::size_t>(k);
    mPointTimes[at] = XToTime(x, k - 1);
    mPointLevels[at] = std::clamp(YToLevel(y), 0.0f, 1.0f);
    mPointTimeRandomness[at] = 0.0f;
    mPointLevelRandomness[at] = 0.0f;
    if (mShowRandomness && k < static_cast<int>(mRandomnessMarkers.size()))
    {
        mRandomnessMarkers[at]->mTimeRandomness = 0.0f;
        mRandomnessMarkers[at]->mLevelRandomness = 0.0f;
        mRandomnessMarkers[at]->repaint();
    }
    if (mXRelative && k != last)
    {
        float& following = mPointTimes[at + 1];
        if (mUsingRates)
            following = std::min(1.0f, std::max(0.0f, 1.0f - mPointTimes[at] + following));
        else
            following -= mPointTimes[at];
    }
    if (k >= 1 && k <= curves)
        mSegmentCurves[at - 1] = curveBefore;
    if (k < curves)
        mSegmentCurves[at] = curveAfter;
    for (EnvelopeListener* listener : mEnvelopeListeners)
        listener->OnPointInserted(k);
    const int from = std::max(k - 1, 0);
    for (int j = from; j < mNumPoints; ++j)
        PlacePoint(j);
    for (int j = from; j + 1 < mNumPoints; ++j)
    {
        mSegments[static_cast<std::size_t>(j)]->mBend =
            mMaxTension * (2.0f * mSegmentCurves[static_cast<std::size_t>(j)] - 1.0f);
        PlaceSegment(j);
    }
    if (write)
        CommitInsertion(k);
    return k;
}

void IMultiPointEnvelopeEditor::RemovePoint(int i, bool write)
{
    if (mNumPoints <= mMinPoints || i < 0 || i >= mNumPoints)
        return;
    if (i == mNumPoints - 1 && (mConstrainedLastPoint || !CanRemoveLastPoint(i)))
        return;
    bool accepted = true;
    for (EnvelopeListener* listener : mEnvelopeListeners)
        accepted = listener->OnPointRemoved(i) && accepted;
    if (!accepted)
        return;
    const auto at = static_cast<std::size_t>(i);
    if (mXRelative && i != mNumPoints - 1)
    {
        float& following = mPointTimes[at + 1];
        if (mUsingRates)
            following = std::min(1.0f, std::max(0.0f, following + mPointTimes[at] - 1.0f));
        else
            following += mPointTimes[at];
    }
    for (int j = i; j + 1 < mNumPoints; ++j)
    {
        const auto to = static_cast<std::size_t>(j);
        mPointTimes[to] = mPointTimes[to + 1];
        mPointLevels[to] = mPointLevels[to + 1];
        mPointTimeRandomness[to] = mPointTimeRandomness[to + 1];
        mPointLevelRandomness[to] = mPointLevelRandomness[to + 1];
    }
    for (int j = i; j + 1 < static_cast<int>(mSegmentCurves.size()); ++j)
        mSegmentCurves[static_cast<std::size_t>(j)] = mSegmentCurves[static_cast<std::size_t>(j + 1)];
    removeChildComponent(mPoints.back().get());
    mPoints.pop_back();
    if (!mSegments.empty())
    {
        removeChildComponent(mSegments.back().get());
        mSegments.pop_back();
    }
    if (mShowRandomness && !mRandomnessMarkers.empty())
    {
        removeChildComponent(mRandomnessMarkers.back().get());
        mRandomnessMarkers.pop_back();
    }
    --mNumPoints;
    for (int j = 0; j + 1 < mNumPoints; ++j)
        mSegments[static_cast<std::size_t>(j)]->mBend = std::clamp(
            mMaxTension * (2.0f * mSegmentCurves[static_cast<std::size_t>(j)] - 1.0f), -mMaxTension, mMaxTension);
    if (i >= 1)
    {
        for (int j = i - 1; j < mNumPoints; ++j)
            PlacePoint(j);
        if (i < mNumPoints)
            for (int j = i - 1; j + 1 < mNumPoints; ++j)
                PlaceSegment(j);
    }
    SelectPoint(i - 1, true);
    if (write)
        CommitRemoval(i);
}

int IMultiPointEnvelopeEditor::ClampPointX(int i, int x, bool relativeMove)
{
    if (i == 0)
        return 0;
    const int w = getWidth();
    const int last = mNumPoints - 1;
    int upper = w;
    if (i == last)
    {
        if (mConstrainedLastPoint)
            return w;
    }
    else if (i + 1 < static_cast<int>(mPoints.size()))
    {
        const int nextX = CentreOf(*mPoints[i + 1]).x;
        upper = nextX;
        if (relativeMove)
        {
            const int lastX = last < static_cast<int>(mPoints.size()) ? CentreOf(*mPoints[last]).x : w;
            if (mXRelative)
                upper = CentreOf(*mPoints[i]).x + w - lastX;
            else
                upper = lastX != w ? w : nextX;
        }
    }
    if (x >= upper)
        return upper;
    const int previous = i - 1 < static_cast<int>(mPoints.size()) ? CentreOf(*mPoints[i - 1]).x : 0;
    return std::max(x, previous);
}

void IMultiPointEnvelopeEditor::MovePoint(int x, int y, int i, bool write, bool moveFollowing)
{
    if (i < 0 || i >= mNumPoints)
        return;
    const bool relative = mForceRelativeMove || moveFollowing;
    const bool clampRelative = relative && (mXRelative || (!mUsingRates && !mConstrainedLastPoint));
    const int cx = ClampPointX(i, x, clampRelative);
    const auto at = static_cast<std::size_t>(i);
    const float old = mPointTimes[at];
    const float t = XToTime(cx, i - 1);
    float time = t;
    if (!mUsingRates && i > 0 && !mXRelative)
        time = std::max(time, mPointTimes[at - 1]);
    const float delta = t - old;
    mPointTimes[at] = time;
    if (!relative && mXRelative && i != mNumPoints - 1)
    {
        mPointTimes[at + 1] -= delta;
        WritePoint(i + 1);
    }
    const int cy = ClampPointY(i, y);
    mPointLevels[at] = mHasLevel ? std::clamp(YToLevel(cy), 0.0f, 1.0f) : 0.5f;
    PlacePoint(i);
    EmitPointMoved(i);
    if (relative)
    {
        if (mXRelative)
        {
            for (int j = i; j < mNumPoints; ++j)
                PlacePoint(j);
            for (int j = i; j + 1 < mNumPoints; ++j)
                PlaceSegment(j);
            for (int j = i; j < mNumPoints; ++j)
                EmitPointMoved(j);
        }
        else if (!mUsingRates && i > 0 && !mConstrainedLastPoint &&
                 CentreOf(*mPoints[static_cast<std::size_t>(i - 1)]).x < CentreOf(*mPoints[at]).x)
        {
            for (int j = i + 1; j < mNumPoints; ++j)
            {
                const auto to = static_cast<std::size_t>(j);
                mPointTimes[to] = std::min(1.0f, std::max(mPointTimes[to] + delta, mPointTimes[to - 1]));
                WritePoint(j);
                EmitPointMoved(j);
            }
            for (int j = i; j < mNumPoints; ++j)
                PlacePoint(j);
            for (int j = i; j + 1 < mNumPoints; ++j)
                PlaceSegment(j);
        }
    }
    if (write)
        WritePoint(i);
}

void IMultiPointEnvelopeEditor::SelectPoint(int i, bool)
{
    if (i < 0 || i >= mNumPoints)
        return;
    const auto count = static_cast<int>(mPoints.size());
    if (mSelectedPoint >= 0 && mSelectedPoint < count)
    {
        DraggablePoint& previous = *mPoints[static_cast<std::size_t>(mSelectedPoint)];
        if (previous.mStyle.mCircled)
            previous.SetCircled(false);
        if (mShowRandomness && mSelectedPoint < static_cast<int>(mRandomnessMarkers.size()) &&
            mRandomnessMarkers[static_cast<std::size_t>(mSelectedPoint)]->mHighlighted)
        {
            mRandomnessMarkers[static_cast<std::size_t>(mSelectedPoint)]->mHighlighted = false;
            mRandomnessMarkers[static_cast<std::size_t>(mSelectedPoint)]->repaint();
        }
    }
    mSelectedPoint = i;
    if (i < count && !mPoints[static_cast<std::size_t>(i)]->mStyle.mCircled)
        mPoints[static_cast<std::size_t>(i)]->SetCircled(true);
    if (mShowRandomness && i < static_cast<int>(mRandomnessMarkers.size()) &&
        !mRandomnessMarkers[static_cast<std::size_t>(i)]->mHighlighted)
    {
        mRandomnessMarkers[static_cast<std::size_t>(i)]->mHighlighted = true;
        mRandomnessMarkers[static_cast<std::size_t>(i)]->repaint();
    }
}

void IMultiPointEnvelopeEditor::TakeSegmentCurve(int i)
{
    if (i < 0 || i >= static_cast<int>(mSegmentCurves.size()) || i >= static_cast<int>(mSegments.size()))
        return;
    const float span = 2.0f * mMaxTension;
    mSegmentCurves[static_cast<std::size_t>(i)] = span == 0.0f ? 0.0f : (mMaxTension + mSegments[i]->mBend) / span;
}

void IMultiPointEnvelopeEditor::PlacePoint(int i)
{
    if (i < 0 || i >= mNumPoints || i >= static_cast<int>(mPoints.size()))
        return;
    const auto at = static_cast<std::size_t>(i);
    if (!std::isfinite(mPointTimes[at]) || !std::isfinite(mPointLevels[at]))
        return; // no position to give the handle
    DraggablePoint& handle = *mPoints[at];
    const int y = GetPointY(i);
    int x;
    if (i == 0)
        x = 0;
    else if (i == mNumPoints - 1 && mConstrainedLastPoint)
        x = getWidth();
    else
        x = GetPointX(i);
    if (getWidth() > 0 && getHeight() > 0)
        handle.mRelativePosition = {static_cast<float>(x) / static_cast<float>(getWidth()),
                                    static_cast<float>(y) / static_cast<float>(getHeight())};
    const int side = handle.getWidth();
    handle.setBounds(static_cast<int>(static_cast<float>(x) - 0.5f * static_cast<float>(side)),
                     static_cast<int>(static_cast<float>(y) - 0.5f * static_cast<float>(side)), side,
                     handle.getHeight());
    mPointMovedSignal(i);
    for (EnvelopeListener* listener : mEnvelopeListeners)
        listener->OnPointPlaced(handle, i);
    if (mShowRandomness && i < static_cast<int>(mRandomnessMarkers.size()))
    {
        RandomnessMarker& marker = *mRandomnessMarkers[static_cast<std::size_t>(i)];
        marker.setTopLeftPosition(x - marker.getWidth() / 2, y - marker.getHeight() / 2);
        marker.mTimeRandomness = mPointTimeRandomness[static_cast<std::size_t>(i)];
        marker.mLevelRandomness = mPointLevelRandomness[static_cast<std::size_t>(i)];
        marker.repaint();
    }
    UpdateEnvelopePath();
}

void IMultiPointEnvelopeEditor::PlaceSegment(int i)
{
    if (i < 0 || i + 1 >= mNumPoints || i + 1 >= static_cast<int>(mPoints.size()) ||
        i >= static_cast<int>(mSegments.size()))
    {
        CLog::LogParts("gui", CLog::kWarning, "out of bounds dragging");
        return;
    }
    const juce::Point<int> a = CentreOf(*mPoints[static_cast<std::size_t>(i)]);
    const juce::Point<int> b = CentreOf(*mPoints[static_cast<std::size_t>(i + 1)]);
    const float x0 = static_cast<float>(a.x);
    const float x1 = static_cast<float>(b.x);
    const float xm = (x0 + x1) / 2.0f;
    const float y0 = DisplayY(static_cast<float>(a.y));
    const float y1 = DisplayY(static_cast<float>(b.y));
    const float bend = mMaxTension * (2.0f * mSegmentCurves[static_cast<std::size_t>(i)] - 1.0f);
    const int sw = SegmentWidth();
    const int sh = SegmentHeight();
    const int hx = static_cast<int>(xm - 0.5f * static_cast<float>(sw));
    float hy;
    if (bend != 0.0f)
        hy = CurveValue(xm, x0, y0, x1, y1, bend) - 0.5f * static_cast<float>(sh);
    else
        hy = ((y0 + y1) - static_cast<float>(sh)) * 0.5f;
    BendableSegment& segment = *mSegments[static_cast<std::size_t>(i)];
    if (std::isfinite(hy))
        segment.setTopLeftPosition(hx, static_cast<int>(hy));
    segment.mBend = std::clamp(bend, -mMaxTension, mMaxTension);
    UpdateEnvelopePath();
}

void IMultiPointEnvelopeEditor::PlacePointsFrom(int i)
{
    for (int j = std::max(i, 0); j < mNumPoints; ++j)
        PlacePoint(j);
}

float IMultiPointEnvelopeEditor::Baseline() const
{
    const int h = getHeight();
    if (mBipolar)
        return static_cast<float>(h) / 2.0f;
    if (mFillBottom)
        return static_cast<float>(h);
    return static_cast<float>(h - PointSide() / 2);
}

void IMultiPointEnvelopeEditor::UpdateEnvelopePath()
{
    if (mPoints.empty())
    {
        if (!mEnvelopePath.isEmpty())
        {
            mEnvelopePath.clear();
            repaint();
        }
        return;
    }
    const float base = Baseline();
    juce::Path path;
    path.preallocateSpace(3 * (getWidth() + 4 * mNumPoints + 16));
    const juce::Point<int> first = CentreOf(*mPoints[0]);
    float lastY = DisplayY(static_cast<float>(first.y));
    path.startNewSubPath(-5.0f, base);
    path.lineTo(-5.0f, lastY);
    path.lineTo(static_cast<float>(first.x), lastY);
    const int count = std::min(mNumPoints, static_cast<int>(mPoints.size()));
    for (int a = 0; a + 1 < count; ++a)
    {
        const juce::Point<int> pa = CentreOf(*mPoints[static_cast<std::size_t>(a)]);
        const juce::Point<int> pb = CentreOf(*mPoints[static_cast<std::size_t>(a + 1)]);
        if (pa.x < 0 || pb.x < 0)
            break;
        const float x0 = static_cast<float>(pa.x);
        const float x1 = static_cast<float>(pb.x);
        const float y0 = DisplayY(static_cast<float>(pa.y));
        const float y1 = DisplayY(static_cast<float>(pb.y));
        if (pa.x != pb.x)
        {
            const float bend = SegmentBend(a);
            if (std::abs(bend) < 0.0001f)
            {
            }
            else if (std::abs(bend) >= 1000.0f)
            {
                for (float x = x0 + 1.0f; x < x1; x += 1.0f)
                    path.lineTo(x, bend > 0.0f ? y0 : y1);
            }
            else
            {
                for (int k = 0;; ++k)
                {
                    const float vx = x0 + static_cast<float>(k + 1);
                    if (vx >= x1)
                        break;
                    path.lineTo(vx, CurveValue(x0 + static_cast<float>(k), x0, y0, x1, y1, bend));
                }
            }
        }
        path.lineTo(x1, y1);
        lastY = y1;
    }
    const auto right = static_cast<float>(getWidth() + 5);
    path.lineTo(right, lastY);
    path.lineTo(right, base);
    if (path == mEnvelopePath)
        return;
    mEnvelopePath.swapWithPath(path);
    repaint();
}

void IMultiPointEnvelopeEditor::EmitPointMoved(int i)
{
    mPointMovedSignal(i);
}

void IMultiPointEnvelopeEditor::SetBipolar(bool bipolar)
{
    if (bipolar == mBipolar)
        return;
    mBipolar = bipolar;
    UpdateEnvelopePath();
}

void IMultiPointEnvelopeEditor::SetDisplayDepth(float depth)
{
    if (depth == mDisplayDepth)
        return;
    mDisplayDepth = depth;
    for (int i = 0; i + 1 < mNumPoints; ++i)
        PlaceSegment(i);
    UpdateEnvelopePath();
}

void IMultiPointEnvelopeEditor::SetEditable(bool editable)
{
    mEditable = editable;
    for (auto& point : mPoints)
        point->setEnabled(editable);
    for (auto& segment : mSegments)
        segment->setEnabled(editable);
    if (mShowRandomness)
        for (auto& marker : mRandomnessMarkers)
            marker->setEnabled(editable);
}

void IMultiPointEnvelopeEditor::AddEnvelopeListener(EnvelopeListener* listener)
{
    if (listener == nullptr ||
        std::find(mEnvelopeListeners.begin(), mEnvelopeListeners.end(), listener) != mEnvelopeListeners.end())
        return;
    mEnvelopeListeners.push_back(listener);
}

void IMultiPointEnvelopeEditor::SetPointCount(int count)
{
    if (count > mMaxPoints)
        CLog::LogParts("gui", CLog::kWarning, GetName(), ": the model holds ", count, " points, more than max-points ",
                       mMaxPoints, "; clamped");
    count = std::clamp(count, std::min(mMinPoints, mMaxPoints), mMaxPoints);
    if (count == mNumPoints)
        return;
    const int side = PointSide();
    const int half = side / 2;
    const float usable = static_cast<float>(getHeight() - 2 * half);
    const auto w = static_cast<float>(getWidth());
    const auto curves = static_cast<int>(mSegmentCurves.size());
    if (count > mNumPoints)
    {
        float before = mNumPoints > 0 ? GetModelSegmentCurve(mNumPoints - 1) : 0.5f;
        for (int k = mNumPoints; k < count; ++k)
        {
            const float after = k < curves ? GetModelSegmentCurve(k) : 0.5f;
            const float t = GetModelPointTime(k);
            const float l = GetModelPointLevel(k);
            InsertPoint(static_cast<int>(t * w), static_cast<int>((1.0f - l) * usable + static_cast<float>(half)),
                        false, before, after);
            before = after;
        }
    }
    else
    {
        for (int k = mNumPoints - 2, removed = 0; removed < mNumPoints - count && k >= 0; --k, ++removed)
            RemovePoint(k, false);
    }
    for (int i = 0; i < mNumPoints && i < static_cast<int>(mPoints.size()); ++i)
    {
        const auto at = static_cast<std::size_t>(i);
        mPointTimes[at] = (i == mNumPoints - 1 && mConstrainedLastPoint) ? 1.0f : GetModelPointTime(i);
        mPointLevels[at] = GetModelPointLevel(i);
        mPointTimeRandomness[at] = GetModelPointTimeRandomness(i);
        mPointLevelRandomness[at] = GetModelPointLevelRandomness(i);
        if (i < curves)
            mSegmentCurves[at] = GetModelSegmentCurve(i);
    }
    for (int i = 0; i + 1 < mNumPoints; ++i)
        mSegments[static_cast<std::size_t>(i)]->mBend = std::clamp(
            mMaxTension * (2.0f * mSegmentCurves[static_cast<std::size_t>(i)] - 1.0f), -mMaxTension, mMaxTension);
    for (int i = 0; i < mNumPoints; ++i)
        PlacePoint(i);
    for (int i = 0; i + 1 < mNumPoints; ++i)
        PlaceSegment(i);
}

void IMultiPointEnvelopeEditor::SetEditorAttributes(const rapidxml::xml_node<>* node, DeclarativeUI::SShared& shared)
{
    mPointStyle.LoadFromXml(node, shared);
    const rapidxml::xml_node<>* style =
        DeclarativeUI::UIBuilderUtils::GetStyleNode(shared, node->first_attribute("predefined-style"));
    const std::string name = GetName();
    auto number = [&](const char* attribute, float current) {
        return static_cast<float>(
            XMLUtils::GetDoubleAttributeMax(attribute, node, style, shared, current, kEditorNoLimit));
    };
    auto flag = [&](const char* attribute, bool current) {
        return XMLUtils::GetBoolAttribute(attribute, node, style, shared, current);
    };
    mSegmentColour = AColour::GetColourAttribute("segment-color", node, style, shared, name);
    mBipolarLineColour =
        AColour::FindColourAttribute("bipolar-line-color", node, style, shared).value_or(mSegmentColour);
    mSegmentThickness = number("segment-thickness", mSegmentThickness);
    if (XMLUtils::FindAttributeWithFallback("alpha-multiplier", node, style) != nullptr)
    {
        mAlphaMultiplier = number("alpha-multiplier", mAlphaMultiplier);
        mFillAlpha *= mAlphaMultiplier;
    }
    if (XMLUtils::FindAttributeWithFallback("max-points", node, style) == nullptr)
        throw CException("Attribute (max-points) required not defined", __FILE__, __LINE__);
    mMaxPoints = XMLUtils::GetIntAttributeMax("max-points", node, style, shared, mMaxPoints, kEditorIntLimit);
    mMinPoints = XMLUtils::GetIntAttributeMax("min-points", node, style, shared, mMinPoints, kEditorIntLimit);
    if (mMinPoints > mMaxPoints)
    {
        CLog::LogParts("gui", CLog::kWarning, name, ": min-points ", mMinPoints, " above max-points ", mMaxPoints,
                       ", clamped");
        mMinPoints = mMaxPoints;
    }
    ResizeArrays();
    mMaxTension = number("max-tension", mMaxTension);
    mConstrainedLastPoint = flag("constrained-last-point", mConstrainedLastPoint);
    mDrawAlpha = flag("draw-alpha", mDrawAlpha);
    if (mDrawAlpha)
        mPrettyAlpha = flag("pretty-alpha", mPrettyAlpha);
    mDrawGlow = flag("draw-glow", mDrawGlow);
    mFillBottom = flag("fill-bottom", mFillBottom);
    mBipolar = flag("bipolar", mBipolar);
    if (const auto* scale = XMLUtils::FindAttributeWithFallback("widgets-scale", node, style))
    {
        const float value = Quilvane::ParseFloat(scale->value(), nullptr);
        if (std::isfinite(value) && value > 0.0f)
            mWidgetsScale = value;
    }
    mSetValueOnMouseUp = flag("set-value-on-mouse-up", false);
    mReactWhenDisabled = flag("react-to-mouse-when-disabled", mReactWhenDisabled);
    mHasLevel = !flag("without-level", false);
    mUsingRates = flag("using-rates", mUsingRates);
    mInvertedRates = flag("inverted-rates", mInvertedRates);
    mXRelative = flag("x-relative", mXRelative);
    mForceRelativeMove = flag("force-relative-move", mForceRelativeMove);
}

void IMultiPointEnvelopeEditor::OnPointDragged(DraggablePoint*, int index, juce::Point<int> position,
                                               const juce::MouseEvent& event)
{
    MovePoint(position.x, position.y, index, !mSetValueOnMouseUp, event.mods.isShiftDown());
    RecordDrag(index, GetPointX(index), event);
    TellDragListeners(*this, event);
}

void IMultiPointEnvelopeEditor::OnPointPressed(DraggablePoint*, int index, juce::Point<int>,
                                               const juce::MouseEvent& event)
{
    mRememberedPoint = index;
    BeginEditGesture();
    if (index > 0 && index < mNumPoints && IsEnvelopePopupClick(event))
        mRemoveOnRelease = true;
}

void IMultiPointEnvelopeEditor::OnPointReleased(DraggablePoint*, int index, juce::Point<int>,
                                                const juce::MouseEvent& event)
{
    if (mSetValueOnMouseUp)
        WritePoint(index);
    EndEditGesture();
    if (mRemoveOnRelease)
    {
        mRemoveOnRelease = false;
        RemovePoint(index, true);
    }
    const auto listeners = GetListeners();
    for (DeclarativeUI::ISmartComponentListener* listener : listeners)
        if (GetListeners().count(listener) != 0)
            listener->OnMouseUp(this, event);
}

void IMultiPointEnvelopeEditor::OnPointEntered(DraggablePoint*, int index, const juce::MouseEvent&)
{
    mRememberedPoint = mSelectedPoint;
    SelectPoint(index, true);
}

void IMultiPointEnvelopeEditor::OnPointExited(DraggablePoint*, int, const juce::MouseEvent&)
{
    SelectPoint(mRememberedPoint, true);
}

void IMultiPointEnvelopeEditor::OnPointDoubleClicked(DraggablePoint*, int index, const juce::MouseEvent&)
{
    if (index < 0 || index >= mNumPoints)
        return;
    mPointLevels[static_cast<std::size_t>(index)] = (mBipolar || !mHasLevel) ? 0.5f : 0.0f;
    WritePoint(index);
    PlacePoint(index);
    EmitPointMoved(index);
}

void IMultiPointEnvelopeEditor::LayoutChildren()
{
    SmartComponent::LayoutChildren();
    const int side = PointSide();
    for (auto& point : mPoints)
        point->setSize(side, side);
    for (auto& segment : mSegments)
        segment->setSize(SegmentWidth(), SegmentHeight());
    if (mShowRandomness)
        for (auto& marker : mRandomnessMarkers)
        {
            marker->setSize(getWidth() / 4, getHeight() / 2);
            marker->mPointSize = side;
            marker->repaint();
        }
    for (int i = 0; i < mNumPoints; ++i)
        PlacePoint(i);
    for (int i = 0; i + 1 < mNumPoints; ++i)
        PlaceSegment(i);
}

void IMultiPointEnvelopeEditor::PaintBackground(juce::Graphics& g)
{
    PaintEnvelope(g);
}

bool IMultiPointEnvelopeEditor::EnvelopeLook::operator==(const EnvelopeLook& o) const
{
    return mWidth == o.mWidth && mHeight == o.mHeight && mDesignHeight == o.mDesignHeight &&
           mThickness == o.mThickness && mFillAlpha == o.mFillAlpha && mSegment == o.mSegment &&
           mBipolarLine == o.mBipolarLine && mBorder == o.mBorder && mGlow == o.mGlow && mFill == o.mFill &&
           mPretty == o.mPretty && mBipolar == o.mBipolar;
}

IMultiPointEnvelopeEditor::EnvelopeLook IMultiPointEnvelopeEditor::CurrentLook()
{
    return {getWidth(), getHeight(),    mDesignHeight,      mSegmentThickness,
            mFillAlpha, mSegmentColour, mBipolarLineColour, GetBorder().GetColour(),
            mDrawGlow,  mDrawAlpha,     mPrettyAlpha,       mBipolar};
}

void IMultiPointEnvelopeEditor::PaintEnvelope(juce::Graphics& g)
{
    if (mPoints.empty())
        return;
    // A paint without edits (the playhead moving, a handle hovered) fills
    // the kept outline again: the glow's wide strokes are drawn once per
    // change.
    const EnvelopeLook look = CurrentLook();
    if (!(look == mPaintedLook))
    {
        mEnvelopePicture.Invalidate();
        mPaintedLook = look;
        mPaintedPath = mEnvelopePath;
    }
    else if (mEnvelopePath != mPaintedPath)
    {
        // An edit of the outline draws again only the columns it reaches
        // (with the glow's margin, wide enough for the copy limited to them).
        if (mDrawGlow)
        {
            const juce::Rectangle<int> changed = ChangedColumns();
            mEnvelopePicture.InvalidateColumns(changed.getX(), changed.getRight());
        }
        else
            mEnvelopePicture.Invalidate();
        mPaintedPath = mEnvelopePath;
    }
    mEnvelopePicture.Paint(g, getWidth(), getHeight(), [this](juce::Graphics& picture) { DrawEnvelope(picture); });
}

float IMultiPointEnvelopeEditor::OutlineThickness() const
{
    const float scale = mDesignHeight > 0 ? static_cast<float>(getHeight()) / static_cast<float>(mDesignHeight) : 1.0f;
    return mSegmentThickness * scale;
}

float IMultiPointEnvelopeEditor::OutlineMargin() const
{
    const float thickness = OutlineThickness();
    return std::ceil(mDrawGlow ? 8.0f * thickness : thickness);
}

juce::Rectangle<int> IMultiPointEnvelopeEditor::ChangedColumns()
{
    const auto vertices = [](const juce::Path& path, std::vector<juce::Point<float>>& into) {
        into.clear();
        juce::Path::Iterator it(path);
        while (it.next())
            if (it.elementType == juce::Path::Iterator::startNewSubPath ||
                it.elementType == juce::Path::Iterator::lineTo)
                into.emplace_back(it.x1, it.y1);
    };
    vertices(mPaintedPath, mPaintedVertices);
    vertices(mEnvelopePath, mEnvelopeVertices);
    const std::size_t before = mPaintedVertices.size();
    const std::size_t after = mEnvelopeVertices.size();
    // The vertices both outlines share at their start and at their end.
    std::size_t head = 0;
    while (head < before && head < after && mPaintedVertices[head] == mEnvelopeVertices[head])
        ++head;
    std::size_t tail = 0;
    while (tail < before - head && tail < after - head &&
           mPaintedVertices[before - 1 - tail] == mEnvelopeVertices[after - 1 - tail])
        ++tail;
    // The vertices between, with the shared one on each side: the segments
    // that join them changed too.
    float low = std::numeric_limits<float>::max();
    float high = std::numeric_limits<float>::lowest();
    const auto take = [&](const std::vector<juce::Point<float>>& points, std::size_t count) {
        const std::size_t from = head > 0 ? head - 1 : 0;
        const std::size_t to = std::min(count, count - tail + 1);
        for (std::size_t k = from; k < to; ++k)
        {
            low = std::min(low, points[k].x);
            high = std::max(high, points[k].x);
        }
    };
    take(mPaintedVertices, before);
    take(mEnvelopeVertices, after);
    if (low > high)
        return {};
    const float margin = OutlineMargin() + 1.0f;
    return juce::Rectangle<int>::leftTopRightBottom(static_cast<int>(std::floor(low - margin)), 0,
                                                    static_cast<int>(std::ceil(high + margin)), getHeight())
        .getIntersection(getLocalBounds());
}

void IMultiPointEnvelopeEditor::DrawEnvelope(juce::Graphics& g)
{
    const auto w = static_cast<float>(getWidth());
    const auto h = static_cast<float>(getHeight());
    if (mBipolar && getWidth() > 0)
    {
        const juce::Colour line =
            mPrettyAlpha ? GetBorder().GetColour().withAlpha(juce::uint8(0x33)) : mBipolarLineColour;
        g.setColour(line);
        g.fillRect(0.0f, h / 2.0f, w, 1.0f);
    }
    const float thickness = OutlineThickness();
    const float margin = OutlineMargin();
    const juce::Rectangle<int> clip = g.getClipBounds();
    const juce::Path* path = &mEnvelopePath;
    if (!clip.expanded(static_cast<int>(margin)).contains(mEnvelopePath.getBounds().getSmallestIntegerContainer()))
    {
        // Only the visible columns of the outline, cut at the clip's sides.
        const float left = static_cast<float>(clip.getX()) - margin;
        const float right = static_cast<float>(clip.getRight()) + margin;
        const float base = Baseline();
        mClippedPath.clear();
        mClippedPath.startNewSubPath(left - 5.0f, base);
        juce::Path::Iterator it(mEnvelopePath);
        bool havePrevious = false;
        juce::Point<float> previous;
        float lastKept = base;
        bool started = false;
        while (it.next())
        {
            if (it.elementType != juce::Path::Iterator::lineTo &&
                it.elementType != juce::Path::Iterator::startNewSubPath)
                continue;
            const juce::Point<float> p(it.x1, it.y1);
            if (!havePrevious && p.x >= left && p.x <= right)
            {
                // The outline's own start is kept when it is visible.
                mClippedPath.lineTo(p);
                lastKept = p.y;
                started = true;
            }
            if (havePrevious && it.elementType == juce::Path::Iterator::lineTo)
            {
                const auto cut = [&](float at) {
                    const float f = (at - previous.x) / (p.x - previous.x);
                    return previous.y + (p.y - previous.y) * f;
                };
                if (previous.x < left && p.x >= left && p.x != previous.x)
                {
                    lastKept = cut(left);
                    mClippedPath.lineTo(left, lastKept);
                    started = true;
                }
                if (p.x >= left && p.x <= right)
                {
                    if (!started)
                    {
                        mClippedPath.lineTo(left, p.y);
                        started = true;
                    }
                    mClippedPath.lineTo(p);
                    lastKept = p.y;
                }
                else if (previous.x <= right && p.x > right && p.x != previous.x)
                {
                    lastKept = cut(right);
                    mClippedPath.lineTo(right, lastKept);
                    break;
                }
            }
            previous = p;
            havePrevious = true;
        }
        mClippedPath.lineTo(right + 5.0f, lastKept);
        mClippedPath.lineTo(right + 5.0f, base);
        path = &mClippedPath;
    }
    if (mDrawGlow)
    {
        const float glow = 8.0f * thickness;
        static constexpr float kWidths[] = {1.0f, 0.8f, 0.65f, 0.4f};
        static constexpr float kAlphas[] = {0.02f, 0.04f, 0.06f, 0.1f};
        for (int k = 0; k < 4; ++k)
        {
            g.setColour(mSegmentColour.withMultipliedAlpha(kAlphas[k]));
            g.strokePath(*path, juce::PathStrokeType(glow * kWidths[k], juce::PathStrokeType::curved,
                                                     juce::PathStrokeType::rounded));
        }
    }
    g.setColour(mSegmentColour);
    g.strokePath(*path, juce::PathStrokeType(thickness, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    if (mDrawAlpha && !clip.isEmpty() && !path->isEmpty())
    {
        const float a = mFillAlpha;
        const juce::uint8 alpha =
            a <= 0.0f ? 0 : (a >= 1.0f ? 255 : static_cast<juce::uint8>(juce::roundToInt(255.0f * a)));
        const juce::Colour fill = mSegmentColour.withAlpha(alpha);
        if (mPrettyAlpha)
        {
            const float k = mBipolar ? 1.0f : 0.9f;
            juce::ColourGradient gradient(fill, 0.0f, 0.0f, mSegmentColour.withAlpha(mBipolar ? alpha : juce::uint8(0)),
                                          0.0f, k * h, false);
            if (mBipolar)
                gradient.addColour(0.5, mSegmentColour.withAlpha(juce::uint8(0)));
            g.setGradientFill(gradient);
        }
        else
            g.setColour(fill);
        g.fillPath(*path);
    }
}
} // namespace Quilvane::JuceQuilvaneLib
