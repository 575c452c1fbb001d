#include "widgets/functions/FunctionEditor.h"
#include "widgets/functions/FunctionTracer.h"

#include "DeclarativeUI/IParameterController.h"
#include "DeclarativeUI/OpenGLPass.h"
#include "DeclarativeUI/ParameterNodes.h"
#include "DeclarativeUI/SignalType.h"
#include "DeclarativeUI/Signals.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "Preset/ISamplesManager.h"
#include "Utils/AColour.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"
#include "graphics/OpenGLGraphicalUtility.h"
#include "widgets/buttons/CopyBlockComponent.h"
#include "widgets/files/MiniFileBrowser.h"

#include "CException.h"
#include "CLog.h"
#include "LogLocation.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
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
    : SmartComponent(name), IViewControlledWithParamList(declared.mGenerator, declared, roles, this),
      mStartPin(std::make_unique<LooperPin>(name + "StartPin", 0, this)),
      mEndPin(std::make_unique<LooperPin>(name + "EndPin", 1, this)), mGesture(*this)
{
    mRendersWithOpenGL = true;
    setWantsKeyboardFocus(true);
    setMouseCursor(juce::MouseCursor::CrosshairCursor);
    mStartPin->setVisible(false);
    mEndPin->setVisible(false);
    addChildComponent(*mStartPin);
    addChildComponent(*mEndPin);
}

FunctionEditor::~FunctionEditor()
{
    cancelPendingUpdate();
    removeChildComponent(mStartPin.get());
    removeChildComponent(mEndPin.get());
}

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
    mFeedbackColour = colour("feedback-color", mFeedbackColour);
    mPointBorderSize = number("point-border-size", mPointBorderSize);
    mSelectedCircleAround = flag("selected-point-circle-around", true);
    mStereoFeedback = flag("stereo-feedback", false);
    mFeedbackWidth =
        static_cast<float>(XMLUtils::GetDoubleAttributeMax("feedback-width", node, style, shared, -1.0, kFloatMax));
    const std::string feedback = XMLUtils::GetExpandedAttribute(node, "feedback-type", shared, {}, style);
    mFeedbackType = FeedbackTypeOf(feedback, kSmoothScanner);
    if (mFeedbackType == kFeedbackPoint)
        mFeedbackPointSize = integer("feedback-point-size", 35);
    if (mStereoFeedback)
        for (const std::size_t role : {kFeedbackPhase2, kFeedbackSegment2})
            if (GetRoleParamId(role) < 0)
                QUILVANE_THROW("Mandatory param " + RoleNames()[role] + " not found ");
    ReadPinAttributes(node, shared);
    // The grid parameters' item texts are the sizes they step through.
    for (const std::size_t role : {kHorizontalGrid, kVerticalGrid})
        if (const DeclarativeUI::IParameterController* controller = GetParamController(role))
        {
            const std::vector<std::string> names = controller->GetValueNames();
            if (names.empty())
                continue;
            std::vector<int>& choices = mGridChoices[role == kHorizontalGrid ? 0 : 1];
            choices.clear();
            for (const std::string& name : names)
            {
                int size = 0;
                try
                {
                    size = std::stoi(name);
                }
                catch (const std::exception&)
                {
                    QUILVANE_THROW("[FunctionEditor] The grid size '" + name + "' of " + RoleNames()[role] +
                                   " is not a whole number");
                }
                choices.push_back(std::clamp(size, 1, 255));
            }
        }
    mPointSize = std::max(1, integer("point-size", 40));
    mSegmentHandleSize = std::max(1, integer("segment-handle-size", 30));
    mPointsLimit = static_cast<unsigned>(
        XMLUtils::GetIntAttributeMax("points-limit", node, style, shared, 32, std::numeric_limits<int>::max()));
    mMaxTension = number("max-tension", 1000.0f);
    mPointStyle.LoadFromXml(node, shared);
    mBipolar = GetRoleParamId(kBipolar) >= 0 && GetRoleValue(kBipolar) >= 0.5f;
    mMargin = static_cast<float>(mPointSize) / 2.0f;
    mSustainColour = mPointColour;
    mLoopStartColour = mPointColour;
    // The preset folder below the samples folder or the resources folder.
    mPresetRootFolder = shared.mResourcesFolder;
    if (flag("is-sample-path", false))
    {
        const auto* samples = static_cast<const ISamplesManager*>(shared.mSamplesManager);
        mPresetRootFolder = samples != nullptr ? samples->GetSamplesFolder() : std::string();
    }
    const std::string folder = XMLUtils::GetExpandedAttribute(node, "preset-folder", shared, {}, style);
    mPresetFolder = (std::filesystem::path(mPresetRootFolder) / folder).lexically_normal().string();
}

