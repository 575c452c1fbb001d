#include "widgets/pianoroll/FreeVelocityRoll.h"

#include "DeclarativeUI/IParameterController.h"
#include "DeclarativeUI/ParameterNodes.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "Utils/AColour.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"
#include "widgets/pianoroll/FreePianoRoll.h"

#include "CException.h"

#include <climits>
#include <cmath>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
/** The head's height fraction of a velocity: (velocity - 1) / 127. */
float LaneLevel(const FreePianoRollNote& note)
{
    return (static_cast<float>(note.mVelocity) - 1.0f) / 127.0f;
}
} // namespace

template <std::size_t Capacity>
FreeVelocityRoll<Capacity>::FreeVelocityRoll(const std::string& name,
                                             DeclarativeUI::IParameterControllerGenerator* generator,
                                             const std::vector<unsigned>& params, int trackMax, std::string rollName,
                                             Look look)
    : SmartComponent(name), IViewControlled(generator, params, this, 0), mTrackMax(trackMax),
      mRollName(std::move(rollName)), mLook(look)
{
    RegisterSignal("SelectedVelocityRangeChanged", DeclarativeUI::e_void_int_int, &mSelectedVelocityRange);
}

template <std::size_t Capacity>
std::unique_ptr<DeclarativeUI::SmartComponent> FreeVelocityRoll<Capacity>::Create(const rapidxml::xml_node<>* element,
                                                                                  const std::string& name,
                                                                                  DeclarativeUI::SShared& shared)
{
    const rapidxml::xml_node<>* style =
        DeclarativeUI::UIBuilderUtils::GetStyleNode(shared, element->first_attribute("predefined-style"));
    const std::vector<unsigned> params = DeclarativeUI::AddMultipleParameterNodes(element, "param", shared);
    const int trackMax = XMLUtils::GetIntAttributeMax("track-max-length", element, style, shared, 32, INT_MAX);
    // No beat to show: every position would divide by zero.
    if (trackMax < 1)
        throw CException("FreeVelocityRoll " + name + ": track-max-length should be at least 1",
                         "jucequilvanelib/src/widgets/FreePianoRoll", __LINE__);
    const std::string roll = XMLUtils::GetExpandedAttribute(element, "free-piano-roll", shared, {}, style);
    Look look;
    const std::pair<const char*, juce::Colour*> colours[] = {
        {"bg-dark", &look.mBgDark},
        {"bg-light", &look.mBgLight},
        {"col-inactive-color", &look.mInactive},
        {"lines-color", &look.mLines},
        {"notes-color", &look.mNotes},
        {"hovered-note-color", &look.mHoveredNote},
        {"edited-note-color", &look.mEditedNote},
        {"track-length-color", &look.mTrackLength},
        {"playback-line-color", &look.mPlaybackLine},
        {"pretty-alpha-color", &look.mPrettyAlpha},
        {"selected-note-pretty-alpha-color", &look.mSelectedPrettyAlpha}};
    for (const auto& [attribute, colour] : colours)
        if (auto found = AColour::FindColourAttribute(attribute, element, style, shared))
            *colour = *found;
    look.mDrawCircle = XMLUtils::GetBoolAttribute("notes-draw-circle", element, style, shared, true);
    look.mPrettyAlphaOn = XMLUtils::GetBoolAttribute("pretty-alpha", element, style, shared, false);
    if (auto amount = XMLUtils::GetOptionalFloatAttributeMax("pretty-alpha-amount", element, style, shared, 1.0e6f))
        look.mPrettyAlphaAmount = *amount;
    if (auto height = XMLUtils::GetOptionalFloatAttributeMax("notes-height", element, style, shared, 1.0e6f))
        look.mNotesHeight = *height;
    return std::make_unique<FreeVelocityRoll>(name, shared.mParamGenerator, params, trackMax, roll, look);
}

template <std::size_t Capacity>
void FreeVelocityRoll<Capacity>::InitAfterAllGUILoaded(DeclarativeUI::SShared& shared)
{
    const auto found = shared.mComponents.find(mRollName);
    if (found == shared.mComponents.end())
        return;
    if (auto* roll = dynamic_cast<FreePianoRoll<Capacity>*>(found->second))
        roll->AddListener(this);
}

template <std::size_t Capacity>
float FreeVelocityRoll<Capacity>::BeatWidth() const
{
    return static_cast<float>(getWidth()) / static_cast<float>(mTrackMax);
}

