#include "chromaly_shared/gui/HarmonicOscViewer.h"

#include "NumberText.h"
#include "chromaly_shared/gui/ParamRoles.h"

#include "DeclarativeUI/ParameterNodes.h"
#include "DeclarativeUI/SignalType.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "Utils/AColour.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"

#include "CException.h"

#include <juce_opengl/juce_opengl.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace Quilvane::JuceQuilvaneLib::ChromalyShared
{
namespace
{
constexpr const char* kHarmonicOscViewerSource = "chromaly_shared/gui/HarmonicOscViewer";
constexpr std::array<int, 7> kLimits = {8, 16, 32, 64, 128, 256, 512};

/** Adds the quad (x0, y0) .. (x1, y1) with one colour at its left corners
    and another at its right ones. */
void AddQuad(HarmonicOscViewer::Frame& frame, float x0, float y0, float x1, float y1, juce::Colour left,
             juce::Colour right)
{
    if (frame.mQuads >= HarmonicOscViewer::kMaxQuads)
        return;
    const std::size_t q = frame.mQuads++;
    const float corners[8] = {x0, y0, x0, y1, x1, y1, x1, y0};
    std::copy(corners, corners + 8, frame.mPositions.begin() + std::ptrdiff_t(q * 8));
    for (std::size_t k = 0; k < 4; ++k)
    {
        const juce::Colour c = k < 2 ? left : right;
        std::uint8_t* bytes = frame.mColours.data() + q * 16 + k * 4;
        bytes[0] = c.getRed();
        bytes[1] = c.getGreen();
        bytes[2] = c.getBlue();
        bytes[3] = c.getAlpha();
    }
}
} // namespace

const std::array<const char*, HarmonicOscViewer::kRoleCount>& HarmonicOscViewer::RoleNames()
{
    static const std::array<const char*, kRoleCount> names = {
        "feedback_data",   "stream",      "effect_mode",  "window_winpos", "window_winsize", "cluster_winpos",
        "cluster_winsize", "shep_winpos", "shep_winsize", "nb_partials",   "limit"};
    return names;
}

std::unique_ptr<DeclarativeUI::SmartComponent>
HarmonicOscViewer::Create(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared)
{
    const DeclarativeUI::TitledParameters declared = DeclarativeUI::ReadTitledParameters(element, name, shared);
    auto viewer = std::make_unique<HarmonicOscViewer>(name, shared.mParamGenerator, declared.mIds, declared.mTitles);
    const rapidxml::xml_node<>* style =
        DeclarativeUI::UIBuilderUtils::GetStyleNode(shared, element->first_attribute("predefined-style"));
    if (const auto* bar = XMLUtils::FindAttributeWithFallback("barcolor", element, style))
        viewer->SetBarColour(AColour::GetColourFromAttribute(bar, shared));
    if (const auto* selected = XMLUtils::FindAttributeWithFallback("selected-barcolor", element, style))
        viewer->SetSelectedBarColour(AColour::GetColourFromAttribute(selected, shared));
    const double largest = double(std::numeric_limits<float>::max());
    viewer->SetMinFrequency(
        float(XMLUtils::GetDoubleAttributeMax("min-frequency", element, style, shared, 1.0, largest)));
    viewer->SetMaxFrequency(
        float(XMLUtils::GetDoubleAttributeMax("max-frequency", element, style, shared, 22050.0, largest)));
    return viewer;
}

HarmonicOscViewer::HarmonicOscViewer(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                                     const std::vector<unsigned>& ids, const std::vector<std::string>& names)
    : SmartComponent(name), IViewControlled(generator, ids, this, 0), mFrames([](Frame&) {})
{
    mRendersWithOpenGL = true;
    for (Partial& partial : mShown)
        partial = {1.0f, 0.0f, 0.0f};
    mRoles = MatchRoles(names, RoleNames(), "HarmonicOScViewer :  param ", kHarmonicOscViewerSource, __LINE__);
    const auto steps = [this](Role role) {
        const DeclarativeUI::IParameterController* controller = Controller(role);
        return controller != nullptr ? controller->GetNbDiscreteValues() : -1;
    };
    if (Controller(kEffectMode) != nullptr && steps(kEffectMode) != 3)
        throw CException("effect mode must have " + std::to_string(3) + " states", kHarmonicOscViewerSource, __LINE__);
    if (Controller(kLimit) != nullptr && steps(kLimit) != 7)
        throw CException("limit param must have " + std::to_string(7) + " states", kHarmonicOscViewerSource, __LINE__);
    if (Controller(kFeedback) != nullptr && !Controller(kFeedback)->IsData())
        throw CException("feedback_data must be a data param", kHarmonicOscViewerSource, __LINE__);
}

HarmonicOscViewer::~HarmonicOscViewer()
{
    stopTimer();
}

const DeclarativeUI::IParameterController* HarmonicOscViewer::Controller(Role role) const
{
    return mRoles[role] >= 0 ? GetParamController(std::size_t(mRoles[role])) : nullptr;
}

float HarmonicOscViewer::PlainValue(Role role) const
{
    const DeclarativeUI::IParameterController* controller = Controller(role);
    if (controller == nullptr)
        return 0.0f;
    // A list of numbers ("1", "2", ...) stands for the number its step names.
    if (controller->GetNbDiscreteValues() > 1)
    {
        const std::vector<std::string> names = controller->GetValueNames();
        const std::size_t step = std::size_t(controller->GetDiscreteIndex());
        if (step < names.size())
        {
            const char* text = names[step].c_str();
            char* end = nullptr;
            errno = 0;
            const float number = Quilvane::ParseFloat(text, &end);
            if (end != text && errno == 0)
                return number;
        }
    }
    return controller->GetMapping().GetValue(controller->GetNormalizedValue());
}

int HarmonicOscViewer::Step(Role role) const
{
    const DeclarativeUI::IParameterController* controller = Controller(role);
    return controller != nullptr ? controller->GetDiscreteIndex() : 0;
}

void HarmonicOscViewer::SetMinFrequency(float frequency)
{
    mMinFrequency = std::max(frequency, 1.0f);
    Publish();
}

void HarmonicOscViewer::SetMaxFrequency(float frequency)
{
    mMaxFrequency = std::min(frequency, 22050.0f);
    Publish();
}

void HarmonicOscViewer::SetBarColour(juce::Colour colour)
{
    mBarColour = colour;
    Publish();
}

void HarmonicOscViewer::SetSelectedBarColour(juce::Colour colour)
{
    mSelectedBarColour = colour;
    Publish();
}

void HarmonicOscViewer::SetBarColourText(const std::string& text)
{
    char* end = nullptr;
    errno = 0;
    const unsigned long value = std::strtoul(text.c_str(), &end, 16);
    const bool number = end != text.c_str() && errno == 0;
    SetBarColour(juce::Colour(number ? static_cast<std::uint32_t>(value) : 0x00ffffffu));
}

bool HarmonicOscViewer::RegisterSlotImpl(const std::string& name)
{
    if (name == "SetBarColor")
    {
        RegisterSlot(name, DeclarativeUI::e_void_string,
                     DeclarativeUI::SlotFunction<void(const std::string&)>(
                         [this](const std::string& text) { SetBarColourText(text); }));
        return true;
    }
    return SmartComponent::RegisterSlotImpl(name);
}

float HarmonicOscViewer::FastLog2(float x)
{
    std::uint32_t bits = 0;
    std::memcpy(&bits, &x, sizeof(bits));
    const float e = float(int((bits >> 23) & 0xffu) - 127);
    const std::uint32_t mantissaBits = (bits & 0x007fffffu) | 0x3f800000u;
    float mantissa = 0.0f;
    std::memcpy(&mantissa, &mantissaBits, sizeof(mantissa));
    const float m = mantissa - 1.0f;
    return e + m * (1.442695f + m * (-0.6067376f + m * 0.16404256f));
}

float HarmonicOscViewer::X(float frequency) const
{
    return mPixelsPerDecade * 0.30103f * FastLog2(frequency) + mAxisOffset;
}

float HarmonicOscViewer::Level(float amplitude)
{
    if (amplitude < 0.0010000002f)
        return 0.0f;
    return std::clamp(20.0f * std::log10(amplitude), -60.0f, 0.0f) / 60.0f + 1.0f;
}

void HarmonicOscViewer::UpdateAfterChildrenLoading()
{
    for (const Role role : {kStream, kFeedback, kEffectMode, kPartialCount})
        if (mRoles[role] >= 0)
            UpdateViewFromModel(mRoles[role]);
}

void HarmonicOscViewer::resized()
{
    SmartComponent::resized();
    LayoutChildren();
}

void HarmonicOscViewer::LayoutChildren()
{
    SmartComponent::LayoutChildren();
    const float width = float(std::max(1, getWidth()));
    const float ratio = std::exp2((FastLog2(mMaxFrequency) - FastLog2(mMinFrequency)) / width);
    mPixelsPerDecade = 3.321928f / FastLog2(ratio);
    mAxisOffset = 0.30103f * FastLog2(1.0f / mMinFrequency) * mPixelsPerDecade;
    Publish();
}

void HarmonicOscViewer::UpdateViewFromModel(int index)
{
    Role role = kRoleCount;
    for (std::uint32_t r = 0; r < kRoleCount; ++r)
        if (mRoles[r] == index)
            role = Role(r);
    switch (role)
    {
    case kPartialCount:
    case kLimit:
    {
        const float partials = std::ceil(PlainValue(kPartialCount));
        const int limit = kLimits[std::size_t(std::clamp(Step(kLimit), 0, int(kLimits.size()) - 1))];
        mPartialCount = std::int32_t(std::min(partials, float(limit)));
        Publish();
        break;
    }
    case kStream:
        break;
    case kFeedback:
        TakeFeedback();
        break;
    default:
    {
        const int mode = Step(kEffectMode);
        const Role pos = mode == 1 ? kClusterPos : (mode == 2 ? kShepardPos : kWindowPos);
        const Role size = mode == 1 ? kClusterSize : (mode == 2 ? kShepardSize : kWindowSize);
        const float width = PlainValue(size);
        mWindowStart = PlainValue(pos) - 1.0f - 0.5f * width;
        mWindowEnd = mode == 1 ? mWindowStart : mWindowStart + width;
        Publish();
        break;
    }
    }
}

void HarmonicOscViewer::TakeFeedback()
{
    if (!isShowing())
        return;
    const DeclarativeUI::IParameterController* controller = Controller(kFeedback);
    const std::string block = controller != nullptr ? controller->GetDataAsString() : std::string();
    mBlockSize = block.size();
    const bool valid = block.size() == kBlockSize;
    const bool silent = !valid || std::all_of(block.begin(), block.end(), [](char c) { return c == 0; });
    if (mFading)
    {
        if (silent)
            return;
        mFading = false;
        mFadeAmount = 0.0f;
        stopTimer();
    }
    else if (silent)
    {
        mFading = true;
        mFadeAmount = 0.0f;
        startTimer(33);
        Publish();
        return;
    }
    std::memcpy(mShown.data(), block.data(), kBlockSize);
    Publish();
}

void HarmonicOscViewer::timerCallback()
{
    AdvanceFade();
}

void HarmonicOscViewer::AdvanceFade()
{
    mFading = true;
    mFadeAmount += 0.05f;
    if (mFadeAmount >= 1.0f)
    {
        mFadeAmount = 1.0f;
        stopTimer();
    }
    Publish();
}

void HarmonicOscViewer::Publish()
{
    Frame& frame = mFrames.Back();
    const float w = float(getWidth());
    const float h = float(getHeight());
    const float s = GetRenderScale();
    frame.mWidth = w;
    frame.mHeight = h;
    frame.mQuads = 0;
    AddQuad(frame, 0.0f, h / 2.0f - s, w, h / 2.0f + s, mBarColour, mBarColour);
    if (mBlockSize == kBlockSize)
    {
        const float xMin = X(mMinFrequency);
        const float opacity = 1.0f - mFadeAmount;
        const std::uint8_t alpha =
            opacity <= 0.0f ? 0 : (opacity >= 1.0f ? 255 : std::uint8_t(std::lround(opacity * 255.0f)));
        const float first = std::floor(mWindowStart);
        const float last = std::ceil(mWindowEnd);
        for (std::uint32_t i = 0; i < kPartials; ++i)
        {
            const Partial& partial = mShown[i];
            const bool selected = first <= float(i) && float(i) <= last;
            const juce::Colour colour = (selected ? mSelectedBarColour : mBarColour).withAlpha(alpha);
            const float x = std::round(X(partial.frequency));
            if (!(xMin <= x))
                continue;
            const float upper = Level(partial.upper);
            const float lower = Level(partial.lower);
            if (upper > 0.0f)
                AddQuad(frame, x, h / 2.0f, x + 1.0f, h / 2.0f + upper * h / 2.0f, colour, colour);
            if (lower > 0.0f)
                AddQuad(frame, x, h / 2.0f - lower * h / 2.0f, x + 1.0f, h / 2.0f, colour, colour);
        }
        if (mPartialCount >= 1)
        {
            const float lastPartial = float(mPartialCount - 1);
            const float a = std::clamp(mWindowStart, 0.0f, lastPartial);
            const float b = std::clamp(mWindowEnd, 0.0f, lastPartial);
            const auto between = [this, lastPartial](float at) {
                const float i0 = std::floor(at);
                const float i1 = std::min(i0 + 1.0f, lastPartial);
                const float f0 = mShown[std::size_t(i0)].frequency;
                const float f1 = mShown[std::size_t(i1)].frequency;
                return f0 + (1.0f - std::log10((i0 - at) * 9.0f + 10.0f)) * (f1 - f0);
            };
            const float fStart = between(a);
            const float fEnd = between(b);
            const auto edgeX = [this, w](float f) { return std::min(std::max(X(std::abs(f)), 0.0f), w); };
            const float xS = edgeX(fStart);
            const float xE = edgeX(fEnd);
            const float overlayAlpha = std::clamp(0.2f - 0.2f * mFadeAmount, 0.0f, 1.0f);
            const juce::Colour solid =
                juce::Colour(0xffd3d3d3u).withAlpha(std::uint8_t(std::lround(overlayAlpha * 255.0f)));
            const juce::Colour clear = solid.withAlpha(std::uint8_t(0));
            if ((fStart >= 0.0f) == (fEnd >= 0.0f))
            {
                const float S = std::max(xMin, xS);
                const float E = std::max(xMin, xE);
                const float edge = std::min(10.0f * s, std::abs(E - S) / 2.0f);
                const float p = S < E ? S + edge : S - edge;
                const float q = S < E ? E - edge : E + edge;
                AddQuad(frame, p, 0.0f, q, h, solid, solid);
                AddQuad(frame, q, 0.0f, E, h, solid, clear);
                AddQuad(frame, p, 0.0f, S, h, solid, clear);
            }
            else
            {
                if (xS >= xMin)
                {
                    const float p = xS + std::max(xMin - xS, -10.0f * s);
                    AddQuad(frame, xMin, 0.0f, p, h, solid, solid);
                    AddQuad(frame, p, 0.0f, xS, h, solid, clear);
                }
                if (xE >= xMin)
                {
                    const float q = xE + std::max(-xE, -10.0f * s);
                    AddQuad(frame, xMin, 0.0f, q, h, solid, solid);
                    AddQuad(frame, q, 0.0f, xE, h, solid, clear);
                }
            }
        }
    }
    mFrames.Publish();
    RequestOpenGLRepaint();
}

void HarmonicOscViewer::PaintBackground(juce::Graphics&)
{
}

void HarmonicOscViewer::RenderOpenGLWithinParentContext()
{
    using namespace juce::gl;
    const Frame& frame = mFrames.Latest();
    if (frame.mQuads == 0 || frame.mWidth <= 0.0f || frame.mHeight <= 0.0f)
        return;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, frame.mWidth, 0, frame.mHeight, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glVertexPointer(2, GL_FLOAT, 0, frame.mPositions.data());
    glColorPointer(4, GL_UNSIGNED_BYTE, 0, frame.mColours.data());
    glDrawArrays(GL_QUADS, 0, static_cast<GLsizei>(frame.mQuads * 4));
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
}
} // namespace Quilvane::JuceQuilvaneLib::ChromalyShared