bool FunctionEditor::SetCurrentPresetPath(const std::string& relative)
{
    DeclarativeUI::IParameterController* controller = GetParamController(kCurrentPresetPath);
    if (GetRoleParamId(kCurrentPresetPath) < 0 || controller == nullptr || !controller->IsData())
    {
        QUILVANE_LOG_AT("gui", CLog::kError, "SetCurrentPresetPath", "[FunctionEditor] ", getName().toStdString(),
                        ": no current-preset-path data parameter for ", relative);
        return false;
    }
    const std::filesystem::path inside(relative);
    bool leaves = inside.is_absolute() || inside.has_root_name();
    for (const std::filesystem::path& part : inside)
        leaves = leaves || part == "..";
    const std::string path = (std::filesystem::path(mPresetRootFolder) / inside).lexically_normal().string();
    const auto size = static_cast<std::size_t>(std::max(0, controller->GetDataSize()));
    if (leaves || path.size() >= size)
    {
        QUILVANE_LOG_AT("gui", CLog::kError, "SetCurrentPresetPath", "[FunctionEditor] ", getName().toStdString(),
                        leaves ? ": a preset path outside the root folder refused: "
                               : ": a preset path longer than its parameter refused: ",
                        relative);
        return false;
    }
    std::string bytes = path;
    bytes.resize(size, '\0');
    controller->SetData(bytes, true);
    return true;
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
    MarkDirty();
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
    MarkDirty();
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
    BendableSegment* segment = mPoints[static_cast<std::size_t>(index)].mSegment.get();
    mSelectedPoints.erase(std::remove(mSelectedPoints.begin(), mSelectedPoints.end(), handle), mSelectedPoints.end());
    mSelectedSegments.erase(std::remove(mSelectedSegments.begin(), mSelectedSegments.end(), segment),
                            mSelectedSegments.end());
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
    if (mSustainIndex != 0)
    {
        // In the loopable mode a loop end just after the loop start keeps its
        // index: the point after the deleted one becomes the loop end.
        const bool keepsEnd =
            mFunctionMode == 2 && index == mSustainIndex && index == mLoopStartIndex + 1 && index < GetPointCount();
        // The loop start moves once, by the rule below, not also by the
        // sustain's own rule (that would put it a point too far left).
        if (index <= mSustainIndex && !keepsEnd)
        {
            const bool updating = mUpdatingFromParameter;
            mUpdatingFromParameter = true;
            SetSustainPoint(mSustainIndex - 1);
            mUpdatingFromParameter = updating;
        }
        if (mSustainIndex != 0 && mLoopStartIndex >= index && mLoopStartIndex > 0)
            SetLoopStartPoint(mLoopStartIndex - 1);
    }
    RecolourPoints();
    PointsChanged();
    PlacePins();
    return true;
}

void FunctionEditor::ClearFunction(bool reset)
{
    mSelectedPoints.clear();
    mActivePoint = nullptr;
    for (Point& point : mPoints)
        Retire(point);
    mPoints.clear();
    mSelectedSegments.clear();
    MarkDirty();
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
    PlacePins();
    repaint();
    if (!mUpdatingFromParameter && mLoopStartIndex >= index && GetRoleParamId(kLoopStartPoint) >= 0)
        SetLoopStartPoint(std::max(0, index - 1));
    RecolourPoints();
}

void FunctionEditor::SetLoopStartPoint(int index)
{
    if (index < 0 || static_cast<unsigned>(index) >= mPointsLimit || GetRoleParamId(kLoopStartPoint) < 0)
        return;
    if (mFunctionMode == 2 && mSustainIndex < index)
    {
        // A loop start beyond the loop end: the two swap.
        mLoopStartIndex = mSustainIndex;
        const bool updating = mUpdatingFromParameter;
        mUpdatingFromParameter = true;
        SetSustainPoint(index);
        mUpdatingFromParameter = updating;
    }
    else
        mLoopStartIndex = index;
    WriteIndex(kLoopStartPoint, mLoopStartIndex);
    PlacePins();
    repaint();
    RecolourPoints();
}

void FunctionEditor::SetFunctionMode(int mode)
{
    mFunctionMode = mode;
    mSustainColour = mode != 0 ? mSpecificPointColour : mPointColour;
    mLoopStartColour = mode == 2 ? mSpecificPointColour : mPointColour;
    RecolourPoints();
    if (mode == 1 && GetRoleParamId(kSustainPoint) < 0)
        QUILVANE_THROW("[FunctionEditor] Must declare parameter sustain-point to use the envelope mode");
    if (mode == 2 && (GetRoleParamId(kSustainPoint) < 0 || GetRoleParamId(kLoopStartPoint) < 0))
        QUILVANE_THROW("[FunctionEditor] Must declare parameters sustain-point and loopstart-point to use the "
                       "loopable envelope mode");
    mStartPin->setVisible(mode == 2);
    mEndPin->setVisible(mode == 2);
    PlacePins();
    repaint();
}

void FunctionEditor::PlacePins()
{
    const int count = GetPointCount();
    const int side = std::max(1, static_cast<int>(mPinSize * (static_cast<float>(getHeight()) - 2.0f * mMargin)));
    const int top = static_cast<int>(mMargin);
    mStartPin->setSize(side, side);
    mEndPin->setSize(side, side);
    if (mLoopStartIndex >= 0 && mLoopStartIndex < count)
        mStartPin->setTopLeftPosition(
            static_cast<int>(ScreenOf(mPoints[static_cast<std::size_t>(mLoopStartIndex)].mX, 0.0f).x), top);
    if (mSustainIndex >= 0 && mSustainIndex < count)
        mEndPin->setTopLeftPosition(
            static_cast<int>(ScreenOf(mPoints[static_cast<std::size_t>(mSustainIndex)].mX, 0.0f).x) - side, top);
}

juce::Colour FunctionEditor::IndexColour(int index) const
{
    if (index == mSustainIndex)
        return mSustainColour;
    if (index == mLoopStartIndex)
        return mLoopStartColour;
    return mPointColour;
}

