#include "widgets/envelopes/BasicMultiPointEnvelopEditor.h"

#include "DeclarativeUI/BuilderServices.h"
#include "DeclarativeUI/IUndoSystem.h"
#include "DeclarativeUI/UIBuilder.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "DeclarativeUI/ScopedUndoTransaction.h"
#include "Utils/AColour.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"

#include "ArithmeticExpression.h"
#include "CException.h"
#include "CLog.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <stdexcept>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
constexpr int kBasicIntLimit = std::numeric_limits<int>::max();
constexpr double kBasicNoLimit = std::numeric_limits<double>::max();

bool TitleHas(const std::string& text, const char* part)
{
    return text.find(part) != std::string::npos;
}

std::vector<unsigned> EnvelopeParamIds(const std::vector<int>& ids)
{
    return std::vector<unsigned>(ids.begin(), ids.end());
}
} // namespace

BasicMultiPointEnvelopEditor::NotBendableSegment::NotBendableSegment(const std::string& name,
                                                                     IMultiPointEnvelopeEditor* owner, int index)
    : BendableSegment(name, owner, index)
{
    setInterceptsMouseClicks(false, false);
}

BasicMultiPointEnvelopEditor::BasicMultiPointEnvelopEditor(const std::string& name,
                                                           DeclarativeUI::IParameterControllerGenerator* generator,
                                                           const std::vector<unsigned>& paramIds)
    : IMultiPointEnvelopeEditor(name), IViewControlled(generator, paramIds, this, 0)
{
    setMouseCursor(juce::MouseCursor::CrosshairCursor);
    using DeclarativeUI::SlotFunction;
    RegisterSlot("ShowRandom", DeclarativeUI::e_void_int, SlotFunction<void(int)>([this](int v) {
                     const bool show = v != 0;
                     if (show == mShowRandomness)
                         return;
                     mShowRandomness = show;
                     RebuildFromModel(false);
                 }));
    RegisterSignal("SendLastPtPosition", DeclarativeUI::e_void_double, &mSendLastPtPositionSignal);
    RegisterSlot("LastPtPositionAsked", DeclarativeUI::e_void_void,
                 SlotFunction<void()>([this] { SendLastPointPosition(); }));
    RegisterSignal("IsFirstPointSelected", DeclarativeUI::e_void_int, &mIsFirstPointSelectedSignal);
    RegisterSignal("IsLastPointSelected", DeclarativeUI::e_void_int, &mIsLastPointSelectedSignal);
    RegisterSlot("Status", DeclarativeUI::e_void_int_int, SlotFunction<void(int, int)>([this](int panel, int state) {
                     if (mPanelIndex == panel + 1)
                         SetDisplayState(state);
                 }));
    RegisterSlot("SetGridSize", DeclarativeUI::e_void_double_double,
                 SlotFunction<void(double, double)>([this](double a, double) {
                     static constexpr int kSizes[] = {128, 64, 32};
                     mGridSize = kSizes[std::clamp(static_cast<int>(static_cast<float>(a) * 3.0f), 0, 2)];
                 }));
    RegisterSlot("ResetEditedPoint", DeclarativeUI::e_void_void,
                 SlotFunction<void()>([this] { SelectPoint(0, true); }));
    RegisterSlot("SetEditedPoint", DeclarativeUI::e_void_int,
                 SlotFunction<void(int)>([this](int i) { SelectPoint(i, true); }));
    RegisterSlot("UpdatingParamBlock", DeclarativeUI::e_void_int,
                 SlotFunction<void(int)>([this](int v) { mUpdatingParamBlock = v > 0; }));
    SetDisplayState(3);
}

BasicMultiPointEnvelopEditor::~BasicMultiPointEnvelopEditor()
{
    EndEditGesture();
}

std::unique_ptr<DeclarativeUI::SmartComponent> BasicMultiPointEnvelopEditor::Create(const rapidxml::xml_node<>* element,
                                                                                    const std::string& name,
                                                                                    DeclarativeUI::SShared& shared)
{
    const DeclarativeUI::ParametersAttributes declaration =
        DeclarativeUI::AddMultipleParameterNodes(element, name, shared, "param");
    auto editor = std::make_unique<BasicMultiPointEnvelopEditor>(name, shared.mParamGenerator,
                                                                 EnvelopeParamIds(declaration.mParamIds));
    editor->SetEditorAttributes(declaration, element, shared);
    return editor;
}

// ------------------------------------------------------------- entry access
bool BasicMultiPointEnvelopEditor::HasEntry(int index) const
{
    if (index < 0 || index >= static_cast<int>(GetParamCount()))
    {
        CLog::LogParts("gui", CLog::kError, GetName(), " GetParamIdFromIdx: Cannot find index ", index,
                       " on the parameter controller list (size:", GetParamCount(), ")");
        return false;
    }
    return GetParamController(static_cast<std::size_t>(index)) != nullptr;
}

float BasicMultiPointEnvelopEditor::ReadEntry(int index) const
{
    if (!HasEntry(index))
        return 0.0f;
    const float value = GetParamController(static_cast<std::size_t>(index))->GetNormalizedValue();
    return std::isfinite(value) ? value : 0.0f;
}

