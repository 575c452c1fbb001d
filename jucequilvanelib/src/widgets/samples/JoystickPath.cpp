#include "widgets/samples/JoystickPath.h"

#include "DeclarativeUI/GuardedCall.h"
#include "DeclarativeUI/ParameterNodes.h"
#include "DeclarativeUI/SignalType.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "DeclarativeUI/WidgetFactory.h"
#include "Utils/AColour.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"

#include "CLog.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <stdexcept>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
/** The title texts of the roles, in the order they are tested. */
struct JoystickRoleTitle
{
    const char* mText;
    JoystickPath::Role mRole;
};
constexpr JoystickRoleTitle kJoystickRoleTitles[] = {
    {"First Point X", JoystickPath::kX},
    {"First Point Y", JoystickPath::kY},
    {"First Point Rate Synced", JoystickPath::kRateSynced},
    {"First Point Rate UnSynced", JoystickPath::kRateUnSynced},
    {"Last Active Point Index", JoystickPath::kLastActive},
    {"Edited Point", JoystickPath::kEditedPoint},
    {"Edited X", JoystickPath::kEditedX},
    {"Edited Y", JoystickPath::kEditedY},
    {"Edited Rate Synced", JoystickPath::kEditedRateSynced},
    {"Edited Rate UnSynced", JoystickPath::kEditedRateUnSynced},
    {"Feedback Next Point", JoystickPath::kFeedbackNext},
    {"Feedback Position In Segment", JoystickPath::kFeedbackPosition},
};

bool IsPerPointRole(JoystickPath::Role role)
{
    return role <= JoystickPath::kRateUnSynced;
}

/** The first entry of a role in a list of 4N + 8 entries. */
std::uint32_t JoystickRoleOffset(JoystickPath::Role role, std::uint32_t n)
{
    return IsPerPointRole(role) ? static_cast<std::uint32_t>(role) * n
                                : 4 * n + static_cast<std::uint32_t>(role - JoystickPath::kLastActive);
}

constexpr float kJoystickSnapDistance = 0.05f;
} // namespace

JoystickPath::JoystickPath(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                           std::uint32_t nbPoints, const std::vector<unsigned>& ids)
    : SmartComponent(name), IViewControlled(generator, ids, this, 0), mNbPoints(nbPoints), mParamIds(ids)
{
    for (int role = 0; role < kRoleCount; ++role)
        mRoleOffsets[static_cast<std::size_t>(role)] = JoystickRoleOffset(static_cast<Role>(role), nbPoints);
    mRoleOffsets[kRoleCount] = 4 * nbPoints + 8;
    using DeclarativeUI::SlotFunction;
    RegisterSlot("ResetPath", DeclarativeUI::e_void_void, SlotFunction<void()>([this] { ResetPath(); }));
    RegisterSlot("GenerateRandomPath", DeclarativeUI::e_void_void,
                 SlotFunction<void()>([this] { GenerateRandomPath(); }));
    std::srand(static_cast<unsigned>(std::time(nullptr)));
}

JoystickPath::~JoystickPath()
{
    while (!mPoints.empty())
        mPoints.pop_back();
}

std::vector<unsigned> JoystickPath::IdsForRoles(std::uint32_t nbPoints, const std::vector<int>& ids,
                                                const std::vector<std::string>& titles)
{
    std::vector<unsigned> entries(4 * static_cast<std::size_t>(nbPoints) + 8, kInvalidParamId);
    for (std::size_t i = 0; i < ids.size() && i < titles.size(); ++i)
        for (const JoystickRoleTitle& title : kJoystickRoleTitles)
        {
            if (titles[i].find(title.mText) == std::string::npos)
                continue;
            const auto id = static_cast<unsigned>(ids[i]);
            const std::uint32_t first = JoystickRoleOffset(title.mRole, nbPoints);
            if (IsPerPointRole(title.mRole))
                for (std::uint32_t p = 0; p < nbPoints; ++p)
                    entries[first + p] = id == kInvalidParamId ? id : id + p;
            else
                entries[first] = id;
            break;
        }
    return entries;
}