bool FunctionEditor::IsSelected(const DraggablePoint* point) const
{
    return std::find(mSelectedPoints.begin(), mSelectedPoints.end(), point) != mSelectedPoints.end();
}

void FunctionEditor::MarkDirty()
{
    mDirty = true;
    triggerAsyncUpdate();
}

void FunctionEditor::handleAsyncUpdate()
{
    PublishFrame();
    RequestOpenGLRepaint();
}

void FunctionEditor::RecolourPoints()
{
    for (int i = 0; i < GetPointCount(); ++i)
    {
        DraggablePoint& point = *mPoints[static_cast<std::size_t>(i)].mPoint;
        const juce::Colour colour = IndexColour(i);
        if (point.mStyle.mColour != colour || point.mStyle.mBorderThickness != mPointBorderSize)
        {
            point.mStyle.mColour = colour;
            point.mStyle.mBorderThickness = mPointBorderSize;
            point.repaint();
        }
        point.SetFilled(true);
        point.SetFillColour(IsSelected(&point) ? mSelectedFillColour : mUnselectedFillColour);
    }
}

void FunctionEditor::ClearSelection()
{
    for (DraggablePoint* point : mSelectedPoints)
        point->SetCircled(false);
    for (BendableSegment* segment : mSelectedSegments)
    {
        segment->mColour = mCurveColour;
        segment->mArrowsOnHoverOnly = true;
        segment->repaint();
    }
    mSelectedPoints.clear();
    mSelectedSegments.clear();
    RecolourPoints();
}

void FunctionEditor::BuildCurve(std::vector<juce::Point<float>>& out) const
{
    out.clear();
    const auto w = static_cast<float>(getWidth());
    const auto h = static_cast<float>(getHeight());
    const float m = mMargin;
    const int count = GetPointCount();
    if (count < 2)
    {
        const float y = count == 0 ? h / 2.0f : ScreenOf(0.0f, mPoints[0].mY).y;
        out.push_back({m, y});
        out.push_back({w - m, y});
        return;
    }
    const float period = w - 2.0f * m;
    const auto screen = [&](int i) {
        return ScreenOf(mPoints[static_cast<std::size_t>(i)].mX, mPoints[static_cast<std::size_t>(i)].mY);
    };
    const auto f = [&](juce::Point<float> a, juce::Point<float> b, float x, float t) {
        return EvaluateSegment(a.x, a.y, b.x, b.y, x, t, mMaxTension, mTensionMode);
    };
    const auto inside = [&](float y) { return std::clamp(y, m, std::max(m, h - m)); };
    const juce::Point<float> first = screen(0);
    if (mEdgeContinuity)
    {
        // The wrap-around segment from the last point one period earlier.
        const juce::Point<float> last = screen(count - 1);
        const juce::Point<float> start{last.x - period, last.y};
        const float t = GetTension(count - 1);
        out.push_back({m, inside(f(start, first, m, t))});
        for (float x = m + 1.0f; x < first.x; x += 1.0f)
            out.push_back({x, f(start, first, x, t)});
    }
    out.push_back(first);
    for (int i = 0; i < count; ++i)
    {
        const juce::Point<float> p = screen(i);
        juce::Point<float> next = screen((i + 1) % count);
        if (p.x < 0.0f || next.x < 0.0f)
            break;
        float limit = next.x;
        if (i == count - 1)
        {
            if (std::ceil(p.x) >= std::floor(w - m - 1.0f))
                break;
            next.x += period;
            limit = w - m;
        }
        if (limit == p.x)
        {
            out.push_back({limit, next.y});
            continue;
        }
        const float t = std::clamp(GetTension(i), -mMaxTension, mMaxTension);
        if (!mTensionMode && std::abs(t) < 0.0001f)
        {
            out.push_back(p);
            out.push_back({limit, f(p, next, limit, t)});
            continue;
        }
        for (float x = p.x + 1.0f; x <= limit; x += 1.0f)
            out.push_back({x, inside(f(p, next, x, t))});
        if (limit == next.x)
            out.push_back(next);
    }
}

void FunctionEditor::BuildVertices()
{
    BuildCurve(mCurveVertices);
    const auto h = static_cast<float>(getHeight());
    for (auto& vertex : mCurveVertices)
        vertex.y = h - vertex.y;
    mCurveVertexCount = static_cast<int>(mCurveVertices.size());
    mCurveVertices.insert(mCurveVertices.end(), kVertexPadding / 2, juce::Point<float>());
    mDirty = false;
}

bool FunctionEditor::ComputeFeedbackMarker(int channel, juce::Rectangle<float>& square) const
{
    const int count = GetPointCount();
    const int a = mFeedbackSegment[channel == 0 ? 0 : 1];
    if (a <= 0 || a > count)
        return false;
    const auto w = static_cast<float>(getWidth());
    const float period = w - 2.0f * mMargin;
    const Point& from = mPoints[static_cast<std::size_t>(a - 1)];
    const Point& to = mPoints[static_cast<std::size_t>(a % count)];
    const juce::Point<float> start = ScreenOf(from.mX, from.mY);
    juce::Point<float> end = ScreenOf(to.mX, to.mY);
    if (a == count)
        end.x += period;
    float x = start.x + (end.x - start.x) * mFeedbackPhase[channel == 0 ? 0 : 1];
    float y = 0.0f;
    if (start.x == end.x || x == end.x)
        y = end.y;
    else if (x == start.x)
        y = start.y;
    else
        y = EvaluateSegment(start.x, start.y, end.x, end.y, x,
                            std::clamp(from.mSegment->mTension, -mMaxTension, mMaxTension), mMaxTension, mTensionMode);
    if (x < mMargin)
        x += period;
    else if (x > std::ceil(w - mMargin))
        x -= period;
    const float v = static_cast<float>(mPointSize) * GetRenderScale();
    square = {x - v / 4.0f, y - v / 4.0f, v / 2.0f, v / 2.0f};
    return std::isfinite(x) && std::isfinite(y);
}