int BasicMultiPointEnvelopEditor::ReadStep(int index) const
{
    if (!HasEntry(index))
        return 0;
    const DeclarativeUI::IParameterController* controller = GetParamController(static_cast<std::size_t>(index));
    if (controller->GetNbDiscreteValues() > 0)
        return controller->GetDiscreteIndex();
    // A continuous parameter carries a point index as index / (max points - 1).
    const float value = controller->GetNormalizedValue();
    if (!std::isfinite(value))
        return 0;
    return juce::roundToInt(std::clamp(value, 0.0f, 1.0f) * static_cast<float>(std::max(mMaxPoints - 1, 0)));
}

void BasicMultiPointEnvelopEditor::WriteEntry(int index, float value)
{
    if (!HasEntry(index) || !std::isfinite(value))
        return;
    DeclarativeUI::IParameterController* controller = GetParamController(static_cast<std::size_t>(index));
    // A value the parameter already holds is no edit (no host gesture, no undo step).
    if (!mGestureOpen && controller->GetNormalizedValue() == value)
        return;
    if (mGestureOpen)
    {
        if (mGestureEntries.insert(index).second)
            controller->BeginEdit();
        controller->PerformEdit(value);
        return;
    }
    SetParamValue(static_cast<std::size_t>(index), value);
}

void BasicMultiPointEnvelopEditor::WriteIndex(int index, int point)
{
    WriteEntry(index, mMaxPoints <= 1 ? 0.0f : static_cast<float>(point) / static_cast<float>(mMaxPoints - 1));
}

void BasicMultiPointEnvelopEditor::BeginEditGesture()
{
    mGestureOpen = true;
}

void BasicMultiPointEnvelopEditor::EndEditGesture()
{
    mGestureOpen = false;
    for (int index : mGestureEntries)
        if (auto* controller = GetParamController(static_cast<std::size_t>(index)))
            controller->EndEdit();
    mGestureEntries.clear();
}

bool BasicMultiPointEnvelopEditor::Busy() const
{
    for (std::size_t k = 0; k < GetParamCount(); ++k)
        if (const auto* controller = GetParamController(k))
            return controller->IsChangeInProgress();
    return false;
}

// ------------------------------------------------------------------ model
int BasicMultiPointEnvelopEditor::GetModelPointCount()
{
    return ReadStep(mLastActivePointIdx) + 1;
}

float BasicMultiPointEnvelopEditor::GetModelPointTime(int i)
{
    const auto at = static_cast<std::size_t>(mHasLevel ? 2 * i : i);
    return at < mPointParamIndices.size() ? ReadEntry(mPointParamIndices[at]) : 0.0f;
}

float BasicMultiPointEnvelopEditor::GetModelPointLevel(int i)
{
    if (!mHasLevel)
        return 0.5f;
    const auto at = static_cast<std::size_t>(2 * i + 1);
    return at < mPointParamIndices.size() ? ReadEntry(mPointParamIndices[at]) : 0.0f;
}

float BasicMultiPointEnvelopEditor::GetModelSegmentCurve(int i)
{
    if (!mHasCurveParameters)
        return 0.5f;
    return i >= 0 && i < static_cast<int>(mSegmentParamIndices.size()) ? ReadEntry(mSegmentParamIndices[i]) : 0.5f;
}

float BasicMultiPointEnvelopEditor::GetModelPointTimeRandomness(int i)
{
    const int e = mHasLevel ? 2 * i : i;
    if (e < 0 || e >= static_cast<int>(mRandomnessParamIndices.size()) || mRandomnessParamIndices[e] < 0)
        return 0.0f;
    return ReadEntry(mRandomnessParamIndices[e]);
}

float BasicMultiPointEnvelopEditor::GetModelPointLevelRandomness(int i)
{
    const int e = 2 * i + 1;
    if (!mHasLevel || e < 0 || e >= static_cast<int>(mRandomnessParamIndices.size()) || mRandomnessParamIndices[e] < 0)
        return 0.0f;
    return ReadEntry(mRandomnessParamIndices[e]);
}

void BasicMultiPointEnvelopEditor::WritePoint(int i)
{
    if (i < 0 || i >= mMaxPoints)
        return;
    const auto time = static_cast<std::size_t>(mHasLevel ? 2 * i : i);
    if (time < mPointParamIndices.size())
        WriteEntry(mPointParamIndices[time], mPointTimes[static_cast<std::size_t>(i)]);
    if (mHasLevel && time + 1 < mPointParamIndices.size())
        WriteEntry(mPointParamIndices[time + 1], mPointLevels[static_cast<std::size_t>(i)]);
    if (i == mSelectedPoint)
    {
        MirrorEditedPointTime();
        MirrorEditedPointLevel();
    }
}

void BasicMultiPointEnvelopEditor::WritePointCount()
{
    WriteIndex(mLastActivePointIdx, mNumPoints - 1);
}

void BasicMultiPointEnvelopEditor::WriteSegmentCurve(int i)
{
    if (i < 0 || i >= static_cast<int>(mSegmentCurves.size()) || i >= static_cast<int>(mSegments.size()))
        return;
    IMultiPointEnvelopeEditor::TakeSegmentCurve(i);
    if (mHasCurveParameters && i < static_cast<int>(mSegmentParamIndices.size()))
        WriteEntry(mSegmentParamIndices[i], mSegmentCurves[static_cast<std::size_t>(i)]);
}

