#include "widgets/curves/CurveEditor.h"

#include "ALookAndFeel.h"
#include "DeclarativeUI/ParameterNodes.h"
#include "DeclarativeUI/SignalType.h"
#include "DeclarativeUI/Signals.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "NumberText.h"
#include "Utils/AColour.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
/** Two states that hold the same values (a NaN counts as equal). */
bool SameState(const std::vector<float>& a, const std::vector<float>& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] < b[i] || a[i] > b[i])
            return false;
    return true;
}

template <class Queue>
void Bounded(Queue& queue, std::size_t limit)
{
    while (queue.size() > limit)
        queue.pop_front();
}
} // namespace

CurveEditor::CurveEditor(const std::string& name, const std::vector<unsigned>& paramIds,
                         const std::vector<std::string>& paramNames, const SCurveEditorAttribute& attributes,
                         DeclarativeUI::IParameterControllerGenerator* generator)
    : CurveSmallView(name, paramIds, paramNames, attributes.mColour, generator), mGlowSize(attributes.mGlowSize),
      mAlphaValue(attributes.mAlphaValue)
{
    RegisterSlot("SetActive", DeclarativeUI::e_void_int,
                 DeclarativeUI::SlotFunction<void(int)>([this](int tool) { mTool = tool; }));
    RegisterSlot("Undo", DeclarativeUI::e_void_void, DeclarativeUI::SlotFunction<void()>([this] { Undo(); }));
    RegisterSlot("Redo", DeclarativeUI::e_void_void, DeclarativeUI::SlotFunction<void()>([this] { Redo(); }));
}

std::unique_ptr<DeclarativeUI::SmartComponent>
CurveEditor::Create(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared)
{
    const DeclarativeUI::ParametersAttributes declared =
        DeclarativeUI::AddMultipleParameterNodes(element, name, shared, "param");
    const rapidxml::xml_node<>* style =
        DeclarativeUI::UIBuilderUtils::GetStyleNode(shared, element->first_attribute("predefined-style"));
    SCurveEditorAttribute attributes;
    if (const auto* colour = XMLUtils::FindAttributeWithFallback("color", element, style))
        attributes.mColour = AColour::GetColourFromAttribute(colour, shared).getARGB();
    if (const auto* glow = XMLUtils::FindAttributeWithFallback("glow-size", element, style))
        attributes.mGlowSize = Quilvane::ParseFloat(glow->value(), nullptr);
    if (const auto* alpha = XMLUtils::FindAttributeWithFallback("alpha-value", element, style))
        attributes.mAlphaValue = Quilvane::ParseFloat(alpha->value(), nullptr);
    std::vector<unsigned> ids;
    for (const int id : declared.mParamIds)
        ids.push_back(static_cast<unsigned>(id));
    return std::make_unique<CurveEditor>(name, ids, declared.mParamTitles, attributes, shared.mParamGenerator);
}

void CurveEditor::UpdateAfterChildrenLoading()
{
    CurveSmallView::UpdateAfterChildrenLoading();
    mLoaded = true;
    UpdateViewFromModel(-1);
}

void CurveEditor::LayoutChildren()
{
    SmartComponent::LayoutChildren();
    mPaintCache.Invalidate();
    if (!mLoaded)
        return;
    ReadQuantization();
    UpdateRemanence();
    BuildEditPaths();
}

juce::Point<float> CurveEditor::Normalised(const juce::MouseEvent& event) const
{
    const auto w = static_cast<float>(std::max(1, getWidth()));
    const auto h = static_cast<float>(std::max(1, getHeight()));
    const juce::Point<int> p = event.getPosition();
    return {std::clamp(2.0f * static_cast<float>(p.x) / w - 1.0f, -1.0f, 1.0f),
            std::clamp(1.0f - 2.0f * static_cast<float>(p.y) / h, -1.0f, 1.0f)};
}

void CurveEditor::UpdateViewFromModel(int /*index*/)
{
    ReadQuantization();
    if (!mDrawing && !mGestureOpen)
        mValues = ReadCurve();
    BuildEditPaths();
    RefreshRemanence();
    if (!mDrawing && !mSkipNextUndo)
        PushUndoState();
    mSkipNextUndo = false;
    repaint();
}

