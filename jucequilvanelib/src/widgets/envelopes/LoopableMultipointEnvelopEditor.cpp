#include "widgets/envelopes/LoopableMultipointEnvelopEditor.h"

#include "Utils/SShared.h"

#include "CLog.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
constexpr juce::uint32 kLoopUnsetColour = 0x00FFFFFFu;
} // namespace

LoopableMultipointEnvelopEditor::LoopableMultipointEnvelopEditor(
    const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
    const std::vector<unsigned>& paramIds)
    : BasicMultiPointEnvelopEditor(name, generator, paramIds),
      mStartPin(std::make_unique<LooperPin>(name + "StartPin", 0, this)),
      mEndPin(std::make_unique<LooperPin>(name + "EndPin", 1, this))
{
}

LoopableMultipointEnvelopEditor::~LoopableMultipointEnvelopEditor()
{
    removeChildComponent(mStartPin.get());
    mStartPin.reset();
    removeChildComponent(mEndPin.get());
    mEndPin.reset();
}

std::unique_ptr<DeclarativeUI::SmartComponent>
LoopableMultipointEnvelopEditor::Create(const rapidxml::xml_node<>* element, const std::string& name,
                                        DeclarativeUI::SShared& shared)
{
    const DeclarativeUI::ParametersAttributes declaration =
        DeclarativeUI::AddMultipleParameterNodes(element, name, shared, "param");
    auto editor = std::make_unique<LoopableMultipointEnvelopEditor>(
        name, shared.mParamGenerator,
        std::vector<unsigned>(declaration.mParamIds.begin(), declaration.mParamIds.end()));
    editor->SetEditorAttributes(declaration, element, shared);
    return editor;
}

void LoopableMultipointEnvelopEditor::SetEditorAttributes(const DeclarativeUI::ParametersAttributes& declaration,
                                                          const rapidxml::xml_node<>* node,
                                                          DeclarativeUI::SShared& shared)
{
    BasicMultiPointEnvelopEditor::SetEditorAttributes(declaration, node, shared);
    for (std::size_t k = 0; k < declaration.mParamTitles.size(); ++k)
    {
        const std::string& title = declaration.mParamTitles[k];
        if (title.find("Sustain Point") != std::string::npos)
            mLoopEndParamIdx = static_cast<int>(k);
        else if (title.find("Loop Start") != std::string::npos)
            mLoopStartParamIdx = static_cast<int>(k);
        else if (title.find("Display Sust Point") != std::string::npos)
            mLoopDisplayParamIdx = static_cast<int>(k);
    }
    ReadPinAttributes(node, shared);
}

int LoopableMultipointEnvelopEditor::LastLoopEnd() const
{
    return mLoopOnLastPoint ? mNumPoints - 1 : mNumPoints - 2;
}

void LoopableMultipointEnvelopEditor::WriteLoopIndex(int entry, int point)
{
    // An undeclared loop parameter (entry -1) is reported by the lookup and written nowhere.
    WriteIndex(entry, point);
}

void LoopableMultipointEnvelopEditor::PinSquare(LooperPin& pin)
{
    const int side = static_cast<int>(mPinSize * static_cast<float>(getHeight()));
    pin.setSize(side, side);
}

void LoopableMultipointEnvelopEditor::PlaceStartPin()
{
    const bool inside = mLoopStart >= 0 && mLoopStart < mNumPoints && mLoopStart < static_cast<int>(mPoints.size());
    const int x = inside ? CentreOf(*mPoints[static_cast<std::size_t>(mLoopStart)]).x : -1;
    mStartPin->setTopLeftPosition(x, 0);
    repaint();
}

void LoopableMultipointEnvelopEditor::PlaceEndPin()
{
    const bool inside = mLoopEnd >= 0 && mLoopEnd < mNumPoints && mLoopEnd < static_cast<int>(mPoints.size());
    const int x = inside ? CentreOf(*mPoints[static_cast<std::size_t>(mLoopEnd)]).x : -1;
    mEndPin->setTopLeftPosition(x - mEndPin->getWidth(), 0);
    repaint();
}

void LoopableMultipointEnvelopEditor::UpdateAfterChildrenLoading()
{
    mDesignHeight = getHeight();
    RebuildFromModel(false);
    for (auto& point : mPoints)
        if (point->mStyle.mColour.getARGB() == kLoopUnsetColour)
        {
            point->mStyle.mColour = mLineColour;
            point->repaint();
        }
    for (LooperPin* pin : {mStartPin.get(), mEndPin.get()})
    {
        PinSquare(*pin);
        pin->setVisible(true);
        addChildComponent(pin);
        pin->toFront(false);
    }
    OnParamChanged(mLoopDisplayParamIdx);
    OnParamChanged(mLoopEndParamIdx);
    OnParamChanged(mLoopStartParamIdx);
}

