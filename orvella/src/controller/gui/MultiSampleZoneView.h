#pragma once
// The zone a sample part played last, as the engine reports it: the zone's
// sample drawn as its waveform (from the editor's sample memory, which reads
// the path at the head of the engine's record), the zone's start and end,
// its loop shaded between its two points, and under the waveform the
// sample's name, the zone's keys and its root key. Before any note it says
// so.

#include "DeclarativeUI/IViewControlled.h"
#include "DeclarativeUI/SampleMemory.h"
#include "widgets/common/DrawnSmartComponent.h"

#include <rapidxml/rapidxml.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Quilvane::JuceQuilvaneLib::Vornak
{
/** The engine's record of a played zone (320 bytes: the path in the first
    256, zero-ended; then the sample's frames, the zone's start, end, loop
    start and loop end as 64-bit integers; the sample rate as a double; the
    loop mode, root key, lowest and highest key as 32-bit integers). */
struct PlayedZone
{
    std::string samplePath;
    std::int64_t sampleFrames = 0;
    std::int64_t offset = 0;
    std::int64_t end = 0;
    std::int64_t loopStart = 0;
    std::int64_t loopEnd = 0;
    double sampleRate = 0.0;
    std::int32_t loopMode = 0;
    std::int32_t keyCenter = 60;
    std::int32_t loKey = 0;
    std::int32_t hiKey = 127;

    /** Whether the zone loops (continuously or while held). */
    bool Loops() const { return loopMode == 2 || loopMode == 3; }
    /** The record's fields; an empty path (no zone yet) for a short or empty record. */
    static PlayedZone Read(const std::string& bytes);
};

class MultiSampleZoneView : public DrawnSmartComponent,
                            public DeclarativeUI::IViewControlled,
                            public DeclarativeUI::MultiSampleMemory::Listener
{
public:
    static const std::vector<std::string>& ExpectedParams();

    /** "played-zone" (the engine's data parameter), the sample memory of
        "memory-index" and its "listen-slot"; "marker-color" (start and end)
        and "loop-color" (the loop's points and its shade). */
    static std::unique_ptr<MultiSampleZoneView> CreateFromXml(const rapidxml::xml_node<>* element,
                                                              const std::string& name,
                                                              DeclarativeUI::MultiSampleMemory* memory,
                                                              DeclarativeUI::SShared& shared);

    MultiSampleZoneView(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                        const std::vector<unsigned>& paramIds, DeclarativeUI::MultiSampleMemory* memory,
                        std::int64_t slot);
    ~MultiSampleZoneView() override;

    void UpdateViewFromModel(int index) override;
    void OnSampleChanged(std::int64_t slot) override;
    void OnMemoryDeleted() override;
    void resized() override;
    void paint(juce::Graphics& g) override;

    const PlayedZone& GetZone() const { return mZone; }
    /** The waveform's area and the x of a frame of the zone's sample in it. */
    juce::Rectangle<float> WaveArea() const;
    float FrameX(std::int64_t frame) const;
    /** The lines under the waveform: the sample's name, "Keys C2-B2", "Root C3". */
    std::vector<std::string> InfoLines() const;

    juce::Colour mMarker{0xFFF0A040u};
    juce::Colour mLoop{0xFF6FD3C0u};

private:
    /** The sample's lowest and highest value per column of the waveform's area. */
    void ReducePeaks();

    PlayedZone mZone;
    std::vector<std::pair<float, float>> mPeaks;
};
} // namespace Quilvane::JuceQuilvaneLib::Vornak
