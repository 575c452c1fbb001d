#include "qzcommon/src/gui/wavetable/WTFrameVisualizer.h"

#include "DeclarativeUI/IParameterController.h"
#include "Utils/AttributesMap.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"
#include "graphics/OpenGLGraphicalUtility.h"
#include "graphics/QuilvaneContext.h"

#include "CException.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Quilvane::JuceQuilvaneLib::QzCommon
{
namespace gl = juce::gl;

namespace
{
const char* const kFillModes[] = {"none", "plain", "gradient"};
}

const std::string WTFrameVisualizer::kTag = "wt-frame-visualizer";

const std::vector<std::string>& WTFrameVisualizer::Roles()
{
    static const std::vector<std::string> roles = {"wt-pos", "wt-pos-cont", "morph"};
    return roles;
}

std::unique_ptr<DeclarativeUI::SmartComponent> WTFrameVisualizer::Create(const rapidxml::xml_node<>* element,
                                                                         const std::string& name,
                                                                         DeclarativeUI::MultiSampleMemory* memory,
                                                                         DeclarativeUI::SShared& shared)
{
    const DeclarativeUI::ParametersAttributes declared =
        DeclarativeUI::AddMultipleParameterNodes(element, name, shared, "param");
    const std::int64_t slot = DeclarativeUI::MultiSampleMemory::RegisterListenerFromXml(element, shared);
    return std::make_unique<WTFrameVisualizer>(name, shared.mParamGenerator, declared, memory, slot);
}

WTFrameVisualizer::WTFrameVisualizer(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                                     const DeclarativeUI::ParametersAttributes& declared,
                                     DeclarativeUI::MultiSampleMemory* memory, std::int64_t slot)
    : SmartComponent(name), IViewControlledWithParamList(generator, declared, Roles(), this), Listener(memory, slot)
{
    mRendersWithOpenGL = true;
    mCurveColour.mNormal = juce::Colour(0xFFFFFFFFu);
    mFillColour.mNormal = juce::Colour(0xFFFFFFFFu);
}

WTFrameVisualizer::~WTFrameVisualizer() = default;

void WTFrameVisualizer::OnOpenGLContextClosing()
{
    mPicture.Release();
    SmartComponent::OnOpenGLContextClosing();
}

// ---------------------------------------------------------------- pure functions

std::vector<float> WTFrameVisualizer::Resample(const float* frame, std::size_t points)
{
    std::vector<float> out(points);
    if (points == 0)
        return out;
    const float step = static_cast<float>(kFrameSize) / static_cast<float>(points);
    const auto at = [frame](long index) {
        return index < 0 || index >= static_cast<long>(kFrameSize) ? 0.0f : frame[index];
    };
    float p = 0.0f;
    for (float& value : out)
    {
        const auto k = static_cast<long>(std::floor(p));
        const float t = p - static_cast<float>(k);
        const float ym1 = at(k - 1), y0 = at(k), y1 = at(k + 1), y2 = at(k + 2);
        const float d = y1 - y0, e = y2 - ym1;
        const float c5 = 3.0f * d + ym1 - y2;
        const float c4 = -7.5f * d + 2.5f * e;
        const float c3 = 4.5f * d - 1.5f * e;
        const float c2 = 0.5f * (y1 + ym1) - y0;
        const float c1 = 0.5f * (y1 - ym1);
        value = ((((c5 * t + c4) * t + c3) * t + c2) * t + c1) * t + y0;
        p += step;
    }
    return out;
}

std::size_t WTFrameVisualizer::FrameIndex(float position, std::size_t frameCount)
{
    if (frameCount == 0 || frameCount > 2147483646u)
        return 0;
    const float scaled = std::trunc(position * static_cast<float>(frameCount + 1));
    const auto k = static_cast<std::size_t>(std::clamp(scaled, 0.0f, static_cast<float>(frameCount)));
    return std::min(frameCount - 1, k);
}

std::vector<float> WTFrameVisualizer::XPositions(std::size_t points)
{
    std::vector<float> xs(points);
    if (points == 0)
        return xs;
    const float step = points > 1 ? 1.0f / static_cast<float>(points - 1) : 0.0f;
    float x = 0.0f;
    for (float& entry : xs)
    {
        entry = std::min(x, 1.0f);
        x += step;
    }
    return xs;
}

void WTFrameVisualizer::CurveValues(const Frames& frames, std::size_t frameCount, float position, bool morph,
                                    const std::vector<float>& xs, std::vector<float>& values)
{
    const std::size_t n = xs.size();
    if (frameCount == 0 || frames.size() < frameCount || n == 0)
    {
        values.clear();
        return;
    }
    const float u = static_cast<float>(frameCount - 1) * position;
    std::size_t k = 0;
    float f = 0.0f;
    if (morph)
    {
        const float whole = std::trunc(std::max(u, 0.0f));
        k = std::min(static_cast<std::size_t>(whole), frameCount - 1);
        f = k + 1 < frameCount ? u - static_cast<float>(k) : 0.0f;
    }
    else
        k = FrameIndex(position, frameCount);
    const bool blend = f != 0.0f;
    const std::vector<float>& a = frames[k];
    const std::vector<float>& b = frames[blend ? k + 1 : k];
    if (a.size() != n || b.size() != n)
    {
        values.clear();
        return;
    }
    const float weight = static_cast<float>(k + 1) - u;
    values.resize(n);
    for (std::size_t i = 0; i < n; ++i)
    {
        const float s = static_cast<float>(n - 1) * xs[i];
        const auto j = std::min(static_cast<std::size_t>(std::floor(s)), n - 1);
        const float r = s - static_cast<float>(j);
        const std::size_t next = (j + 1) % n;
        float v = 0.0f;
        if (!blend)
        {
            v = a[j];
            if (r > 0.0f)
                v += (a[next] - v) * r;
        }
        else
        {
            v = a[j] * weight + b[j] * f;
            if (r > 0.0f)
                v += (b[next] * f - v + a[next] * weight) * r;
        }
        values[i] = v;
    }
}

void WTFrameVisualizer::BuildVertices(const State& state, const std::vector<float>& xs, std::vector<float>& values,
                                      std::vector<float>& curve, std::vector<float>& fill)
{
    curve.clear();
    fill.clear();
    if (state.mFrames == nullptr || state.mFrameCount == 0)
        return;
    CurveValues(*state.mFrames, state.mFrameCount, state.mPosition, state.mMorph, xs, values);
    if (values.size() < 2)
        return;
    const float lineWidth = state.mScale * state.mThickness;
    const float xOffset = lineWidth / 2.0f;
    const float middle = state.mHeight / 2.0f;
    const float yScale = (state.mHeight - lineWidth) / 2.0f;
    OpenGLGraphicalUtility::Points points;
    points.reserve(values.size());
    for (std::size_t i = 0; i < values.size(); ++i)
        points.emplace_back(static_cast<float>(i) + xOffset, values[i] * yScale + middle);
    OpenGLGraphicalUtility::PathToVertices(points, curve, lineWidth);
    const float base = state.mUnipolar ? 0.0f : middle;
    fill.reserve(2 * points.size() + 6);
    for (const juce::Point<float>& p : points)
        fill.insert(fill.end(), {p.x, p.y});
    fill.insert(fill.end(), {points.back().x, base, xOffset, base, xOffset, points.front().y});
}

// ---------------------------------------------------------------- building and values

void WTFrameVisualizer::LoadSpecificAttributes(const rapidxml::xml_node<>* element, const rapidxml::xml_node<>* style,
                                               DeclarativeUI::SShared& shared)
{
    ComponentFXStack::ParseStateVariants(mCurveColour, "curve-color", element, style, shared, this);
    if (auto thickness = XMLUtils::GetOptionalFloatAttributeMax("curve-thickness", element, style, shared,
                                                                std::numeric_limits<float>::max()))
        mState.mThickness = *thickness;
    // The fill is the curve's colour at 30 % of its opacity unless given.
    const float alpha = std::nearbyint(static_cast<float>(mCurveColour.mNormal.getAlpha()) * 0.3f);
    mFillColour.mNormal = mCurveColour.mNormal.withAlpha(static_cast<juce::uint8>(std::min(alpha, 255.0f)));
    ComponentFXStack::ParseStateVariants(mFillColour, "fill-color", element, style, shared, this);
    mState.mUnipolar = XMLUtils::GetBoolAttribute("unipolar-fill", element, style, shared, mState.mUnipolar);
    const std::string mode = XMLUtils::GetExpandedAttribute(element, "fill-mode", shared, "", style);
    if (!mode.empty())
    {
        const auto found = std::find(std::begin(kFillModes), std::end(kFillModes), mode);
        if (found == std::end(kFillModes))
            QUILVANE_THROW("WTFrameVisualizer : invalid fill-mode " + mode);
        mState.mFillMode = static_cast<FillMode>(found - std::begin(kFillModes));
    }
    if (GetRoleParamId(kMorph) == DeclarativeUI::kNoParamId)
        mState.mMorph = XMLUtils::GetBoolAttribute("morph", element, style, shared, mState.mMorph);
    Publish(true);
}

void WTFrameVisualizer::UpdateAfterChildrenLoading()
{
    SmartComponent::UpdateAfterChildrenLoading();
    for (const std::size_t role : {kPosition, kMorph})
        if (GetParamController(role) != nullptr)
            UpdateViewFromModel(static_cast<int>(role));
    ReloadFrames();
}

void WTFrameVisualizer::UpdateViewFromModel(int index)
{
    bool moved = false;
    if (index == static_cast<int>(kPosition))
    {
        const float position = GetRoleValue(kPosition);
        moved = position != mState.mPosition;
        mState.mPosition = position;
    }
    else if (index == static_cast<int>(kMorph))
    {
        const bool morph = GetRoleValue(kMorph) > 0.5f;
        moved = morph != mState.mMorph;
        mState.mMorph = morph;
    }
    if (moved)
        Publish(true);
}

void WTFrameVisualizer::OnSampleChanged(std::int64_t)
{
    ReloadFrames();
}

void WTFrameVisualizer::ReloadFrames()
{
    if (mMemory == nullptr)
        return;
    const DeclarativeUI::MultiSampleMemory::SampleData* sample = mMemory->GetSample(mSlot);
    if (sample == nullptr || sample->channels == 0)
    {
        // An emptied slot shows no curve.
        if (mState.mFrames == nullptr && mState.mFrameCount == 0)
            return;
        mState.mFrames = nullptr;
        mState.mFrameCount = 0;
        Publish(true);
        return;
    }
    // The slot holds the table's frames one after the other.
    const std::size_t frameCount = sample->left.size() / kFrameSize;
    auto frames = std::make_shared<Frames>();
    frames->reserve(frameCount);
    for (std::size_t i = 0; i < frameCount; ++i)
        frames->push_back(Resample(sample->left.data() + i * kFrameSize, mState.mPointCount));
    mState.mFrames = std::move(frames);
    mState.mFrameCount = frameCount;
    Publish(true);
}

void WTFrameVisualizer::LayoutChildren()
{
    SmartComponent::LayoutChildren();
    mState.mWidth = static_cast<float>(getWidth());
    mState.mHeight = static_cast<float>(getHeight());
    mState.mScale = GetRenderScale();
    const float room = mState.mWidth - mState.mScale * mState.mThickness;
    mState.mPointCount = room > 0.0f ? static_cast<std::size_t>(room) : 0;
    ReloadFrames();
    Publish(true);
}

const DeclarativeUI::AttributesMap& WTFrameVisualizer::GetAttributesMap() const
{
    static const DeclarativeUI::AttributesMap map = [this] {
        using Kind = DeclarativeUI::AttributesMap::Kind;
        using Value = DeclarativeUI::AttributeValue;
        DeclarativeUI::AttributesMap built(kTag);
        SmartComponent::GetAttributesMap().ForEachEntry(
            [&](const std::string& name, const auto& entry) { built.GetOrAddEntry(name) = entry; });
        // A setter stores a changed value and shows it.
        const auto colour = [&](const char* name, ComponentFXStack::StateColour WTFrameVisualizer::*member) {
            built.Define<WTFrameVisualizer>(
                name, Kind::kColour, Value(Value::Colour{0xFFFFFFFFu}),
                [member](const WTFrameVisualizer& v) { return Value::Colour{(v.*member).mNormal.getARGB()}; },
                [member](WTFrameVisualizer& v, const Value& value) {
                    const juce::Colour given(value.ToColour());
                    if ((v.*member).mNormal == given)
                        return;
                    (v.*member).mNormal = given;
                    v.Publish(false);
                });
        };
        colour("curve-color", &WTFrameVisualizer::mCurveColour);
        colour("fill-color", &WTFrameVisualizer::mFillColour);
        built.Define<WTFrameVisualizer>(
            "curve-thickness", Kind::kFloat, Value(3.0f),
            [](const WTFrameVisualizer& v) { return v.mState.mThickness; },
            [](WTFrameVisualizer& v, const Value& value) {
                if (v.mState.mThickness == value.ToFloat())
                    return;
                v.mState.mThickness = value.ToFloat();
                // The line's width decides the points per frame.
                v.LayoutChildren();
            });
        built.Define<WTFrameVisualizer>(
            "fill-mode", Kind::kText, Value(std::string(kFillModes[2])),
            [](const WTFrameVisualizer& v) { return std::string(kFillModes[static_cast<int>(v.mState.mFillMode)]); },
            [](WTFrameVisualizer& v, const Value& value) {
                const std::string text = value.ToString();
                const auto found = std::find(std::begin(kFillModes), std::end(kFillModes), text);
                const auto mode = static_cast<FillMode>(found - std::begin(kFillModes));
                if (found == std::end(kFillModes) || mode == v.mState.mFillMode)
                    return;
                v.mState.mFillMode = mode;
                v.Publish(false);
            });
        built.Define<WTFrameVisualizer>(
            "unipolar-fill", Kind::kBool, Value(false), [](const WTFrameVisualizer& v) { return v.mState.mUnipolar; },
            [](WTFrameVisualizer& v, const Value& value) {
                if (v.mState.mUnipolar == value.ToBool())
                    return;
                v.mState.mUnipolar = value.ToBool();
                v.Publish(true);
            });
        return built;
    }();
    return map;
}

juce::Colour WTFrameVisualizer::Resolve(const ComponentFXStack::StateColour& colour) const
{
    if (!isEnabled() && colour.mHasDisabled)
        return colour.mDisabled;
    if (isMouseOver(true) && colour.mHasHover)
        return colour.mHover;
    return colour.mNormal;
}

void WTFrameVisualizer::Publish(bool geometry)
{
    if (geometry)
        ++mState.mSerial;
    ++mState.mPictureSerial;
    mState.mCurveColour = Resolve(mCurveColour).getARGB();
    mState.mFillColour = Resolve(mFillColour).getARGB();
    mPublished.Back() = mState;
    mPublished.Publish();
    RequestOpenGLRepaint();
}

// ---------------------------------------------------------------- drawing

void WTFrameVisualizer::RenderOpenGLWithinParentContext()
{
    if (GetRenderingContext() == nullptr)
        return;
    const State& state = mPublished.Latest();
    if (state.mSerial != mBuiltSerial)
    {
        if (mXPositions.size() != state.mPointCount)
            mXPositions = XPositions(state.mPointCount);
        BuildVertices(state, mXPositions, mValues, mCurveVertices, mFillVertices);
        mBuiltSerial = state.mSerial;
    }
    // While the picture is kept the view fills its own background (the
    // views' pass then does not): the copy covers the whole viewport.
    if (DrawsWithBackgroundColour())
    {
        static const std::string kDefault = "common/Default";
        GetRenderingContext()->UseShaderProgram(kDefault);
        const juce::Colour background = GetCurrentDrawable().GetBackground().GetColour();
        if (mPicture.Show(state.mPictureSerial, background, [this, &state] { DrawPicture(state); }))
            return;
        KeptPicture::FillViewport(background);
    }
    DrawPicture(state);
}

bool WTFrameVisualizer::DrawsWithBackgroundColour() const
{
    return mKeepsPicture.load() && !mPicture.HasFailed() && GetCurrentDrawable().GetBackground().GetColour().isOpaque();
}

void WTFrameVisualizer::DrawPicture(const State& state)
{
    if (mCurveVertices.empty())
        return;
    OpenGLGraphicalUtility::SetPixelProjection(state.mWidth, state.mHeight);
    gl::glEnable(gl::GL_BLEND);
    gl::glBlendFunc(gl::GL_SRC_ALPHA, gl::GL_ONE_MINUS_SRC_ALPHA);
    if (state.mFillMode != FillMode::kNone && juce::Colour(state.mFillColour).getAlpha() >= 1 && !mFillVertices.empty())
        OpenGLGraphicalUtility::FillStencil(
            mFillVertices.data(), static_cast<int>(mFillVertices.size() / 2), 0, 0, [this, &state] { DrawFill(state); },
            gl::GL_TRIANGLE_FAN);
    OpenGLGraphicalUtility::DrawStrip(mCurveVertices, juce::Colour(state.mCurveColour));
    OpenGLGraphicalUtility::CheckGLError("qzcommon/qzcommon/src/gui/wavetable/WTFrameVisualizer", __LINE__);
}

void WTFrameVisualizer::DrawFill(const State& state)
{
    const juce::Colour colour(state.mFillColour);
    const float w = state.mWidth, h = state.mHeight;
    if (state.mFillMode == FillMode::kPlain)
    {
        OpenGLGraphicalUtility::SetColour(colour);
        gl::glRectf(0.0f, 0.0f, w, h);
        return;
    }
    const auto vertex = [&colour](float x, float y, bool clear) {
        gl::glColor4ub(colour.getRed(), colour.getGreen(), colour.getBlue(), clear ? 0 : colour.getAlpha());
        gl::glVertex2f(x, y);
    };
    // Strongest away from the fill's base, nothing at the base.
    gl::glBegin(gl::GL_QUAD_STRIP);
    vertex(0.0f, h, false);
    vertex(w, h, false);
    if (state.mUnipolar)
    {
        vertex(0.0f, 0.0f, true);
        vertex(w, 0.0f, true);
    }
    else
    {
        vertex(0.0f, h / 2.0f, true);
        vertex(w, h / 2.0f, true);
        vertex(0.0f, 0.0f, false);
        vertex(w, 0.0f, false);
    }
    gl::glEnd();
}

// ---------------------------------------------------------------- mouse

void WTFrameVisualizer::mouseDown(const juce::MouseEvent& event)
{
    if (GetRoleParamId(kPositionControl) == DeclarativeUI::kNoParamId)
        return;
    BeginDragAt(std::round(event.getMouseDownPosition().toFloat().y));
    event.source.enableUnboundedMouseMovement(true, false);
}

void WTFrameVisualizer::mouseDrag(const juce::MouseEvent& event)
{
    DragTo(event.position.y);
}

void WTFrameVisualizer::mouseUp(const juce::MouseEvent& event)
{
    if (GetRoleParamId(kPositionControl) != DeclarativeUI::kNoParamId)
        event.source.enableUnboundedMouseMovement(false, false);
}

void WTFrameVisualizer::DragTo(float y)
{
    if (GetRoleParamId(kPositionControl) == DeclarativeUI::kNoParamId)
        return;
    const float value = std::clamp(GetRoleValue(kPositionControl) + (mLastMouseY - y) / kDragSpan, 0.0f, 1.0f);
    SetParamValue(kPositionControl, value);
    mLastMouseY = y;
}
} // namespace Quilvane::JuceQuilvaneLib::QzCommon