std::unique_ptr<DeclarativeUI::SmartComponent>
JoystickPath::Create(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared)
{
    const rapidxml::xml_node<>* style =
        DeclarativeUI::UIBuilderUtils::GetStyleNode(shared, element->first_attribute("predefined-style"));
    const auto text = [element, style](const char* attribute) -> const char* {
        const auto* found = XMLUtils::FindAttributeWithFallback(attribute, element, style);
        return found != nullptr ? found->value() : nullptr;
    };
    const char* points = text("nb-points");
    const int read = points != nullptr ? std::atoi(points) : 0;
    const auto n = static_cast<std::uint32_t>(std::max(0, read));
    const DeclarativeUI::ParametersAttributes declared =
        DeclarativeUI::AddMultipleParameterNodes(element, name, shared, "param", style);
    const std::vector<unsigned> ids = IdsForRoles(n, declared.mParamIds, declared.mParamTitles);
    for (std::uint32_t i = 0; i < 2 * n; ++i)
        if (ids[i] == kInvalidParamId)
            throw std::logic_error("JoystickPath mandatory X or Y param missing");
    if (ids[JoystickRoleOffset(kFeedbackNext, n)] == kInvalidParamId ||
        ids[JoystickRoleOffset(kFeedbackPosition, n)] == kInvalidParamId)
        throw std::logic_error("JoystickPath mandatory feedback param missing");

    auto path = std::make_unique<JoystickPath>(name, shared.mParamGenerator, n, ids);
    // The points take the style they are made with: it is read first, over
    // the points' light grey.
    path->mPointStyle.mColour = juce::Colour(0xFFD3D3D3u);
    path->mPointStyle.LoadFromXml(element, shared);
    if (const char* minimum = text("min-points"))
        path->mMinPoints = static_cast<std::uint32_t>(std::max(0, std::atoi(minimum)));
    // At least the first point, at most all of them.
    path->mMinPoints = std::clamp<std::uint32_t>(path->mMinPoints, 1, std::max<std::uint32_t>(1, n));
    for (std::uint32_t i = 0; i < n; ++i)
    {
        auto point = std::make_unique<DraggablePoint>(std::to_string(i), path.get(), static_cast<int>(i),
                                                      juce::Point<int>(0, 0), 26);
        point->setVisible(false);
        point->setInterceptsMouseClicks(true, true);
        point->setSize(80, 80);
        path->addChildComponent(point.get());
        path->mPoints.push_back(std::move(point));
    }
    if (const char* image = text("pt-img-index"))
    {
        const int index = std::atoi(image);
        if (index >= 0 && static_cast<std::uint32_t>(index) < n)
        {
            DraggablePoint& point = *path->mPoints[static_cast<std::size_t>(index)];
            point.mStyle.mDisplayImage = true;
            if (!path->mPointStyle.mImageName.empty())
                point.GetImages().SetImageAttribute("bg-image", path->mPointStyle.mImageName);
            point.repaint();
        }
        else
            CLog::LogParts("gui", CLog::kError, "joystick-path ", name, ": pt-img-index ", index,
                           " names no point; ignored");
    }
    if (const auto* colour = XMLUtils::FindAttributeWithFallback("segment-color", element, style))
        path->mSegmentColour = AColour::GetColourFromAttribute(colour, shared);
    return path;
}

int JoystickPath::Entry(Role role, std::uint32_t point) const
{
    if (role < 0 || role >= kRoleCount)
        return -1;
    if (IsPerPointRole(role))
        return point < mNbPoints ? static_cast<int>(mRoleOffsets[role] + point) : -1;
    return static_cast<int>(mRoleOffsets[role]);
}

DraggablePoint* JoystickPath::GetPoint(std::size_t index) const
{
    return index < mPoints.size() ? mPoints[index].get() : nullptr;
}

float JoystickPath::ValueOf(int entry) const
{
    const DeclarativeUI::IParameterController* controller =
        entry >= 0 ? GetParamController(static_cast<std::size_t>(entry)) : nullptr;
    return controller != nullptr ? controller->GetNormalizedValue() : 0.0f;
}

std::uint32_t JoystickPath::IndexOf(int entry) const
{
    const DeclarativeUI::IParameterController* controller =
        entry >= 0 ? GetParamController(static_cast<std::size_t>(entry)) : nullptr;
    if (controller == nullptr || mNbPoints == 0)
        return 0;
    long index = controller->GetNbDiscreteValues() > 0
                     ? controller->GetDiscreteIndex()
                     : std::lround(controller->GetNormalizedValue() * static_cast<float>(mNbPoints - 1));
    // A parameter with more values than points never names a point past the last.
    return static_cast<std::uint32_t>(std::clamp<long>(index, 0, static_cast<long>(mNbPoints) - 1));
}