void FunctionEditor::PublishFrame()
{
    if (mDirty)
        BuildVertices();
    Frame& frame = mFrame.Back();
    const float scale = GetRenderScale();
    frame.Begin(*this, scale);
    const float w = frame.mWidth;
    const float h = frame.mHeight;
    frame.mVertices.assign(mCurveVertices.begin(), mCurveVertices.end());
    frame.mVertexCount = mCurveVertexCount;
    frame.mCurve = mCurveColour;
    frame.mFeedback = mFeedbackColour;
    frame.mLooped = mEdgeContinuity;
    frame.mBipolar = mBipolar;
    frame.mCurveFeedback = mFeedbackSegment[0] != 0;
    frame.mStereo = mStereoFeedback;
    frame.mFeedbackType = mFeedbackType == kFeedbackPoint ? kSmoothScanner : mFeedbackType;
    frame.mFeedbackWidth = mFeedbackWidth >= 0.0f ? std::max(mFeedbackWidth * scale, 1.0f) : std::max(0.1f * w, 1.0f);
    frame.mMarginBottom = static_cast<float>(mPointSize) * 0.43f * scale;
    frame.mSelection = mSelectionRect;
    for (int channel = 0; channel < 2; ++channel)
    {
        juce::Rectangle<float> square;
        const bool shown = (channel == 0 || mStereoFeedback) && ComputeFeedbackMarker(channel, square);
        frame.mFeedbackX[channel] = shown ? std::floor(square.getCentreX()) : 0.0f;
        frame.mDotShown[channel] = shown && mFeedbackType == kFeedbackPoint;
        frame.mDot[channel] = {square.getCentreX(), h - square.getCentreY()};
    }
    frame.mDotRadius = static_cast<float>(mFeedbackPointSize) * 0.5f * scale;
    mFrame.Publish();
}

void FunctionEditor::OnOpenGLContextClosing()
{
    mTracerCache.Release();
    SmartComponent::OnOpenGLContextClosing();
}

void FunctionEditor::RenderOpenGLWithinParentContext()
{
    using namespace juce::gl;
    const Frame& frame = mFrame.Latest();
    const float w = frame.mWidth;
    const float h = frame.mHeight;
    if (frame.mVertexCount < 1 || w <= 0.0f || h <= 0.0f)
        return;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0.0, static_cast<double>(w), 0.0, static_cast<double>(h), -static_cast<double>(w), static_cast<double>(w));
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    FunctionTracerLook look;
    look.mTime = mFeedbackClock.Advance();
    look.mLooped = frame.mLooped;
    look.mThickness = std::max(2.4f * frame.mScale, 1.0f);
    look.mGlow = 6.0f * frame.mScale;
    look.mBipolar = frame.mBipolar;
    look.mColour = frame.mCurve;
    look.mFeedback = frame.mCurveFeedback;
    look.mFeedbackWidth = frame.mFeedbackWidth;
    look.mFeedbackX = frame.mFeedbackX[0];
    look.mFeedbackX1 = frame.mStereo ? frame.mFeedbackX[1] : 0.0f;
    look.mStereo = frame.mStereo;
    look.mFeedbackColour = frame.mFeedback;
    look.mFeedbackType = frame.mFeedbackType;
    look.mMarginBottom = frame.mMarginBottom;
    DrawFunctionTracer(GetRenderingContext(), frame.mVertices, frame.mVertexCount,
                       static_cast<int>(std::ceil(look.mGlow)), w, h, look, &mTracerCache);
    const juce::Rectangle<int>& band = frame.mSelection;
    if (band.getWidth() > 0 && band.getHeight() > 0)
        FillPixelRect({static_cast<float>(band.getX()), h - static_cast<float>(band.getBottom()),
                       static_cast<float>(band.getWidth()), static_cast<float>(band.getHeight())},
                      juce::Colour::fromFloatRGBA(1.0f, 1.0f, 1.0f, 0.5f));
    for (int channel = 0; channel < 2; ++channel)
        if (frame.mDotShown[channel])
            OpenGLGraphicalUtility::FillEllipse(frame.mCurve, frame.mDot[channel], frame.mDotRadius, frame.mDotRadius);
}

void FunctionEditor::PaintHighlight(juce::Graphics& g)
{
    SmartComponent::PaintHighlight(g);
    const auto h = static_cast<float>(getHeight());
    if (mFunctionMode == 2)
        DrawLoop(*mStartPin, *mEndPin, g, static_cast<int>(h - 2.0f * mMargin),
                 static_cast<int>((2.0f * mMargin - static_cast<float>(mStartPin->getHeight())) / 2.0f));
    else if (mFunctionMode == 1)
    {
        // The sustain line on the sustain point (the end pin's right edge).
        g.setColour(mPinColour);
        g.fillRect(static_cast<float>(mEndPin->getRight()) - std::max(0.5f * mPinLineSize, 1.0f), mMargin, mPinLineSize,
                   h - 2.0f * mMargin);
    }
}

