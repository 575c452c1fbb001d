#pragma once
// A sample slot's selector with a miniature of its sample: the trimmed part
// of the slot's sample as a filled waveform (right of a margin of a fifth of
// the width that holds the slot's label), a soft band where the first grain
// playing this slot reads, a centre line, and a state overlay (dimmed when
// neither hovered nor chosen, the chosen one with a bar at its bottom). It
// is a button bound to the part's slot parameter (its "param", chosen by
// "state-on-discrete-value"), so a click chooses the slot as one host edit.
//
// The outline and the band are computed on the message thread and handed to
// the render thread as a published frame.

#include "DeclarativeUI/SampleMemory.h"
#include "Utils/PublishedFrame.h"
#include "widgets/buttons/ButtonControlled.h"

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
class SampleMiniView : public ButtonControlled, public DeclarativeUI::MultiSampleMemory::Listener
{
public:
    /** Entries after the slot parameter, by declared title. */
    enum Slot : std::uint32_t
    {
        kTrimStart,
        kTrimEnd,
        kGrainsFeedback,
        kSlotCount
    };

    struct Geometry
    {
        std::array<std::vector<float>, 2> mOutlines;
        float mGrainX = -1.0f;
        bool mLit = false;
        bool mOn = false;
        juce::Colour mBorder, mBackground, mForeground;
        float mWidth = 0.0f;
        float mHeight = 0.0f;
        float mXOffset = 0.0f;
        float mBottomBar = 0.0f;
    };

    /** "sampleminiview": "param" (the slot parameter) with
        "state-on-discrete-value", "param" declarations titled "trim-start",
        "trim-end", "grains-feedback", "listen-slot". */
    static std::unique_ptr<DeclarativeUI::SmartComponent> Create(const rapidxml::xml_node<>* element,
                                                                 const std::string& name,
                                                                 DeclarativeUI::ISampleMemory* memory,
                                                                 DeclarativeUI::SShared& shared);

    SampleMiniView(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                   const std::vector<unsigned>& ids, const std::vector<std::string>& names,
                   DeclarativeUI::MultiSampleMemory* memory, std::int64_t slot);
    ~SampleMiniView() override;

    static const std::array<const char*, kSlotCount>& SlotNames();

    void UpdateAfterChildrenLoading() override;
    void LayoutChildren() override;
    void resized() override;
    void UpdateViewFromModel(int index) override;
    void SetToggleState(bool on) override;
    void PaintBackground(juce::Graphics& g) override;
    /** The slot's label only: the rest is drawn by the OpenGL pass. */
    void paint(juce::Graphics& g) override;
    void RenderOpenGLWithinParentContext() override;
    /** Its waveform and selection bar are drawn in its background colour. */
    bool DrawsWithBackgroundColour() const override { return true; }
    void mouseEnter(const juce::MouseEvent& event) override;
    void mouseExit(const juce::MouseEvent& event) override;
    void OnSampleChanged(std::int64_t slot) override;
    void OnMemoryDeleted() override;

    const Geometry& GetGeometry() const { return mComputed; }

protected:
    std::size_t GetValueEntryCount() const override { return 1; }

private:
    const DeclarativeUI::IParameterController* Controller(Slot slot) const;
    void BuildOutlines();
    void Publish();

    std::array<int, kSlotCount> mSlots{};
    float mTrimStart = 0.0f;
    float mTrimEnd = 1.0f;
    float mGrainPos = -1.0f;
    Geometry mComputed;
    PublishedFrame<Geometry> mGeometry;
};
} // namespace Quilvane::JuceQuilvaneLib::ChromalyShared