float JoystickPath::IndexValue(std::uint32_t index) const
{
    return mNbPoints > 1 ? static_cast<float>(index) / static_cast<float>(mNbPoints - 1) : 0.0f;
}

void JoystickPath::Write(int entry, float value, bool notify)
{
    if (!IsBound(entry))
        return;
    SetParamValue(static_cast<std::size_t>(entry), value);
    // The model does not report the widget's own edits back.
    if (notify)
        UpdateViewFromModel(entry);
}

int JoystickPath::GetPointSize()
{
    return static_cast<int>(mGuiScale * 80.0f);
}

void JoystickPath::ClampPosition(float& x, float& y)
{
    x = std::clamp(x, 0.0f, 1.0f);
    y = std::clamp(y, 0.0f, 1.0f);
}

juce::Point<int> JoystickPath::ToPixel(float x, float y)
{
    const int s = GetPointSize();
    const float half = static_cast<float>(s) / 2.0f;
    const float w = static_cast<float>(getWidth() - s);
    const float h = static_cast<float>(getHeight() - s);
    return {static_cast<int>(half + x * w), static_cast<int>(half + (mInvertY ? 1.0f - y : y) * h)};
}

juce::Point<float> JoystickPath::ToNormalised(juce::Point<int> pixel)
{
    const int s = GetPointSize();
    const float half = static_cast<float>(s) / 2.0f;
    // A widget no larger than a point has no room to move one: the centre.
    const float w = static_cast<float>(getWidth() - s);
    const float h = static_cast<float>(getHeight() - s);
    const float x = w > 0.0f ? (static_cast<float>(pixel.x) - half) / w : 0.5f;
    const float y = h > 0.0f ? (static_cast<float>(pixel.y) - half) / h : 0.5f;
    return {x, mInvertY ? 1.0f - y : y};
}

juce::Point<int> JoystickPath::CentreOf(const DraggablePoint& point)
{
    return {point.getX() + point.getWidth() / 2, point.getY() + point.getWidth() / 2};
}

void JoystickPath::PlacePoint(std::uint32_t index)
{
    if (index >= mPoints.size())
        return;
    float x = ValueOf(Entry(kX, index));
    float y = ValueOf(Entry(kY, index));
    ClampPosition(x, y);
    const juce::Point<int> c = ToPixel(x, y);
    DraggablePoint& point = *mPoints[index];
    if (getWidth() > 0 && getHeight() > 0)
        point.mRelativePosition = {static_cast<float>(c.x) / static_cast<float>(getWidth()),
                                   static_cast<float>(c.y) / static_cast<float>(getHeight())};
    point.setTopLeftPosition(c.x - point.getWidth() / 2, c.y - point.getWidth() / 2);
}

void JoystickPath::LayoutChildren()
{
    mGuiScale = GetRenderScale();
    const int s = GetPointSize();
    for (std::uint32_t i = 0; i < mPoints.size(); ++i)
    {
        mPoints[i]->setSize(s, s);
        PlacePoint(i);
    }
    repaint();
}

bool JoystickPath::GetCursorCentre(juce::Point<float>& centre) const
{
    const std::int32_t next = mFeedbackNextPoint;
    if (next <= 0 || static_cast<std::uint32_t>(next) >= mPoints.size() || (next == 1 && mFeedbackPosition == 0.0f))
        return false;
    const juce::Point<float> a = CentreOf(*mPoints[static_cast<std::size_t>(next) - 1]).toFloat();
    const juce::Point<float> b = CentreOf(*mPoints[static_cast<std::size_t>(next)]).toFloat();
    const float t = mFeedbackPosition;
    centre = a * (1.0f - t) + b * t;
    return true;
}

void JoystickPath::PaintBackground(juce::Graphics& g)
{
    SmartComponent::PaintBackground(g);
    const float k = GetRenderScale();
    const auto w = static_cast<float>(getWidth());
    const auto h = static_cast<float>(getHeight());
    if (mShowAxes)
    {
        g.setColour(juce::Colour(0x59D3D3D3u));
        g.drawLine(w / 2.0f, 0.0f, w / 2.0f, h, 4.0f * k);
        g.drawLine(0.0f, h / 2.0f, w, h / 2.0f, 4.0f * k);
    }
    g.setColour(mSegmentColour);
    for (std::uint32_t i = 0; i < mLastActivePoint && i + 1 < mPoints.size(); ++i)
        g.drawLine(juce::Line<int>(CentreOf(*mPoints[i]), CentreOf(*mPoints[i + 1])).toFloat(), 4.0f * k);
    juce::Point<float> p;
    if (GetCursorCentre(p))
    {
        const float d = mCursorDiameter * k;
        g.fillEllipse(p.x - d / 2.0f, p.y - d / 2.0f, d, d);
    }
}

