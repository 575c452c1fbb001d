#include "widgets/filterscreens/IFilterScreen.h"

#include "DeclarativeUI/ParameterNodes.h"
#include "DeclarativeUI/SignalType.h"
#include "DeclarativeUI/Signals.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "Utils/AColour.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
const std::vector<std::string> kBaseRoles = {"Cutoff", "Cutoff_Cont", "Resonance", "Resonance_Cont"};

std::vector<std::string> AllRoles(const std::vector<std::string>& own)
{
    std::vector<std::string> roles = kBaseRoles;
    roles.insert(roles.end(), own.begin(), own.end());
    return roles;
}

MappingTools::PotardMapping LinearMapping(float minimum, float maximum)
{
    MappingTools::PotardMapping mapping;
    mapping.SetMapping(MappingTools::LinearPotardMapping());
    mapping.SetRange(minimum, maximum);
    return mapping;
}
} // namespace

IFilterScreen::IFilterScreen(const std::string& name, const DeclarativeUI::ParametersAttributes& declared,
                             const std::vector<std::string>& ownRoles)
    : SmartComponent(name), IViewControlledWithParamList(declared.mGenerator, declared, AllRoles(ownRoles), this),
      mGesture(*this)
{
    mRendersWithOpenGL = true;
    mDbMapping = LinearMapping(-80.0f, 60.0f);
    mPhaseMapping = LinearMapping(-3.2986722f, 3.2986722f);
    if (Bound(kResonanceCont) != -1)
        mResonanceMapping = RoleMapping(kResonanceCont);
    else if (Bound(kResonance) != -1)
        mResonanceMapping = RoleMapping(kResonance);
    mCutoffMapping = LinearMapping(0.0f, 1.0f);
}

IFilterScreen::~IFilterScreen() = default;

MappingTools::PotardMapping IFilterScreen::DefaultCutoffMapping()
{
    MappingTools::PotardMapping mapping;
    mapping.SetMapping(MappingTools::ExponentialPotardMapping(6.0f));
    mapping.SetRange(20.0f, 20000.0f);
    return mapping;
}

MappingTools::PotardMapping IFilterScreen::ExponentialMapping(float minimum, float maximum)
{
    MappingTools::PotardMapping mapping;
    mapping.SetMapping(MappingTools::ExponentialPotardMapping(5.0f));
    mapping.SetRange(minimum, maximum);
    return mapping;
}

float IFilterScreen::PositionIn(const MappingTools::PotardMapping& mapping, float value)
{
    return mapping.GetPosition(value);
}

float IFilterScreen::AxisY(const MappingTools::PotardMapping& axis, float value, float height)
{
    const float lo = std::min(axis.GetMinimum(), axis.GetMaximum());
    const float hi = std::max(axis.GetMinimum(), axis.GetMaximum());
    if (!(value >= lo))
        return -10.0f;
    if (value > hi)
        return height + 10.0f;
    return height * std::clamp(axis.GetPosition(value), 0.0f, 1.0f);
}

MappingTools::PotardMapping IFilterScreen::RoleMapping(int role) const
{
    const DeclarativeUI::IParameterController* controller = GetParamController(static_cast<std::size_t>(role));
    return controller != nullptr ? controller->GetMapping() : MappingTools::PotardMapping();
}

int IFilterScreen::RoleIndex(int role) const
{
    const DeclarativeUI::IParameterController* controller = GetParamController(static_cast<std::size_t>(role));
    return controller != nullptr ? controller->GetDiscreteIndex() : 0;
}

float IFilterScreen::RoleDisplayValue(int role) const
{
    return RoleMapping(role).GetValue(RoleValue(role));
}