void CurveEditor::BuildEditPaths()
{
    const int i1 = IndexOf(mX1);
    const int i2 = IndexOf(mX2);
    const bool valid = mPointCount > 0 && static_cast<int>(mValues.size()) == mPointCount;
    const auto count = static_cast<std::size_t>(std::max(0, mPointCount));
    const bool preview = valid && (mEditPending || mTool == kCurvature) && i1 < i2;
    // The rows now shown against those the picture was drawn from.
    const bool sameShape = valid && mShownRows.size() == count;
    int first = mPointCount;
    int last = -1;
    if (valid)
    {
        mWorkingCurve.resize(count, 0.0f);
        mShownRows.resize(count);
        for (int k = 0; k < mPointCount; ++k)
        {
            const std::vector<float>& from = preview && k > i1 && k <= i2 ? mWorkingCurve : mValues;
            const auto y = static_cast<float>(RowOf(from[static_cast<std::size_t>(Quantised(k))]));
            if (sameShape && y != mShownRows[static_cast<std::size_t>(k)])
            {
                first = std::min(first, k);
                last = k;
            }
            mShownRows[static_cast<std::size_t>(k)] = y;
        }
    }
    else
        mShownRows.clear();
    // Where the line breaks and the preview starts and ends.
    if (i1 != mShownFirst || i2 != mShownLast || preview != mShownPreview)
        for (const int k : {i1, i2, mShownFirst, mShownLast})
        {
            first = std::min(first, k);
            last = std::max(last, k);
        }
    // A press and a release apart with no preview leave the line a gap its
    // fill spans: such a picture is drawn whole, as one of points closer
    // than the stroke's shortest segment.
    const bool gap = i1 < i2 && !preview;
    const bool hadGap = mShownFirst < mShownLast && !mShownPreview;
    const bool close = static_cast<float>(getWidth()) <= 0.02f * static_cast<float>(std::max(1, mPointCount));
    if (!sameShape || gap || hadGap || close)
        mPaintCache.Invalidate();
    else if (first <= last)
    {
        const juce::Range<int> columns = ColumnsOf(first, last);
        mPaintCache.InvalidateColumns(columns.getStart(), columns.getEnd());
    }
    mShownFirst = i1;
    mShownLast = i2;
    mShownPreview = preview;
    TracePaths(0, mPointCount - 1, mCurvePath, mFillPath, mPreviewPath);
}

void CurveEditor::TracePaths(int first, int last, juce::Path& curve, juce::Path& fill, juce::Path& preview) const
{
    curve.clear();
    fill.clear();
    preview.clear();
    if (mPointCount <= 0 || mShownRows.size() != static_cast<std::size_t>(mPointCount))
        return;
    const float xStep = static_cast<float>(getWidth()) / static_cast<float>(mPointCount);
    const auto half = static_cast<float>(getHeight() / 2);
    const auto x = [xStep](int k) { return static_cast<float>(k) * xStep; };
    const auto y = [this](int k) { return mShownRows[static_cast<std::size_t>(k)]; };
    const auto add = [](juce::Path& path, bool& open, float px, float py) {
        if (open)
            path.lineTo(px, py);
        else
            path.startNewSubPath(px, py);
        open = true;
    };
    const int from = std::max(0, first);
    const int to = std::min(mPointCount - 1, last);
    const int i1 = mShownFirst;
    const int i2 = mShownLast;
    // The line up to the press point (over the whole, from its first point twice).
    bool open = from == 0;
    if (open)
        curve.startNewSubPath(0.0f, y(0));
    fill.startNewSubPath(x(from), half);
    for (int k = from; k <= std::min(i1, to); ++k)
    {
        add(curve, open, x(k), y(k));
        fill.lineTo(x(k), y(k));
    }
    // The preview from the press point.
    bool previewOpen = false;
    if (i1 >= from && i1 <= to)
        add(preview, previewOpen, x(i1), y(i1));
    if (mShownPreview)
        for (int k = std::max(from, i1 + 1); k <= std::min(i2, to); ++k)
        {
            add(preview, previewOpen, x(k), y(k));
            fill.lineTo(x(k), y(k));
        }
    // The line on from the release point, at the height the preview or the line left off.
    open = false;
    if (i2 >= from && i2 <= to)
        add(curve, open, x(i2), mShownPreview ? y(i2) : y(i1));
    for (int k = std::max(from, i2 + 1); k <= to; ++k)
    {
        add(curve, open, x(k), y(k));
        fill.lineTo(x(k), y(k));
    }
    fill.lineTo(to == mPointCount - 1 ? static_cast<float>(getWidth()) : x(to), half);
}

