#include "widgets/rulers/SyncedTimeRuler.h"

#include "DeclarativeUI/ParameterNodes.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "DeclarativeUI/WidgetFactory.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"

#include "CException.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
constexpr double kSyncedRulerNoLimit = std::numeric_limits<double>::max();
/** The resolutions of the controlled ruler's parameter steps. */
constexpr std::array<int, 7> kControlledResolutions{32, 24, 16, 12, 8, 6, 4};
/** The opacity of the grid lines below the band, per level. */
constexpr std::array<float, SyncedTimeRuler::kLevels> kLineAlpha{0.5f, 0.4f, 0.3f, 0.25f, 0.2f};
/** Lines of one level are drawn when they would lie this far apart over 70 % of the width. */
constexpr int kLineSpacing = 30;

/** "bar.beat.step" of the parts given. */
std::string PositionLabel(std::initializer_list<int> parts)
{
    std::string text;
    for (const int part : parts)
        text += (text.empty() ? "" : ".") + std::to_string(part);
    return text;
}
} // namespace

SyncedTimeRuler::SyncedTimeRuler(const std::string& name, int rulerHeight, float defaultZoom, int length,
                                 int resolution)
    : TimeRuler(name, static_cast<float>(length), rulerHeight, defaultZoom), mResolution(resolution), mLength(length)
{
    // A zoom limit below 1 would leave the content no width.
    mMaxZoom = std::max(1, length);
}

std::unique_ptr<DeclarativeUI::SmartComponent>
SyncedTimeRuler::Create(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared)
{
    const rapidxml::xml_node<>* style =
        DeclarativeUI::UIBuilderUtils::GetStyleNode(shared, element->first_attribute("predefined-style"));
    auto has = [&](const char* attribute) {
        return XMLUtils::FindAttributeWithFallback(attribute, element, style) != nullptr;
    };
    auto number = [&](const char* attribute, double absent) {
        return XMLUtils::GetDoubleAttributeMax(attribute, element, style, shared, absent, kSyncedRulerNoLimit);
    };
    auto flag = [&](const char* attribute) {
        return XMLUtils::GetBoolAttribute(attribute, element, style, shared, false);
    };
    if (!has("ruler_height"))
        QUILVANE_THROW("Time Ruler - undefined ruler height");
    const auto rulerHeight = static_cast<int>(number("ruler_height", 0.0));
    if (!has("length"))
        QUILVANE_THROW("Synced Time Ruler - undefined length");
    const auto length = static_cast<int>(number("length", 0.0));
    const bool bound =
        element->first_attribute("param") != nullptr || element->first_node("multiple_params") != nullptr;
    const auto defaultZoom = static_cast<float>(number("default_zoom", 1.0));
    if (!has("resolution") && !bound)
        QUILVANE_THROW("Synced Time Ruler - undefined resolution");
    const auto resolution = static_cast<int>(number("resolution", 0.0));

    std::unique_ptr<SyncedTimeRuler> ruler;
    if (!bound)
    {
        ruler = std::make_unique<SyncedTimeRuler>(name, rulerHeight, defaultZoom, length, resolution);
    }
    else
    {
        const DeclarativeUI::ParametersAttributes declared =
            DeclarativeUI::AddMultipleParameterNodes(element, name, shared, "param");
        if (!declared.mParamIds.empty())
        {
            const std::vector<unsigned> ids(declared.mParamIds.begin(), declared.mParamIds.end());
            ruler = std::make_unique<SyncableTimeRuler>(name, rulerHeight, defaultZoom, length, resolution,
                                                        shared.mParamGenerator, ids);
        }
        else
        {
            if (declared.mMainParamId < 0)
                QUILVANE_THROW("Synced Time Ruler '" + name + "': unknown parameter");
            auto controlled = std::make_unique<SyncedTimeRulerControlled>(name, rulerHeight, defaultZoom, length,
                                                                          shared.mParamGenerator,
                                                                          static_cast<unsigned>(declared.mMainParamId));
            controlled->UpdateViewFromModel(0);
            ruler = std::move(controlled);
        }
    }
    if (has("zoom_reset"))
    {
        ruler->mZoomReset = flag("zoom_reset");
        ruler->mAutoZoomReset = flag("auto_zoom_reset");
    }
    if (const auto* zoom = XMLUtils::FindAttributeWithFallback("max-synced-zoom", element, style))
        ruler->mMaxZoom = std::max(1, std::atoi(zoom->value()));
    ruler->mTrackpadScroll = flag("trackpad-scroll");
    ruler->mTrackpadZoom = flag("trackpad-zoom");
    return ruler;
}