void LoopableMultipointEnvelopEditor::LayoutChildren()
{
    BasicMultiPointEnvelopEditor::LayoutChildren();
    if (!mStartPin || !mEndPin)
        return;
    PinSquare(*mStartPin);
    PinSquare(*mEndPin);
    PlaceStartPin();
    PlaceEndPin();
    repaint();
}

void LoopableMultipointEnvelopEditor::PaintHighlight(juce::Graphics& g)
{
    BasicMultiPointEnvelopEditor::PaintHighlight(g);
    if (mLoopShown && mStartPin->isVisible() && mEndPin->isVisible())
        DrawLoop(*mStartPin, *mEndPin, g, getHeight(), 0);
}

int LoopableMultipointEnvelopEditor::InsertPoint(int x, int y, bool write, float curveBefore, float curveAfter)
{
    const int r = BasicMultiPointEnvelopEditor::InsertPoint(x, y, write, curveBefore, curveAfter);
    const int last = mNumPoints - 1;
    if (mHasLevel && mZeroLastLevel && write && isShowing() && last >= 0)
    {
        mPointLevels[static_cast<std::size_t>(last)] = 0.0f;
        const auto entry = static_cast<std::size_t>(2 * last + 1);
        if (entry < mPointParamIndices.size())
            WriteEntry(mPointParamIndices[entry], 0.0f);
        PlacePoint(last);
    }
    if (last >= 0 && last < static_cast<int>(mPoints.size()) &&
        mPoints[static_cast<std::size_t>(last)]->mStyle.mColour.getARGB() == kLoopUnsetColour)
        mPoints[static_cast<std::size_t>(last)]->mStyle.mColour = mLineColour;
    SetEditable(mDisplayState == 3);
    if (r >= 0 && write)
    {
        if (mLoopEnd >= r)
        {
            WriteLoopIndex(mLoopEndParamIdx, mLoopEnd + 1);
            if (mLoopShown)
            {
                mLoopEnd += 1;
                PlaceEndPin();
            }
            else
                SetLoopEnd(mLoopEnd + 1, false);
        }
        if (mLoopStart >= r)
        {
            mLoopStart += 1;
            WriteLoopIndex(mLoopStartParamIdx, mLoopStart);
            PlaceStartPin();
        }
    }
    return r;
}

void LoopableMultipointEnvelopEditor::RemovePoint(int i, bool write)
{
    const int before = mNumPoints;
    BasicMultiPointEnvelopEditor::RemovePoint(i, write);
    if (i <= 0 || !write || mNumPoints == before)
        return;
    if (mLoopStart >= i && mLoopStart > 0)
    {
        // The start stays on its point (never before point 0).
        mLoopStart -= 1;
        WriteLoopIndex(mLoopStartParamIdx, mLoopStart);
        PlaceStartPin();
    }
    if (mLoopEnd >= i)
    {
        const int e = mLoopEnd - 1;
        if (e == mLoopStart)
        {
            if (mNumPoints != mLoopEnd + 1)
                return;
            if (mLoopShown)
            {
                mLoopStart = std::max(mLoopEnd - 2, 0);
                mLoopEnd = e;
                PlaceStartPin();
                PlaceEndPin();
                WriteLoopIndex(mLoopEndParamIdx, e);
            }
            WriteLoopIndex(mLoopStartParamIdx, mLoopStart);
        }
        else
        {
            WriteLoopIndex(mLoopEndParamIdx, e);
            if (mLoopShown)
            {
                mLoopEnd = e;
                PlaceEndPin();
            }
            else
                SetLoopEnd(e, false);
        }
    }
}

