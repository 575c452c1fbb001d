#include "chromaly_shared/gui/sgosc/ChromalySampleView.h"

#include "chromaly_shared/gui/ParamRoles.h"

#include "DeclarativeUI/ParameterNodes.h"
#include "DeclarativeUI/SignalType.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "Utils/AColour.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"
#include "graphics/OpenGLGraphicalUtility.h"
#include "widgets/samples/SampleViewer.h"

#include "CException.h"

#include <juce_opengl/juce_opengl.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Quilvane::JuceQuilvaneLib::ChromalyShared
{
namespace
{
constexpr const char* kChromalySampleViewSource = "chromaly_shared/gui/sgosc/ChromalySampleView";
/** Room for outlines this wide without allocating while they are published. */
constexpr std::size_t kSampleViewColumns = 4096;
} // namespace

bool GrainFeedback::Read(const std::string& block)
{
    if (block.size() != kSize)
        return false;
    std::int32_t count = 0;
    std::memcpy(&count, block.data(), sizeof(count));
    mCount = std::uint32_t(std::clamp<std::int32_t>(count, 0, std::int32_t(kMaxGrains)));
    std::memcpy(mSlots.data(), block.data() + 4, sizeof(mSlots));
    std::memcpy(mPositions.data(), block.data() + 4 + sizeof(mSlots), sizeof(mPositions));
    return true;
}

const std::array<const char*, ChromalySampleView::kSlotCount>& ChromalySampleView::SlotNames()
{
    static const std::array<const char*, kSlotCount> names = {
        "trim-start", "trim-end",       "loop-start", "loop-end",        "loop-on", "loop-crossfade", "loop-mode",
        "start-pos",  "start-pos-cont", "edit-mode",  "grains-feedback", "reverse", "granular-on"};
    return names;
}

std::unique_ptr<DeclarativeUI::SmartComponent> ChromalySampleView::Create(const rapidxml::xml_node<>* element,
                                                                          const std::string& name,
                                                                          DeclarativeUI::ISampleMemory* memory,
                                                                          DeclarativeUI::SShared& shared)
{
    const DeclarativeUI::TitledParameters declared = DeclarativeUI::ReadTitledParameters(element, name, shared);
    const std::int64_t slot = DeclarativeUI::MultiSampleMemory::RegisterListenerFromXml(element, shared);
    auto view = std::make_unique<ChromalySampleView>(name, shared.mParamGenerator, declared.mIds, declared.mTitles,
                                                     dynamic_cast<DeclarativeUI::MultiSampleMemory*>(memory), slot);
    const rapidxml::xml_node<>* style =
        DeclarativeUI::UIBuilderUtils::GetStyleNode(shared, element->first_attribute("predefined-style"));
    if (const auto* colour = XMLUtils::FindAttributeWithFallback("marker-color", element, style))
        view->SetMarkerColour(AColour::GetColourFromAttribute(colour, shared));
    return view;
}

ChromalySampleView::ChromalySampleView(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                                       const std::vector<unsigned>& ids, const std::vector<std::string>& names,
                                       DeclarativeUI::MultiSampleMemory* memory, std::int64_t slot)
    : SmartComponent(name), Listener(memory, slot), IViewControlled(generator, ids, this, 0),
      mGeometry([](Geometry& geometry) {
          for (std::vector<float>& outline : geometry.mOutlines)
              outline.reserve(kSampleViewColumns * 4);
      })
{
    mRendersWithOpenGL = true;
    mSlots = MatchRoles(names, SlotNames(), "SGSampleView : param ", kChromalySampleViewSource, __LINE__);
    for (std::vector<float>& outline : mComputed.mOutlines)
        outline.reserve(kSampleViewColumns * 4);
    RegisterSignal("ZoomChanged", DeclarativeUI::e_void_double_double, &mZoomChanged);
    RegisterSignal("LengthChanged", DeclarativeUI::e_void_double, &mLengthChanged);
    RegisterSignal("SampleLength", DeclarativeUI::e_void_int, &mSampleLength);
    RegisterSignal("ClickOnEmptyWaveform", DeclarativeUI::e_void_void, &mClickOnEmptyWaveform);
    RegisterSignal("SampleLengthAndSR", DeclarativeUI::e_void_double_double, &mSampleLengthAndSR);
    RegisterSlot("NewZoom", DeclarativeUI::e_void_double_double,
                 DeclarativeUI::SlotFunction<void(double, double)>(
                     [this](double width, double start) { NewZoom(width, start); }));
    if (const DeclarativeUI::IParameterController* feedback = Controller(kGrainsFeedback);
        feedback != nullptr && (!feedback->IsData() || feedback->GetDataSize() != int(GrainFeedback::kSize)))
        throw CException("SGSampleView : Grain Feedback param is not a data of valid size.", kChromalySampleViewSource,
                         __LINE__);
    if (const DeclarativeUI::IParameterController* mode = Controller(kEditMode);
        mode != nullptr && mode->GetNbDiscreteValues() != 3)
        throw CException("SGSampleView : invalid nb of views.", kChromalySampleViewSource, __LINE__);
}

ChromalySampleView::~ChromalySampleView() = default;

const DeclarativeUI::IParameterController* ChromalySampleView::Controller(Slot slot) const
{
    return mSlots[slot] >= 0 ? GetParamController(std::size_t(mSlots[slot])) : nullptr;
}

float ChromalySampleView::Value(Slot slot) const
{
    const DeclarativeUI::IParameterController* controller = Controller(slot);
    return controller != nullptr ? controller->GetNormalizedValue() : 0.0f;
}

void ChromalySampleView::SetMarkerColour(juce::Colour colour)
{
    mMarkerColour = colour;
    BuildOverlays();
}

void ChromalySampleView::UpdateAfterChildrenLoading()
{
    for (std::uint32_t s = 0; s < kSlotCount; ++s)
        if (mSlots[s] >= 0)
            UpdateViewFromModel(mSlots[s]);
    OnSampleChanged(mSlot);
}

void ChromalySampleView::resized()
{
    SmartComponent::resized();
    LayoutChildren();
}

void ChromalySampleView::LayoutChildren()
{
    SmartComponent::LayoutChildren();
    mBandTop = 0.05f * float(getHeight());
    mBandHeight = 0.9f * float(getHeight());
    BuildOutlines();
}

void ChromalySampleView::NewZoom(double width, double start)
{
    mVisibleStart = start;
    mVisibleEnd = start + width;
    BuildOutlines();
}

void ChromalySampleView::ResetZoom()
{
    mVisibleStart = mTrimStart;
    mVisibleEnd = double(mTrimEnd - mTrimStart) + double(mTrimStart);
    mZoomChanged(double(mTrimEnd - mTrimStart), double(mTrimStart));
    BuildOutlines();
}

void ChromalySampleView::OnSampleChanged(std::int64_t)
{
    mZoomNotifyPending = true;
    mVisibleStart = mTrimStart;
    mVisibleEnd = double(mTrimEnd - mTrimStart) + double(mTrimStart);
    mZoomChanged(double(mTrimEnd - mTrimStart), double(mTrimStart));
    const DeclarativeUI::MultiSampleMemory::SampleData* sample =
        mMemory != nullptr ? mMemory->GetSample(mSlot) : nullptr;
    mPeakGain = 1.0f;
    if (sample != nullptr && sample->channels != 0)
    {
        const auto frames = static_cast<int>(sample->frames);
        const float rate = sample->sampleRate;
        mLengthChanged(double(float(frames) / rate));
        mSampleLength(frames);
        mSampleLengthAndSR(double(frames), double(rate));
        float peak = 0.0f;
        for (const std::vector<float>* channel : {&sample->left, &sample->right})
            for (std::size_t i = 0; i < std::min(channel->size(), std::size_t(std::max(frames, 0))); ++i)
                peak = std::max(peak, std::abs((*channel)[i]));
        mPeakGain = peak > 0.001f ? 1.0f / peak : 1.0f;
    }
    else
    {
        mSampleLength(0);
        mSampleLengthAndSR(0.0, 1.0);
    }
    BuildOutlines();
}

void ChromalySampleView::UpdateViewFromModel(int index)
{
    Slot slot = kSlotCount;
    for (std::uint32_t s = 0; s < kSlotCount; ++s)
        if (mSlots[s] == index)
        {
            slot = Slot(s);
            break;
        }
    const float value = slot != kSlotCount ? Value(slot) : 0.0f;
    const auto store = [](float& field, float v) {
        const bool changed = field != v;
        field = v;
        return changed;
    };
    const auto set = [&](float& field) {
        if (store(field, value))
            BuildOverlays();
    };
    const auto flip = [&](bool& field) {
        if (field != (value > 0.5f))
        {
            field = !field;
            BuildOverlays();
        }
    };
    switch (slot)
    {
    case kGrainsFeedback:
    {
        const DeclarativeUI::IParameterController* controller = Controller(kGrainsFeedback);
        GrainFeedback grains;
        // A block of another size is left aside.
        if (controller == nullptr || !grains.Read(controller->GetDataAsString()))
            return;
        bool changed = grains.mCount != mGrains.mCount;
        for (std::uint32_t i = 0; i < grains.mCount && !changed; ++i)
            changed = grains.mSlots[i] != mGrains.mSlots[i] || grains.mPositions[i] != mGrains.mPositions[i];
        mGrains = grains;
        if (changed)
            BuildOverlays();
        return;
    }
    case kTrimStart:
        if (store(mTrimStart, value))
            mEditMode == 1 ? BuildOverlays() : ResetZoom();
        return;
    case kTrimEnd:
        if (store(mTrimEnd, value))
            mEditMode == 1 ? BuildOverlays() : ResetZoom();
        return;
    case kLoopStart:
        return set(mLoopStart);
    case kLoopEnd:
        return set(mLoopEnd);
    case kLoopCrossfade:
        return set(mLoopCrossfade);
    case kLoopMode:
        return flip(mLoopMode);
    case kLoopOn:
        return flip(mLoopOn);
    case kStartPos:
        return set(mStartPos);
    case kEditMode:
    {
        const int step = Controller(kEditMode)->GetDiscreteIndex();
        if (step != mEditMode)
        {
            mEditMode = step;
            ResetZoom();
        }
        return;
    }
    case kReverse:
        return flip(mReverse);
    case kGranularOn:
        return flip(mGranularOn);
    default:
        return;
    }
}

void ChromalySampleView::BuildOutlines()
{
    for (std::vector<float>& outline : mComputed.mOutlines)
        outline.clear();
    const DeclarativeUI::MultiSampleMemory::SampleData* sample =
        mMemory != nullptr ? mMemory->GetSample(mSlot) : nullptr;
    const int width = std::min(getWidth(), int(kSampleViewColumns));
    if (sample != nullptr && sample->channels != 0 && width > 0 &&
        (mVisibleEnd - mVisibleStart) * double(sample->frames) > 0.0)
    {
        const float centre = 0.5f * float(getHeight());
        const float half = 0.5f * mBandHeight;
        const float thickness = 4.0f * GetRenderScale();
        ISampleViewer::Columns columns;
        for (int channel = 0; channel < (sample->channels == 2 ? 2 : 1); ++channel)
        {
            ISampleViewer::Reduce(channel == 0 ? sample->left : sample->right, sample->frames, mVisibleStart,
                                  mVisibleEnd, width, columns);
            if (columns.size() != std::size_t(width))
                continue;
            std::vector<float>& outline = mComputed.mOutlines[std::size_t(channel)];
            outline.assign(std::size_t(width) * 4, 0.0f);
            for (int i = 0; i < width; ++i)
            {
                const ISampleViewer::Column& column = columns[std::size_t(i)];
                // A column without a frame stands on the centre line.
                const bool empty = column.mMax < column.mMin;
                const float top = empty ? centre : mPeakGain * half * column.mMax + centre;
                const float bottom =
                    std::min(top - thickness, empty ? centre : mPeakGain * half * column.mMin + centre);
                float* upper = outline.data() + std::size_t(i) * 2;
                float* lower = outline.data() + (std::size_t(2 * width - 1 - i)) * 2;
                upper[0] = lower[0] = float(i);
                upper[1] = top;
                lower[1] = bottom;
            }
        }
    }
    BuildOverlays();
}

void ChromalySampleView::BuildOverlays()
{
    const float w = float(getWidth());
    const float h = float(getHeight());
    const auto S = float(mVisibleStart);
    const auto E = float(mVisibleEnd);
    const float span = E - S;
    Geometry& g = mComputed;
    g.mLoopRect = {};
    g.mHasCrossfade = false;
    if (mLoopOn && span > 0.0f)
    {
        if (E > mLoopStart && S < mLoopEnd)
        {
            const float x0 = (std::max(S, mLoopStart) - S) / span;
            const float x1 = (std::min(mLoopEnd, E) - S) / span;
            g.mLoopRect = {x0 * w, 0.0f, (x1 - x0) * w, h};
        }
        const float xf = (mLoopEnd - mLoopStart) * mLoopCrossfade;
        float length = 0.0f, before = 0.0f, after = 0.0f;
        if (mLoopMode)
            before = after = length = std::min({xf, mLoopStart - mTrimStart, mTrimEnd - mLoopEnd});
        else if (!mReverse)
            before = length = std::min(xf, mLoopStart - mTrimStart);
        else
            after = length = std::min(xf, mTrimEnd - mLoopEnd);
        const float a = mLoopStart - before;
        const float b = mLoopEnd + after;
        if (a < E && b > S)
        {
            const auto X = [&](float v) { return (v - S) * w / span; };
            g.mCrossfade = {X(a), 0.0f, X(a + length), h, X(b - length), h, X(b), 0.0f};
            g.mHasCrossfade = true;
        }
    }
    g.mStartMarkerX = -1.0f;
    g.mTrimX = g.mTrimW = 0.0f;
    if (span > 0.0f)
    {
        const float x0 = (std::max(S, mTrimStart) - S) / span;
        const float x1 = (std::min(E, mTrimEnd) - S) / span;
        g.mTrimX = x0 * w;
        g.mTrimW = (x1 - x0) * w;
        if (mSlots[kStartPos] >= 0)
        {
            const float p = mReverse ? 1.0f - mStartPos : mStartPos;
            const float pos = (mTrimEnd - mTrimStart) * p + mTrimStart;
            if (S <= pos && pos <= E)
                g.mStartMarkerX = (pos - S) * w / span;
        }
    }
    g.mGrains = mGrains.mCount;
    for (std::uint32_t i = 0; i < GrainFeedback::kMaxGrains; ++i)
    {
        g.mGrainX[i] = -1.0f;
        const float pos = mGrains.mPositions[i];
        if (i < mGrains.mCount && span > 0.0f && mGrains.mSlots[i] == float(mSlot) && S < pos && pos < E)
            g.mGrainX[i] = (pos - S) * w * (1.0f / span);
    }
    g.mLoopShown = mLoopOn && (mEditMode == 1 || !mGranularOn);
    g.mLoopAlpha = mEditMode == 1 ? 0.2f : 0.15f;
    g.mMarkerColour = mMarkerColour;
    g.mWaveColour = GetDrawable().GetForeground().GetColour();
    g.mWidth = w;
    g.mHeight = h;
    g.mBandTop = mBandTop;
    g.mBandHeight = mBandHeight;
    g.mScale = GetRenderScale();
    Publish();
}

void ChromalySampleView::Publish()
{
    Geometry& back = mGeometry.Back();
    for (std::size_t c = 0; c < 2; ++c)
        back.mOutlines[c].assign(mComputed.mOutlines[c].begin(), mComputed.mOutlines[c].end());
    back.mLoopRect = mComputed.mLoopRect;
    back.mCrossfade = mComputed.mCrossfade;
    back.mHasCrossfade = mComputed.mHasCrossfade;
    back.mTrimX = mComputed.mTrimX;
    back.mTrimW = mComputed.mTrimW;
    back.mStartMarkerX = mComputed.mStartMarkerX;
    back.mGrainX = mComputed.mGrainX;
    back.mGrains = mComputed.mGrains;
    back.mLoopAlpha = mComputed.mLoopAlpha;
    back.mLoopShown = mComputed.mLoopShown;
    back.mWaveColour = mComputed.mWaveColour;
    back.mMarkerColour = mComputed.mMarkerColour;
    back.mWidth = mComputed.mWidth;
    back.mHeight = mComputed.mHeight;
    back.mBandTop = mComputed.mBandTop;
    back.mBandHeight = mComputed.mBandHeight;
    back.mScale = mComputed.mScale;
    mGeometry.Publish();
    RequestOpenGLRepaint();
    // The zoom is told once after the first picture of a sample.
    if (mZoomNotifyPending && !mComputed.mOutlines[0].empty())
    {
        mZoomNotifyPending = false;
        if (mVisibleStart != mVisibleEnd)
            mZoomChanged(mVisibleEnd - mVisibleStart, mVisibleStart);
    }
}

void ChromalySampleView::PaintBackground(juce::Graphics& g)
{
    if (mComputed.mOutlines[0].empty())
        SmartComponent::PaintBackground(g);
}

void ChromalySampleView::RenderOpenGLWithinParentContext()
{
    using namespace juce::gl;
    const Geometry& g = mGeometry.Latest();
    if (g.mOutlines[0].empty() || g.mWidth <= 0.0f || g.mHeight <= 0.0f)
        return;
    OpenGLGraphicalUtility::SetPixelProjection(g.mWidth, g.mHeight);
    const float w = g.mWidth, h = g.mHeight, s = g.mScale;
    const juce::Colour marker = g.mMarkerColour;
    const juce::Colour wave = g.mWaveColour;
    const auto colour = [](juce::Colour c, float alpha) {
        glColor4f(c.getFloatRed(), c.getFloatGreen(), c.getFloatBlue(), alpha);
    };
    // Grain glows behind the waveform.
    for (std::uint32_t i = 0; i < g.mGrains; ++i)
    {
        const float x = g.mGrainX[i];
        if (x < 0.0f)
            continue;
        glBegin(GL_QUAD_STRIP);
        colour(marker, 0.0f);
        glVertex2f(x - s, g.mBandTop + 0.25f * g.mBandHeight);
        glVertex2f(x + s, g.mBandTop + 0.25f * g.mBandHeight);
        colour(marker, marker.getFloatAlpha());
        glVertex2f(x - s, g.mBandTop + 0.5f * g.mBandHeight);
        glVertex2f(x + s, g.mBandTop + 0.5f * g.mBandHeight);
        colour(marker, 0.0f);
        glVertex2f(x - s, g.mBandTop + 0.75f * g.mBandHeight);
        glVertex2f(x + s, g.mBandTop + 0.75f * g.mBandHeight);
        glEnd();
    }
    const float dim = 76.0f / 255.0f;
    for (const std::vector<float>& outline : g.mOutlines)
    {
        if (outline.empty())
            continue;
        OpenGLGraphicalUtility::FillStencil(
            outline.data(), static_cast<int>(outline.size() / 2), 0, 0,
            [&] {
                colour(wave, dim);
                glRectf(0.0f, 0.0f, g.mTrimX, h);
                colour(wave, wave.getFloatAlpha());
                glRectf(g.mTrimX, 0.0f, g.mTrimX + g.mTrimW, h);
                colour(wave, dim);
                glRectf(g.mTrimX + g.mTrimW, 0.0f, w, h);
            },
            GL_TRIANGLE_FAN);
    }
    if (g.mLoopShown)
    {
        colour(marker, std::min(255.0f, std::round(float(marker.getAlpha()) * g.mLoopAlpha)) / 255.0f);
        if (g.mLoopRect[2] > 0.0f && g.mLoopRect[3] > 0.0f)
            glRectf(g.mLoopRect[0], g.mLoopRect[1], g.mLoopRect[0] + g.mLoopRect[2], g.mLoopRect[1] + g.mLoopRect[3]);
        if (g.mHasCrossfade)
        {
            glBegin(GL_QUADS);
            for (std::size_t k = 0; k < 8; k += 2)
                glVertex2f(g.mCrossfade[k], g.mCrossfade[k + 1]);
            glEnd();
        }
    }
    if (g.mStartMarkerX >= 0.0f)
    {
        colour(marker, marker.getFloatAlpha());
        glRectf(g.mStartMarkerX - 1.5f * s, 0.0f, g.mStartMarkerX + 1.5f * s, h);
    }
    // Grain lines, inside the waveform only.
    bool grains = false;
    for (std::uint32_t i = 0; i < g.mGrains; ++i)
        grains = grains || g.mGrainX[i] >= 0.0f;
    if (!grains)
        return;
    for (const std::vector<float>& outline : g.mOutlines)
    {
        if (outline.empty())
            continue;
        OpenGLGraphicalUtility::FillStencil(
            outline.data(), static_cast<int>(outline.size() / 2), 0, 0,
            [&] {
                colour(marker, marker.getFloatAlpha());
                for (std::uint32_t i = 0; i < g.mGrains; ++i)
                    if (g.mGrainX[i] >= 0.0f)
                        glRectf(g.mGrainX[i] - s, 0.0f, g.mGrainX[i] + s, h);
            },
            GL_TRIANGLE_FAN);
    }
}

void ChromalySampleView::mouseDown(const juce::MouseEvent& event)
{
    if (mComputed.mOutlines[0].empty())
        mClickOnEmptyWaveform();
    mDrag.Down(event);
}

void ChromalySampleView::mouseDrag(const juce::MouseEvent& event)
{
    const juce::Point<int> movement = mDrag.TakeMovement(event);
    if (mComputed.mOutlines[0].empty() || mSlots[kStartPosControl] < 0)
        return;
    const float delta = float(movement.x) * (1.0f / 600.0f) * float(mVisibleEnd - mVisibleStart);
    mDrag.MoveBy(*this, std::size_t(mSlots[kStartPosControl]), delta);
}

void ChromalySampleView::mouseUp(const juce::MouseEvent& event)
{
    mDrag.Up(event);
}
} // namespace Quilvane::JuceQuilvaneLib::ChromalyShared