void JoystickPath::RemoveLastPoint()
{
    mLastActivePoint -= 1;
    const float v = IndexValue(mLastActivePoint);
    Write(Entry(kLastActive), v, true);
    Write(Entry(kEditedPoint), v, true);
}

void JoystickPath::mouseDown(const juce::MouseEvent& event)
{
    DeclarativeUI::RunGuarded("Joystick path mouse down", [this, &event] {
        if (mNbPoints == 0)
            return;
        if (event.mods.isPopupMenu() && mLastActivePoint > mMinPoints - 1)
        {
            RemoveLastPoint();
            return;
        }
        if (!event.mods.isLeftButtonDown() || mLastActivePoint >= mNbPoints - 1)
            return;
        juce::Point<float> position = ToNormalised(event.getPosition());
        mLastActivePoint += 1;
        const std::uint32_t added = mLastActivePoint;
        const float v = IndexValue(added);
        Write(Entry(kEditedPoint), v, true);
        Write(Entry(kLastActive), v, true);
        ClampPosition(position.x, position.y);
        Write(Entry(kX, added), position.x, true);
        Write(Entry(kY, added), position.y, true);
    });
}

void JoystickPath::OnPointPressed(DraggablePoint* /*point*/, int index, juce::Point<int> /*position*/,
                                  const juce::MouseEvent& event)
{
    if (event.mods.isPopupMenu() && mLastActivePoint > mMinPoints - 1)
    {
        RemoveLastPoint();
        return;
    }
    if (event.mods.isLeftButtonDown() && index >= 0)
        Write(Entry(kEditedPoint), IndexValue(static_cast<std::uint32_t>(index)), true);
}

void JoystickPath::OnPointDragged(DraggablePoint* /*point*/, int index, juce::Point<int> position,
                                  const juce::MouseEvent& event)
{
    if (index < 0 || static_cast<std::uint32_t>(index) >= mNbPoints)
        return;
    const auto i = static_cast<std::uint32_t>(index);
    juce::Point<float> p = ToNormalised(position);
    const float x0 = ValueOf(Entry(kX, 0));
    const float y0 = ValueOf(Entry(kY, 0));
    if (i != 0 && !event.mods.isShiftDown() && std::fabs(p.x - x0) < kJoystickSnapDistance &&
        std::fabs(p.y - y0) < kJoystickSnapDistance)
        p = {x0, y0};
    else
        ClampPosition(p.x, p.y);
    Write(Entry(kX, i), p.x, true);
    Write(Entry(kY, i), p.y, true);
}

void JoystickPath::OnPointDoubleClicked(DraggablePoint* /*point*/, int index, const juce::MouseEvent& /*event*/)
{
    if (index != 0)
        return;
    Write(Entry(kX, 0), 0.5f, true);
    Write(Entry(kY, 0), 0.5f, true);
}