void BasicMultiPointEnvelopEditor::WritePointRandomness(int i)
{
    const int e = mHasLevel ? 2 * i : i;
    const auto table = static_cast<int>(mRandomnessParamIndices.size());
    if (e >= 0 && e < table && mRandomnessParamIndices[e] >= 0)
        WriteEntry(mRandomnessParamIndices[e], mPointTimeRandomness[static_cast<std::size_t>(i)]);
    if (mHasLevel && 2 * i + 1 < table && mRandomnessParamIndices[2 * i + 1] >= 0)
        WriteEntry(mRandomnessParamIndices[2 * i + 1], mPointLevelRandomness[static_cast<std::size_t>(i)]);
}

void BasicMultiPointEnvelopEditor::WritePointInserted(int i)
{
    if (mAddedPointIdx >= 0)
        WriteIndex(mAddedPointIdx, i + 1);
}

void BasicMultiPointEnvelopEditor::WritePointRemoved(int i)
{
    if (mRemovedPointIdx >= 0)
        WriteIndex(mRemovedPointIdx, i + 1);
}

void BasicMultiPointEnvelopEditor::CommitInsertion(int i)
{
    const ScopedUndoTransaction transaction(mUndo, GetName() + " : Adding Point", false);
    IMultiPointEnvelopeEditor::CommitInsertion(i);
}

void BasicMultiPointEnvelopEditor::CommitRemoval(int i)
{
    const ScopedUndoTransaction transaction(mUndo, GetName() + " : Removing Point", false);
    IMultiPointEnvelopeEditor::CommitRemoval(i);
}

bool BasicMultiPointEnvelopEditor::CanRemoveLastPoint(int)
{
    return !mConstrainedLastPoint && !mLinkFirstAndLast && !mZeroFirstAndLast && !mZeroLastLevel;
}

// --------------------------------------------------------------- geometry
int BasicMultiPointEnvelopEditor::GetPointX(int i)
{
    const int w = getWidth();
    const float t = mPointTimes[static_cast<std::size_t>(std::clamp(i, 0, mMaxPoints - 1))];
    if (!(mXRelative && mUsingRates))
        return static_cast<int>(static_cast<float>(w) * t);
    if (i < 1 || i >= mNumPoints || i - 1 >= static_cast<int>(mPoints.size()))
        return 0;
    const int q = mMaxPoints > 1 ? w / (mMaxPoints - 1) : w;
    const float a = mInvertedRates ? 1.0f - t : t;
    return CentreOf(*mPoints[static_cast<std::size_t>(i - 1)]).x + static_cast<int>(static_cast<float>(q) * a);
}

int BasicMultiPointEnvelopEditor::GetPointY(int i)
{
    const int side = PointSide();
    const float level = mPointLevels[static_cast<std::size_t>(std::clamp(i, 0, mMaxPoints - 1))];
    return static_cast<int>(static_cast<float>(side / 2) + static_cast<float>(getHeight() - side) * (1.0f - level));
}

float BasicMultiPointEnvelopEditor::SnapToGrid(float units) const
{
    const float nearest = std::round(units);
    return std::abs(nearest - units) < mMagnetism ? nearest : units;
}

float BasicMultiPointEnvelopEditor::XToTime(int x, int previousIndex)
{
    const auto w = static_cast<float>(getWidth());
    if (mSnapToGrid && mGridSize > 0 && w > 0.0f)
    {
        const float units = static_cast<float>(x) * static_cast<float>(mGridSize) / w;
        return SnapToGrid(units) / static_cast<float>(mGridSize);
    }
    if (!(mXRelative && mUsingRates))
        return w > 0.0f ? static_cast<float>(x) / w : 0.0f;
    const int u = previousIndex != 0 ? GetPointX(previousIndex) : 0;
    const int q = mMaxPoints > 1 ? getWidth() / (mMaxPoints - 1) : getWidth();
    float r = q != 0 ? static_cast<float>(x - u) / static_cast<float>(q) : 0.0f;
    if (mInvertedRates)
        r = 1.0f - r;
    return std::clamp(r, 0.0f, 1.0f);
}

float BasicMultiPointEnvelopEditor::YToLevel(int y)
{
    const int side = PointSide();
    const int span = getHeight() - side;
    if (span <= 0)
        return 0.0f;
    return 1.0f - static_cast<float>(y - side / 2) / static_cast<float>(span);
}

int BasicMultiPointEnvelopEditor::ClampPointX(int i, int x, bool relativeMove)
{
    const int w = getWidth();
    if (mSnapToGrid && mGridSize > 0 && w > 0)
    {
        const float units = static_cast<float>(x) * static_cast<float>(mGridSize) / static_cast<float>(w);
        x = static_cast<int>(SnapToGrid(units) * static_cast<float>(w) / static_cast<float>(mGridSize));
    }
    return IMultiPointEnvelopeEditor::ClampPointX(i, x, relativeMove);
}

