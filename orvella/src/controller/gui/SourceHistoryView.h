#pragma once
// A modulation source's recent output, as the engine reports it: each
// modulation snapshot the engine sends (the data parameter of 25 sources'
// eight samples, then the destinations') adds the source's eight samples to
// a history, which the view draws as a line from the oldest at the left to
// the newest at the right, -1 at the bottom and +1 at the top, over a centre
// line.

#include "DeclarativeUI/IViewControlled.h"
#include "widgets/common/DrawnSmartComponent.h"

#include <rapidxml/rapidxml.hpp>

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib::Vornak
{
class SourceHistoryView : public DrawnSmartComponent, public DeclarativeUI::IViewControlled
{
public:
    /** Sources and samples per source in one snapshot. */
    static constexpr std::size_t kSnapshotSources = 25;
    static constexpr std::size_t kSnapshotSamples = 8;
    static const std::vector<std::string>& ExpectedParams();

    /** "snapshot" (the engine's data parameter), "source-index" (0 to 24),
        "history" (the samples kept, 8 to 4096; 128 unless given),
        "line-color" the centre line's, "wave-color" the output's. */
    static std::unique_ptr<SourceHistoryView> CreateFromXml(const rapidxml::xml_node<>* element,
                                                            const std::string& name, DeclarativeUI::SShared& shared);

    SourceHistoryView(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                      const std::vector<unsigned>& paramIds, std::size_t source, std::size_t history);
    ~SourceHistoryView() override;

    void UpdateViewFromModel(int index) override;
    void paint(juce::Graphics& g) override;

    /** The samples kept, oldest first, each -1 to 1. */
    const std::deque<float>& GetHistory() const { return mHistory; }
    /** Adds the source's samples of one snapshot (ignored when too short,
        or the same as the one before). */
    void TakeSnapshot(const std::string& bytes);

    juce::Colour mLineColour{0x40FFFFFFu};
    juce::Colour mWaveColour{0xFFD8DCE0u};

private:
    std::size_t mSource;
    std::size_t mCapacity;
    std::deque<float> mHistory;
    std::string mLastSnapshot;
};
} // namespace Quilvane::JuceQuilvaneLib::Vornak
