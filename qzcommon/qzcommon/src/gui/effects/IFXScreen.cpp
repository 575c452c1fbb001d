#include "qzcommon/src/gui/effects/IFXScreen.h"

#include "DeclarativeUI/GuardedCall.h"
#include "DeclarativeUI/SignalType.h"
#include "Utils/AColour.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"
#include "graphics/OpenGLGraphicalUtility.h"
#include "graphics/QuilvaneContext.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace Quilvane::JuceQuilvaneLib::QzCommon
{
namespace gl = juce::gl;

IFXScreen::IFXScreen(const std::string& name, const std::vector<std::string>& roles,
                     DeclarativeUI::IParameterControllerGenerator* generator,
                     const DeclarativeUI::ParametersAttributes& declared)
    : SmartComponent(name), IViewControlledWithParamList(generator, declared, roles, this)
{
    mRendersWithOpenGL = true;
}

IFXScreen::~IFXScreen() = default;

void IFXScreen::OnOpenGLContextClosing()
{
    mPicture.Release();
    SmartComponent::OnOpenGLContextClosing();
}

bool IFXScreen::RegisterSlotImpl(const std::string& name)
{
    if (name != "SetAlphaColor")
        return SmartComponent::RegisterSlotImpl(name);
    RegisterSlot(name, DeclarativeUI::e_void_string,
                 DeclarativeUI::SlotFunction<void(const std::string&)>(
                     [this](const std::string& text) { SetAlphaColour(text); }));
    return true;
}

void IFXScreen::SetAlphaColour(const std::string& text)
{
    mState.mAlphaColour = AColour::TryParseHexColour(text).value_or(kNoAlphaColour);
    Publish(false);
}

void IFXScreen::LoadSpecificAttributes(const rapidxml::xml_node<>* element, const rapidxml::xml_node<>* style,
                                       DeclarativeUI::SShared& shared)
{
    SetScreenAttributes(element, style, shared);
}

void IFXScreen::SetScreenAttributes(const rapidxml::xml_node<>* element, const rapidxml::xml_node<>* style,
                                    DeclarativeUI::SShared& shared)
{
    constexpr float kLargest = std::numeric_limits<float>::max();
    if (auto x = XMLUtils::GetOptionalFloatAttributeMax("padding-x-ratio", element, style, shared, kLargest))
        mPaddingRatio.x = *x;
    if (auto y = XMLUtils::GetOptionalFloatAttributeMax("padding-y-ratio", element, style, shared, kLargest))
        mPaddingRatio.y = *y;
    if (auto colour = AColour::FindColourAttribute("alpha-color", element, style, shared))
        mState.mAlphaColour = colour->getARGB();
}

void IFXScreen::UpdateAfterChildrenLoading()
{
    SmartComponent::UpdateAfterChildrenLoading();
    for (std::size_t role = 0; role < GetParamCount(); ++role)
        if (GetParamController(role) != nullptr)
            UpdateViewFromModel(static_cast<int>(role));
    Publish(false);
}

void IFXScreen::InitAfterAllGUILoaded(DeclarativeUI::SShared& shared)
{
    SmartComponent::InitAfterAllGUILoaded(shared);
    Publish(false);
}

// ---------------------------------------------------------------- values

bool IFXScreen::StoreValue(std::size_t slot, float value, bool geometry)
{
    if (slot >= mState.mValues.size() || mState.mValues[slot] == value)
        return false;
    mState.mValues[slot] = value;
    Publish(geometry);
    return true;
}

void IFXScreen::ReadFloatAttribute(const char* attribute, std::size_t slot, const rapidxml::xml_node<>* element,
                                   const rapidxml::xml_node<>* style, DeclarativeUI::SShared& shared, bool geometry)
{
    if (auto value = XMLUtils::GetOptionalFloatAttributeMax(attribute, element, style, shared,
                                                            std::numeric_limits<float>::max()))
        StoreValue(slot, *value, geometry);
}

void IFXScreen::Publish(bool geometry)
{
    if (geometry)
        ++mState.mGeometrySerial;
    ++mState.mPictureSerial;
    mState.mForeground = GetDrawable().GetForeground().GetColour().getARGB();
    mState.mBackground = GetDrawable().GetBackground().GetColour().getARGB();
    mPublished.Back() = mState;
    mPublished.Publish();
    RequestOpenGLRepaint();
}

bool IFXScreen::ReadRole(std::size_t role, float& value) const
{
    const DeclarativeUI::IParameterController* controller = GetParamController(role);
    if (controller == nullptr)
        return false;
    value = controller->GetNormalizedValue();
    return true;
}

float IFXScreen::MapThrough(std::size_t mappingRole, float normalised) const
{
    const DeclarativeUI::IParameterController* controller = GetParamController(mappingRole);
    if (controller == nullptr)
        return normalised;
    const MappingTools::PotardMapping mapping = controller->GetMapping();
    float position = std::clamp(normalised, 0.0f, 1.0f);
    if (mapping.IsInverted())
        position = 1.0f - position;
    return mapping.GetValue(position);
}

bool IFXScreen::RoleHasId(std::size_t role, int paramId) const
{
    return role < GetParamCount() && GetRoleParamId(role) == paramId && paramId != -1;
}

// ---------------------------------------------------------------- layout

juce::Point<float> IFXScreen::ComputePadding(float width, float height) const
{
    return {width * mPaddingRatio.x, height * mPaddingRatio.y};
}

juce::Point<float> IFXScreen::ComputeInnerSize(float width, float height, juce::Point<float> padding) const
{
    return {width - 2.0f * padding.x, height - 2.0f * padding.y};
}

void IFXScreen::LayoutChildren()
{
    SmartComponent::LayoutChildren();
    UpdateLayout();
}

void IFXScreen::resized()
{
    SmartComponent::resized();
    UpdateLayout();
}

void IFXScreen::UpdateLayout()
{
    const auto width = static_cast<float>(getWidth());
    const auto height = static_cast<float>(getHeight());
    const juce::Point<float> padding = ComputePadding(width, height);
    const juce::Point<float> inner = ComputeInnerSize(width, height, padding);
    mState.mWidth = width;
    mState.mHeight = height;
    mState.mPaddingX = padding.x;
    mState.mPaddingY = padding.y;
    mState.mInnerWidth = inner.x;
    mState.mInnerHeight = inner.y;
    mState.mScale = GetRenderScale();
    Publish(true);
}

// ---------------------------------------------------------------- drawing

juce::Colour IFXScreen::FillColour(const ScreenState& state)
{
    return juce::Colour(state.mAlphaColour == kNoAlphaColour ? state.mForeground : state.mAlphaColour);
}

void IFXScreen::StripAlong(const std::vector<float>& points, float width, std::vector<float>& strip)
{
    OpenGLGraphicalUtility::Points polyline;
    polyline.reserve(points.size() / 2);
    for (std::size_t i = 0; i + 1 < points.size(); i += 2)
        polyline.emplace_back(points[i], points[i + 1]);
    strip.clear();
    if (polyline.size() >= 2)
        OpenGLGraphicalUtility::PathToVertices(polyline, strip, width);
}

void IFXScreen::CloseAlongCentre(const std::vector<float>& points, float right, float left, const ScreenState& state,
                                 std::vector<float>& polygon)
{
    polygon.clear();
    if (points.size() < 2)
        return;
    const float c = Centre(state);
    polygon = points;
    polygon.insert(polygon.end(), {right, c, left, c, left, points[1]});
}

void IFXScreen::DrawCentreLine(const ScreenState& state)
{
    const float c = Centre(state);
    gl::glRectf(0.0f, c - 1.0f, 2.0f * state.mPaddingX + state.mInnerWidth, c);
}

void IFXScreen::DrawCentreShade(const ScreenState& state, float pretty)
{
    if (pretty <= 0.0f)
        return;
    const juce::Colour colour = FillColour(state);
    const float a = std::round(std::clamp(pretty, 0.0f, 1.0f) * 255.0f) / 255.0f;
    const float r = colour.getFloatRed(), g = colour.getFloatGreen(), b = colour.getFloatBlue();
    const float py = state.mPaddingY, c = Centre(state), top = py + state.mInnerHeight, w = state.mWidth;
    gl::glBegin(gl::GL_QUAD_STRIP);
    gl::glColor4f(r, g, b, a);
    gl::glVertex2f(0.0f, py);
    gl::glVertex2f(w, 0.0f);
    gl::glColor4f(r, g, b, 0.0f);
    gl::glVertex2f(0.0f, c);
    gl::glVertex2f(w, c);
    gl::glColor4f(r, g, b, a);
    gl::glVertex2f(0.0f, top);
    gl::glVertex2f(w, top);
    gl::glEnd();
}

void IFXScreen::DrawOutline(const ScreenState& state)
{
    DrawOutlineIn(juce::Colour(state.mForeground));
}

void IFXScreen::DrawOutlineIn(juce::Colour colour)
{
    if (mOutlineStrip.size() < 6)
        return;
    OpenGLGraphicalUtility::SetColour(colour);
    gl::glEnableClientState(gl::GL_VERTEX_ARRAY);
    gl::glVertexPointer(2, gl::GL_FLOAT, 0, mOutlineStrip.data());
    gl::glDrawArrays(gl::GL_TRIANGLE_STRIP, 0, static_cast<GLsizei>(mOutlineStrip.size() / 2));
    gl::glDisableClientState(gl::GL_VERTEX_ARRAY);
}

void IFXScreen::RenderOpenGLWithinParentContext()
{
    if (GetRenderingContext() == nullptr)
        return;
    DrawFrame(mPublished.Latest());
}

void IFXScreen::DrawFrame(const ScreenState& state)
{
    if (state.mGeometrySerial != mBuiltSerial)
    {
        RebuildGeometry(state);
        mBuiltSerial = state.mGeometrySerial;
        ++mRebuilds;
    }
    if (state.mWidth <= 0.0f || state.mHeight <= 0.0f)
        return;
    // While the picture is kept the screen fills its own background (the
    // views' pass then does not): the copy covers the whole viewport.
    if (DrawsWithBackgroundColour())
    {
        static const std::string kDefault = "common/Default";
        GetRenderingContext()->UseShaderProgram(kDefault);
        const juce::Colour background = GetCurrentDrawable().GetBackground().GetColour();
        if (DrawKeptPicture(state, background))
            return;
        FillViewport(background);
    }
    DrawPicture(state);
}

bool IFXScreen::DrawsWithBackgroundColour() const
{
    return mKeepsPicture.load() && !mPicture.HasFailed() && GetCurrentDrawable().GetBackground().GetColour().isOpaque();
}

void IFXScreen::FillViewport(juce::Colour colour)
{
    KeptPicture::FillViewport(colour);
}

void IFXScreen::DrawPicture(const ScreenState& state)
{
    OpenGLGraphicalUtility::SetPixelProjection(state.mWidth, state.mHeight);
    gl::glEnable(gl::GL_BLEND);
    gl::glBlendFunc(gl::GL_SRC_ALPHA, gl::GL_ONE_MINUS_SRC_ALPHA);
    OpenGLGraphicalUtility::SetColour(juce::Colour(state.mBackground));
    DrawUnderlay(state);
    if (!mFillPolygon.empty())
        OpenGLGraphicalUtility::FillStencil(
            mFillPolygon.data(), static_cast<int>(mFillPolygon.size() / 2), 0, 0,
            [this, &state] { DrawFillCover(state); }, gl::GL_TRIANGLE_FAN);
    DrawOverlay(state);
    OpenGLGraphicalUtility::CheckGLError("qzcommon/qzcommon/src/gui/effects/IFXScreen", __LINE__);
}

bool IFXScreen::DrawKeptPicture(const ScreenState& state, juce::Colour background)
{
    return mPicture.Show(state.mPictureSerial, background, [this, &state] { DrawPicture(state); });
}

// ---------------------------------------------------------------- mouse

void IFXScreen::mouseDown(const juce::MouseEvent& event)
{
    BeginDragAt(event.getMouseDownPosition());
    event.source.enableUnboundedMouseMovement(true, false);
}

void IFXScreen::mouseDrag(const juce::MouseEvent& event)
{
    DragTo(event.getPosition());
}

void IFXScreen::mouseUp(const juce::MouseEvent& event)
{
    EndDrag();
    event.source.enableUnboundedMouseMovement(false, false);
}

void IFXScreen::BeginDragAt(juce::Point<int> position)
{
    mLastDragPoint = position;
    mDragHorizontal = false;
    mDragVertical = false;
}

void IFXScreen::EndDrag()
{
    mDragHorizontal = false;
    mDragVertical = false;
    for (const int role : mOpenEdits)
        if (DeclarativeUI::IParameterController* controller = GetParamController(static_cast<std::size_t>(role)))
            controller->EndEdit();
    mOpenEdits.clear();
}

void IFXScreen::DragTo(juce::Point<int> position)
{
    int bias = 0;
    if (mDragHorizontal)
        bias = -1;
    else if (mDragVertical)
        bias = 2;
    else
    {
        // The dead zone: the move that leaves it only fixes the axis.
        if (std::abs(position.x - mLastDragPoint.x) > kDeadZoneX)
            bias = -1;
        else if (std::abs(position.y - mLastDragPoint.y) >= kDeadZoneY)
            bias = 2;
        else
            return;
        mLastDragPoint = position;
    }
    const int dx = position.x - mLastDragPoint.x;
    const int dy = mLastDragPoint.y - position.y;
    mDragHorizontal = std::abs(dx) >= std::abs(dy) + bias;
    mDragVertical = !mDragHorizontal;
    const int role = mDragHorizontal ? GetHorizontalDragParamIndex() : GetVerticalDragParamIndex();
    if (role < 0 || static_cast<std::size_t>(role) >= GetParamCount() ||
        GetParamController(static_cast<std::size_t>(role)) == nullptr)
        return;
    EditRole(role, static_cast<float>(mDragHorizontal ? dx : dy));
    mLastDragPoint = position;
}

void IFXScreen::EditRole(int role, float step)
{
    DeclarativeUI::IParameterController* controller = GetParamController(static_cast<std::size_t>(role));
    if (step == 0.0f)
        return;
    const float value = std::clamp(controller->GetNormalizedValue() + step / kDragSpan, 0.0f, 1.0f);
    if (std::find(mOpenEdits.begin(), mOpenEdits.end(), role) == mOpenEdits.end())
    {
        controller->BeginEdit();
        mOpenEdits.push_back(role);
    }
    controller->PerformEdit(value);
    // The host does not report the screen's own edits back: every role bound
    // to the edited parameter shows the new value now.
    const int id = GetRoleParamId(static_cast<std::size_t>(role));
    for (std::size_t other = 0; other < GetParamCount(); ++other)
        if (RoleHasId(other, id))
            DeclarativeUI::RunGuarded("effect screen drag",
                                      [this, other] { UpdateViewFromModel(static_cast<int>(other)); });
}
} // namespace Quilvane::JuceQuilvaneLib::QzCommon