int BasicMultiPointEnvelopEditor::ClampPointY(int, int y)
{
    const int h = getHeight();
    if (!mHasLevel || !mSnapToGrid || mGridSizeY <= 0 || h <= 0)
        return y;
    const float units = static_cast<float>(y) * static_cast<float>(mGridSizeY) / static_cast<float>(h);
    return static_cast<int>(SnapToGrid(units) * static_cast<float>(h) / static_cast<float>(mGridSizeY));
}

void BasicMultiPointEnvelopEditor::PlacePoint(int i)
{
    IMultiPointEnvelopeEditor::PlacePoint(i);
    const int n = mNumPoints;
    if (n < 2 || i < 0 || i >= n)
        return;
    const auto wrap = [n](int j) { return ((j % (n - 1)) + (n - 1)) % (n - 1); };
    PlaceSegment(wrap(i - 1));
    PlaceSegment(wrap(i));
}

void BasicMultiPointEnvelopEditor::EmitPointMoved(int i)
{
    if (i >= 0 && i < mNumPoints)
        mPointMovedSignal(i);
}

void BasicMultiPointEnvelopEditor::OnPointDoubleClicked(DraggablePoint* point, int index, const juce::MouseEvent& event)
{
    IMultiPointEnvelopeEditor::OnPointDoubleClicked(point, index, event);
    const int last = mNumPoints - 1;
    if (!mLinkFirstAndLast || (index != 0 && index != last))
        return;
    const int other = index == 0 ? last : 0;
    mPointLevels[static_cast<std::size_t>(other)] = mPointLevels[static_cast<std::size_t>(index)];
    WritePoint(other);
    PlacePoint(other);
    EmitPointMoved(other);
}

void BasicMultiPointEnvelopEditor::MovePoint(int x, int y, int i, bool write, bool moveFollowing)
{
    const int last = mNumPoints - 1;
    if (mZeroFirstAndLast && (i == 0 || i == last))
        return;
    IMultiPointEnvelopeEditor::MovePoint(x, y, i, write, moveFollowing);
    if (!mHasLevel || i < 0 || i > last)
        return;
    const auto levelEntry = [this](int point) {
        const auto at = static_cast<std::size_t>(2 * point + 1);
        return at < mPointParamIndices.size() ? mPointParamIndices[at] : -1;
    };
    if (mLinkFirstAndLast && (i == 0 || i == last) && last > 0)
    {
        const int other = i == 0 ? last : 0;
        mPointLevels[static_cast<std::size_t>(other)] = mPointLevels[static_cast<std::size_t>(i)];
        WriteEntry(levelEntry(other), mPointLevels[static_cast<std::size_t>(other)]);
        PlacePoint(other);
    }
    if (mZeroLastLevel && i == last)
    {
        mPointLevels[static_cast<std::size_t>(last)] = 0.0f;
        WriteEntry(levelEntry(last), 0.0f);
        PlacePoint(last);
    }
}

void BasicMultiPointEnvelopEditor::SetBipolar(bool bipolar)
{
    const bool changed = bipolar != mBipolar;
    IMultiPointEnvelopeEditor::SetBipolar(bipolar);
    if (!changed || !mZeroFirstAndLast || mNumPoints < 1)
        return;
    for (int end : {0, mNumPoints - 1})
    {
        mPointLevels[static_cast<std::size_t>(end)] = bipolar ? 0.5f : 0.0f;
        WritePoint(end);
        PlacePoint(end);
        EmitPointMoved(end);
    }
}

IMultiPointEnvelopeEditor::BendableSegment* BasicMultiPointEnvelopEditor::CreateSegment(const std::string& name, int i)
{
    if (mHasCurveParameters)
        return IMultiPointEnvelopeEditor::CreateSegment(name, i);
    return new NotBendableSegment(name, this, i);
}

void BasicMultiPointEnvelopEditor::SelectPoint(int i, bool notify)
{
    IMultiPointEnvelopeEditor::SelectPoint(i, false);
    mIsFirstPointSelectedSignal(0);
    mIsLastPointSelectedSignal(0);
    if (i == 0)
        mIsFirstPointSelectedSignal(1);
    else if (i == mNumPoints - 1)
        mIsLastPointSelectedSignal(1);
    if (notify)
        SyncEditedPointParam();
    if (isShowing())
    {
        MirrorEditedPointTime();
        MirrorEditedPointLevel();
    }
}

void BasicMultiPointEnvelopEditor::TakeSegmentCurve(int i)
{
    IMultiPointEnvelopeEditor::TakeSegmentCurve(i);
    mRememberedPoint = i;
    SelectPoint(i, true);
}

void BasicMultiPointEnvelopEditor::MirrorEditedPointTime()
{
    if (mEditedXIdx >= 0 && mSelectedPoint >= 0 && mSelectedPoint < mMaxPoints)
        WriteEntry(mEditedXIdx, mPointTimes[static_cast<std::size_t>(mSelectedPoint)]);
}

void BasicMultiPointEnvelopEditor::MirrorEditedPointLevel()
{
    if (mEditedYIdx >= 0 && mSelectedPoint >= 0 && mSelectedPoint < mMaxPoints)
        WriteEntry(mEditedYIdx, mPointLevels[static_cast<std::size_t>(mSelectedPoint)]);
}