float CurveEditor::Reach() const
{
    const float scale =
        mInitialHeight > 0 ? static_cast<float>(getHeight()) / static_cast<float>(mInitialHeight) : 1.0f;
    // The glow's widest stroke is as wide as its thickness; a mitred corner
    // of the line (6 wide when disabled) stays within 3.5 widths of its point;
    // and a pixel more for the shading of the pixel an edge ends in.
    const float glow = mGlowSize > 0.0f ? 0.5f * mGlowSize * 50.0f * scale : 0.0f;
    return std::max(glow, 3.5f * 6.0f * scale) + 1.0f;
}

juce::Range<int> CurveEditor::ColumnsOf(int first, int last) const
{
    // A point's corner and the edges to its neighbours' corners: two points either side.
    const float xStep = static_cast<float>(getWidth()) / static_cast<float>(std::max(1, mPointCount));
    const float reach = Reach();
    const int left = static_cast<int>(std::floor(static_cast<float>(first - 2) * xStep - reach));
    const int right = static_cast<int>(std::ceil(static_cast<float>(last + 2) * xStep + reach)) + 1;
    return {std::clamp(left, 0, getWidth()), std::clamp(right, 0, getWidth())};
}

void CurveEditor::RefreshRemanence()
{
    if (mRemanenceParamId < 0)
    {
        UpdateRemanence();
        return;
    }
    const juce::Path dots = mDotsPath;
    const std::vector<juce::Path> trails = mTrailPaths;
    UpdateRemanence();
    if (dots != mDotsPath || trails != mTrailPaths)
        mPaintCache.Invalidate();
}

void CurveEditor::PushUndoState()
{
    const std::vector<float> state = ReadCurve();
    if (state.empty())
        return;
    if (!mUndoStates.empty() && SameState(mUndoStates.back(), state))
        return;
    mUndoStates.push_back(state);
    Bounded(mUndoStates, kHistoryLimit);
    mRedoStates.clear();
    mRedoStates.push_back(state);
}

void CurveEditor::ApplyState(const std::vector<float>& state)
{
    mValues = ReadCurve();
    if (mValues.empty())
        return;
    std::copy_n(state.begin(), std::min(state.size(), mValues.size()), mValues.begin());
    // The update this write may cause finds the state already recorded.
    Commit(true, true);
    BuildEditPaths();
    repaint();
}

void CurveEditor::Undo()
{
    if (mUndoStates.size() <= 1)
        return;
    mRedoStates.push_back(mUndoStates.back());
    Bounded(mRedoStates, kHistoryLimit);
    mUndoStates.pop_back();
    ApplyState(mUndoStates.back());
}

void CurveEditor::Redo()
{
    if (mRedoStates.empty())
        return;
    std::vector<float> state = mRedoStates.back();
    mRedoStates.pop_back();
    mUndoStates.push_back(state);
    Bounded(mUndoStates, kHistoryLimit);
    ApplyState(state);
}

void CurveEditor::Commit(bool gesture, bool notify)
{
    DeclarativeUI::IParameterController* curve = GetParamController(EntryOf(mCurveParamId));
    if (curve == nullptr || mValues.empty())
        return;
    std::string bytes(mValues.size() * 4, '\0');
    std::memcpy(bytes.data(), mValues.data(), bytes.size());
    if (gesture)
        curve->BeginEdit();
    curve->SetData(bytes, notify);
    if (gesture)
        curve->EndEdit();
}

void CurveEditor::mouseDown(const juce::MouseEvent& event)
{
    mPressPoint = mPreviousPoint = Normalised(event);
    if (mTool == kCurvature)
        mTool = kExponential;
    mValues = ReadCurve();
    mChanged = false;
    if (DeclarativeUI::IParameterController* curve = GetParamController(EntryOf(mCurveParamId)))
    {
        curve->BeginEdit();
        mGestureOpen = true;
    }
}

void CurveEditor::ExponentialRamp(int i1, int i2, float height)
{
    if (i1 > i2)
        return;
    const float c = mCurvature;
    const float span = static_cast<float>(std::max(1, i2 - i1));
    for (int k = i1; k <= i2 && k < mPointCount; ++k)
        mWorkingCurve[static_cast<std::size_t>(k)] =
            height * (1.0f - std::exp(-c * static_cast<float>(k - i1) / span)) / (1.0f - std::exp(-c));
}