int SyncedTimeRuler::StepLevel(int step) const
{
    const int resolution = mResolution;
    if (resolution <= 0 || step % resolution == 0)
        return 0;
    const int r = step % resolution;
    const int perBeat = resolution / 4;
    if (perBeat <= 0 || r % perBeat == 0)
        return 1;
    if (resolution == 6 || resolution == 8)
        return 2;
    const int sub = resolution % 3 == 0 ? perBeat / 3 : perBeat / 4;
    if (sub <= 0 || (r % perBeat) % sub == 0)
        return 3;
    return 4;
}

std::string SyncedTimeRuler::LabelText(int step) const
{
    const int c = mResolution;
    const auto bar = [&](float perBar) { return static_cast<int>(std::floor(static_cast<float>(step) * perBar)) + 1; };
    switch (c)
    {
    case 4:
        return step % 4 == 0 ? PositionLabel({bar(0.25f)}) : PositionLabel({bar(0.25f), step % 4 + 1});
    case 6:
        return step % 6 == 0 ? PositionLabel({bar(0.16666667f)}) : std::string();
    case 8:
    {
        const int r = step % 8;
        if (r == 0)
            return PositionLabel({bar(0.125f)});
        return r % 2 != 0 ? std::string() : PositionLabel({bar(0.125f), r / 2 + 1});
    }
    case 12:
    case 16:
    case 24:
    case 32:
    {
        const int whole = static_cast<int>(std::floor(static_cast<float>(step) / static_cast<float>(c))) + 1;
        const int r = step % c;
        if (r == 0)
            return PositionLabel({whole});
        const int beat = static_cast<int>(std::floor(static_cast<float>(r) / (static_cast<float>(c) * 0.25f))) + 1;
        if (c == 12 || c == 16)
        {
            const int g = r % (c == 12 ? 3 : 4);
            return g == 0 ? PositionLabel({whole, beat}) : PositionLabel({whole, beat, g + 1});
        }
        const int g = r % (c / 4);
        if (g == 0)
            return PositionLabel({whole, beat});
        return g % 2 != 0 ? std::string() : PositionLabel({whole, beat, g / 2 + 1});
    }
    default:
        return {};
    }
}

std::pair<int, int> SyncedTimeRuler::LabelWidths() const
{
    const juce::Font font = GetDrawable().GetTextPart().GetFont();
    return {static_cast<int>(std::ceil(font.getStringWidthFloat("XX.X"))),
            static_cast<int>(std::ceil(font.getStringWidthFloat("X.X.X")))};
}

int SyncedTimeRuler::FineSteps(int n) const
{
    if (mResolution == 12 || mResolution == 16)
        return n;
    if (mResolution == 24 || mResolution == 32)
        return n / 2;
    return 0;
}

void SyncedTimeRuler::UpdateLevels()
{
    mLabelLevels.fill(false);
    mLineLevels.fill(false);
    mLineLevels[0] = true;
    if (mResolution <= 0)
        return;
    const auto width = static_cast<float>(getWidth());
    const float maxTime = GetMaxTime();
    const auto n = static_cast<int>(maxTime);
    const int bars = n / mResolution;
    const int beats =
        static_cast<int>(std::floor(static_cast<float>(n % mResolution) / (static_cast<float>(mResolution) * 0.25f))) +
        4 * bars;
    const int fine = FineSteps(n);
    const bool coarse = mResolution == 8 || mResolution == 6;
    const bool finest = mResolution == 32 || mResolution == 24;
    const auto [a, b] = LabelWidths();

    [&, a = a, b = b] {
        if (0.85f * width < static_cast<float>(bars * a))
            return;
        mLabelLevels[0] = true;
        if (0.3f * width < static_cast<float>(beats * a))
            return;
        mLabelLevels[1] = true;
        if (coarse && static_cast<float>(a) * maxTime <= 0.3f * width)
        {
            mLabelLevels[2] = true;
            return;
        }
        if (0.3f * width < static_cast<float>(fine * b))
            return;
        mLabelLevels[3] = true;
        if (finest && static_cast<float>(b) * maxTime <= 0.3f * width)
            mLabelLevels[4] = true;
    }();

    const float room = 0.7f * width;
    if (static_cast<float>(beats * kLineSpacing) > room)
        return;
    mLineLevels[1] = true;
    if (coarse && static_cast<float>(n * kLineSpacing) <= room)
    {
        mLineLevels[2] = true;
        return;
    }
    if (static_cast<float>(fine * kLineSpacing) > room)
        return;
    mLineLevels[3] = true;
    if (finest && static_cast<float>(n * kLineSpacing) <= room)
        mLineLevels[4] = true;
}