void BasicMultiPointEnvelopEditor::SyncEditedPointParam()
{
    if (mEditedPointIdx < 0 || !HasEntry(mEditedPointIdx))
        return;
    const auto* controller = GetParamController(static_cast<std::size_t>(mEditedPointIdx));
    const int steps = controller->GetNbDiscreteValues();
    const float v = steps <= 1 ? 0.0f : static_cast<float>(mSelectedPoint) / static_cast<float>(steps - 1);
    if (controller->GetNormalizedValue() != v)
        WriteEntry(mEditedPointIdx, v);
}

// ------------------------------------------------------------ attributes
void BasicMultiPointEnvelopEditor::ApplyRandomnessTitle(const std::string& title, std::size_t index, bool time)
{
    const int k = std::stoi(title.substr(5));
    const int n = mMaxPoints;
    if (mRandomnessParamIndices.empty())
        mRandomnessParamIndices.assign(static_cast<std::size_t>(mHasLevel ? 2 * n : n), -1);
    if (k < 1 || k > n)
        return;
    const int entry = time ? (mHasLevel ? (k - 1) * 2 : k - 1) : 2 * k - 1;
    mRandomnessParamIndices[static_cast<std::size_t>(entry)] = static_cast<int>(index);
}

void BasicMultiPointEnvelopEditor::SetEditorAttributes(const DeclarativeUI::ParametersAttributes& declaration,
                                                       const rapidxml::xml_node<>* node, DeclarativeUI::SShared& shared)
{
    IMultiPointEnvelopeEditor::SetEditorAttributes(node, shared);
    const rapidxml::xml_node<>* style =
        node != nullptr ? DeclarativeUI::UIBuilderUtils::GetStyleNode(shared, node->first_attribute("predefined-style"))
                        : nullptr;
    auto flag = [&](const char* attribute, bool current) {
        return XMLUtils::GetBoolAttribute(attribute, node, style, shared, current);
    };
    // "has-tension" decides the randomness layout as little as the point layout; read it first.
    mHasCurveParameters = flag("has-tension", true);
    bool snapDeclared = false;
    for (std::size_t k = 0; k < declaration.mParamTitles.size(); ++k)
    {
        const std::string& title = declaration.mParamTitles[k];
        const int at = static_cast<int>(k);
        if (title == "EnvelopLastActivePointIndex")
            mLastActivePointIdx = at;
        else if (TitleHas(title, "Edited Point"))
            mEditedPointIdx = at;
        else if (TitleHas(title, "Edited X"))
            mEditedXIdx = at;
        else if (TitleHas(title, "Edited Y"))
            mEditedYIdx = at;
        else if (TitleHas(title, "Feedback Current Phase"))
            mFeedbackPhaseIdx = at;
        else if (TitleHas(title, "Current Phase Position"))
            mFeedbackPositionIdx = at;
        else if (TitleHas(title, "Bipolar"))
            mBipolarIdx = at;
        else if (TitleHas(title, "Added Point"))
            mAddedPointIdx = at;
        else if (TitleHas(title, "Removed Point"))
            mRemovedPointIdx = at;
        else if (TitleHas(title, "LinkFirstAndLast"))
            mLinkFirstAndLastIdx = at;
        else if (TitleHas(title, "Scale"))
            mScaleIdx = at;
        else if (TitleHas(title, "Snap To Grid"))
        {
            mSnapToGridIdx = at;
            snapDeclared = true;
        }
        else if (title.rfind("RandX", 0) == 0)
            ApplyRandomnessTitle(title, k, true);
        else if (title.rfind("RandY", 0) == 0 && mHasLevel)
            ApplyRandomnessTitle(title, k, false);
    }
    if (const auto* index = XMLUtils::FindAttributeWithFallback("index", node, style))
        mPanelIndex = static_cast<int>(XMLUtils::GetDoubleConstant(index->value(), shared));
    if (auto colour = AColour::FindColourAttribute("display-color", node, style, shared))
        mDisplayColour = *colour;
    else
        mDisplayColour = juce::Colour(0x00000000u);
    if (auto colour = AColour::FindColourAttribute("hl-color", node, style, shared))
        mHighlightColour = *colour;
    else
        mHighlightColour = juce::Colour(0x00000000u);
    mLineColour = mSegmentColour;
    mLinkFirstAndLast = flag("link-first-last", mLinkFirstAndLast);
    mZeroFirstAndLast = flag("zero-first-last", mZeroFirstAndLast);
    mZeroLastLevel = flag("zero-last-y", mZeroLastLevel);
    mShowRandomness = flag("show-random", mShowRandomness);
    mDisplayGrid = flag("display-grid", mDisplayGrid);
    if (const auto* magnetism = XMLUtils::FindAttributeWithFallback("magnetism", node, style))
    {
        const double value = XMLUtils::GetDoubleConstant(magnetism->value(), shared);
        if (value >= 0.0 && value <= 0.5)
            mMagnetism = static_cast<float>(value);
    }
    mDisplayFeedbackLine = flag("display-feedback-line", mDisplayFeedbackLine);
    if (snapDeclared)
    {
        if (XMLUtils::FindAttributeWithFallback("grid-size", node, style) == nullptr)
            throw CException("Attribute (grid-size) required not defined", __FILE__, __LINE__);
        mGridSize = XMLUtils::GetIntAttributeMax("grid-size", node, style, shared, -1, kBasicIntLimit);
        mGridSizeY = XMLUtils::GetIntAttributeMax("grid-size-y", node, style, shared, -1, kBasicIntLimit);
    }
    else
    {
        mGridSize = -1;
        mGridSizeY = -1;
    }
    auto number = [&](const char* attribute, float current) {
        return static_cast<float>(
            XMLUtils::GetDoubleAttributeMax(attribute, node, style, shared, current, kBasicNoLimit));
    };
    mGridColourAlpha = number("grid-color-alpha", mGridColourAlpha);
    mSnapGridAlphaFactor = number("grid-color-alpha-snap-to-grid-factor", mSnapGridAlphaFactor);
    mQuarterLineAlphaFactor = number("grid-color-alpha-quarter-line-factor", mQuarterLineAlphaFactor);
    mInvertLinkParam = flag("invert-link-param", mInvertLinkParam);
    mUndo = nullptr;
    if (auto* builder = dynamic_cast<DeclarativeUI::UIBuilder*>(shared.mParamGenerator))
        if (builder->GetPresetManager() != nullptr)
            mUndo = builder->GetPresetManager()->GetUndoSystem();
    BuildParamIndexTables();
    SetDisplayState(mDisplayState);
}