// ------------------------------------------------------------- drawing shapes

float FunctionEditor::StraightValueAt(float x) const
{
    const int count = GetPointCount();
    if (count == 0)
        return 0.0f;
    const auto after =
        std::upper_bound(mPoints.begin(), mPoints.end(), x, [](float v, const Point& p) { return v < p.mX; });
    const auto next = static_cast<int>(after - mPoints.begin());
    // Periodic: before the first point comes the last one period earlier.
    const float x0 = next == 0 ? mPoints.back().mX - 1.0f : mPoints[static_cast<std::size_t>(next - 1)].mX;
    const float y0 = next == 0 ? mPoints.back().mY : mPoints[static_cast<std::size_t>(next - 1)].mY;
    const float x1 = next == count ? mPoints.front().mX + 1.0f : mPoints[static_cast<std::size_t>(next)].mX;
    const float y1 = next == count ? mPoints.front().mY : mPoints[static_cast<std::size_t>(next)].mY;
    return x1 == x0 ? y0 : y0 + (y1 - y0) * (x - x0) / (x1 - x0);
}

void FunctionEditor::SetPointValue(int index, float y)
{
    const int count = GetPointCount();
    if (index < 0 || index >= count)
        return;
    mPoints[static_cast<std::size_t>(index)].mY = std::clamp(y, 0.0f, 1.0f);
    PlaceHandle(index);
    UpdateSegment((index - 1 + count) % count);
    UpdateSegment(index);
    MarkDirty();
}

void FunctionEditor::DrawCells(int from, int to, float value)
{
    constexpr float kSame = 0.000001f;
    const int d = std::max(1, mGridDivisions[0]);
    const int step = to >= from ? 1 : -1;
    mBatchEdit = true;
    for (int cell = from;; cell += step)
    {
        // Each cell needs room for four points: the list never grows past its limit.
        if (static_cast<unsigned>(GetPointCount()) + 4u > mPointsLimit)
            break;
        const float left = static_cast<float>(cell) / static_cast<float>(d);
        const float right = static_cast<float>(cell + 1) / static_cast<float>(d);
        const float a = mDrawMode == kDrawRampUp ? 0.0f : value;
        const float b = mDrawMode == kDrawRampDown ? 0.0f : value;
        int inserted = 0;
        int shiftSustain = 0;
        int shiftLoopStart = 0;
        const auto insert = [&](float x, float y, bool beforeEqual) {
            const int index = InsertPoint(x, y, 0.0f, beforeEqual);
            shiftSustain += index <= mSustainIndex ? 1 : 0;
            shiftLoopStart += index <= mLoopStartIndex ? 1 : 0;
            mActivePoint = mPoints[static_cast<std::size_t>(index)].mPoint.get();
            ++inserted;
        };
        if (GetPointCount() < 2)
        {
            const float existing = GetPointCount() == 1 ? mPoints[0].mY : 0.0f;
            ClearFunction(false);
            insert(left, existing, false);
            insert(left, a, false);
            insert(right, b, false);
            insert(right, existing, false);
        }
        else
        {
            struct Target
            {
                float x, y;
                bool left;
            };
            std::array<Target, 4> targets{{{left, StraightValueAt(left), true},
                                           {right, StraightValueAt(right), false},
                                           {left, a, true},
                                           {right, b, false}}};
            for (std::size_t t = 0; t < targets.size(); ++t)
            {
                const Target& target = targets[t];
                bool listed = false;
                for (std::size_t u = 0; u < t; ++u)
                    listed = listed || (targets[u].x == target.x && targets[u].y == target.y);
                if (listed)
                    continue;
                const auto near = [&](int i, bool withY) {
                    if (i < 0 || i >= GetPointCount())
                        return false;
                    const Point& p = mPoints[static_cast<std::size_t>(i)];
                    return std::abs(p.mX - target.x) <= kSame && (!withY || std::abs(p.mY - target.y) <= kSame);
                };
                if (target.left)
                {
                    const auto k = static_cast<int>(std::upper_bound(mPoints.begin(), mPoints.end(), target.x + kSame,
                                                                     [](float v, const Point& p) { return v < p.mX; }) -
                                                    mPoints.begin());
                    if (near(k - 1, false) && near(k - 2, false))
                        SetPointValue(k - 1, target.y);
                    else if (!near(k - 1, true))
                        insert(target.x, target.y, false);
                }
                else
                {
                    const auto k = static_cast<int>(std::lower_bound(mPoints.begin(), mPoints.end(), target.x - kSame,
                                                                     [](const Point& p, float v) { return p.mX < v; }) -
                                                    mPoints.begin());
                    if (near(k, false) && near(k + 1, false))
                        SetPointValue(k, target.y);
                    else if (!near(k, true))
                        insert(target.x, target.y, true);
                }
            }
        }
        if (inserted > 0)
        {
            const bool updating = mUpdatingFromParameter;
            mUpdatingFromParameter = true;
            if (shiftSustain > 0)
                SetSustainPoint(mSustainIndex + shiftSustain);
            if (shiftLoopStart > 0)
                SetLoopStartPoint(mLoopStartIndex + shiftLoopStart);
            mUpdatingFromParameter = updating;
        }
        // The points strictly inside the cell give way to the shape.
        for (int i = GetPointCount() - 1; i >= 0; --i)
        {
            const float x = mPoints[static_cast<std::size_t>(i)].mX;
            if (x > left + kSame && x < right - kSame && CanDelete(i))
                DeletePoint(i);
        }
        for (int i = 0; i < GetPointCount(); ++i)
            UpdateSegment(i);
        if (cell == to)
            break;
    }
    mBatchEdit = false;
    RecolourPoints();
    PointsChanged();
}

