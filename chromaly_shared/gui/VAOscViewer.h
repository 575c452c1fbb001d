#pragma once
// The virtual-analog engine's display: one picture of what its three
// oscillators sum to, drawn over two cycles of the first oscillator. Each
// oscillator adds its wave (sine, triangle, falling or rising saw, pulse of
// its width) at its octave, detune and level; an oscillator at its lowest
// level adds nothing. Frequency modulation, hard sync and the noise are not
// drawn. The picture follows every change of those parameters.

#include "DeclarativeUI/IViewControlled.h"
#include "widgets/common/DrawnSmartComponent.h"

#include <rapidxml/rapidxml.hpp>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
{
class SShared;
}

namespace Quilvane::JuceQuilvaneLib::ChromalyShared
{
class VAOscViewer : public DrawnSmartComponent, public DeclarativeUI::IViewControlled
{
public:
    /** The oscillators' waves, in the engine's order. */
    enum Wave : std::int32_t
    {
        kSine,
        kTriangle,
        kFallingSaw,
        kRisingSaw,
        kPulse
    };
    /** One oscillator as drawn. */
    struct Oscillator
    {
        std::int32_t wave = kSine;
        /** Octaves from the middle step of the oscillator's octave list. */
        std::int32_t octave = 0;
        /** The pulse's share of the cycle above the centre, 0.5 to 0.975. */
        float pulseWidth = 0.5f;
        /** Level in dB; -70 and below is off. */
        float volumeDb = -70.0f;
        float detuneCents = 0.0f;
    };
    static constexpr std::size_t kOscillators = 3;
    /** Per oscillator: wave, octave, pulse width, volume, detune. */
    static constexpr std::size_t kRolesPerOscillator = 5;
    static constexpr std::size_t kRoleCount = kOscillators * kRolesPerOscillator;
    static const std::array<const char*, kRoleCount>& RoleNames();

    /** The sum of the oscillators at `points` points over two cycles of the
        first, scaled so that its largest magnitude is 1 (all zeros when
        every oscillator is off). */
    static std::vector<float> Waveform(const std::array<Oscillator, kOscillators>& oscillators, std::size_t points);
    /** One wave's value at a phase in cycles. */
    static float WaveValue(const Oscillator& oscillator, double phase);

    /** "vaoscviewer": its "param" declarations titled by role name
        ("osc1-wave", "osc1-octave", "osc1-pulse-width", "osc1-volume",
        "osc1-detune", then osc2 and osc3); "wave-color" the waveform's
        colour, "line-color" the centre line's. */
    static std::unique_ptr<VAOscViewer> Create(const rapidxml::xml_node<>* element, const std::string& name,
                                               DeclarativeUI::SShared& shared);

    VAOscViewer(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                const std::vector<unsigned>& ids, const std::vector<std::string>& titles);
    ~VAOscViewer() override;

    void UpdateViewFromModel(int index) override;
    void paint(juce::Graphics& g) override;

    /** The oscillators as the parameters set them now. */
    std::array<Oscillator, kOscillators> CurrentOscillators() const;

    juce::Colour mLineColour{0x40FFFFFFu};
    juce::Colour mWaveColour{0xFF7FB6D9u};

private:
    const DeclarativeUI::IParameterController* Controller(std::size_t role) const;
    float PlainValue(std::size_t role, float fallback) const;

    std::array<int, kRoleCount> mRoles{};
    std::array<Oscillator, kOscillators> mOscillators{};
};
} // namespace Quilvane::JuceQuilvaneLib::ChromalyShared