void BasicMultiPointEnvelopEditor::BuildParamIndexTables()
{
    const int n = mMaxPoints;
    mPointParamIndices.clear();
    for (int k = 0; k < (mHasLevel ? 2 * n : n); ++k)
        mPointParamIndices.push_back(k);
    if (n < 2)
        throw std::logic_error("BasicMultiPointEnvelopEditor needs at least 2 points");
    mSegmentParamIndices.clear();
    if (mHasCurveParameters)
        for (int k = 2 * n; k <= 3 * n - 2; ++k)
            mSegmentParamIndices.push_back(k);
}

// ------------------------------------------------------- parameter changes
void BasicMultiPointEnvelopEditor::UpdateViewFromModel(int index)
{
    OnParamChanged(index);
}

void BasicMultiPointEnvelopEditor::OnParamChanged(int index)
{
    if (index < 0)
        return;
    const bool busy = Busy();
    const int n = mNumPoints;
    const bool rates = mXRelative && mUsingRates;
    if (index == mLastActivePointIdx)
    {
        SetPointCount(GetModelPointCount());
        repaint();
        return;
    }
    if (index == mEditedPointIdx)
    {
        if (busy)
            return;
        const int d = ReadStep(index);
        if (d >= 0 && d < n)
        {
            SelectPoint(d, false);
            mRememberedPoint = d;
            return;
        }
        const int fallback = d < 2 ? 0 : std::min(d - 1, n - 1);
        SelectPoint(fallback, false);
        mRememberedPoint = fallback;
        SyncEditedPointParam();
        return;
    }
    if (index == mEditedXIdx || index == mEditedYIdx)
    {
        if (busy || !isShowing() || mSelectedPoint < 0 || mSelectedPoint >= n)
            return;
        const int k = mSelectedPoint;
        const auto at = static_cast<std::size_t>(k);
        float v = ReadEntry(index);
        if (index == mEditedXIdx)
        {
            if (k == 0)
                v = 0.0f;
            else if (mConstrainedLastPoint && k == n - 1)
                v = 1.0f;
            else if (!rates)
            {
                const float low = mPointTimes[at - 1];
                const float high = k + 1 < n ? mPointTimes[at + 1] : 1.0f;
                if (v < low || v > high)
                {
                    MirrorEditedPointTime();
                    v = std::clamp(v, low, high);
                }
            }
            mPointTimes[at] = v;
            PlacePoint(k);
            EmitPointMoved(k);
            const auto time = static_cast<std::size_t>(mHasLevel ? 2 * k : k);
            if (time < mPointParamIndices.size())
                WriteEntry(mPointParamIndices[time], v);
            if (rates)
                PlacePointsFrom(k);
        }
        else
        {
            if (mZeroFirstAndLast && (k == 0 || k == n - 1))
                v = mBipolar ? 0.5f : 0.0f;
            mPointLevels[at] = v;
            PlacePoint(k);
            EmitPointMoved(k);
            if (mHasLevel && at * 2 + 1 < mPointParamIndices.size())
                WriteEntry(mPointParamIndices[at * 2 + 1], v);
        }
        return;
    }
    if (index == mFeedbackPhaseIdx || index == mFeedbackPositionIdx)
    {
        const juce::Rectangle<float> before = GetCurvePositionMarker();
        if (index == mFeedbackPhaseIdx)
            mFeedbackSegment = ReadStep(index);
        else
            mFeedbackPosition = std::clamp(ReadEntry(index), 0.0f, 1.0f);
        const juce::Rectangle<float> after = GetCurvePositionMarker();
        for (const auto& area : {before, after})
        {
            const juce::Rectangle<int> pixels = area.getSmallestIntegerContainer().getIntersection(getLocalBounds());
            if (!pixels.isEmpty())
                repaint(pixels);
        }
        return;
    }
    if (index == mBipolarIdx)
    {
        SetBipolar(ReadEntry(index) > 0.0f);
        return;
    }
    if (index == mLinkFirstAndLastIdx)
    {
        const float value = ReadEntry(index);
        const bool on = mInvertLinkParam ? value <= 0.0f : value > 0.0f;
        if (on && !mLinkFirstAndLast && n > 0)
        {
            const auto last = static_cast<std::size_t>(n - 1);
            if (mPointLevelRandomness[last] != mPointLevelRandomness[0])
            {
                mPointLevelRandomness[last] = mPointLevelRandomness[0];
                WritePointRandomness(n - 1);
            }
            if (mPointLevels[last] != mPointLevels[0])
            {
                mPointLevels[last] = mPointLevels[0];
                WritePoint(n - 1);
                PlacePoint(n - 1);
                EmitPointMoved(n - 1);
            }
        }
        mLinkFirstAndLast = on;
        return;
    }
    if (index == mSnapToGridIdx)
    {
        mSnapToGrid = ReadEntry(index) > 0.0f;
        repaint();
        return;
    }
    if (index == mScaleIdx)
    {
        SetDisplayDepth(2.0f * ReadEntry(index) - 1.0f);
        return;
    }
    if (const auto segment = std::find(mSegmentParamIndices.begin(), mSegmentParamIndices.end(), index);
        segment != mSegmentParamIndices.end())
    {
        const auto k = static_cast<int>(segment - mSegmentParamIndices.begin());
        if (k >= static_cast<int>(mSegments.size()))
            return;
        const float value = ReadEntry(index);
        mSegmentCurves[static_cast<std::size_t>(k)] = value;
        mSegments[static_cast<std::size_t>(k)]->mBend =
            std::clamp(mMaxTension * (2.0f * value - 1.0f), -mMaxTension, mMaxTension);
        PlaceSegment(k);
        UpdateEnvelopePath();
        return;
    }
    if (const auto point = std::find(mPointParamIndices.begin(), mPointParamIndices.end(), index);
        point != mPointParamIndices.end())
    {
        const auto l = static_cast<int>(point - mPointParamIndices.begin());
        const int k = mHasLevel ? l / 2 : l;
        if (k >= mMaxPoints)
            return;
        const auto at = static_cast<std::size_t>(k);
        mPointTimes[at] = GetModelPointTime(k);
        if (k == n - 1 && mConstrainedLastPoint)
            mPointTimes[at] = 1.0f;
        mPointLevels[at] = GetModelPointLevel(k);
        if (!busy)
        {
            if (!mXRelative && !mUsingRates && mConstrainedLastPoint && k > 0 && k < n - 1 &&
                mPointTimes[at - 1] > mPointTimes[at])
            {
                mPointTimes[at] = mPointTimes[at - 1];
                WriteEntry(mPointParamIndices[static_cast<std::size_t>(mHasLevel ? 2 * k : k)], mPointTimes[at]);
            }
            if (mHasLevel && mZeroLastLevel && k == n - 1 && mPointLevels[at] != 0.0f)
            {
                mPointLevels[at] = 0.0f;
                WriteEntry(mPointParamIndices[static_cast<std::size_t>(2 * k + 1)], 0.0f);
            }
        }
        if (mLinkFirstAndLast && (l % 2) == 1 && n > 1 && (k == 0 || k == n - 1))
        {
            const int other = k == 0 ? n - 1 : 0;
            if (mPointLevels[static_cast<std::size_t>(other)] != mPointLevels[at])
            {
                mPointLevels[static_cast<std::size_t>(other)] = mPointLevels[at];
                WritePoint(other);
                PlacePoint(other);
                EmitPointMoved(other);
            }
        }
        PlacePoint(k);
        EmitPointMoved(k);
        if (mUsingRates || mXRelative)
            PlacePointsFrom(k);
        if (!mUpdatingParamBlock && k == mSelectedPoint && !busy)
        {
            const bool timeEntry = mHasLevel ? (l % 2) == 0 : true;
            if (timeEntry && mEditedXIdx >= 0 && ReadEntry(mEditedXIdx) != mPointTimes[at])
                MirrorEditedPointTime();
            if (mHasLevel && !timeEntry && mEditedYIdx >= 0 && ReadEntry(mEditedYIdx) != mPointLevels[at])
                MirrorEditedPointLevel();
        }
        repaint();
        return;
    }
    if (const auto random = std::find(mRandomnessParamIndices.begin(), mRandomnessParamIndices.end(), index);
        random != mRandomnessParamIndices.end())
    {
        const auto l = static_cast<int>(random - mRandomnessParamIndices.begin());
        const int k = mHasLevel ? l / 2 : l;
        if (k >= mMaxPoints)
            return;
        const auto at = static_cast<std::size_t>(k);
        mPointTimeRandomness[at] = GetModelPointTimeRandomness(k);
        mPointLevelRandomness[at] = GetModelPointLevelRandomness(k);
        const bool timeEntry = mHasLevel ? (l % 2) == 0 : true;
        if (timeEntry && (k == 0 || (k == n - 1 && mConstrainedLastPoint)) && mPointTimeRandomness[at] != 0.0f)
        {
            mPointTimeRandomness[at] = 0.0f;
            WritePointRandomness(k);
        }
        if (!timeEntry && mLinkFirstAndLast && n > 1 && (k == 0 || k == n - 1))
        {
            const int other = k == 0 ? n - 1 : 0;
            if (mPointLevelRandomness[static_cast<std::size_t>(other)] != mPointLevelRandomness[at])
            {
                mPointLevelRandomness[static_cast<std::size_t>(other)] = mPointLevelRandomness[at];
                WritePointRandomness(other);
                PlacePoint(other);
            }
        }
        PlacePoint(k);
    }
}