void FunctionEditor::DrawInCell(juce::Point<float> screen)
{
    if (mSuppressAdd)
        return;
    const auto w = static_cast<float>(getWidth());
    const auto h = static_cast<float>(getHeight());
    const float ux = w - 2.0f * mMargin;
    const float uy = h - 2.0f * mMargin;
    if (ux <= 0.0f || uy <= 0.0f)
        return;
    const int d = std::max(1, mGridDivisions[0]);
    const int cell = std::clamp(
        static_cast<int>(std::floor(std::clamp((screen.x - mMargin) / ux, 0.0f, 1.0f) * static_cast<float>(d))), 0,
        d - 1);
    const float value = std::clamp(1.0f - (screen.y - mMargin) / uy, 0.0f, 1.0f);
    BeginGesture();
    if ((!mDrawStroke || cell != mLastDrawCell) && static_cast<unsigned>(GetPointCount()) + 4u <= mPointsLimit)
    {
        // A fast stroke fills the cells it passed over.
        const int from = !mDrawStroke ? cell : mLastDrawCell + (cell > mLastDrawCell ? 1 : -1);
        DrawCells(from, cell, value);
        mLastDrawCell = cell;
        mDrawStroke = true;
    }
    else
    {
        // The same cell again: its edge points follow the pointer.
        const float left = static_cast<float>(cell) / static_cast<float>(d);
        const float right = static_cast<float>(cell + 1) / static_cast<float>(d);
        if (mDrawMode != kDrawRampUp)
        {
            const auto q = static_cast<int>(std::upper_bound(mPoints.begin(), mPoints.end(), left,
                                                             [](float v, const Point& p) { return v < p.mX; }) -
                                            mPoints.begin());
            if (q < GetPointCount() && q > 0)
                SetPointValue(q - 1, value);
        }
        if (mDrawMode != kDrawRampDown)
        {
            const auto r = static_cast<int>(std::lower_bound(mPoints.begin(), mPoints.end(), right,
                                                             [](const Point& p, float v) { return p.mX < v; }) -
                                            mPoints.begin());
            if (r < GetPointCount())
                SetPointValue(r, value);
        }
        PointsChanged();
    }
    EndGesture();
}

// ------------------------------------------------------------- menus

// ------------------------------------------------------------- gestures

void FunctionEditor::PointsChanged()
{
    MarkDirty();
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
    if (mMenus.IsOpen() || event.mods.isCtrlDown() || event.mods.isCommandDown())
        return;
    if (event.mods.isPopupMenu())
    {
        mMenus.ShowBackgroundMenu();
        return;
    }
    if (!mSelectedPoints.empty() || !mSelectedSegments.empty())
    {
        ClearSelection();
        mActivePoint = nullptr;
        mSuppressAdd = true;
        return;
    }
    BeginGesture();
    if (mDrawMode != kEditPoints)
    {
        DrawInCell(event.position);
        return;
    }
    const int index = AddPointAt(event.position);
    if (index >= 0 && mActivePoint != nullptr)
    {
        mActivePoint->mMouseDownCentre = mActivePoint->getBounds().getCentre();
        mActivePoint->SetFilled(true);
        mActivePoint->SetFillColour(IndexColour(index));
        mActivePoint->SetCircled(mSelectedCircleAround);
        MovePoint(index, event.position, event.mods.isCtrlDown());
    }
}

void FunctionEditor::UpdateRubberBand(const juce::MouseEvent& event)
{
    const juce::Point<int> down = event.mouseDownPosition.roundToInt();
    const juce::Point<int> at(static_cast<int>(event.position.x), static_cast<int>(event.position.y));
    mSelectionRect = juce::Rectangle<int>(down, at);
    mSelectedPoints.clear();
    mSelectedSegments.clear();
    for (Point& point : mPoints)
    {
        if (mSelectionRect.contains(point.mPoint->getBounds().getCentre()))
        {
            mSelectedPoints.push_back(point.mPoint.get());
            point.mPoint->SetCircled(mSelectedCircleAround);
        }
        else
            point.mPoint->SetCircled(false);
        const bool segment =
            point.mSegment->isVisible() && mSelectionRect.contains(point.mSegment->getBounds().getCentre());
        if (segment)
            mSelectedSegments.push_back(point.mSegment.get());
        point.mSegment->mArrowsOnHoverOnly = !segment;
        point.mSegment->repaint();
    }
    RecolourPoints();
    triggerAsyncUpdate();
}