void JoystickPath::UpdateViewFromModel(int index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= mParamIds.size())
    {
        repaint();
        return;
    }
    const auto k = static_cast<std::uint32_t>(index);
    const int n = static_cast<int>(mNbPoints);
    const auto mirror = [this](Role edited, int from) {
        if (IsBound(Entry(edited)))
            Write(Entry(edited), ValueOf(from), false);
    };
    if (index == Entry(kLastActive))
    {
        mLastActivePoint = std::max(IndexOf(index), mMinPoints - 1);
        for (std::uint32_t i = 0; i < mPoints.size(); ++i)
            mPoints[i]->setVisible(i <= mLastActivePoint);
        if (IsBound(Entry(kEditedPoint)))
        {
            if (mLastActivePoint == 0)
                Write(Entry(kEditedPoint), 0.0f, true);
            else if (mEditedPoint == 0)
                Write(Entry(kEditedPoint), IndexValue(1), true);
        }
    }
    else if (index == Entry(kEditedPoint))
    {
        const std::uint32_t e = IndexOf(index);
        if (mLastActivePoint == 0 && e != 0)
        {
            Write(index, 0.0f, true);
            return;
        }
        if (mLastActivePoint != 0 && e > mLastActivePoint)
        {
            Write(index, IndexValue(mLastActivePoint), true);
            return;
        }
        if (e != mEditedPoint)
        {
            if (DraggablePoint* previous = GetPoint(mEditedPoint))
                previous->SetCircled(false);
            mEditedPoint = e;
            if (DraggablePoint* selected = GetPoint(e))
                selected->SetCircled(true);
            mirror(kEditedX, Entry(kX, e));
            mirror(kEditedY, Entry(kY, e));
            mirror(kEditedRateSynced, Entry(kRateSynced, e));
            mirror(kEditedRateUnSynced, Entry(kRateUnSynced, e));
        }
    }
    else if (index == Entry(kEditedX) || index == Entry(kEditedY) || index == Entry(kEditedRateSynced) ||
             index == Entry(kEditedRateUnSynced))
    {
        const Role target = index == Entry(kEditedX)            ? kX
                            : index == Entry(kEditedY)          ? kY
                            : index == Entry(kEditedRateSynced) ? kRateSynced
                                                                : kRateUnSynced;
        const float value = ValueOf(index);
        const int entry = Entry(target, mEditedPoint);
        // Only a real change goes on, so that mirroring back stops here.
        if (IsBound(entry) && ValueOf(entry) != value)
            Write(entry, value, true);
    }
    else if (index == Entry(kFeedbackNext))
    {
        mFeedbackNextPoint = static_cast<std::int32_t>(IndexOf(index));
    }
    else if (index == Entry(kFeedbackPosition))
    {
        mFeedbackPosition = std::clamp(ValueOf(index), 0.0f, 1.0f);
    }
    else if (index < 2 * n)
    {
        const bool isX = index < n;
        const std::uint32_t i = isX ? k : k - mNbPoints;
        PlacePoint(i);
        const Role edited = isX ? kEditedX : kEditedY;
        if (i == mEditedPoint && IsBound(Entry(edited)) && ValueOf(Entry(edited)) != ValueOf(index))
            Write(Entry(edited), ValueOf(index), false);
    }
    else if (index < 4 * n)
    {
        const bool synced = index < 3 * n;
        const std::uint32_t i = k - (synced ? 2 : 3) * mNbPoints;
        const Role edited = synced ? kEditedRateSynced : kEditedRateUnSynced;
        if (i == mEditedPoint && IsBound(Entry(edited)) && ValueOf(Entry(edited)) != ValueOf(index))
            Write(Entry(edited), ValueOf(index), false);
    }
    repaint();
}

void JoystickPath::ResetPath()
{
    Write(Entry(kLastActive), IndexValue(mMinPoints - 1), true);
    for (const Role role : {kRateUnSynced, kRateSynced})
    {
        const int first = Entry(role, 0);
        if (!IsBound(first))
            continue;
        const float d = GetParamController(static_cast<std::size_t>(first))->GetDefaultNormalizedValue();
        for (std::uint32_t i = 0; i < mNbPoints; ++i)
            Write(Entry(role, i), d, false);
    }
}

float JoystickPath::RandomUnit()
{
    return static_cast<float>(std::rand()) * (1.0f / 2147483648.0f);
}

void JoystickPath::GenerateRandomPath()
{
    // One point makes no path: the draw of the last index needs two.
    if (mNbPoints < 2)
    {
        CLog::LogParts("gui", CLog::kWarning, "joystick-path ", GetName(), ": no random path with ", mNbPoints,
                       " point(s)");
        return;
    }
    const std::uint32_t m = static_cast<std::uint32_t>(std::rand()) % (mNbPoints - 1) + 1;
    Write(Entry(kLastActive), IndexValue(m), true);
    for (std::uint32_t i = 1; i <= m; ++i)
    {
        Write(Entry(kX, i), RandomUnit(), true);
        Write(Entry(kY, i), RandomUnit(), true);
        const float q = RandomUnit();
        Write(Entry(kRateSynced, i), q, true);
        Write(Entry(kRateUnSynced, i), q, true);
    }
}

void RegisterJoystickPath(DeclarativeUI::WidgetRegistry& registry)
{
    registry.Register("joystick-path", {DeclarativeUI::WidgetRegistry::Adapt(&JoystickPath::Create)});
}
} // namespace Quilvane::JuceQuilvaneLib