void LoopableMultipointEnvelopEditor::SetPointCount(int count)
{
    count = std::clamp(count, std::min(mMinPoints, mMaxPoints), mMaxPoints);
    const int n = mNumPoints;
    if (count == n)
        return;
    juce::Point<int> centre;
    if (n >= 1 && static_cast<int>(mPoints.size()) >= n)
        centre = CentreOf(*mPoints[static_cast<std::size_t>(n - 1)]);
    const int k = std::abs(n - count);
    if (count > n)
    {
        for (int j = 0; j < k; ++j)
            InsertPoint(centre.x, centre.y, false, 0.5f, 0.5f);
        const int last = mNumPoints - 1;
        mPointTimes[static_cast<std::size_t>(last)] = mConstrainedLastPoint ? 1.0f : GetModelPointTime(last);
        PlacePoint(last);
    }
    else
    {
        for (int j = 0; j < k && mNumPoints >= 2; ++j)
        {
            const auto last = static_cast<std::size_t>(mNumPoints - 1);
            const bool relative = mXRelative;
            mPointTimes[last] = relative ? (mUsingRates ? 1.0f : 0.0f) : mPointTimes[last - 1];
            mPointLevels[last] = mPointLevels[last - 1];
            const int countBefore = mNumPoints;
            RemovePoint(static_cast<int>(last) - 1, false);
            if (mNumPoints == countBefore)
                break;
        }
    }
    // The model holds the values: take them all again.
    for (int i = 0; i < mNumPoints; ++i)
    {
        const auto at = static_cast<std::size_t>(i);
        mPointTimes[at] = (i == mNumPoints - 1 && mConstrainedLastPoint) ? 1.0f : GetModelPointTime(i);
        mPointLevels[at] = GetModelPointLevel(i);
        if (i + 1 < mNumPoints)
        {
            mSegmentCurves[at] = GetModelSegmentCurve(i);
            mSegments[at]->mBend =
                std::clamp(mMaxTension * (2.0f * mSegmentCurves[at] - 1.0f), -mMaxTension, mMaxTension);
        }
    }
    for (int i = 0; i < mNumPoints; ++i)
        PlacePoint(i);
    PlaceStartPin();
    PlaceEndPin();
}

void LoopableMultipointEnvelopEditor::SetLoopEnd(int index, bool write)
{
    if (index < 1 || index > LastLoopEnd())
        return;
    if (mLoopStart >= index)
    {
        mLoopStart = index - 1;
        WriteLoopIndex(mLoopStartParamIdx, mLoopStart);
    }
    mLoopEnd = index;
    if (!mLoopShown)
        for (int i = 0; i < static_cast<int>(mPoints.size()); ++i)
        {
            DraggablePoint& point = *mPoints[static_cast<std::size_t>(i)];
            const bool show = i == index;
            if (point.mStyle.mDisplayImage != show)
            {
                point.mStyle.mDisplayImage = show;
                point.repaint();
            }
        }
    if (write)
        WriteLoopIndex(mLoopEndParamIdx, mLoopEnd);
    repaint();
}

void LoopableMultipointEnvelopEditor::ShowLoop(bool on)
{
    mLoopShown = on;
    const bool endExists = mLoopEnd >= 0 && mLoopEnd < static_cast<int>(mPoints.size());
    if (endExists && mDisplayState == 3)
    {
        mPoints[static_cast<std::size_t>(mLoopEnd)]->mStyle.mDisplayImage = !on;
        mPoints[static_cast<std::size_t>(mLoopEnd)]->repaint();
    }
    for (LooperPin* pin : {mStartPin.get(), mEndPin.get()})
    {
        if (on)
        {
            if (mDisplayState == 3)
            {
                pin->toFront(false);
                pin->setVisible(true);
                pin->setEnabled(true);
                pin->setInterceptsMouseClicks(true, true);
            }
        }
        else
        {
            pin->toBack();
            pin->setVisible(false);
            pin->setEnabled(false);
            pin->setInterceptsMouseClicks(false, false);
        }
    }
    if (on)
    {
        PlaceStartPin();
        PlaceEndPin();
    }
    repaint();
}

void LoopableMultipointEnvelopEditor::SetDisplayState(int state)
{
    BasicMultiPointEnvelopEditor::SetDisplayState(state);
    if (!mStartPin || !mEndPin)
        return;
    if (state == 3)
    {
        ShowLoop(mLoopShown);
        SendLastPointPosition();
        return;
    }
    for (LooperPin* pin : {mStartPin.get(), mEndPin.get()})
    {
        pin->setEnabled(false);
        pin->setVisible(false);
        pin->setInterceptsMouseClicks(false, false);
    }
}

void LoopableMultipointEnvelopEditor::OnParamChanged(int index)
{
    if (index < 0)
        return;
    if (index == mLoopEndParamIdx)
    {
        LoopEndChanged();
        return;
    }
    if (index == mLoopStartParamIdx)
    {
        const int s = ReadStep(mLoopStartParamIdx);
        const int e = mLoopEndParamIdx >= 0 ? ReadStep(mLoopEndParamIdx) : mLoopEnd;
        mLoopEnd = e;
        if (s == mLoopStart)
            return;
        const int limit = mLoopOnLastPoint ? mNumPoints : mNumPoints - 1;
        if ((s < e || (s <= e && mSupportEmptyLoop)) && e < limit)
            mLoopStart = s;
        else if (e < limit)
        {
            mLoopStart = s;
            mLoopEnd = mSupportEmptyLoop ? s : s + 1;
            WriteLoopIndex(mLoopEndParamIdx, mLoopEnd);
            PlaceEndPin();
        }
        else
        {
            mLoopStart = mSupportEmptyLoop ? e : e - 1;
            WriteLoopIndex(mLoopStartParamIdx, mLoopStart);
        }
        PlaceStartPin();
        return;
    }
    if (index == mLoopDisplayParamIdx)
    {
        ShowLoop(ReadEntry(index) > 0.0f);
        return;
    }
    BasicMultiPointEnvelopEditor::OnParamChanged(index);
}