template <std::size_t Capacity>
juce::Colour FreeVelocityRoll<Capacity>::GetNoteColour(float x) const
{
    const juce::Colour base = mLook.mNotes;
    const juce::Colour saturated = base.withSaturation(std::min(1.0f, base.getSaturation() * (0.7f * x + 0.3f)));
    return saturated.withBrightness(std::min(1.0f, saturated.getBrightness() * (0.4f * x + 0.6f)));
}

template <std::size_t Capacity>
int FreeVelocityRoll<Capacity>::FindNoteAt(float x, float y) const
{
    const float bw = BeatWidth(), height = static_cast<float>(getHeight());
    int best = -1;
    float bestDistance = 0.0f;
    for (const bool selected : {true, false})
    {
        for (std::uint32_t i = 0; i < mCommitted.mCount; ++i)
        {
            const FreePianoRollNote& note = mCommitted[i];
            if (note.Is(FreePianoRollNote::kSelected) != selected)
                continue;
            const float top = 0.95f * height * (1.0f - LaneLevel(note));
            if (y < top || y > top + 0.05f * height || x < note.mStart * bw || !(x < note.End() * bw))
                continue;
            const float distance = x - note.mStart * bw;
            if (best < 0 || distance < bestDistance)
            {
                best = static_cast<int>(i);
                bestDistance = distance;
            }
        }
        if (best >= 0)
            return best;
    }
    return -1;
}

template <std::size_t Capacity>
void FreeVelocityRoll<Capacity>::Publish(const NoteList& notes)
{
    if (auto* roll = this->GetRoll())
        roll->PublishWorking(notes, this);
}

template <std::size_t Capacity>
void FreeVelocityRoll<Capacity>::Broadcast(float start, float end)
{
    mRange[0] = start;
    mRange[1] = end;
    if (auto* roll = this->GetRoll())
        roll->BroadcastRange(start, end, this);
}

template <std::size_t Capacity>
void FreeVelocityRoll<Capacity>::ReportSpan(const NoteList& notes)
{
    int lowest = 128, highest = -1;
    for (std::uint32_t i = 0; i < notes.mCount; ++i)
        if (notes[i].Is(FreePianoRollNote::kSelected))
        {
            lowest = std::min<int>(lowest, notes[i].mVelocity);
            highest = std::max<int>(highest, notes[i].mVelocity);
        }
    mSelectedVelocityRange(lowest, highest);
}

template <std::size_t Capacity>
void FreeVelocityRoll<Capacity>::mouseMove(const juce::MouseEvent& event)
{
    SmartComponent::mouseMove(event);
    mCommitted.ClearFlags(FreePianoRollNote::kMarked | FreePianoRollNote::kHovered);
    const int found = FindNoteAt(event.position.x, event.position.y);
    if (found >= 0)
    {
        mCommitted[static_cast<std::size_t>(found)].Set(FreePianoRollNote::kMarked, true);
        mCommitted[static_cast<std::size_t>(found)].Set(FreePianoRollNote::kHovered, true);
    }
    setMouseCursor(found >= 0 ? juce::MouseCursor::UpDownResizeCursor : juce::MouseCursor::NormalCursor);
    mWorking = mCommitted;
    Publish(mCommitted);
    mEditing = true;
    repaint();
}

template <std::size_t Capacity>
void FreeVelocityRoll<Capacity>::mouseExit(const juce::MouseEvent& event)
{
    SmartComponent::mouseExit(event);
    Commit();
}

template <std::size_t Capacity>
void FreeVelocityRoll<Capacity>::mouseDown(const juce::MouseEvent& event)
{
    SmartComponent::mouseDown(event);
    const float width = static_cast<float>(std::max(1, getWidth())),
                height = static_cast<float>(std::max(1, getHeight()));
    mPress[0] = static_cast<float>(mTrackMax) * event.position.x / width;
    mPress[1] = event.position.y / height;
    mPressY = event.position.y;
    mEditing = true;
    const int found = FindNoteAt(event.position.x, event.position.y);
    if (found < 0)
    {
        mCommitted.ClearFlags(0xFF);
        const float r = std::round(mPress[0]);
        Broadcast(r, r);
        mBoxSelection = true;
    }
    else if (!mCommitted[static_cast<std::size_t>(found)].Is(FreePianoRollNote::kSelected))
    {
        mCommitted.ClearFlags(0xFF);
        FreePianoRollNote& note = mCommitted[static_cast<std::size_t>(found)];
        note.Set(FreePianoRollNote::kSelected, true);
        Broadcast(std::floor(note.mStart), std::ceil(note.End()));
    }
    else
        mCommitted.ClearFlags(FreePianoRollNote::kMarked | FreePianoRollNote::kHovered);
    mWorking = mCommitted;
    Publish(mCommitted);
    repaint();
    ReportSpan(mWorking);
}