void FunctionEditor::mouseDrag(const juce::MouseEvent& event)
{
    if (event.mods.isPopupMenu() || mMenus.IsOpen())
        return;
    if (event.mods.isCtrlDown() || event.mods.isCommandDown())
    {
        SmartComponent::mouseDrag(event);
        UpdateRubberBand(event);
        return;
    }
    if (mSuppressAdd)
        return;
    if (mDrawMode != kEditPoints)
    {
        SmartComponent::mouseDrag(event);
        DrawInCell(event.position);
        return;
    }
    if (mActivePoint == nullptr)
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
    {
        if (!mActivePoint->isMouseOver())
            mActivePoint->SetCircled(IsSelected(mActivePoint));
        mActivePoint->SetFillColour(mUnselectedFillColour);
    }
    if (!mSelectionRect.isEmpty())
    {
        mSelectionRect = {};
        triggerAsyncUpdate();
    }
    mDrawStroke = false;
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
    if (event.mods.isPopupMenu() && !mMenus.IsOpen())
    {
        mMenus.ShowPointMenu(point, index);
        return;
    }
    const bool selected = IsSelected(point);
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
            point->SetCircled(mSelectedCircleAround);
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
    if (event.mods.isPopupMenu() || mMenus.IsOpen() || index < 0 || index >= GetPointCount() || IndexOf(point) != index)
        return;
    mSnapToGrid = (GetRoleParamId(kSnapToGrid) >= 0 && GetRoleValue(kSnapToGrid) >= 0.5f) != event.mods.isShiftDown();
    const juce::Point<int> offset = position - point->mMouseDownCentre;
    MovePoint(index, position.toFloat(), event.mods.isCtrlDown());
    for (DraggablePoint* other : mSelectedPoints)
        if (other != point)
            MovePoint(IndexOf(other), (other->mMouseDownCentre + offset).toFloat(), event.mods.isCtrlDown());
    PlacePins();
    PointsChanged();
}

void FunctionEditor::OnPointEntered(DraggablePoint* point, int, const juce::MouseEvent&)
{
    point->SetCircled(mSelectedCircleAround);
}

void FunctionEditor::OnPointExited(DraggablePoint* point, int, const juce::MouseEvent&)
{
    if (!IsSelected(point))
        point->SetCircled(false);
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

void FunctionEditor::OnSegmentPressed(BendableSegment* segment, int, juce::Point<int>, const juce::MouseEvent& event)
{
    const auto found = std::find(mSelectedSegments.begin(), mSelectedSegments.end(), segment);
    if (event.mods.isCtrlDown() || event.mods.isCommandDown())
    {
        if (found != mSelectedSegments.end())
        {
            mSelectedSegments.erase(found);
            segment->mArrowsOnHoverOnly = true;
        }
        else
        {
            mSelectedSegments.push_back(segment);
            segment->mArrowsOnHoverOnly = false;
        }
        segment->repaint();
    }
    else if (found == mSelectedSegments.end())
        ClearSelection();
    segment->mLastDragY = 0.0f;
    for (BendableSegment* other : mSelectedSegments)
        other->mLastDragY = 0.0f;
    BeginGesture();
}

void FunctionEditor::OnSegmentDragged(BendableSegment* segment, int index, juce::Point<int>,
                                      const juce::MouseEvent& event)
{
    if (index < 0 || index >= GetPointCount() || mPoints[static_cast<std::size_t>(index)].mSegment.get() != segment)
        return;
    const auto distance = static_cast<float>(event.getDistanceFromDragStartY());
    segment->ApplyBendDrag(event.mods.isPopupMenu(), distance);
    SyncSegmentTension(index);
    OnSegmentChanged(index);
    // The other selected segments bend with it, each by the same drag.
    for (int i = 0; i < GetPointCount(); ++i)
    {
        BendableSegment* other = mPoints[static_cast<std::size_t>(i)].mSegment.get();
        if (other == segment ||
            std::find(mSelectedSegments.begin(), mSelectedSegments.end(), other) == mSelectedSegments.end())
            continue;
        other->ApplyBendDrag(event.mods.isPopupMenu(), distance);
        SyncSegmentTension(i);
        OnSegmentChanged(i);
    }
}

void FunctionEditor::PinPressed(int pinKind)
{
    if (mDraggedPin == -1)
        mDraggedPin = pinKind;
    BeginGesture();
}

void FunctionEditor::PinReleased(int pinKind)
{
    if (mDraggedPin == pinKind)
        mDraggedPin = -1;
    EndGesture();
}

void FunctionEditor::PinDragged(int pinKind, int x, int)
{
    const int count = GetPointCount();
    if (pinKind != mDraggedPin || count == 0)
        return;
    // The end pin is dragged by its right edge.
    const auto at = static_cast<float>(pinKind == 1 ? x + mEndPin->getWidth() : x);
    const auto screenX = [&](int i) { return ScreenOf(mPoints[static_cast<std::size_t>(i)].mX, 0.0f).x; };
    int nearest = count - 1;
    for (int i = 0; i < count; ++i)
        if (screenX(i) >= at)
        {
            nearest = i;
            break;
        }
    if (nearest > 0 && at - screenX(nearest - 1) < screenX(nearest) - at)
        --nearest;
    if (pinKind == 1)
    {
        if (nearest == mSustainIndex)
            return;
        const int lowest = mLoopStartIndex + (mSupportEmptyLoop ? 0 : 1);
        SetSustainPoint(std::min(count - 2 + (mLoopOnLastPoint ? 1 : 0), std::max(nearest, lowest)));
    }
    else
    {
        if (nearest == mLoopStartIndex)
            return;
        // The bound is compared unsigned: -1 does not limit.
        const auto highest = static_cast<unsigned>(mSustainIndex - 1 + (mSupportEmptyLoop ? 1 : 0));
        SetLoopStartPoint(static_cast<int>(std::min(highest, static_cast<unsigned>(nearest))));
    }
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
        MarkDirty();
        repaint();
        break;
    case kBipolar:
        mBipolar = value(kBipolar) >= 0.5f;
        repaint();
        triggerAsyncUpdate();
        break;
    case kSustainPoint:
    case kLoopStartPoint:
        ReadLoopPointParameter(static_cast<std::size_t>(role));
        break;
    case kFeedbackPhase:
    case kFeedbackSegment:
    case kFeedbackPhase2:
    case kFeedbackSegment2:
    {
        const int channel = role == kFeedbackPhase || role == kFeedbackSegment ? 0 : 1;
        if (channel == 1 && !mStereoFeedback)
            break;
        const std::size_t phase = channel == 0 ? kFeedbackPhase : kFeedbackPhase2;
        const std::size_t segment = channel == 0 ? kFeedbackSegment : kFeedbackSegment2;
        mFeedbackPhase[channel] = std::clamp(value(phase), 0.0f, 1.0f);
        // The segment index is the parameter's step (1-based, 0 none).
        const DeclarativeUI::IParameterController* controller = GetParamController(segment);
        const int steps = controller != nullptr ? controller->GetNbDiscreteValues() : 0;
        mFeedbackSegment[channel] =
            controller == nullptr ? 0 : juce::roundToInt(value(segment) * static_cast<float>(std::max(1, steps - 1)));
        triggerAsyncUpdate();
        break;
    }
    case kDrawMode:
    {
        const DeclarativeUI::IParameterController* controller = GetParamController(kDrawMode);
        const int steps = controller != nullptr ? controller->GetNbDiscreteValues() : 0;
        mDrawMode = juce::roundToInt(value(kDrawMode) * static_cast<float>(std::max(1, steps - 1)));
        setMouseCursor(mDrawMode != kEditPoints ? juce::MouseCursor::PointingHandCursor
                                                : juce::MouseCursor::NormalCursor);
        break;
    }
    default:
        break;
    }
    mUpdatingFromParameter = updating;
}

