#pragma once
// How the six sample slots "A" to "F" of a synth part spread over the
// keyboard, as a pair laid out one over the other: the view shows in six
// columns (or two rows of three, split) which slots hold a sample, each
// loaded slot covering its column and those up to the next loaded one (the
// first also those before it); the keyboard shows one octave per column
// with its C's labelled, and a drag sideways by a column's width shifts the
// octave range one step (one host gesture).
//
// Both paint with juce::Graphics on the message thread. The slots are those
// from "first-slot" (default 0) of the shared sample memory: a synth part's
// six.

#include "chromaly_shared/gui/ValueDrag.h"

#include "DeclarativeUI/IViewControlled.h"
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
/** The letter of a part's slot 0..5; empty beyond. */
std::string SlotLetter(int slot);

class KeyMapView : public DeclarativeUI::SmartComponent, public DeclarativeUI::MultiSampleMemory::Listener
{
public:
    /** "keymapview": "listen-slot", "split", "first-slot". */
    static std::unique_ptr<DeclarativeUI::SmartComponent> Create(const rapidxml::xml_node<>* element,
                                                                 const std::string& name,
                                                                 DeclarativeUI::ISampleMemory* memory,
                                                                 DeclarativeUI::SShared& shared);
    KeyMapView(const std::string& name, DeclarativeUI::MultiSampleMemory* memory, std::int64_t slot, bool split,
               std::int64_t firstSlot);

    void UpdateAfterChildrenLoading() override;
    void PaintBackground(juce::Graphics& g) override;
    void OnSampleChanged(std::int64_t slot) override;
    void OnMemoryDeleted() override;

    bool IsLoaded(int row, int column) const { return mLoaded[std::size_t(row)][std::size_t(column)]; }

private:
    bool mSplit;
    std::int64_t mFirstSlot;
    std::array<std::array<bool, 6>, 2> mLoaded{};
};

class KeyMapKBD : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled
{
public:
    /** "keymapkbd": one discrete "param", "split". */
    static std::unique_ptr<DeclarativeUI::SmartComponent>
    Create(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared);
    KeyMapKBD(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator, unsigned paramId,
              bool split);

    void UpdateAfterChildrenLoading() override;
    void UpdateViewFromModel(int index) override;
    void PaintBackground(juce::Graphics& g) override;
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;

    int GetFirstOctaveLabel() const { return mFirstOctaveLabel; }
    int GetOctaves() const { return mSplit ? 3 : 6; }

private:
    bool mSplit;
    int mFirstOctaveLabel = 0;
    juce::Point<int> mLastMouse;
    ValueDrag mDrag;
};
} // namespace Quilvane::JuceQuilvaneLib::ChromalyShared
