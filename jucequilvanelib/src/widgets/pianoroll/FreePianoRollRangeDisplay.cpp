#include "widgets/pianoroll/FreePianoRollRangeDisplay.h"

#include "DeclarativeUI/UIBuilderUtils.h"
#include "Utils/AColour.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"
#include "widgets/pianoroll/FreePianoRoll.h"

#include "CException.h"

#include <climits>

namespace Quilvane::JuceQuilvaneLib
{
template <std::size_t Capacity>
FreePianoRollRangeDisplay<Capacity>::FreePianoRollRangeDisplay(const std::string& name, int trackMax,
                                                               std::string rollName)
    : SmartComponent(name), mTrackMax(trackMax), mRollName(std::move(rollName))
{
}

template <std::size_t Capacity>
std::unique_ptr<DeclarativeUI::SmartComponent>
FreePianoRollRangeDisplay<Capacity>::Create(const rapidxml::xml_node<>* element, const std::string& name,
                                            DeclarativeUI::SShared& shared)
{
    const rapidxml::xml_node<>* style =
        DeclarativeUI::UIBuilderUtils::GetStyleNode(shared, element->first_attribute("predefined-style"));
    const int trackMax = XMLUtils::GetIntAttributeMax("track-max-length", element, style, shared, 32, INT_MAX);
    // No beat to show: every position would divide by zero.
    if (trackMax < 1)
        throw CException("FreePianoRollRangeDisplay " + name + ": track-max-length should be at least 1",
                         "jucequilvanelib/src/widgets/FreePianoRoll", __LINE__);
    const std::string roll = XMLUtils::GetExpandedAttribute(element, "free-piano-roll", shared, {}, style);
    return std::make_unique<FreePianoRollRangeDisplay>(name, trackMax, roll);
}

template <std::size_t Capacity>
void FreePianoRollRangeDisplay<Capacity>::LoadSpecificAttributes(const rapidxml::xml_node<>* element,
                                                                 const rapidxml::xml_node<>* style,
                                                                 DeclarativeUI::SShared& shared)
{
    const std::pair<const char*, juce::Colour*> colours[] = {
        {"range-color", &mRangeColour}, {"selected-notes-color", &mSelectedColour}, {"cursor-color", &mCursorColour}};
    for (const auto& [attribute, colour] : colours)
        if (auto found = AColour::FindColourAttribute(attribute, element, style, shared))
            *colour = *found;
    const std::pair<const char*, float*> lengths[] = {{"range-height", &mRangeHeight},
                                                      {"selected-notes-height", &mSelectedHeight},
                                                      {"cursor-height", &mCursorHeight},
                                                      {"cursor-width", &mCursorWidth}};
    for (const auto& [attribute, length] : lengths)
        if (auto found = XMLUtils::GetOptionalFloatAttributeMax(attribute, element, style, shared, 1.0e6f))
            *length = *found;
}

template <std::size_t Capacity>
void FreePianoRollRangeDisplay<Capacity>::InitAfterAllGUILoaded(DeclarativeUI::SShared& shared)
{
    const auto found = shared.mComponents.find(mRollName);
    if (found == shared.mComponents.end())
        return;
    if (auto* roll = dynamic_cast<FreePianoRoll<Capacity>*>(found->second))
        roll->AddListener(this);
}

template <std::size_t Capacity>
void FreePianoRollRangeDisplay<Capacity>::NotesChanged(const FreePianoRollNoteList<Capacity>& notes)
{
    mNotes = notes;
    repaint();
}

template <std::size_t Capacity>
void FreePianoRollRangeDisplay<Capacity>::RangeChanged(const float* range)
{
    mRange[0] = range[0];
    mRange[1] = range[1];
    repaint();
}

template <std::size_t Capacity>
void FreePianoRollRangeDisplay<Capacity>::PaintBackground(juce::Graphics& g)
{
    const float bw = static_cast<float>(getWidth()) / static_cast<float>(mTrackMax);
    const float s = GetRenderScale(), height = static_cast<float>(getHeight());
    g.fillAll(GetDrawable().GetBackground().GetColour());
    if (mRange[0] == mRange[1])
    {
        const float x = mRange[0] * bw, ch = mCursorHeight * s, w = mCursorWidth * s;
        g.setColour(mCursorColour);
        g.fillRect(juce::Rectangle<float>(x - 1.5f * s, height - ch, 3.0f * s, ch));
        juce::Path arrow;
        arrow.addTriangle(x - w / 2.0f, height - ch, x + w / 2.0f, height - ch, x, height - ch + w / 2.0f);
        g.fillPath(arrow);
    }
    else
    {
        float left = mRange[0], right = mRange[1];
        if (mRange[0] > mRange[1])
        {
            left = static_cast<float>(mTrackMax) + 1.0f;
            right = -1.0f;
        }
        for (std::uint32_t i = 0; i < mNotes.mCount; ++i)
            if (mNotes[i].Is(FreePianoRollNote::kSelected))
            {
                left = std::min(left, mNotes[i].mStart);
                right = std::max(right, mNotes[i].End());
            }
        if (left < right)
        {
            g.setColour(mRangeColour);
            g.fillRect(juce::Rectangle<float>(left * bw, 0.0f, (right - left) * bw, mRangeHeight * s));
        }
    }
    g.setColour(mSelectedColour);
    for (std::uint32_t i = 0; i < mNotes.mCount; ++i)
        if (mNotes[i].Is(FreePianoRollNote::kSelected))
            g.fillRect(
                juce::Rectangle<float>(mNotes[i].mStart * bw, 0.0f, mNotes[i].mLength * bw, mSelectedHeight * s));
}

template class FreePianoRollRangeDisplay<kFreePianoRollNotes>;
} // namespace Quilvane::JuceQuilvaneLib