void IFilterScreen::SetAttributes(const rapidxml::xml_node<>* element, DeclarativeUI::SShared& shared)
{
    const rapidxml::xml_node<>* style =
        DeclarativeUI::UIBuilderUtils::GetStyleNode(shared, element->first_attribute("predefined-style"));
    const auto number = [&](const char* name, float fallback) {
        return static_cast<float>(XMLUtils::GetDoubleAttributeMax(name, element, style, shared, fallback, DBL_MAX));
    };
    mDrawShadows = XMLUtils::GetBoolAttribute("draw-shadows", element, style, shared, false);
    mDrawGlow = XMLUtils::GetBoolAttribute("draw-glow", element, style, shared, false);
    const float dbMin = number("dB-scale-min", -80.0f);
    const float dbMax = number("dB-scale-max", 60.0f);
    if (dbMin < dbMax)
        mDbMapping = LinearMapping(dbMin, dbMax);
    mAdaptiveYAxis = XMLUtils::GetBoolAttribute("adaptative-y-axis", element, style, shared, false);
    if (mAdaptiveYAxis)
        mAdaptiveTop = mDbMapping.GetMaximum();
    mFreqMin = number("freq-min", 20.0f);
    mFreqMax = number("freq-max", 20000.0f);
    mLogFreqMin = std::log10(mFreqMin);
    mLogFreqSpan = std::log10(mFreqMax) - mLogFreqMin;
    const bool builtIn = XMLUtils::GetBoolAttribute("default-cutoff-mapping", element, style, shared, false);
    if (!builtIn && Bound(kCutoffCont) != -1)
        mCutoffMapping = RoleMapping(kCutoffCont);
    else if (!builtIn && Bound(kCutoff) != -1)
        mCutoffMapping = RoleMapping(kCutoff);
    else
        mCutoffMapping = DefaultCutoffMapping();
    mLineThickness = number("line-thickness", 4.0f);
    mPrettyAlphaAmount = number("pretty-alpha-amount", 0.4f);
    if (const auto colour = AColour::FindColourAttribute("alpha-color", element, style, shared))
        mAlphaColour.store(colour->getARGB());
}

bool IFilterScreen::RegisterSlotImpl(const std::string& name)
{
    if (name == "SetAlphaColor")
    {
        RegisterSlot(name, DeclarativeUI::e_void_string,
                     DeclarativeUI::SlotFunction<void(const std::string&)>([this](const std::string& text) {
                         mAlphaColour.store(AColour::TryParseHexColour(text).value_or(0x00FFFFFFu));
                         Repaint();
                     }));
        return true;
    }
    return SmartComponent::RegisterSlotImpl(name);
}

void IFilterScreen::UpdateViewFromModel(int index)
{
    bool dirty = mDirty.load();
    if (index == kCutoff || index == kResonance)
    {
        float v = RoleValue(index);
        MappingTools::PotardMapping& mapping = index == kCutoff ? mCutoffMapping : mResonanceMapping;
        const float value = mapping.GetValue(std::clamp(v, 0.0f, 1.0f));
        if (Store(index == kCutoff ? mCutoff : mResonance, value))
        {
            dirty = true;
            if (index == kResonance)
                mResonanceChanged.store(true);
        }
    }
    else if (index == kCutoffCont || index == kResonanceCont)
    {
        return;
    }
    else if (index >= kFirstOwnRole)
    {
        UpdateSpecificParam(index, dirty);
    }
    if (dirty)
    {
        mDirty.store(true);
        Repaint();
    }
}

void IFilterScreen::ResolveColours()
{
    const ADrawable& drawable = GetCurrentDrawable();
    mCurveColour.store(drawable.GetForeground().GetColour().getARGB());
    mZeroColour.store(drawable.GetBackground().GetColour().getARGB());
    Repaint();
}

void IFilterScreen::mouseEnter(const juce::MouseEvent& event)
{
    SmartComponent::mouseEnter(event);
    ResolveColours();
}

void IFilterScreen::mouseExit(const juce::MouseEvent& event)
{
    SmartComponent::mouseExit(event);
    ResolveColours();
}

void IFilterScreen::enablementChanged()
{
    SmartComponent::enablementChanged();
    ResolveColours();
}

void IFilterScreen::UpdateAfterChildrenLoading()
{
    ResolveColours();
    // Every bound role is read once, so that the model's own values are
    // right before their first change.
    for (std::size_t role = 0; role < GetParamCount(); ++role)
        if (GetRoleParamId(role) != -1)
            UpdateViewFromModel(static_cast<int>(role));
}

void IFilterScreen::resized()
{
    SmartComponent::resized();
    LayoutChildren();
}

void IFilterScreen::LayoutChildren()
{
    mGridWidth.store(std::max(0, getWidth()));
    mDirty.store(true);
    Repaint();
}