void FunctionEditor::ReadLoopPointParameter(std::size_t role)
{
    if (GetRoleParamId(role) < 0)
        return;
    const float index = GetRoleValue(role) * static_cast<float>(std::max(1u, mPointsLimit) - 1);
    const int whole = std::clamp(juce::roundToInt(index), 0, static_cast<int>(mPointsLimit) - 1);
    (role == kSustainPoint ? mSustainIndex : mLoopStartIndex) = whole;
    PlacePins();
    RecolourPoints();
    repaint();
}

bool FunctionEditor::RegisterSignalImpl(const std::string& name)
{
    if (name != "FunctionReset")
        return SmartComponent::RegisterSignalImpl(name);
    mMenus.RegisterResetSignal(name);
    return true;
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
    const auto colourSlot = [&](std::function<void(juce::Colour)> apply) {
        RegisterSlot(name, DeclarativeUI::e_void_string,
                     SlotFunction<void(const std::string&)>([this, apply](const std::string& text) {
                         apply(functioneditor::ColourText(text));
                         repaint();
                     }));
        return true;
    };
    if (name == "SetFunctionMode")
    {
        RegisterSlot(name, DeclarativeUI::e_void_int,
                     SlotFunction<void(int)>([this](int mode) { SetFunctionMode(mode); }));
        return true;
    }
    if (name == "SetPointColor")
        return colourSlot([this](juce::Colour colour) {
            mPointColour = colour;
            SetFunctionMode(mFunctionMode);
        });
    if (name == "SetSpecificPointColor")
        return colourSlot([this](juce::Colour colour) {
            mSpecificPointColour = colour;
            SetFunctionMode(mFunctionMode);
        });
    if (name == "SetLoopColor")
        return colourSlot([this](juce::Colour colour) { mLoopColour = colour; });
    if (name == "SetPinColor")
        return colourSlot([this](juce::Colour colour) { mPinColour = colour; });
    if (name == "SetCurrentPresetRelativeToPresetRootFolder")
    {
        RegisterSlot(
            name, DeclarativeUI::e_void_string,
            SlotFunction<void(const std::string&)>([this](const std::string& text) { SetCurrentPresetPath(text); }));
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
                         triggerAsyncUpdate();
                     }));
        return true;
    }
    return SmartComponent::RegisterSlotImpl(name);
}

void FunctionEditor::UpdateAfterChildrenLoading()
{
    SmartComponent::UpdateAfterChildrenLoading();
    mMenus.FindMenuChildren();
    mStartPin->toBack();
    mEndPin->toBack();
    LayoutChildren();
}

void FunctionEditor::LayoutChildren()
{
    SmartComponent::LayoutChildren();
    for (int i = 0; i < GetPointCount(); ++i)
        PlaceHandle(i);
    for (int i = 0; i < GetPointCount(); ++i)
        UpdateSegment(i);
    PlacePins();
    MarkDirty();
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
    // With an OpenGL context the curve is the shader's (RenderOpenGLWithinParentContext).
    if (GetRenderingContext() != nullptr)
        return;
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
}
} // namespace Quilvane::JuceQuilvaneLib