void CurveEditor::ApplyShape(juce::Point<float> current, int i1, int i2)
{
    const float cy = current.y;
    switch (mTool)
    {
    case kPencil:
    case kEraser:
    {
        mX1 = mX2 = 0.0f;
        if (mPreviousPoint.x != current.x)
        {
            const juce::Point<float> lo = mPreviousPoint.x < current.x ? mPreviousPoint : current;
            const juce::Point<float> hi = mPreviousPoint.x < current.x ? current : mPreviousPoint;
            const int a = IndexOf(lo.x);
            const int b = IndexOf(hi.x);
            for (int k = a; k <= b; ++k)
                mValues[static_cast<std::size_t>(k)] =
                    mTool == kEraser ? 0.0f
                                     : lo.y + static_cast<float>(k - a) * (hi.y - lo.y) / (mHalfSpan * (hi.x - lo.x));
            mChanged = mChanged || a <= b;
        }
        mPreviousPoint = current;
        mDrawing = true;
        break;
    }
    case kLine:
        mEditPending = true;
        if (mX1 != mX2 && i1 <= i2)
            for (int k = i1; k <= i2; ++k)
                mWorkingCurve[static_cast<std::size_t>(k)] =
                    mY1 + static_cast<float>(k - i1) * (mY2 - mY1) / (mHalfSpan * (mX2 - mX1));
        break;
    case kExponential:
        mEditPending = true;
        ExponentialRamp(i1, i2, cy);
        break;
    case kSine:
    {
        mEditPending = true;
        const float step = juce::MathConstants<float>::twoPi / static_cast<float>(std::max(1, i2 - i1));
        float phase = 0.0f;
        for (int k = i1; k <= i2; ++k, phase += step)
            mWorkingCurve[static_cast<std::size_t>(k)] = cy * std::sin(phase);
        break;
    }
    case kNoise:
    {
        mEditPending = true;
        auto s = static_cast<std::uint32_t>(mNoiseState);
        for (int k = i1; k <= i2; ++k)
        {
            mWorkingCurve[static_cast<std::size_t>(k)] =
                static_cast<float>(static_cast<std::int32_t>(s)) * cy * 1e-10f + mValues[static_cast<std::size_t>(k)];
            s = s * 196314165u + 907633515u;
        }
        mNoiseState = static_cast<std::int32_t>(s);
        break;
    }
    case kSquare:
    {
        mEditPending = true;
        const float middle = static_cast<float>(i1) + static_cast<float>(i2 - i1) * 0.5f;
        for (int k = i1; k <= i2; ++k)
            mWorkingCurve[static_cast<std::size_t>(k)] = static_cast<float>(k) < middle ? -cy : cy;
        break;
    }
    case kCurvature:
        mX1 = mSavedX1;
        mX2 = mSavedX2;
        mCurvature = 12.5f * cy + 12.5f;
        if (!(mCurvature > 0.0f))
            mCurvature = 0.001f;
        ExponentialRamp(IndexOf(mX1), IndexOf(mX2), mReleasePoint.y);
        break;
    default:
        break;
    }
}

void CurveEditor::mouseDrag(const juce::MouseEvent& event)
{
    if (!mDrawingEnabled || !IsCurveParamDataValid() || static_cast<int>(mValues.size()) != mPointCount)
        return;
    const juce::Point<float> current = Normalised(event);
    const bool pressFirst = mPressPoint.x <= current.x;
    mX1 = pressFirst ? mPressPoint.x : current.x;
    mY1 = pressFirst ? mPressPoint.y : current.y;
    mX2 = pressFirst ? current.x : mPressPoint.x;
    mY2 = pressFirst ? current.y : mPressPoint.y;
    mWorkingCurve.resize(static_cast<std::size_t>(mPointCount), 0.0f);
    ApplyShape(current, IndexOf(mX1), IndexOf(mX2));
    BuildEditPaths();
    RefreshRemanence();
    repaint();
}

