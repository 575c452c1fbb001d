#include "widgets/curves/CurveEditor.h"

#include "ALookAndFeel.h"
#include "DeclarativeUI/ParameterNodes.h"
#include "DeclarativeUI/SignalType.h"
#include "DeclarativeUI/Signals.h"
#include "DeclarativeUI/UIBuilderUtils.h"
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
        attributes.mGlowSize = std::strtof(glow->value(), nullptr);
    if (const auto* alpha = XMLUtils::FindAttributeWithFallback("alpha-value", element, style))
        attributes.mAlphaValue = std::strtof(alpha->value(), nullptr);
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
    UpdateRemanence();
    if (!mDrawing && !mSkipNextUndo)
        PushUndoState();
    mSkipNextUndo = false;
    mPaintCache.Invalidate();
    repaint();
}

void CurveEditor::BuildEditPaths()
{
    mCurvePath.clear();
    mFillPath.clear();
    mPreviewPath.clear();
    if (mPointCount <= 0 || static_cast<int>(mValues.size()) != mPointCount)
        return;
    const int i1 = IndexOf(mX1);
    const int i2 = IndexOf(mX2);
    mWorkingCurve.resize(static_cast<std::size_t>(mPointCount), 0.0f);
    const float xStep = static_cast<float>(getWidth()) / static_cast<float>(mPointCount);
    const auto half = static_cast<float>(getHeight() / 2);
    const auto row = [this](const std::vector<float>& v, int k) {
        return static_cast<float>(RowOf(v[static_cast<std::size_t>(Quantised(k))]));
    };
    float u = row(mValues, 0);
    mCurvePath.startNewSubPath(0.0f, u);
    mFillPath.startNewSubPath(0.0f, half);
    for (int k = 0; k <= i1 && k < mPointCount; ++k)
    {
        u = row(mValues, k);
        mCurvePath.lineTo(static_cast<float>(k) * xStep, u);
        mFillPath.lineTo(static_cast<float>(k) * xStep, u);
    }
    mPreviewPath.startNewSubPath(static_cast<float>(i1) * xStep, u);
    if ((mEditPending || mTool == kCurvature) && i1 < i2)
        for (int k = i1 + 1; k <= i2 && k < mPointCount; ++k)
        {
            u = row(mWorkingCurve, k);
            mPreviewPath.lineTo(static_cast<float>(k) * xStep, u);
            mFillPath.lineTo(static_cast<float>(k) * xStep, u);
        }
    mCurvePath.startNewSubPath(static_cast<float>(i2) * xStep, u);
    for (int k = i2 + 1; k < mPointCount; ++k)
    {
        const float y = row(mValues, k);
        mCurvePath.lineTo(static_cast<float>(k) * xStep, y);
        mFillPath.lineTo(static_cast<float>(k) * xStep, y);
    }
    mFillPath.lineTo(static_cast<float>(getWidth()), half);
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
    mPaintCache.Invalidate();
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
    UpdateRemanence();
    mPaintCache.Invalidate();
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
        mPaintCache.Invalidate();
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
    mPaintCache.Paint(g, getWidth(), getHeight(), [this](juce::Graphics& picture) { DrawCurve(picture); });
}

void CurveEditor::enablementChanged()
{
    CurveSmallView::enablementChanged();
    mPaintCache.Invalidate();
}

void CurveEditor::DrawCurve(juce::Graphics& g)
{
    const float scale = static_cast<float>(getHeight()) / static_cast<float>(mInitialHeight);
    bool enabled = true;
    for (const juce::Component* c = this; c != nullptr; c = c->getParentComponent())
        enabled = enabled && c->isEnabled();
    const juce::PathStrokeType stroke(3.0f * scale, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);
    if (!enabled)
    {
        g.setColour(mColour.withAlpha(static_cast<juce::uint8>(0x0D)));
        g.strokePath(mCurvePath,
                     juce::PathStrokeType(6.0f * scale, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
        g.fillPath(mFillPath);
        return;
    }
    // The look-and-feel's glow of the glow size's width under the line itself.
    const auto glow = [&](const juce::Path& path, juce::Colour colour) {
        if (mGlowSize > 0.0f)
            ALookAndFeel::GetInstance()->DrawGlow(g, path, colour, mGlowSize * 50.0f * scale);
        g.setColour(colour);
        g.strokePath(path, stroke);
    };
    glow(mCurvePath, mColour);
    const float alpha = 0.3f * mAlphaValue;
    g.setColour(mColour.withAlpha(static_cast<juce::uint8>(
        alpha <= 0.0f ? 0 : (alpha >= 1.0f ? 255 : static_cast<int>(std::nearbyint(mAlphaValue * 76.5f))))));
    g.fillPath(mFillPath);
    glow(mPreviewPath, mEditColour);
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
