#pragma once
// Which of a synth part's six sample slots hold a sample, as a ring open at
// the bottom (270 degrees) divided into one equal sector per loaded slot,
// each labelled with its slot letter, from the bottom left over the top.
// Painted with juce::Graphics on the message thread; the slots are those
// from "first-slot" (default 0) of the shared sample memory.

#include "DeclarativeUI/SampleMemory.h"
#include "DeclarativeUI/SmartComponent.h"

#include <rapidxml/rapidxml.hpp>

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
{
class SShared;
}

namespace Quilvane::JuceQuilvaneLib::ChromalyShared
{
class SampleRingView : public DeclarativeUI::SmartComponent, public DeclarativeUI::MultiSampleMemory::Listener
{
public:
    /** "sampleringview": "listen-slot", "first-slot". */
    static std::unique_ptr<DeclarativeUI::SmartComponent> Create(const rapidxml::xml_node<>* element,
                                                                 const std::string& name,
                                                                 DeclarativeUI::ISampleMemory* memory,
                                                                 DeclarativeUI::SShared& shared);
    SampleRingView(const std::string& name, DeclarativeUI::MultiSampleMemory* memory, std::int64_t slot,
                   std::int64_t firstSlot);

    void UpdateAfterChildrenLoading() override;
    void PaintBackground(juce::Graphics& g) override;
    void OnSampleChanged(std::int64_t slot) override;
    void OnMemoryDeleted() override;

    int GetLoadedCount() const { return mLoadedCount; }

private:
    std::int64_t mFirstSlot;
    int mLoadedCount = 0;
    std::array<bool, 6> mLoaded{};
};
} // namespace Quilvane::JuceQuilvaneLib::ChromalyShared