template <std::size_t Capacity>
void FreeVelocityRoll<Capacity>::mouseDrag(const juce::MouseEvent& event)
{
    SmartComponent::mouseDrag(event);
    const float width = static_cast<float>(std::max(1, getWidth())),
                height = static_cast<float>(std::max(1, getHeight()));
    if (mBoxSelection)
    {
        const float x = static_cast<float>(mTrackMax) * event.position.x / width, y = event.position.y / height;
        mBox[0] = std::min(mPress[0], x);
        mBox[1] = std::min(mPress[1], y);
        mBox[2] = std::abs(x - mPress[0]);
        mBox[3] = std::abs(y - mPress[1]);
        const float right = mBox[0] + mBox[2], bottom = mBox[1] + mBox[3];
        for (std::uint32_t i = 0; i < mWorking.mCount; ++i)
        {
            FreePianoRollNote& note = mWorking[i];
            const float d = (static_cast<float>(note.mVelocity) - 1.0f) * 0.95f / 127.0f;
            const bool across = std::min(note.mStart + 0.05f, right) - std::max(mBox[0], note.mStart) > 0.0f;
            const bool up = std::min(1.0f - d, bottom) - std::max(0.95f - d, mBox[1]) > 0.0f;
            note.Set(FreePianoRollNote::kSelected, across && up);
        }
        Broadcast(std::round(mBox[0]), std::round(right));
        ReportSpan(mWorking);
        repaint();
        Publish(mWorking);
        repaint();
        return;
    }
    const float dy = event.position.y - mPressY;
    mWorking = mCommitted;
    const auto delta = static_cast<int>(-std::nearbyint(dy) * 127.0f / (0.95f * height));
    for (std::uint32_t i = 0; i < mWorking.mCount; ++i)
        if (mWorking[i].Is(FreePianoRollNote::kSelected))
            mWorking[i].mVelocity = static_cast<std::uint8_t>(std::clamp(mWorking[i].mVelocity + delta, 1, 127));
    ReportSpan(mWorking);
    Publish(mWorking);
    repaint();
}

template <std::size_t Capacity>
void FreeVelocityRoll<Capacity>::Commit()
{
    if (mEditing)
        mCommitted = mWorking;
    mBoxSelection = false;
    mBox[0] = mBox[1] = mBox[2] = mBox[3] = 0.0f;
    if (auto* roll = this->GetRoll())
        roll->CommitFromCompanion(mCommitted, this);
    mEditing = false;
    repaint();
}

template <std::size_t Capacity>
void FreeVelocityRoll<Capacity>::mouseUp(const juce::MouseEvent& event)
{
    SmartComponent::mouseUp(event);
    Commit();
}

template <std::size_t Capacity>
void FreeVelocityRoll<Capacity>::NotesChanged(const NoteList& notes)
{
    mEditing = false;
    mCommitted = notes;
    ReportSpan(mCommitted);
    repaint();
}

template <std::size_t Capacity>
void FreeVelocityRoll<Capacity>::RangeChanged(const float* range)
{
    mRange[0] = range[0];
    mRange[1] = range[1];
    repaint();
}

template <std::size_t Capacity>
void FreeVelocityRoll<Capacity>::RepaintStrip(float beats)
{
    const float s = GetRenderScale();
    repaint(juce::Rectangle<int>(static_cast<int>(beats * BeatWidth() - 2.0f * s), 0, static_cast<int>(10.0f * s),
                                 getHeight())
                .getIntersection(getLocalBounds()));
}

template <std::size_t Capacity>
void FreeVelocityRoll<Capacity>::UpdateViewFromModel(int index)
{
    if (index < 0 || index > 2)
        return;
    const DeclarativeUI::IParameterController* controller = GetParamController(static_cast<std::size_t>(index));
    if (controller == nullptr)
        return;
    const float value = controller->GetNormalizedValue();
    if (index == 0)
    {
        if (const bool playing = value >= 0.5f; playing != mPlaying)
        {
            mPlaying = playing;
            RepaintStrip(mPlayPosition);
        }
    }
    else if (index == 1)
    {
        if (const float p = value * static_cast<float>(mTrackMax); p != mPlayPosition)
        {
            RepaintStrip(mPlayPosition);
            mPlayPosition = p;
            RepaintStrip(mPlayPosition);
        }
    }
    else
    {
        const int steps = controller->GetNbDiscreteValues();
        const int length = (steps > 1 ? static_cast<int>(std::lround(value * static_cast<float>(steps - 1))) : 0) + 1;
        if (length != mTrackLength)
        {
            const int old = mTrackLength;
            mTrackLength = length;
            repaint(FreeRollTrackLengthArea(old, length, BeatWidth(), GetRenderScale(), getLocalBounds()));
        }
    }
}