void IFilterScreen::BuildGrid(std::size_t count)
{
    mFrequencies.resize(count);
    for (std::size_t i = 0; i < count; ++i)
    {
        const float t = std::clamp(static_cast<float>(i) / static_cast<float>(count), 0.0f, 1.0f);
        const float f = std::exp2((mLogFreqMin + t * mLogFreqSpan) * 3.321928f);
        mFrequencies[i] = std::clamp(f, mFreqMin, mFreqMax);
    }
}

void IFilterScreen::RebuildGeometry(int width, int height, float scale)
{
    const auto count = static_cast<std::size_t>(2 * std::max(0, width));
    const bool resized = count != mFrequencies.size() || height != mBuiltHeight || scale != mBuiltScale;
    if (count != mFrequencies.size())
        BuildGrid(count);
    if (!mDirty.exchange(false) && !resized && !mStrip.empty())
        return;
    mBuiltHeight = height;
    mBuiltScale = scale;
    const auto H = static_cast<float>(height);
    mValues.assign(mFrequencies.size(), 0.0f);
    ComputeResponse(mFrequencies, mValues);
    if (mAdaptiveYAxis && mResonanceChanged.load() && !mValues.empty())
    {
        float peak = -FLT_MAX;
        for (const float v : mValues)
            if (v == v)
                peak = std::max(peak, v);
        const float top = std::max(peak + 3.0f, mAdaptiveTop);
        const float bottom = mDbMapping.GetMinimum();
        if (top > bottom)
            mDbMapping = LinearMapping(bottom, top);
    }
    mResonanceChanged.store(false);
    const MappingTools::PotardMapping& axis = mShowPhase ? mPhaseMapping : mDbMapping;
    mPoints.resize(mValues.size());
    for (std::size_t i = 0; i < mValues.size(); ++i)
        mPoints[i] = {static_cast<float>(i), AxisY(axis, mValues[i], H)};
    mStrip.clear();
    mGlowStrip.clear();
    OpenGLGraphicalUtility::PathToVertices(mPoints, mStrip, mLineThickness * scale);
    if (mDrawGlow)
        OpenGLGraphicalUtility::PathToVertices(mPoints, mGlowStrip, 3.0f * mLineThickness * scale);
    mFillPolygon.clear();
    for (const juce::Point<float>& p : mPoints)
        OpenGLGraphicalUtility::AddVertex(mFillPolygon, p);
    if (!mPoints.empty())
    {
        OpenGLGraphicalUtility::AddVertex(mFillPolygon, {static_cast<float>(2 * width), 0.0f});
        OpenGLGraphicalUtility::AddVertex(mFillPolygon, {0.0f, 0.0f});
        OpenGLGraphicalUtility::AddVertex(mFillPolygon, {0.0f, mPoints.front().y});
    }
}

std::vector<float> IFilterScreen::Evaluate(const std::vector<float>& frequencies)
{
    std::vector<float> values(frequencies.size(), 0.0f);
    ComputeResponse(frequencies, values);
    return values;
}

void IFilterScreen::RenderOpenGLWithinParentContext()
{
    if (GetRenderingContext() == nullptr)
        return;
    const int width = mGridWidth.load();
    const float scale = GetRenderScale();
    RebuildGeometry(width, getHeight(), scale);
    Draw(static_cast<float>(2 * width), static_cast<float>(getHeight()), scale);
}