void CurveEditor::mouseUp(const juce::MouseEvent& event)
{
    if (mDrawingEnabled && IsCurveParamDataValid() && static_cast<int>(mValues.size()) == mPointCount)
    {
        mReleasePoint = Normalised(event);
        mSavedX1 = mX1;
        mSavedX2 = mX2;
        const int i1 = IndexOf(mX1);
        const int i2 = IndexOf(mX2);
        if (mEditPending || mTool == kCurvature)
            for (int k = i1 + 1; k <= i2; ++k)
            {
                mValues[static_cast<std::size_t>(k)] = mWorkingCurve[static_cast<std::size_t>(k)];
                mChanged = true;
            }
        if (mTool == kExponential)
            mTool = kCurvature;
        mX1 = mX2 = 0.0f;
        mPressPoint = {};
        mEditPending = false;
        // The copy, committed once inside the drag's host edit.
        if (mChanged)
            Commit(false, false);
        mDrawing = false;
        PushUndoState();
        BuildEditPaths();
        repaint();
    }
    mDrawing = false;
    if (mGestureOpen)
        if (DeclarativeUI::IParameterController* curve = GetParamController(EntryOf(mCurveParamId)))
            curve->EndEdit();
    mGestureOpen = false;
}

void CurveEditor::PaintBackground(juce::Graphics& g)
{
    // Nothing is drawn before the reference height is known.
    if (mInitialHeight <= 0)
        return;
    mPaintCache.Paint(
        g, getWidth(), getHeight(),
        [this](juce::Graphics& picture) { DrawCurve(picture, mCurvePath, mFillPath, mPreviewPath); },
        [this](juce::Graphics& picture, juce::Range<int> columns) {
            // The points whose lines reach the columns, with the neighbours their corners are made from.
            const float xStep = static_cast<float>(getWidth()) / static_cast<float>(mPointCount);
            const float reach = Reach() + 2.0f * xStep;
            TracePaths(static_cast<int>(std::floor((static_cast<float>(columns.getStart()) - reach) / xStep)),
                       static_cast<int>(std::ceil((static_cast<float>(columns.getEnd()) + reach) / xStep)), mPartCurve,
                       mPartFill, mPartPreview);
            DrawCurve(picture, mPartCurve, mPartFill, mPartPreview);
        });
}

void CurveEditor::enablementChanged()
{
    CurveSmallView::enablementChanged();
    mPaintCache.Invalidate();
}

void CurveEditor::DrawCurve(juce::Graphics& g, const juce::Path& curve, const juce::Path& fill,
                            const juce::Path& preview)
{
    const float scale = static_cast<float>(getHeight()) / static_cast<float>(mInitialHeight);
    bool enabled = true;
    for (const juce::Component* c = this; c != nullptr; c = c->getParentComponent())
        enabled = enabled && c->isEnabled();
    const juce::PathStrokeType stroke(3.0f * scale, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);
    if (!enabled)
    {
        g.setColour(mColour.withAlpha(static_cast<juce::uint8>(0x0D)));
        g.strokePath(curve,
                     juce::PathStrokeType(6.0f * scale, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
        g.fillPath(fill);
        return;
    }
    // The look-and-feel's glow of the glow size's width under the line itself.
    const auto glow = [&](const juce::Path& path, juce::Colour colour) {
        if (mGlowSize > 0.0f)
            ALookAndFeel::GetInstance()->DrawGlow(g, path, colour, mGlowSize * 50.0f * scale);
        g.setColour(colour);
        g.strokePath(path, stroke);
    };
    glow(curve, mColour);
    const float alpha = 0.3f * mAlphaValue;
    g.setColour(mColour.withAlpha(static_cast<juce::uint8>(
        alpha <= 0.0f ? 0 : (alpha >= 1.0f ? 255 : static_cast<int>(std::nearbyint(mAlphaValue * 76.5f))))));
    g.fillPath(fill);
    glow(preview, mEditColour);
    g.setColour(mBrightColour);
    g.fillPath(mDotsPath);
    glow(mDotsPath, mBrightColour);
    int trailAlpha = 255;
    for (const juce::Path& trail : mTrailPaths)
    {
        g.setColour(mBrightColour.withAlpha(static_cast<juce::uint8>(trailAlpha)));
        g.strokePath(trail,
                     juce::PathStrokeType(6.0f * scale, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
        trailAlpha = std::min(255, static_cast<int>(std::nearbyint(static_cast<float>(trailAlpha) * 0.8f)));
    }
}
} // namespace Quilvane::JuceQuilvaneLib