template <std::size_t Capacity>
void FreeVelocityRoll<Capacity>::DrawNote(juce::Graphics& g, const FreePianoRollNote& note, bool hovered) const
{
    const bool selected = note.Is(FreePianoRollNote::kSelected);
    const float thickness = selected ? 2.0f : 1.0f;
    const float height = static_cast<float>(getHeight()), bw = BeatWidth();
    const float n = mLook.mNotesHeight * GetRenderScale(), v = LaneLevel(note);
    const float x = note.mStart * bw, width = note.mLength * bw;
    const auto stemY = static_cast<float>(static_cast<int>(0.5f * n + (height - n) * (1.0f - v)));
    if (width > n)
    {
        g.setColour(hovered ? mLook.mHoveredNote : mLook.mEditedNote);
        g.drawLine(mLook.mDrawCircle ? x + n : x, stemY, x + width, stemY, thickness);
        if (mLook.mPrettyAlphaOn)
        {
            const float amount = mLook.mPrettyAlphaAmount;
            const int alpha =
                amount <= 0.0f ? 0 : (amount >= 1.0f ? 255 : static_cast<int>(std::nearbyint(amount * 255.0f)));
            const juce::Colour base = selected ? mLook.mSelectedPrettyAlpha : mLook.mPrettyAlpha;
            g.setGradientFill(juce::ColourGradient(base.withAlpha(static_cast<juce::uint8>(alpha)), 0.0f, 0.0f,
                                                   base.withAlpha(static_cast<juce::uint8>(0)), 0.0f, 0.9f * height,
                                                   false));
            g.fillRect(juce::Rectangle<float>(x, stemY, width, height - stemY));
        }
    }
    if (mLook.mDrawCircle)
    {
        const juce::Rectangle<float> head(x, (1.0f - v) * (height - n), n, n);
        juce::Colour colour = GetNoteColour(v);
        if (hovered)
            colour = colour.withRotatedHue(0.5f);
        g.setColour(colour);
        if (selected)
            g.fillEllipse(head);
        g.drawEllipse(head, thickness);
    }
}

template <std::size_t Capacity>
void FreeVelocityRoll<Capacity>::PaintBackground(juce::Graphics& g)
{
    const float bw = BeatWidth(), s = GetRenderScale();
    const int width = getWidth(), height = getHeight();
    if (mTrackMax >= 4)
    {
        const int blocks = mTrackMax / 4;
        const float blockW = static_cast<float>(width) / static_cast<float>(blocks);
        for (int b = 0; b < blocks; ++b)
        {
            g.setColour((b % 2) != 0 ? mLook.mBgLight : mLook.mBgDark);
            g.fillRect(
                juce::Rectangle<float>(static_cast<float>(b) * blockW, 0.0f, blockW, static_cast<float>(height)));
        }
    }
    if (height > 0)
    {
        g.setColour(mLook.mLines);
        for (int i = 0; i < mTrackMax; ++i)
            g.fillRect(static_cast<int>(static_cast<float>(i) * bw + 0.5f), 0, 1, height);
    }
    const NoteList& list = mEditing ? mWorking : mCommitted;
    for (int pass = 0; pass < 3; ++pass)
        for (std::uint32_t i = 0; i < list.mCount; ++i)
        {
            const FreePianoRollNote& note = list[i];
            const bool hovered = note.Is(FreePianoRollNote::kHovered), selected = note.Is(FreePianoRollNote::kSelected);
            if ((pass == 0 && !selected && !hovered) || (pass == 1 && selected && !hovered) || (pass == 2 && hovered))
                DrawNote(g, note, pass == 2);
        }
    FreeRollTrackEnd{mTrackLength,       bw, s, mPlaying, mPlayPosition, mLook.mTrackLength, mLook.mInactive,
                     mLook.mPlaybackLine}
        .Paint(g, width, height);
    if (mBoxSelection)
    {
        g.setColour(juce::Colours::white);
        g.drawRect(juce::Rectangle<float>(mBox[0] * bw, mBox[1] * static_cast<float>(height), mBox[2] * bw,
                                          mBox[3] * static_cast<float>(height)),
                   2.0f);
    }
}

template class FreeVelocityRoll<kFreePianoRollNotes>;
} // namespace Quilvane::JuceQuilvaneLib