// ----------------------------------------------------------- display state
void BasicMultiPointEnvelopEditor::SetDisplayState(int state)
{
    mDisplayState = state;
    if (state != 0)
        toFront(false);
    else
        toBack();
    SetEditable(state == 3);
    mDrawAlpha = state != 0;
    mDrawGlow = state == 3;
    switch (state)
    {
    case 0:
        mSegmentColour = mHighlightColour.withAlpha(juce::uint8(0x33));
        break;
    case 1:
        mSegmentColour = mDisplayColour;
        mFillAlpha = 0.2f * mAlphaMultiplier;
        break;
    case 2:
        mSegmentColour = mHighlightColour;
        mFillAlpha = 0.2f * mAlphaMultiplier;
        break;
    case 3:
        mSegmentColour = mLineColour;
        mFillAlpha = 0.1f * mAlphaMultiplier;
        break;
    default:
        break;
    }
    setInterceptsMouseClicks(state == 3, state == 3);
    repaint();
}

void BasicMultiPointEnvelopEditor::SendLastPointPosition()
{
    if ((mDisplayState != 2 && mDisplayState != 3) || !isVisible() || mNumPoints < 1 || getWidth() <= 0 ||
        mNumPoints > static_cast<int>(mPoints.size()))
        return;
    const DraggablePoint& last = *mPoints[static_cast<std::size_t>(mNumPoints - 1)];
    mSendLastPtPositionSignal(
        static_cast<double>(static_cast<float>(last.getX() + last.getWidth()) / static_cast<float>(getWidth())));
}

