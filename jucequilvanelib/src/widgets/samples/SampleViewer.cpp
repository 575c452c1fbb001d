#include "widgets/samples/SampleViewer.h"

#include "DeclarativeUI/SignalType.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "DeclarativeUI/WidgetFactory.h"
#include "graphics/OpenGLGraphicalUtility.h"
#include "Utils/SShared.h"
#include "widgets/buttons/Button.h"

#include <juce_opengl/juce_opengl.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace Quilvane::JuceQuilvaneLib
{
ISampleViewer::ISampleViewer(const std::string& name, DeclarativeUI::MultiSampleMemory* memory, std::int64_t slot)
    : SmartComponent(name), Listener(memory, slot)
{
    mRendersWithOpenGL = true;
    mCurveColour.mNormal = juce::Colour(0xFFFFFFFFu);
    RegisterSignal("ZoomChanged", DeclarativeUI::e_void_double_double, &mZoomChanged);
    RegisterSignal("LengthChanged", DeclarativeUI::e_void_double, &mLengthChanged);
    RegisterSignal("SampleLength", DeclarativeUI::e_void_int, &mSampleLength);
    RegisterSignal("SampleLengthAndSR", DeclarativeUI::e_void_double_double, &mSampleLengthAndSR);
    RegisterSlot("NewZoom", DeclarativeUI::e_void_double_double,
                 DeclarativeUI::SlotFunction<void(double, double)>(
                     [this](double visible, double start) { NewZoom(visible, start); }));
    RegisterSlot("ListenSlot", DeclarativeUI::e_void_int, DeclarativeUI::SlotFunction<void(int)>([this](int value) {
                     if (mMemory != nullptr)
                         ListenToSlot(value);
                 }));
    RegisterSlot("SetCurveColor", DeclarativeUI::e_void_string,
                 DeclarativeUI::SlotFunction<void(const std::string&)>(
                     [this](const std::string& text) { SetCurveColour(Button::ParseSlotColour(text)); }));
}

ISampleViewer::~ISampleViewer()
{
    cancelPendingUpdate();
}

void ISampleViewer::LoadSpecificAttributes(const rapidxml::xml_node<>* element, const rapidxml::xml_node<>* style,
                                           DeclarativeUI::SShared& shared)
{
    SmartComponent::LoadSpecificAttributes(element, style, shared);
    ComponentFXStack::ParseStateVariants(mCurveColour, "curve-color", element, style, shared, this);
}

juce::Colour ISampleViewer::GetCurveColour() const
{
    if (!isEnabled() && mCurveColour.mHasDisabled)
        return mCurveColour.mDisabled;
    if (isMouseOver(true) && mCurveColour.mHasHover)
        return mCurveColour.mHover;
    return mCurveColour.mNormal;
}

void ISampleViewer::SetCurveColour(juce::Colour colour)
{
    const bool changed = colour != mCurveColour.mNormal;
    mCurveColour.mNormal = colour;
    if (changed && mCurveColour.mComponent != nullptr)
        mCurveColour.mComponent->repaint();
    MarkDirty();
}

void ISampleViewer::MarkDirty()
{
    mDirty = true;
    triggerAsyncUpdate();
}

void ISampleViewer::UpdateAfterChildrenLoading()
{
    MarkDirty();
}

void ISampleViewer::GetMargins(float& marginX, float& marginY, float /*width*/, float /*height*/) const
{
    marginX = 0.0f;
    marginY = 0.0f;
}

void ISampleViewer::LayoutChildren()
{
    SmartComponent::LayoutChildren();
    MarkDirty();
}

void ISampleViewer::resized()
{
    SmartComponent::resized();
    MarkDirty();
}

void ISampleViewer::NewZoom(double visibleFraction, double startFraction)
{
    mZoomStart = startFraction;
    mZoomEnd = startFraction + visibleFraction;
    MarkDirty();
}

void ISampleViewer::OnSampleChanged(std::int64_t /*slot*/)
{
    mZoomStart = 0.0;
    mZoomEnd = 1.0;
    MarkDirty();
    mZoomChanged(1.0, 0.0);
    const DeclarativeUI::MultiSampleMemory::SampleData* sample =
        mMemory != nullptr ? mMemory->GetSample(mSlot) : nullptr;
    if (sample != nullptr && sample->channels != 0)
    {
        const auto frames = static_cast<std::int32_t>(sample->frames);
        mLengthChanged(static_cast<double>(static_cast<float>(frames) / sample->sampleRate));
        mSampleLength(frames);
        mSampleLengthAndSR(static_cast<double>(frames), static_cast<double>(sample->sampleRate));
    }
    else
    {
        mSampleLength(0);
        mSampleLengthAndSR(0.0, 1.0);
    }
    repaint();
}

void ISampleViewer::Reduce(const std::vector<float>& values, std::int64_t frames, double zoomStart, double zoomEnd,
                           int count, Columns& columns)
{
    columns.clear();
    const double visible = (zoomEnd - zoomStart) * static_cast<double>(frames);
    if (count <= 0 || !(visible > 0.0) || values.size() < static_cast<std::size_t>(frames))
        return;
    columns.resize(static_cast<std::size_t>(count));
    const auto perColumn = static_cast<float>(visible / count);
    auto p = static_cast<float>(zoomStart * static_cast<double>(frames));
    if (perColumn >= 1.0f)
    {
        auto a = static_cast<std::int64_t>(std::max(p, 0.0f));
        for (int k = 0; k < count; ++k)
        {
            p += perColumn;
            const std::int64_t b = std::min(static_cast<std::int64_t>(std::max(p, 0.0f)), frames);
            Column& column = columns[static_cast<std::size_t>(k)];
            column.mIndex = static_cast<float>(k);
            if (b <= a)
            {
                column.mMin = FLT_MAX;
                column.mMax = -FLT_MAX;
                continue;
            }
            const auto [low, high] = std::minmax_element(values.begin() + a, values.begin() + b);
            column.mMin = *low;
            column.mMax = *high;
            a = b;
        }
        return;
    }
    const auto at = [&](std::int64_t i) { return i >= 0 && i < frames ? values[static_cast<std::size_t>(i)] : 0.0f; };
    for (int k = 0; k < count; ++k)
    {
        const float floor = std::floor(p);
        const auto i = static_cast<std::int64_t>(floor);
        const float t = p - floor;
        const float ym1 = at(i - 1);
        const float y0 = at(i);
        const float y1 = at(i + 1);
        const float y2 = at(i + 2);
        const float c0 = y0;
        const float c1 = (y1 - ym1) * 0.5f;
        const float c2 = (ym1 + y1) * 0.5f - y0;
        const float c3 = 4.5f * (y1 - y0) - 1.5f * (y2 - ym1);
        const float c4 = 2.5f * (y2 - ym1) - 7.5f * (y1 - y0);
        const float c5 = (ym1 - y2) + 3.0f * (y1 - y0);
        const float value = ((((c5 * t + c4) * t + c3) * t + c2) * t + c1) * t + c0;
        columns[static_cast<std::size_t>(k)] = {static_cast<float>(k), value, value};
        p += perColumn;
    }
}

void ISampleViewer::Rebuild()
{
    if (!mDirty)
        return;
    mDirty = false;
    ++mReductions;
    const auto width = static_cast<float>(getWidth());
    const auto height = static_cast<float>(getHeight());
    GetMargins(mMarginX, mMarginY, width, height);
    mDrawingHeight = height - 2.0f * mMarginY;
    mDrawingWidth = width - 2.0f * mMarginX;
    mFirst.clear();
    mSecond.clear();
    const DeclarativeUI::MultiSampleMemory::SampleData* sample =
        mMemory != nullptr ? mMemory->GetSample(mSlot) : nullptr;
    if (sample != nullptr && sample->channels != 0)
    {
        const auto count = static_cast<int>(mDrawingWidth);
        Reduce(sample->left, sample->frames, mZoomStart, mZoomEnd, count, mFirst);
        if (sample->channels == 2)
            Reduce(sample->right, sample->frames, mZoomStart, mZoomEnd, count, mSecond);
    }
    Geometry& geometry = mGeometry.Back();
    geometry.mWidth = static_cast<float>(getWidth());
    geometry.mHeight = static_cast<float>(getHeight());
    geometry.mColour = GetCurveColour();
    BuildWaveformGeometry(mFirst, mSecond, geometry);
    mGeometry.Publish();
    RequestOpenGLRepaint();
}

void ISampleViewer::RenderOpenGLWithinParentContext()
{
    using namespace juce::gl;
    // A memory gone first leaves nothing to draw.
    const Geometry& geometry = mGeometry.Latest();
    if (mMemory == nullptr || geometry.mWidth <= 0.0f || geometry.mHeight <= 0.0f)
        return;
    OpenGLGraphicalUtility::SetPixelProjection(geometry.mWidth, geometry.mHeight);
    DrawWaveform(geometry);
}

// ---------------------------------------------------------------- SampleViewer

std::unique_ptr<DeclarativeUI::SmartComponent> SampleViewer::Create(const rapidxml::xml_node<>* element,
                                                                    const std::string& name,
                                                                    DeclarativeUI::ISampleMemory* memory,
                                                                    DeclarativeUI::SShared& shared)
{
    return CreateViewer<SampleViewer>(element, name, memory, shared);
}

void SampleViewer::GetMargins(float& marginX, float& marginY, float /*width*/, float height) const
{
    marginX = 0.0f;
    marginY = 0.05f * height;
}

void SampleViewer::BuildWaveformGeometry(const Columns& first, const Columns& second, Geometry& geometry)
{
    const float half = mDrawingHeight / 2.0f;
    const float centre = static_cast<float>(getHeight()) / 2.0f;
    const float thinnest = 4.0f;
    const auto outline = [&](const Columns& columns, std::vector<float>& vertices) {
        const std::size_t n = columns.size();
        vertices.assign(4 * n, 0.0f);
        for (std::size_t i = 0; i < n; ++i)
        {
            const Column& column = columns[i];
            // An empty column (past the sample) draws the thinnest band on the centre line.
            const bool empty = column.mMin > column.mMax;
            const float top = empty ? centre : column.mMax * half + centre;
            const float bottom = std::min(top - thinnest, empty ? centre : column.mMin * half + centre);
            const float x = mMarginX + column.mIndex;
            vertices[2 * i] = x;
            vertices[2 * i + 1] = top;
            vertices[2 * (2 * n - 1 - i)] = x;
            vertices[2 * (2 * n - 1 - i) + 1] = bottom;
        }
    };
    if (first.empty())
    {
        geometry.mFirst.clear();
        geometry.mSecond.clear();
    }
    else
    {
        outline(first, geometry.mFirst);
        outline(second, geometry.mSecond);
    }
    mFirstOutline = geometry.mFirst;
    mSecondOutline = geometry.mSecond;
}

void SampleViewer::DrawWaveform(const Geometry& geometry)
{
    if (geometry.mFirst.empty())
        return;
    const juce::Rectangle<float> cover(0.0f, 0.0f, geometry.mWidth, geometry.mHeight);
    OpenGLGraphicalUtility::FillPath(geometry.mFirst, cover, geometry.mColour, juce::gl::GL_TRIANGLE_FAN);
    if (!geometry.mSecond.empty())
        OpenGLGraphicalUtility::FillPath(geometry.mSecond, cover, geometry.mColour, juce::gl::GL_TRIANGLE_FAN);
}

void RegisterSampleViewer(DeclarativeUI::WidgetRegistry& registry)
{
    registry.Register("sampleviewer", {DeclarativeUI::WidgetRegistry::Adapt(&SampleViewer::Create)});
}
} // namespace Quilvane::JuceQuilvaneLib