void SyncedTimeRuler::LayoutChildren()
{
    TimeRuler::LayoutChildren();
    UpdateLevels();
}

void SyncedTimeRuler::paint(juce::Graphics& g)
{
    DeclarativeUI::SmartComponent::paint(g);
    PaintGrid(g);
}

void SyncedTimeRuler::PaintGrid(juce::Graphics& g)
{
    const int width = getWidth();
    const int height = getHeight();
    const int band = BandHeight();
    g.setColour(GetDrawable().GetBackground().GetColour());
    g.fillRect(0, 0, width, band);
    const juce::Font font = GetDrawable().GetTextPart().GetFont();
    g.setFont(font);
    const float maxTime = GetMaxTime();
    if (maxTime <= 0.0f)
        return;
    const float perStep = static_cast<float>(width) / maxTime;
    const auto [a, b] = LabelWidths();
    const int labelWidth = std::max(a, b);
    const juce::Colour line = MarkerLineColour();
    for (int s = 0; static_cast<float>(s) < maxTime; ++s)
    {
        const int level = StepLevel(s);
        if (!mLineLevels[static_cast<std::size_t>(level)])
            continue;
        const auto x = static_cast<int>(static_cast<float>(s) * perStep);
        if (height > 0)
        {
            g.setColour(line);
            g.fillRect(x, 0, 1, height);
        }
        if (band < height)
        {
            const auto alpha =
                static_cast<juce::uint8>(std::nearbyint(kLineAlpha[static_cast<std::size_t>(level)] * 255.0f));
            g.setColour(line.withAlpha(alpha));
            g.fillRect(x, band, 1, height - band);
        }
    }
    const float scale = GetRenderScale();
    g.setColour(MarkerTextColour());
    for (int i = 0; static_cast<float>(i) < maxTime; ++i)
    {
        const int level = StepLevel(i);
        const bool everyFourthBar = level == 0 && mResolution > 0 && i % (4 * mResolution) == 0;
        if (!mLabelLevels[static_cast<std::size_t>(level)] && !everyFourthBar)
            continue;
        const auto x = static_cast<int>(10.0f * scale + static_cast<float>(i) * perStep);
        g.drawFittedText(LabelText(i), x, 0, labelWidth, band / 2, juce::Justification::centredLeft, 1, 0.0f);
    }
}

SyncedTimeRulerControlled::SyncedTimeRulerControlled(const std::string& name, int rulerHeight, float defaultZoom,
                                                     int length,
                                                     DeclarativeUI::IParameterControllerGenerator* generator,
                                                     unsigned paramId)
    : SyncedTimeRuler(name, rulerHeight, defaultZoom, length, kControlledResolutions[0]),
      IViewControlled(generator, {paramId}, this, 0)
{
}

void SyncedTimeRulerControlled::UpdateViewFromModel(int index)
{
    const DeclarativeUI::IParameterController* controller = GetParamController(static_cast<std::size_t>(index));
    if (controller == nullptr)
        return;
    const int step = std::clamp(controller->GetDiscreteIndex(), 0, static_cast<int>(kControlledResolutions.size()) - 1);
    mResolution = kControlledResolutions[static_cast<std::size_t>(step)];
    mMaxZoom = 32;
    SetMaxValue(static_cast<double>((mResolution * mLength) / 32));
    UpdateLevels();
    repaint();
}

SyncableTimeRuler::SyncableTimeRuler(const std::string& name, int rulerHeight, float defaultZoom, int length,
                                     int resolution, DeclarativeUI::IParameterControllerGenerator* generator,
                                     const std::vector<unsigned>& paramIds)
    : SyncedTimeRuler(name, rulerHeight, defaultZoom, length, resolution), IViewControlled(generator, paramIds, this, 0)
{
}

void SyncableTimeRuler::UpdateViewFromModel(int index)
{
    if (index != 0)
        return;
    const DeclarativeUI::IParameterController* controller = GetParamController(0);
    if (controller == nullptr)
        return;
    mSynced = controller->GetDiscreteIndex() != 0;
    repaint();
}

void SyncableTimeRuler::paint(juce::Graphics& g)
{
    if (mSynced)
        SyncedTimeRuler::paint(g);
    else
        TimeRuler::paint(g);
}

void RegisterSyncedTimeRuler(DeclarativeUI::WidgetRegistry& registry)
{
    registry.Register("syncedtimeruler", {DeclarativeUI::WidgetRegistry::Adapt(&SyncedTimeRuler::Create)});
}
} // namespace Quilvane::JuceQuilvaneLib
