#include "widgets/samples/SampleMarker.h"

#include "DeclarativeUI/ParameterNodes.h"
#include "DeclarativeUI/SignalType.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "DeclarativeUI/WidgetFactory.h"
#include "Utils/AColour.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"

#include "CException.h"

#include <juce_opengl/juce_opengl.h>

#include <algorithm>
#include <cfloat>

namespace Quilvane::JuceQuilvaneLib
{
const std::array<const char*, SampleMarker::kRoleCount> SampleMarker::kRoleNames{
    "Sample Start", "Sample End", "Loop Start", "Loop End", "Loop Active", "Tune Position", "Feedback"};

SampleMarker::SampleMarker(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                           const std::vector<unsigned>& paramIds, const std::vector<std::string>& names)
    : SmartComponent(name), IViewControlled(generator, paramIds, this, 0)
{
    mRendersWithOpenGL = true;
    for (std::size_t i = 0; i < names.size() && i < paramIds.size(); ++i)
        for (std::size_t role = 0; role < kRoleNames.size(); ++role)
            if (names[i] == kRoleNames[role] && mRoles[role] < 0)
                mRoles[role] = static_cast<int>(i);
    RegisterSignal("OptimalZoom", DeclarativeUI::e_void_double_double, &mOptimalZoom);
    using DeclarativeUI::SlotFunction;
    RegisterSlot("DeactivateConstraints", DeclarativeUI::e_void_void,
                 SlotFunction<void()>([this] { mConstraintsOff = true; }));
    RegisterSlot("ActivateConstraints", DeclarativeUI::e_void_void,
                 SlotFunction<void()>([this] { mConstraintsOff = false; }));
    RegisterSlot("MarkerChanged", DeclarativeUI::e_void_int_float,
                 SlotFunction<void(int, float)>([this](int id, float value) {
                     ApplyMarkerValue(GetParamIdxFromId(static_cast<unsigned>(id)), value, false);
                 }));
    const char* const hovers[] = {"TrimStartHover", "TrimEndHover", "LoopStartHover", "LoopEndHover", "NoHover"};
    for (int marker = 0; marker <= kNone; ++marker)
        RegisterSlot(hovers[marker], DeclarativeUI::e_void_void, SlotFunction<void()>([this, marker] {
                         mHovered = marker;
                         Publish();
                     }));
    RegisterSlot("LockUpdate", DeclarativeUI::e_void_int,
                 SlotFunction<void(int)>([this](int value) { mUpdateLock = value != 0; }));
    RegisterSlot("SampleLength", DeclarativeUI::e_void_int,
                 SlotFunction<void(int)>([this](int frames) { SetSampleLength(frames); }));
    RegisterSlot("SampleLengthAndSR", DeclarativeUI::e_void_double_double,
                 SlotFunction<void(double, double)>(
                     [this](double frames, double rate) { SetSampleLengthAndRate(frames, rate); }));
    RegisterSlot("SendOptimalZoom", DeclarativeUI::e_void_void, SlotFunction<void()>([this] {
                     mOptimalZoom(mPositions[kSampleEnd] - mPositions[kSampleStart], mPositions[kSampleStart]);
                 }));
    RegisterSlot("NewZoom", DeclarativeUI::e_void_double_double,
                 SlotFunction<void(double, double)>([this](double length, double start) { NewZoom(length, start); }));
}

SampleMarker::~SampleMarker() = default;

std::unique_ptr<DeclarativeUI::SmartComponent>
SampleMarker::Create(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared)
{
    const rapidxml::xml_node<>* style =
        DeclarativeUI::UIBuilderUtils::GetStyleNode(shared, element->first_attribute("predefined-style"));
    const DeclarativeUI::ParametersAttributes declared =
        DeclarativeUI::AddMultipleParameterNodes(element, name, shared, "param", style);
    if (declared.mParamIds.empty())
        QUILVANE_THROW("Missing parameters for component '" + name + "' ");
    std::vector<unsigned> ids;
    for (const int id : declared.mParamIds)
        ids.push_back(static_cast<unsigned>(id));
    auto marker = std::make_unique<SampleMarker>(name, shared.mParamGenerator, ids, declared.mParamTitles);
    ReadAttributes(*marker, element, name, shared);
    return marker;
}

void SampleMarker::ReadAttributes(SampleMarker& marker, const rapidxml::xml_node<>* element, const std::string& name,
                                  DeclarativeUI::SShared& shared)
{
    const rapidxml::xml_node<>* style =
        DeclarativeUI::UIBuilderUtils::GetStyleNode(shared, element->first_attribute("predefined-style"));
    const auto has = [&](const char* attribute) {
        return XMLUtils::FindAttributeWithFallback(attribute, element, style) != nullptr;
    };
    if (has("min-loop-w") && has("min-loop-w-in-ms"))
        QUILVANE_THROW(std::string("[SampleMarker] Attributes") + "min-loop-w" + " and " + "min-loop-w-in-ms" +
                       " are exclusive for component " + name);
    const auto number = [&](const char* attribute, double fallback) {
        return XMLUtils::GetDoubleAttributeMax(attribute, element, style, shared, fallback, DBL_MAX);
    };
    const auto flag = [&](const char* attribute, bool fallback) {
        return XMLUtils::GetBoolAttribute(attribute, element, style, shared, fallback);
    };
    const auto colour = [&](const char* attribute, juce::Colour& target) {
        if (const auto* found = XMLUtils::FindAttributeWithFallback(attribute, element, style))
            target = AColour::GetColourFromAttribute(found, shared);
    };
    marker.mMinLoopFrames = static_cast<int>(number("min-loop-w", 0.0));
    marker.mMinLoopMs = static_cast<float>(number("min-loop-w-in-ms", 1.0));
    marker.mHeightRatio = static_cast<float>(number("marker-height-ratio", 0.15));
    marker.mFillOutside = flag("fill-outside-markers", true);
    marker.mHideLoopWhenInactive = flag("hide-loop-markers-when-unactive", false);
    marker.mPreserveLoopSize = flag("preserve-loop-size", false);
    marker.mWithBottomLine = flag("with-bottom-line", false);
    marker.mFullLoopShape =
        XMLUtils::GetExpandedAttribute(element, "loop-markers-shape", shared, "half", style) == "full";
    colour("sample-marker-color", marker.mSampleColour);
    colour("loop-marker-color", marker.mLoopColour);
    colour("marker-hover-color", marker.mHoverColour);
    colour("loop-fill-color", marker.mLoopFillColour);
}

float SampleMarker::XOf(float position) const
{
    return mZoomLength != 0.0f ? (position - mZoomStart) * mDrawingWidth / mZoomLength + mMargin : mMargin;
}

float SampleMarker::PositionOf(float x) const
{
    const float p = mDrawingWidth > 0.0f ? (x - mMargin) * mZoomLength / mDrawingWidth + mZoomStart : 0.0f;
    return std::clamp(p, 0.0f, 1.0f);
}

void SampleMarker::SetSampleLength(int frames)
{
    mMinGap = frames < 1 ? 0.0f : std::min(static_cast<float>(mMinLoopFrames) / static_cast<float>(frames), 1.0f);
}

void SampleMarker::SetSampleLengthAndRate(double frames, double rate)
{
    mMinGap = frames < 1.0
                  ? 0.0f
                  : std::min(static_cast<float>(rate) * 0.001f * mMinLoopMs / static_cast<float>(frames), 1.0f);
}

void SampleMarker::NewZoom(double length, double start)
{
    mZoomStart = static_cast<float>(start);
    mZoomLength = static_cast<float>(length);
    UpdateAllShapes();
}

void SampleMarker::resized()
{
    SmartComponent::resized();
    LayoutChildren();
}

void SampleMarker::LayoutChildren()
{
    mMargin = 0.0f;
    mDrawingWidth = static_cast<float>(getWidth()) - 2.0f * mMargin;
    UpdateAllShapes();
}

void SampleMarker::UpdateShape(int marker)
{
    const auto h = static_cast<float>(getHeight());
    const float r = mHeightRatio * h;
    const float e = XOf(mPositions[static_cast<std::size_t>(marker)]);
    const float side = marker == kSampleStart || marker == kLoopStart ? r : -r;
    std::vector<float>& shape = mShapes[static_cast<std::size_t>(marker)];
    if (marker == kSampleStart || marker == kSampleEnd)
        shape = {e, r, e + side, r / 2.0f, e, 0.0f};
    else
        shape = {e, h - r, e, h, e + side, mFullLoopShape ? (1.0f - mHeightRatio / 2.0f) * h : h};
}

void SampleMarker::UpdateAllShapes()
{
    for (int marker = 0; marker < 4; ++marker)
        UpdateShape(marker);
    Publish();
}

void SampleMarker::Publish()
{
    Frame& frame = mFrame.Back();
    for (std::size_t m = 0; m < 4; ++m)
    {
        frame.mX[m] = XOf(mPositions[m]);
        frame.mShapes[m] = mShapes[m];
        juce::Colour colour = m < 2 ? mSampleColour : mLoopColour;
        if (static_cast<int>(m) == mHovered)
            colour = mHoverColour != juce::Colour(0x00FFFFFFu) ? mHoverColour
                                                               : colour.interpolatedWith(juce::Colours::white, 0.5f);
        if (m >= 2 && !mLoopActive)
            colour = colour.withAlpha(static_cast<juce::uint8>(0x66));
        frame.mColours[m] = colour;
    }
    frame.mWidth = static_cast<float>(getWidth());
    frame.mHeight = static_cast<float>(getHeight());
    frame.mTune = !IsUnbound(kRoleTunePosition);
    frame.mTuneX = XOf(mTunePosition);
    frame.mFeedback = mFeedbackPosition != 0.0f && mFeedbackPosition != 1.0f;
    frame.mFeedbackX = XOf(mFeedbackPosition);
    frame.mLoopVisible = LoopVisible();
    frame.mLoopActive = mLoopActive;
    juce::Colour outside = ADrawable::GetBackground().GetColour();
    if (outside == juce::Colour(0x00FFFFFFu))
        outside = juce::Colour(0x33D3D3D3u);
    frame.mOutside = outside;
    mFrame.Publish();
    RequestOpenGLRepaint();
}

int SampleMarker::FindMarkerAt(juce::Point<float> point) const
{
    const bool loops = LoopVisible();
    const int candidates = loops ? 4 : 2;
    int found = kNone;
    for (int m = 0; m < candidates && found == kNone; ++m)
    {
        const std::vector<float>& s = mShapes[static_cast<std::size_t>(m)];
        if (s.size() < 6)
            continue;
        const juce::Point<float> a(s[0], s[1]);
        const juce::Point<float> b(s[2], s[3]);
        const juce::Point<float> c(s[4], s[5]);
        const float d = (b.y - c.y) * (a.x - c.x) + (c.x - b.x) * (a.y - c.y);
        if (d == 0.0f)
            continue;
        const float u = ((b.y - c.y) * (point.x - c.x) + (c.x - b.x) * (point.y - c.y)) / d;
        const float v = ((c.y - a.y) * (point.x - c.x) + (a.x - c.x) * (point.y - c.y)) / d;
        if (u >= 0.0f && v >= 0.0f && u + v <= 1.0f)
            found = m;
    }
    const float reach = mHeightRatio * static_cast<float>(getHeight());
    const bool upper = point.y <= static_cast<float>(getHeight()) / 2.0f || !loops;
    const int first = upper ? kSampleStart : kLoopStart;
    for (int m = first; m < first + 2 && found == kNone; ++m)
        if (std::abs(XOf(mPositions[static_cast<std::size_t>(m)]) - point.x) < reach)
        {
            found = m;
            break;
        }
    // Collapsed markers are grabbed by the one that can move away.
    if (found == kSampleStart && XOf(mPositions[kSampleStart]) == 0.0f &&
        XOf(mPositions[kSampleEnd]) - XOf(mPositions[kSampleStart]) <= 1.5f)
        found = kSampleEnd;
    if (found == kLoopStart && XOf(mPositions[kLoopEnd]) - XOf(mPositions[kLoopStart]) <= 1.5f &&
        XOf(mPositions[kLoopStart]) - XOf(mPositions[kSampleStart]) <= 1.5f)
        found = kLoopEnd;
    return found;
}

bool SampleMarker::hitTest(int x, int y)
{
    return FindMarkerAt({static_cast<float>(x), static_cast<float>(y)}) != kNone;
}

void SampleMarker::mouseMove(const juce::MouseEvent& event)
{
    mHovered = FindMarkerAt(event.position);
    setMouseCursor(mHovered != kNone ? juce::MouseCursor::LeftRightResizeCursor : juce::MouseCursor::NormalCursor);
    Publish();
}

void SampleMarker::mouseExit(const juce::MouseEvent& /*event*/)
{
    if (mDragging)
        return;
    setMouseCursor(juce::MouseCursor::NormalCursor);
    mHovered = kNone;
    Publish();
}

void SampleMarker::Write(int marker, float value)
{
    // A value the model brings (a restored preset, automation, the view's
    // first reading when its page opens) is shown inside the trim, as the
    // engine plays it, and left as it is: only an edit of this view writes.
    if (mShowingModel)
        return;
    if (mDragging)
    {
        if (DeclarativeUI::IParameterController* controller =
                GetParamController(static_cast<std::size_t>(std::max(IndexOf(marker), 0))))
            if (!IsUnbound(marker))
                controller->PerformEdit(value);
        return;
    }
    if (!IsUnbound(marker))
        SetParamValue(static_cast<std::size_t>(IndexOf(marker)), value);
}

void SampleMarker::Set(int marker, float value)
{
    if (IsUnbound(marker) || mPositions[static_cast<std::size_t>(marker)] == value)
        return;
    Write(marker, value);
    mPositions[static_cast<std::size_t>(marker)] = value;
    UpdateShape(marker);
}

void SampleMarker::mouseDown(const juce::MouseEvent& event)
{
    SmartComponent::mouseDown(event);
    mHovered = FindMarkerAt(event.position);
    if (mHovered == kNone)
        return;
    // One gesture per marker parameter for the whole drag.
    mDragging = true;
    for (int marker = 0; marker < 4; ++marker)
        if (!IsUnbound(marker))
            if (DeclarativeUI::IParameterController* controller =
                    GetParamController(static_cast<std::size_t>(IndexOf(marker))))
                controller->BeginEdit();
}

void SampleMarker::mouseUp(const juce::MouseEvent& event)
{
    if (mDragging)
    {
        mDragging = false;
        for (int marker = 0; marker < 4; ++marker)
            if (!IsUnbound(marker))
                if (DeclarativeUI::IParameterController* controller =
                        GetParamController(static_cast<std::size_t>(IndexOf(marker))))
                    controller->EndEdit();
    }
    SmartComponent::mouseUp(event);
}

void SampleMarker::mouseDrag(const juce::MouseEvent& event)
{
    DragTo(event.position.x);
}

float SampleMarker::SnapPosition(float position)
{
    return std::clamp(position, 0.0f, 1.0f);
}

void SampleMarker::DragTo(float x)
{
    if (mHovered == kNone)
        return;
    const float g = mMinGap;
    float p = SnapPosition(PositionOf(x));
    auto& pos = mPositions;
    switch (mHovered)
    {
    case kSampleStart:
        p = std::clamp(p, 0.0f, std::max(0.0f, std::min(pos[kSampleEnd] - g, 1.0f)));
        Set(kLoopStart, std::max(p, pos[kLoopStart]));
        mLoopPushed = mLoopPushed || !mLoopActive;
        Set(kLoopEnd, std::max(p + g, pos[kLoopEnd]));
        if (mPreserveLoopSize)
            Set(kLoopEnd, std::min(pos[kLoopStart] + mSavedLoopLength, pos[kSampleEnd]));
        break;
    case kSampleEnd:
        p = std::clamp(p, std::min(1.0f, std::max(0.0f, pos[kSampleStart] + g)), 1.0f);
        Set(kLoopStart, std::min(p - g, pos[kLoopStart]));
        Set(kLoopEnd, std::min(p, pos[kLoopEnd]));
        mLoopPushed = mLoopPushed || !mLoopActive;
        break;
    case kLoopStart:
    {
        const float q = std::max(pos[kSampleStart], p);
        if (mPreserveLoopSize)
            Set(kLoopEnd, std::min(q + mSavedLoopLength, pos[kSampleEnd]));
        p = std::min(std::max(0.0f, pos[kLoopEnd] - g), q);
        break;
    }
    default:
        p = std::max(std::min(pos[kLoopStart] + g, 1.0f), std::min(pos[kSampleEnd], p));
        break;
    }
    if (pos[static_cast<std::size_t>(mHovered)] != p)
    {
        pos[static_cast<std::size_t>(mHovered)] = p;
        Write(mHovered, p);
        UpdateShape(mHovered);
    }
    mSavedLoopLength = std::max(pos[kLoopEnd] - pos[kLoopStart], g);
    Publish();
}

void SampleMarker::ApplyMarkerValue(int index, float v, bool forceWrite)
{
    if (index < 0 || mConstraintsOff)
        return;
    int role = -1;
    for (int r = 0; r < 4; ++r)
        if (IndexOf(r) == index)
            role = r;
    if (role < 0)
        return;
    const float g = mMinGap;
    auto& pos = mPositions;
    float w = v;
    switch (role)
    {
    case kSampleStart:
        w = std::clamp(v, 0.0f, std::max(pos[kSampleEnd] - g, 0.0f));
        if (pos[kLoopStart] < w)
            Set(kLoopStart, w);
        if (pos[kLoopEnd] < w)
            Set(kLoopEnd, w);
        break;
    case kSampleEnd:
        w = std::clamp(v, std::min(pos[kSampleStart] + g, 1.0f), 1.0f);
        if (pos[kLoopEnd] > w)
            Set(kLoopEnd, w);
        if (pos[kLoopStart] > w)
            Set(kLoopStart, w);
        break;
    case kLoopStart:
        w = std::max(std::min(pos[kLoopEnd] - g, v), pos[kSampleStart]);
        break;
    default:
        w = std::min(std::max(pos[kLoopStart] + g, v), pos[kSampleEnd]);
        break;
    }
    pos[static_cast<std::size_t>(role)] = w;
    UpdateShape(role);
    if (forceWrite || w != v)
        Write(role, w);
    Publish();
}

void SampleMarker::Read()
{
    for (int marker = 0; marker < 4; ++marker)
        if (!IsUnbound(marker))
            if (const DeclarativeUI::IParameterController* controller =
                    GetParamController(static_cast<std::size_t>(IndexOf(marker))))
            {
                mPositions[static_cast<std::size_t>(marker)] = controller->GetNormalizedValue();
                UpdateShape(marker);
            }
}

void SampleMarker::UpdateViewFromModel(int index)
{
    const DeclarativeUI::IParameterController* controller =
        index >= 0 ? GetParamController(static_cast<std::size_t>(index)) : nullptr;
    if (controller == nullptr)
        return;
    const float value = controller->GetNormalizedValue();
    if (index == IndexOf(kRoleLoopActive))
    {
        const bool was = mLoopActive;
        mLoopActive = value > 0.0f;
        if (mHideLoopWhenInactive && !was && mLoopPushed && mLoopActive)
        {
            SetParamValue(static_cast<std::size_t>(IndexOf(kLoopStart)), mPositions[kSampleStart]);
            SetParamValue(static_cast<std::size_t>(IndexOf(kLoopEnd)), mPositions[kSampleEnd]);
            mLoopPushed = false;
        }
        Publish();
        return;
    }
    if (index == IndexOf(kRoleFeedback) || index == IndexOf(kRoleTunePosition))
    {
        (index == IndexOf(kRoleFeedback) ? mFeedbackPosition : mTunePosition) = value;
        Publish();
        return;
    }
    // A drag's own writes come back here: the positions are already set.
    if (mDragging)
        return;
    Read();
    if (mUpdateLock)
        return;
    mUpdateLock = true;
    mShowingModel = true;
    ApplyMarkerValue(index, value, false);
    mShowingModel = false;
    mUpdateLock = false;
    mSavedLoopLength = std::max(mPositions[kLoopEnd] - mPositions[kLoopStart], mMinGap);
    Publish();
}

void SampleMarker::mouseDoubleClick(const juce::MouseEvent& event)
{
    SmartComponent::mouseDoubleClick(event);
    if (mHovered == kNone || IsUnbound(mHovered))
        return;
    if (const DeclarativeUI::IParameterController* controller =
            GetParamController(static_cast<std::size_t>(IndexOf(mHovered))))
        ApplyMarkerValue(IndexOf(mHovered), controller->GetDefaultNormalizedValue(), true);
}

void SampleMarker::RenderOpenGLWithinParentContext()
{
    using namespace juce::gl;
    const Frame& frame = mFrame.Latest();
    const float w = frame.mWidth;
    const float h = frame.mHeight;
    if (w <= 0.0f || h <= 0.0f)
        return;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, w, h, 0, -w, 0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    const float scale = GetRenderScale();
    const float line = std::max(scale > 0.0f ? 1.0f / scale : 1.0f, 2.0f);
    const float m = line / 2.0f;
    const auto colour = [](juce::Colour c) {
        glColor4f(c.getFloatRed(), c.getFloatGreen(), c.getFloatBlue(), c.getFloatAlpha());
    };
    const auto rect = [](float x0, float y0, float x1, float y1) {
        glBegin(GL_QUADS);
        glVertex2f(x0, y0);
        glVertex2f(x1, y0);
        glVertex2f(x1, y1);
        glVertex2f(x0, y1);
        glEnd();
    };
    if (mFillOutside)
    {
        colour(frame.mOutside);
        rect(0.0f, 0.0f, frame.mX[kSampleStart], h);
        rect(frame.mX[kSampleEnd], 0.0f, w, h);
    }
    if (frame.mLoopVisible && mLoopFillColour != juce::Colour(0x00FFFFFFu) && frame.mX[kLoopEnd] >= 0.0f &&
        frame.mX[kLoopStart] <= w)
    {
        colour(mLoopFillColour);
        rect(frame.mX[kLoopStart], 0.0f, frame.mX[kLoopEnd], h);
    }
    for (std::size_t marker = 0; marker < 4; ++marker)
    {
        if (marker >= 2 && !frame.mLoopVisible)
            continue;
        colour(frame.mColours[marker]);
        rect(frame.mX[marker] - m, 0.0f, frame.mX[marker] + m, h);
        const std::vector<float>& shape = frame.mShapes[marker];
        if (shape.size() == 6)
        {
            glBegin(GL_TRIANGLES);
            for (std::size_t i = 0; i < 6; i += 2)
                glVertex2f(shape[i], shape[i + 1]);
            glEnd();
        }
    }
    if (mWithBottomLine && frame.mX[kSampleEnd] >= 0.0f && frame.mX[kSampleStart] <= w)
    {
        colour(frame.mColours[kSampleStart]);
        rect(frame.mX[kSampleStart], h - line, frame.mX[kSampleEnd], h);
    }
    if (frame.mTune)
    {
        colour(juce::Colours::white.withAlpha(0.4f));
        rect(frame.mTuneX - m, 0.0f, frame.mTuneX + m, h);
    }
    if (frame.mFeedback)
    {
        colour(mSampleColour.withAlpha(0.8f));
        rect(frame.mFeedbackX - m, 0.0f, frame.mFeedbackX + m, h);
    }
}

void RegisterSampleMarker(DeclarativeUI::WidgetRegistry& registry)
{
    registry.Register("samplemarker", {DeclarativeUI::WidgetRegistry::Adapt(&SampleMarker::Create)});
}
} // namespace Quilvane::JuceQuilvaneLib
