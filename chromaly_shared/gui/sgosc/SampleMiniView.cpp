#include "chromaly_shared/gui/sgosc/SampleMiniView.h"

#include "chromaly_shared/gui/ParamRoles.h"

#include "chromaly_shared/gui/sgosc/ChromalySampleView.h"

#include "DeclarativeUI/ParameterNodes.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "Utils/SShared.h"
#include "graphics/OpenGLGraphicalUtility.h"
#include "widgets/buttons/BoundButtonStart.h"
#include "widgets/samples/SampleViewer.h"

#include "CException.h"

#include <juce_opengl/juce_opengl.h>

#include <algorithm>
#include <cmath>

namespace Quilvane::JuceQuilvaneLib::ChromalyShared
{
namespace
{
constexpr const char* kSampleMiniViewSource = "chromaly_shared/gui/sgosc/SampleMiniView";
constexpr std::size_t kMiniViewColumns = 1024;
} // namespace

const std::array<const char*, SampleMiniView::kSlotCount>& SampleMiniView::SlotNames()
{
    static const std::array<const char*, kSlotCount> names = {"trim-start", "trim-end", "grains-feedback"};
    return names;
}

std::unique_ptr<DeclarativeUI::SmartComponent> SampleMiniView::Create(const rapidxml::xml_node<>* element,
                                                                      const std::string& name,
                                                                      DeclarativeUI::ISampleMemory* memory,
                                                                      DeclarativeUI::SShared& shared)
{
    const BoundButtonStart start = ReadBoundButtonStart(element, name, shared);
    const DeclarativeUI::ParametersAttributes declared =
        DeclarativeUI::AddMultipleParameterNodes(element, name, shared, "param", start.mStyle);
    std::vector<unsigned> ids{start.mParamId};
    std::vector<std::string> names{std::string()};
    for (std::size_t i = 0; i < declared.mParamIds.size(); ++i)
    {
        const std::string title = i < declared.mParamTitles.size() ? declared.mParamTitles[i] : std::string();
        if (declared.mParamIds[i] == DeclarativeUI::kNoParamId || title.empty())
            continue;
        ids.push_back(static_cast<unsigned>(declared.mParamIds[i]));
        names.push_back(title);
    }
    const std::int64_t slot = DeclarativeUI::MultiSampleMemory::RegisterListenerFromXml(element, shared);
    auto view = std::make_unique<SampleMiniView>(name, shared.mParamGenerator, ids, names,
                                                 dynamic_cast<DeclarativeUI::MultiSampleMemory*>(memory), slot);
    view->SetButtonControlledAttributes(element, start.mStyle, shared);
    return view;
}

SampleMiniView::SampleMiniView(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                               const std::vector<unsigned>& ids, const std::vector<std::string>& names,
                               DeclarativeUI::MultiSampleMemory* memory, std::int64_t slot)
    : ButtonControlled(name, true, generator, ids), Listener(memory, slot), mGeometry([](Geometry& geometry) {
          for (std::vector<float>& outline : geometry.mOutlines)
              outline.reserve(kMiniViewColumns * 4);
      })
{
    mRendersWithOpenGL = true;
    SetAlphaHitTest(false);
    mSlots = MatchRoles(names, SlotNames(), "SampleMiniView : param ", kSampleMiniViewSource, __LINE__, 1);
    if (const DeclarativeUI::IParameterController* feedback = Controller(kGrainsFeedback);
        feedback != nullptr && (!feedback->IsData() || feedback->GetDataSize() != int(GrainFeedback::kSize)))
        throw CException("SampleMiniView : Grain Feedback param is not a data of valid size.", kSampleMiniViewSource,
                         __LINE__);
    for (std::vector<float>& outline : mComputed.mOutlines)
        outline.reserve(kMiniViewColumns * 4);
}

SampleMiniView::~SampleMiniView() = default;

const DeclarativeUI::IParameterController* SampleMiniView::Controller(Slot slot) const
{
    return mSlots[slot] >= 0 ? GetParamController(std::size_t(mSlots[slot])) : nullptr;
}

void SampleMiniView::UpdateAfterChildrenLoading()
{
    ButtonControlled::UpdateAfterChildrenLoading();
    for (std::uint32_t s = 0; s < kSlotCount; ++s)
        if (mSlots[s] >= 0)
            UpdateViewFromModel(mSlots[s]);
    BuildOutlines();
}

void SampleMiniView::resized()
{
    ButtonControlled::resized();
    LayoutChildren();
}

void SampleMiniView::LayoutChildren()
{
    mComputed.mXOffset = 0.2f * float(getWidth());
    mComputed.mBottomBar = 0.1f * float(getHeight());
    BuildOutlines();
}

void SampleMiniView::OnSampleChanged(std::int64_t)
{
    BuildOutlines();
}

void SampleMiniView::OnMemoryDeleted()
{
    for (std::vector<float>& outline : mComputed.mOutlines)
        outline.clear();
    Publish();
}

void SampleMiniView::SetToggleState(bool on)
{
    ButtonControlled::SetToggleState(on);
    Publish();
}

void SampleMiniView::mouseEnter(const juce::MouseEvent& event)
{
    ButtonControlled::mouseEnter(event);
    Publish();
}

void SampleMiniView::mouseExit(const juce::MouseEvent& event)
{
    ButtonControlled::mouseExit(event);
    Publish();
}

void SampleMiniView::UpdateViewFromModel(int index)
{
    if (index == 0)
    {
        ButtonControlled::UpdateViewFromModel(index);
        Publish();
        return;
    }
    const auto value = [this](Slot slot) {
        const DeclarativeUI::IParameterController* controller = Controller(slot);
        return controller != nullptr ? controller->GetNormalizedValue() : 0.0f;
    };
    if (index == mSlots[kTrimStart] || index == mSlots[kTrimEnd])
    {
        const float start = value(kTrimStart), end = mSlots[kTrimEnd] >= 0 ? value(kTrimEnd) : 1.0f;
        if (start != mTrimStart || end != mTrimEnd)
        {
            mTrimStart = start;
            mTrimEnd = end;
            BuildOutlines();
        }
        return;
    }
    if (index == mSlots[kGrainsFeedback])
    {
        GrainFeedback grains;
        if (!grains.Read(Controller(kGrainsFeedback)->GetDataAsString()))
            return;
        float position = -1.0f;
        for (std::uint32_t i = 0; i < grains.mCount; ++i)
            if (grains.mSlots[i] == float(mSlot))
            {
                position = grains.mPositions[i];
                break;
            }
        if (position != mGrainPos)
        {
            mGrainPos = position;
            Publish();
        }
    }
}

void SampleMiniView::BuildOutlines()
{
    for (std::vector<float>& outline : mComputed.mOutlines)
        outline.clear();
    const DeclarativeUI::MultiSampleMemory::SampleData* sample =
        mMemory != nullptr ? mMemory->GetSample(mSlot) : nullptr;
    const float w = float(getWidth()), h = float(getHeight());
    const float xOffset = mComputed.mXOffset;
    const int columns = std::min(int(w - xOffset), int(kMiniViewColumns));
    const double count = sample != nullptr ? std::trunc(double(mTrimEnd - mTrimStart) * double(sample->frames)) : 0.0;
    if (sample != nullptr && sample->channels != 0 && columns > 0 && count > 0.0)
    {
        const bool interpolated = count / double(columns) < 1.0;
        const float centre = 0.5f * h, half = 0.5f * 0.8f * h;
        const float thickness = 2.0f * GetRenderScale();
        float highest = 0.0f, lowest = 0.0f;
        ISampleViewer::Columns reduced;
        for (int channel = 0; channel < (sample->channels == 2 ? 2 : 1); ++channel)
        {
            ISampleViewer::Reduce(channel == 0 ? sample->left : sample->right, sample->frames, mTrimStart, mTrimEnd,
                                  columns, reduced);
            if (reduced.size() != std::size_t(columns))
                continue;
            for (ISampleViewer::Column& column : reduced)
                if (!interpolated)
                {
                    column.mMax = std::max(0.0f, column.mMax);
                    column.mMin = std::min(0.0f, column.mMin);
                }
            for (const ISampleViewer::Column& column : reduced)
            {
                highest = std::max(highest, column.mMax);
                lowest = std::min(lowest, column.mMin);
            }
            // Channel 0 by its own peak, channel 1 by both channels'.
            const float peak = std::max(std::abs(lowest), std::abs(highest));
            const float gain = peak >= 0.001f ? 1.0f / peak : 999.99994f;
            std::vector<float>& outline = mComputed.mOutlines[std::size_t(channel)];
            outline.assign(std::size_t(columns) * 4, 0.0f);
            for (int j = 0; j < columns; ++j)
            {
                const ISampleViewer::Column& column = reduced[std::size_t(j)];
                const float upper = column.mMax * gain * half + centre;
                float* top = outline.data() + std::size_t(j) * 2;
                float* bottom = outline.data() + std::size_t(2 * columns - 1 - j) * 2;
                top[0] = bottom[0] = xOffset + float(j);
                top[1] = upper;
                bottom[1] = std::min(upper - thickness, column.mMin * gain * half + centre);
            }
        }
    }
    Publish();
}

void SampleMiniView::Publish()
{
    Geometry& g = mComputed;
    const float w = float(getWidth());
    g.mGrainX = mGrainPos < 0.0f || mTrimEnd <= mTrimStart
                    ? -1.0f
                    : g.mXOffset + (mGrainPos - mTrimStart) / (mTrimEnd - mTrimStart) * (w - g.mXOffset);
    g.mOn = GetToggleState();
    g.mLit = g.mOn || IsHovered();
    g.mBorder = GetDrawable().GetBorder().GetColour();
    g.mBackground = GetDrawable().GetBackground().GetColour();
    g.mForeground = GetDrawable().GetForeground().GetColour();
    g.mWidth = w;
    g.mHeight = float(getHeight());
    Geometry& back = mGeometry.Back();
    for (std::size_t c = 0; c < 2; ++c)
        back.mOutlines[c].assign(g.mOutlines[c].begin(), g.mOutlines[c].end());
    back.mGrainX = g.mGrainX;
    back.mLit = g.mLit;
    back.mOn = g.mOn;
    back.mBorder = g.mBorder;
    back.mBackground = g.mBackground;
    back.mForeground = g.mForeground;
    back.mWidth = g.mWidth;
    back.mHeight = g.mHeight;
    back.mXOffset = g.mXOffset;
    back.mBottomBar = g.mBottomBar;
    mGeometry.Publish();
    RequestOpenGLRepaint();
}

void SampleMiniView::PaintBackground(juce::Graphics&)
{
}

void SampleMiniView::paint(juce::Graphics& g)
{
    GetDrawable().PaintText(g);
}

void SampleMiniView::RenderOpenGLWithinParentContext()
{
    using namespace juce::gl;
    const Geometry& g = mGeometry.Latest();
    if (g.mWidth <= 0.0f || g.mHeight <= 0.0f)
        return;
    OpenGLGraphicalUtility::SetPixelProjection(g.mWidth, g.mHeight);
    const float w = g.mWidth, h = g.mHeight;
    const auto colour = [](juce::Colour c, float alpha) {
        glColor4f(c.getFloatRed(), c.getFloatGreen(), c.getFloatBlue(), alpha);
    };
    colour(g.mBorder, g.mBorder.getFloatAlpha());
    glRectf(g.mXOffset, 0.5f * h - 0.5f - 0.5f * g.mBottomBar, w, 0.5f * h + 0.5f - 0.5f * g.mBottomBar);
    for (const std::vector<float>& outline : g.mOutlines)
        if (!outline.empty())
            OpenGLGraphicalUtility::FillStencil(
                outline.data(), static_cast<int>(outline.size() / 2), 0, 0,
                [&] {
                    colour(g.mBackground, 230.0f / 255.0f);
                    glRectf(g.mXOffset, 0.0f, w, h - g.mBottomBar);
                },
                GL_TRIANGLE_FAN);
    if (g.mGrainX >= 0.0f)
    {
        const float band = 0.02f * w;
        const float left = std::max(g.mXOffset, g.mGrainX - band);
        const float right = std::min(g.mGrainX + band, w);
        for (const std::vector<float>& outline : g.mOutlines)
            if (!outline.empty())
                OpenGLGraphicalUtility::FillStencil(
                    outline.data(), static_cast<int>(outline.size() / 2), 0, 0,
                    [&] {
                        glBegin(GL_QUAD_STRIP);
                        glColor4f(1.0f, 1.0f, 1.0f, 0.0f);
                        glVertex2f(left, 0.0f);
                        glVertex2f(left, h);
                        glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
                        glVertex2f(left + band, 0.0f);
                        glVertex2f(left + band, h);
                        glColor4f(1.0f, 1.0f, 1.0f, 0.0f);
                        glVertex2f(right, 0.0f);
                        glVertex2f(right, h);
                        glEnd();
                    },
                    GL_TRIANGLE_FAN);
    }
    if (!g.mLit)
    {
        colour(g.mForeground, g.mForeground.getFloatAlpha());
        glRectf(0.0f, 0.0f, w, h);
        return;
    }
    colour(g.mForeground, 38.0f / 255.0f);
    glRectf(0.0f, 0.0f, w, h);
    if (g.mOn)
    {
        colour(g.mBackground, g.mBackground.getFloatAlpha());
        glRectf(0.0f, 0.0f, w, g.mBottomBar);
    }
}
} // namespace Quilvane::JuceQuilvaneLib::ChromalyShared
