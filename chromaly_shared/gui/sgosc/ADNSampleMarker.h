#pragma once
// The sample/granular oscillator's trim and loop markers with zero-crossing
// snap: while the "ZC Snap" switch is on, a dragged position marker moves to
// the zero crossing nearest the pointer in the sample of the slot it marks
// (both channels near zero for a stereo sample), found at most one second of
// the sample's frames each side. The markers otherwise behave as the sample
// markers do.

#include "DeclarativeUI/SampleMemory.h"
#include "widgets/samples/SampleMarker.h"

#include <rapidxml/rapidxml.hpp>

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
class ADNSampleMarker : public DeclarativeUI::MultiSampleMemory::Listener, public SampleMarker
{
public:
    /** "adn-samplemarker": the marker's "param" roles and "ZC Snap", "listen-slot",
        the marker attributes. */
    static std::unique_ptr<DeclarativeUI::SmartComponent> Create(const rapidxml::xml_node<>* element,
                                                                 const std::string& name,
                                                                 DeclarativeUI::ISampleMemory* memory,
                                                                 DeclarativeUI::SShared& shared);

    ADNSampleMarker(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                    const std::vector<unsigned>& ids, const std::vector<std::string>& names,
                    DeclarativeUI::MultiSampleMemory* memory, std::int64_t slot);

    void UpdateViewFromModel(int index) override;
    float SnapPosition(float position) override;
    void OnSampleChanged(std::int64_t) override {}
    void OnMemoryDeleted() override {}

    bool IsSnapOn() const { return mSnapOn; }
    /** The nearest zero crossing to u (0..1) in the sample, as a position;
        u itself when there is none within `reach` frames each side. */
    static float NearestCrossing(const DeclarativeUI::MultiSampleMemory::SampleData& sample, float u,
                                 std::int64_t reach);

private:
    int mSnapIndex = -1;
    bool mSnapOn = false;
};
} // namespace Quilvane::JuceQuilvaneLib::ChromalyShared