void LoopableMultipointEnvelopEditor::LoopEndChanged()
{
    if (mLoopStartParamIdx >= 0)
        mLoopStart = ReadStep(mLoopStartParamIdx);
    const int e = ReadStep(mLoopEndParamIdx);
    const int n = mNumPoints;
    if (!mLoopShown)
    {
        const int c = (e == n - 1 && !mLoopOnLastPoint) ? 1 : 0;
        SetLoopEnd(e - c, c != 0);
    }
    else if (e != mLoopEnd)
    {
        if (mLoopStart >= e)
        {
            if (mLoopStart == 0 && !mSupportEmptyLoop)
            {
                mLoopEnd = 1;
                WriteLoopIndex(mLoopEndParamIdx, mLoopEnd);
            }
            else
            {
                mLoopEnd = e;
                mLoopStart = mSupportEmptyLoop ? e : e - 1;
                WriteLoopIndex(mLoopStartParamIdx, mLoopStart);
                PlaceStartPin();
            }
        }
        else if (e < (mLoopOnLastPoint ? n : n - 1))
            mLoopEnd = e;
        else
        {
            mLoopEnd = mLoopOnLastPoint ? n - 1 : n - 2;
            WriteLoopIndex(mLoopEndParamIdx, mLoopEnd);
            CLog::LogParts("gui", CLog::kWarning, "LoopEndChanged [MSEG] Pt ", mLoopEnd);
        }
    }
    PlaceEndPin();
}

void LoopableMultipointEnvelopEditor::EmitPointMoved(int i)
{
    if (i < 0 || i > mNumPoints - 1)
        return;
    mPointMovedSignal(i);
    if (!mStartPin || !mEndPin)
        return;
    if (i == mLoopStart)
        PlaceStartPin();
    else if (i == mLoopEnd)
        PlaceEndPin();
}

void LoopableMultipointEnvelopEditor::OnPointDoubleClicked(DraggablePoint*, int index, const juce::MouseEvent&)
{
    if (mLoopShown)
        return;
    SetLoopEnd(index, true);
    repaint();
}

void LoopableMultipointEnvelopEditor::PinPressed(int pinKind)
{
    if (mDraggedPin == -1)
        mDraggedPin = pinKind;
}

void LoopableMultipointEnvelopEditor::PinReleased(int pinKind)
{
    if (mDraggedPin != -1 && mDraggedPin == pinKind)
        mDraggedPin = -1;
}

void LoopableMultipointEnvelopEditor::PinDragged(int pinKind, int x, int)
{
    if (pinKind != mDraggedPin)
        return;
    // Each pin is dragged by the edge that sits on its point: the start pin's
    // left edge, the end pin's right edge.
    const int at = pinKind == 1 ? x + mEndPin->getWidth() : x;
    int nearest = 0;
    const auto count = static_cast<int>(mPoints.size());
    if (count >= 2)
    {
        int best = std::numeric_limits<int>::max();
        for (int i = 0; i < count; ++i)
        {
            const int distance = std::abs(CentreOf(*mPoints[static_cast<std::size_t>(i)]).x - at);
            if (distance < best)
            {
                best = distance;
                nearest = i;
            }
        }
    }
    if (pinKind == 1)
    {
        if (nearest == mLoopEnd)
            return;
        const int o = std::min(LastLoopEnd(), std::max(nearest, mLoopStart + (mSupportEmptyLoop ? 0 : 1)));
        mLoopEnd = o;
        WriteLoopIndex(mLoopEndParamIdx, o);
        PlaceEndPin();
    }
    else if (pinKind == 0)
    {
        if (nearest == mLoopStart)
            return;
        const int o = std::min(mSupportEmptyLoop ? mLoopEnd : mLoopEnd - 1, nearest);
        mLoopStart = o;
        WriteLoopIndex(mLoopStartParamIdx, o);
        PlaceStartPin();
    }
    repaint();
}
} // namespace Quilvane::JuceQuilvaneLib