juce::Rectangle<float> BasicMultiPointEnvelopEditor::GetCurvePositionMarker() const
{
    const auto k = static_cast<int>(mFeedbackSegment);
    if (k <= 0 || k >= mNumPoints || k >= static_cast<int>(mPoints.size()))
        return {};
    const juce::Point<int> a = CentreOf(*mPoints[static_cast<std::size_t>(k - 1)]);
    const juce::Point<int> b = CentreOf(*mPoints[static_cast<std::size_t>(k)]);
    const auto xa = static_cast<float>(a.x);
    const auto xb = static_cast<float>(b.x);
    const float ya = DisplayY(static_cast<float>(a.y));
    const float yb = DisplayY(static_cast<float>(b.y));
    const float u = xa + mFeedbackPosition * (xb - xa);
    float y;
    if (xa == xb || u == xb)
        y = yb;
    else if (u == xa)
        y = ya;
    else
        y = CurveValue(u, xa, ya, xb, yb, SegmentBend(k - 1));
    const auto v = static_cast<float>(mPoints[0]->getHeight());
    if (mDisplayFeedbackLine)
        return {u - 0.2f * v, y, 1.0f, static_cast<float>(getHeight())};
    return {u - 0.2f * v, y - 0.2f * v, 0.4f * v, 0.4f * v};
}

void BasicMultiPointEnvelopEditor::PaintBackground(juce::Graphics& g)
{
    const int w = getWidth();
    const int h = getHeight();
    const juce::Colour grid = GetBorder().GetColour();
    float a = mGridColourAlpha;
    if (mSnapToGrid)
        a *= mSnapGridAlphaFactor;
    const float base = std::min(255.0f, std::round(a * static_cast<float>(grid.getAlpha())));
    const auto lineAlpha = [&](int i, int count) {
        const float f = (i == count || i % 4 != 0) ? 1.0f : mQuarterLineAlphaFactor;
        return static_cast<juce::uint8>(std::min(255.0f, std::round(f * base)));
    };
    if (mGridSize > 0 && mDisplayGrid && h > 0)
        for (int i = 1; i <= mGridSize; ++i)
        {
            g.setColour(grid.withAlpha(lineAlpha(i, mGridSize)));
            g.fillRect(static_cast<int>(static_cast<long long>(i) * w / mGridSize), 0, 1, h);
        }
    if (mGridSizeY > 0 && mDisplayGrid && w > 0)
        for (int i = 1; i <= mGridSizeY; ++i)
        {
            g.setColour(grid.withAlpha(lineAlpha(i, mGridSizeY)));
            g.fillRect(0, static_cast<int>(static_cast<long long>(i) * h / mGridSizeY), w, 1);
        }
    IMultiPointEnvelopeEditor::PaintBackground(g);
    if (mFeedbackSegment > 0 && mFeedbackSegment < mNumPoints)
    {
        g.setColour(mSegmentColour.withAlpha(mDrawGlow ? juce::uint8(0xFF) : juce::uint8(0x66)));
        const juce::Rectangle<float> marker = GetCurvePositionMarker();
        if (mDisplayFeedbackLine)
            g.fillRect(marker);
        else
        {
            mMarkerPath.clear();
            mMarkerPath.addEllipse(marker);
            mMarkerFill.Fill(g, mMarkerPath);
        }
    }
}
} // namespace Quilvane::JuceQuilvaneLib
