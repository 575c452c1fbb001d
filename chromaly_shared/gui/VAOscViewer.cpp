#include "chromaly_shared/gui/VAOscViewer.h"

#include "chromaly_shared/gui/ParamRoles.h"

#include "DeclarativeUI/ParameterNodes.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "Utils/AColour.h"
#include "Utils/SShared.h"

#include <algorithm>
#include <cmath>

namespace Quilvane::JuceQuilvaneLib::ChromalyShared
{
namespace
{
constexpr const char* kVAOscViewerSource = "chromaly_shared/gui/VAOscViewer";
constexpr float kSilentDb = -70.0f;
constexpr double kTwoPi = 6.283185307179586;
/** The octave list's middle step (its items "-3" to "+3"). */
constexpr int kMiddleOctave = 3;
} // namespace

const std::array<const char*, VAOscViewer::kRoleCount>& VAOscViewer::RoleNames()
{
    static const std::array<const char*, kRoleCount> names = {
        "osc1-wave", "osc1-octave", "osc1-pulse-width", "osc1-volume", "osc1-detune",
        "osc2-wave", "osc2-octave", "osc2-pulse-width", "osc2-volume", "osc2-detune",
        "osc3-wave", "osc3-octave", "osc3-pulse-width", "osc3-volume", "osc3-detune"};
    return names;
}

float VAOscViewer::WaveValue(const Oscillator& oscillator, double phase)
{
    const double p = phase - std::floor(phase);
    switch (oscillator.wave)
    {
    case kTriangle:
    {
        // From 0 up to 1 at a quarter, down to -1 at three quarters.
        const double q = p + 0.25 - std::floor(p + 0.25);
        return static_cast<float>(1.0 - 4.0 * std::abs(q - 0.5));
    }
    case kFallingSaw:
        return static_cast<float>(1.0 - 2.0 * p);
    case kRisingSaw:
        return static_cast<float>(2.0 * p - 1.0);
    case kPulse:
        return p < static_cast<double>(std::clamp(oscillator.pulseWidth, 0.0f, 1.0f)) ? 1.0f : -1.0f;
    default:
        return static_cast<float>(std::sin(kTwoPi * p));
    }
}

std::vector<float> VAOscViewer::Waveform(const std::array<Oscillator, kOscillators>& oscillators, std::size_t points)
{
    std::vector<float> sum(points, 0.0f);
    if (points == 0)
        return sum;
    const int reference = oscillators[0].octave;
    for (const Oscillator& oscillator : oscillators)
    {
        if (oscillator.volumeDb <= kSilentDb)
            continue;
        const double gain = std::pow(10.0, static_cast<double>(oscillator.volumeDb) / 20.0);
        const double cycles =
            2.0 * std::exp2(oscillator.octave - reference + static_cast<double>(oscillator.detuneCents) / 1200.0);
        for (std::size_t i = 0; i < points; ++i)
        {
            const double phase = cycles * static_cast<double>(i) / static_cast<double>(points);
            sum[i] += static_cast<float>(gain) * WaveValue(oscillator, phase);
        }
    }
    float largest = 0.0f;
    for (const float value : sum)
        largest = std::max(largest, std::abs(value));
    if (largest > 0.0f)
        for (float& value : sum)
            value /= largest;
    return sum;
}

std::unique_ptr<VAOscViewer> VAOscViewer::Create(const rapidxml::xml_node<>* element, const std::string& name,
                                                 DeclarativeUI::SShared& shared)
{
    const DeclarativeUI::TitledParameters declared = DeclarativeUI::ReadTitledParameters(element, name, shared);
    auto viewer = std::make_unique<VAOscViewer>(name, shared.mParamGenerator, declared.mIds, declared.mTitles);
    const rapidxml::xml_node<>* style =
        DeclarativeUI::UIBuilderUtils::GetStyleNode(shared, element->first_attribute("predefined-style"));
    if (auto colour = AColour::FindColourAttribute("line-color", element, style, shared))
        viewer->mLineColour = *colour;
    if (auto colour = AColour::FindColourAttribute("wave-color", element, style, shared))
        viewer->mWaveColour = *colour;
    return viewer;
}

VAOscViewer::VAOscViewer(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                         const std::vector<unsigned>& ids, const std::vector<std::string>& titles)
    : DrawnSmartComponent(name), IViewControlled(generator, ids, this, 0)
{
    setInterceptsMouseClicks(false, false);
    mRoles = MatchRoles(titles, RoleNames(), "VAOscViewer : param ", kVAOscViewerSource, __LINE__);
    mOscillators = CurrentOscillators();
}

VAOscViewer::~VAOscViewer() = default;

const DeclarativeUI::IParameterController* VAOscViewer::Controller(std::size_t role) const
{
    return mRoles[role] >= 0 ? GetParamController(static_cast<std::size_t>(mRoles[role])) : nullptr;
}

float VAOscViewer::PlainValue(std::size_t role, float fallback) const
{
    const DeclarativeUI::IParameterController* controller = Controller(role);
    return controller != nullptr ? controller->GetMapping().GetValue(controller->GetNormalizedValue()) : fallback;
}

std::array<VAOscViewer::Oscillator, VAOscViewer::kOscillators> VAOscViewer::CurrentOscillators() const
{
    std::array<Oscillator, kOscillators> oscillators{};
    for (std::size_t k = 0; k < kOscillators; ++k)
    {
        const std::size_t first = k * kRolesPerOscillator;
        Oscillator& oscillator = oscillators[k];
        if (const DeclarativeUI::IParameterController* wave = Controller(first))
            oscillator.wave = std::clamp(wave->GetDiscreteIndex(), 0, static_cast<int>(kPulse));
        if (const DeclarativeUI::IParameterController* octave = Controller(first + 1))
            oscillator.octave = octave->GetDiscreteIndex() - kMiddleOctave;
        oscillator.pulseWidth = PlainValue(first + 2, 50.0f) / 100.0f;
        // Without a level parameter the first oscillator sounds, the others not.
        oscillator.volumeDb = PlainValue(first + 3, k == 0 ? 0.0f : kSilentDb);
        oscillator.detuneCents = PlainValue(first + 4, 0.0f);
    }
    return oscillators;
}

void VAOscViewer::UpdateViewFromModel(int)
{
    mOscillators = CurrentOscillators();
    repaint();
}

void VAOscViewer::paint(juce::Graphics& g)
{
    const ADrawable& drawable = GetDrawable();
    const auto width = static_cast<float>(getWidth());
    const auto height = static_cast<float>(getHeight());
    const float s = GetRenderScale();
    g.setColour(drawable.GetBackground().GetColour());
    g.fillRect(getLocalBounds().toFloat());
    const float middle = height / 2.0f;
    const float half = height * 0.4f;
    g.setColour(mLineColour);
    g.fillRect(juce::Rectangle<float>(0.0f, middle - s / 2.0f, width, s));
    const auto points = static_cast<std::size_t>(std::max(2.0f, std::floor(width)));
    const std::vector<float> wave = Waveform(mOscillators, points);
    juce::Path path;
    for (std::size_t i = 0; i < wave.size(); ++i)
    {
        const float x = width * static_cast<float>(i) / static_cast<float>(wave.size() - 1);
        const float y = middle - wave[i] * half;
        if (i == 0)
            path.startNewSubPath(x, y);
        else
            path.lineTo(x, y);
    }
    g.setColour(mWaveColour);
    g.strokePath(path, juce::PathStrokeType(1.5f * s, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}
} // namespace Quilvane::JuceQuilvaneLib::ChromalyShared