void IFilterScreen::Draw(float W, float H, float scale)
{
    using namespace juce::gl;
    if (W <= 0.0f || H <= 0.0f)
        return;
    const juce::Colour curve(mCurveColour.load());
    const juce::Colour zero(mZeroColour.load());
    OpenGLGraphicalUtility::SetPixelProjection(W, H);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

    const float y0 = H * std::clamp(mDbMapping.GetPosition(0.0f), 0.0f, 1.0f);
    OpenGLGraphicalUtility::FillRectangle({0.0f, y0 - 1.0f, W, 1.0f}, zero);

    const std::uint32_t alpha = mAlphaColour.load();
    const juce::Colour fill = alpha == 0x00FFFFFFu ? curve : juce::Colour(alpha);
    // The cover quad's values travel as one reference, which the function
    // object keeps without allocating.
    const struct
    {
        juce::Colour mFill;
        float mW, mH, mTop;
    } cover{fill, W, H, std::round(std::clamp(mPrettyAlphaAmount, 0.0f, 1.0f) * 255.0f) / 255.0f};
    OpenGLGraphicalUtility::FillStencil(
        mFillPolygon.data(), static_cast<int>(mFillPolygon.size() / 2), 0, 0,
        [&cover] {
            glBegin(GL_QUADS);
            OpenGLGraphicalUtility::SetColour(cover.mFill.withAlpha(0.0f));
            glVertex2f(0.0f, 0.15f * cover.mH);
            glVertex2f(cover.mW, 0.15f * cover.mH);
            OpenGLGraphicalUtility::SetColour(cover.mFill.withAlpha(cover.mTop));
            glVertex2f(cover.mW, cover.mH);
            glVertex2f(0.0f, cover.mH);
            glEnd();
        },
        GL_TRIANGLE_FAN);

    const auto strip = &IFilterScreen::DrawStrip;
    if (mDrawGlow && !mGlowStrip.empty())
        mGlowBlur.Apply(GetRenderingContext(), {0.0f, 0.0f, W, H}, [&] {
            OpenGLGraphicalUtility::SetPixelProjection(W, H);
            strip(mGlowStrip, curve);
        });
    OpenGLGraphicalUtility::SetPixelProjection(W, H);
    strip(mStrip, curve);
    // The stroke's edges fade out over a pixel on either side, so that a
    // gently sloping curve reads as a line, not as a row of steps.
    if (mPoints.size() >= 3)
    {
        const float edge = 0.5f * mLineThickness * scale + scale;
        for (const float side : {edge, -edge})
            OpenGLGraphicalUtility::DrawPolylineFeather(mPoints, curve, curve.withAlpha(0.0f), side);
    }
    if (mDrawShadows)
        OpenGLGraphicalUtility::DrawEdgeShade(W, H, 60.0f * scale, 30.0f * scale, 0.6f);
    OpenGLGraphicalUtility::CheckGLError(__FILE__, __LINE__);
}

void IFilterScreen::OnOpenGLContextClosing()
{
    SmartComponent::OnOpenGLContextClosing();
    mGlowBlur.ReleaseFrameBuffers();
}

void IFilterScreen::DrawStrip(const std::vector<float>& vertices, juce::Colour colour)
{
    OpenGLGraphicalUtility::DrawStrip(vertices, colour);
}

std::optional<AxisLockedDrag::Step> AxisLockedDrag::Move(juce::Point<int> at)
{
    int bias = 0;
    if (mHorizontal)
        bias = -1;
    else if (mVertical)
        bias = 2;
    else if (std::abs(at.x - mLastMouse.x) > kDeadZoneX)
    {
        bias = -1;
        mLastMouse = at;
    }
    else if (std::abs(at.y - mLastMouse.y) >= kDeadZoneY)
    {
        bias = 2;
        mLastMouse = at;
    }
    else
    {
        return std::nullopt;
    }
    const int dx = at.x - mLastMouse.x;
    const int dy = mLastMouse.y - at.y;
    mHorizontal = std::abs(dx) >= std::abs(dy) + bias;
    mVertical = !mHorizontal;
    mLastMouse = at;
    return Step{mHorizontal, mHorizontal ? dx : dy};
}

void IFilterScreen::mouseDown(const juce::MouseEvent& event)
{
    mDrag.mLastMouse = event.getPosition();
    mGesture.Begin(GetParamCount());
    event.source.enableUnboundedMouseMovement(true, false);
}

void IFilterScreen::WriteDrag(int role, float pixels)
{
    if (role < 0)
        return;
    const float value = std::clamp(RoleValue(role) + pixels / kPixelsForRange, 0.0f, 1.0f);
    mGesture.WriteHeld(static_cast<std::size_t>(role), value);
}

void IFilterScreen::mouseDrag(const juce::MouseEvent& event)
{
    const std::optional<AxisLockedDrag::Step> step = mDrag.Move(event.getPosition());
    if (!step)
        return;
    WriteDrag(step->mHorizontal ? GetHorizontalDragParam() : GetVerticalDragParam(), static_cast<float>(step->mPixels));
}

void IFilterScreen::mouseUp(const juce::MouseEvent& event)
{
    mDrag.Forget();
    mGesture.End();
    event.source.enableUnboundedMouseMovement(false, false);
}
} // namespace Quilvane::JuceQuilvaneLib
