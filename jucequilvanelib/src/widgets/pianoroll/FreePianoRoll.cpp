#include "widgets/pianoroll/FreePianoRoll.h"

#include "DeclarativeUI/IMessagePopup.h"
#include "DeclarativeUI/IParameterController.h"
#include "DeclarativeUI/ParameterNodes.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "Utils/AColour.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"

#include "CException.h"
#include "CLog.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
constexpr const char* kRollSource = "jucequilvanelib/src/widgets/FreePianoRoll";
constexpr std::size_t kRollParamCount = 6;

/** Nearest integer, halves away from zero. */
float RollRoundHalfAway(float x)
{
    return std::round(x);
}

/** A rectangle's outline of that thickness inside it, as four filled bars
    (a stroked rectangle would build a path each time). */
void RollOutline(juce::Graphics& g, juce::Rectangle<float> r, float t)
{
    g.fillRect(r.withHeight(t));
    g.fillRect(r.withTop(r.getBottom() - t));
    g.fillRect(r.withWidth(t));
    g.fillRect(r.withLeft(r.getRight() - t));
}

} // namespace

juce::Rectangle<int> FreeRollTrackLengthArea(int from, int to, float beatWidth, float scale,
                                             juce::Rectangle<int> bounds)
{
    return juce::Rectangle<int>(static_cast<int>(static_cast<float>(std::min(from, to)) * beatWidth - 2.0f * scale), 0,
                                static_cast<int>(static_cast<float>(std::abs(to - from)) * beatWidth + 10.0f * scale),
                                bounds.getHeight())
        .getIntersection(bounds);
}

void FreeRollTrackEnd::Paint(juce::Graphics& g, int width, int height) const
{
    if (height <= 0)
        return;
    float end = static_cast<float>(mTrackLength) * mBeatWidth;
    if (static_cast<int>(end) == width)
        end -= 2.0f * mScale;
    const int x = static_cast<int>(end);
    g.setColour(mLine);
    g.fillRect(x, 0, 1, height);
    g.setColour(mInactive);
    g.fillRect(x + 1, 0, width - x - 1, height);
    if (mPlaying)
    {
        g.setColour(mPlaybackLine);
        g.fillRect(static_cast<int>(mPlayPosition * mBeatWidth), 0, 1, height);
    }
}

namespace
{
bool RollIsBlackKey(int pitch)
{
    const int pc = ((pitch % 12) + 12) % 12;
    return pc == 1 || pc == 3 || pc == 6 || pc == 8 || pc == 10;
}
} // namespace

template <std::size_t Capacity>
FreePianoRoll<Capacity>::FreePianoRoll(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                                       const std::vector<unsigned>& params, Geometry geometry, Colours colours)
    : SmartComponent(name), IViewControlled(generator, params, this, 0), mGeometry(geometry), mColours(colours)
{
    mBlock.assign(kDataSize, '\0');
    mListeners.reserve(4);
    RegisterSignal("HoveredNote", DeclarativeUI::e_void_int, &mHoveredNote);
    setWantsKeyboardFocus(true);
}

template <std::size_t Capacity>
FreePianoRoll<Capacity>::~FreePianoRoll()
{
    stopTimer();
}

template <std::size_t Capacity>
std::unique_ptr<DeclarativeUI::SmartComponent> FreePianoRoll<Capacity>::Create(const rapidxml::xml_node<>* element,
                                                                               const std::string& name,
                                                                               DeclarativeUI::SShared& shared)
{
    const rapidxml::xml_node<>* style =
        DeclarativeUI::UIBuilderUtils::GetStyleNode(shared, element->first_attribute("predefined-style"));
    const std::vector<unsigned> params = DeclarativeUI::AddMultipleParameterNodes(element, "param", shared);
    Geometry geometry;
    geometry.mRows = XMLUtils::GetIntAttributeMax("rows-count", element, style, shared, 128, INT_MAX);
    if (geometry.mRows < 1 || geometry.mRows > 128)
        throw CException("Number of rows should be between 1 and 128 to be a valid piano roll", kRollSource, __LINE__);
    geometry.mLowest = XMLUtils::GetIntAttributeMax("min-midi-note", element, style, shared, 0, INT_MAX);
    if (geometry.mRows + geometry.mLowest >= 129)
        throw CException("Minimum midi note should be smaller than 128 - " + std::to_string(geometry.mRows),
                         kRollSource, __LINE__);
    if (geometry.mLowest < 0)
        throw CException("Minimum midi note should positive or null", kRollSource, __LINE__);
    geometry.mTrackMax = XMLUtils::GetIntAttributeMax("track-max-length", element, style, shared, 32, INT_MAX);
    if (geometry.mTrackMax < 0)
        throw CException("Track length note should positive or null", kRollSource, __LINE__);
    // No beat to show: every position would divide by zero.
    if (geometry.mTrackMax == 0)
        throw CException("Track length note should be at least 1", kRollSource, __LINE__);

    Colours colours;
    const std::pair<const char*, juce::Colour*> read[] = {{"bg-dark", &colours.mBgDark},
                                                          {"bg-light", &colours.mBgLight},
                                                          {"col-inactive-color", &colours.mInactive},
                                                          {"lines-color", &colours.mLines},
                                                          {"notes-color", &colours.mNotes},
                                                          {"edited-note-color", &colours.mEditedNote},
                                                          {"track-length-color", &colours.mTrackLength},
                                                          {"playback-line-color", &colours.mPlaybackLine},
                                                          {"cursor-color", &colours.mCursor}};
    for (const auto& [attribute, colour] : read)
        if (auto found = AColour::FindColourAttribute(attribute, element, style, shared))
            *colour = *found;
    auto roll = std::make_unique<FreePianoRoll>(name, shared.mParamGenerator, params, geometry, colours);
    const DeclarativeUI::IParameterController* data = roll->GetParamController(kData);
    if (data == nullptr || data->GetDataSize() != static_cast<int>(kDataSize))
        throw CException("data param must be size of " + std::to_string(kDataSize) + " because you have specified " +
                             std::to_string(Capacity) + " notes, you can change it with the attribute 'nb-notes'.",
                         kRollSource, __LINE__);
    if (params.size() < kRollParamCount)
        CLog::LogParts("gui", CLog::kWarning, "FreePianoRoll ", name,
                       ": fewer than six parameters; the missing ones are neither read nor written");
    return roll;
}

// -------------------------------------------------------------------- model

template <std::size_t Capacity>
void FreePianoRoll<Capacity>::AddListener(Listener* listener)
{
    if (listener == nullptr)
        return;
    mListeners.push_back(listener);
    listener->SetRoll(this);
}

template <std::size_t Capacity>
int FreePianoRoll<Capacity>::SnapToScale(int placed) const
{
    return FreePianoRollRules::SnapToScale(placed, mScale, mSnapMode);
}

template <std::size_t Capacity>
void FreePianoRoll<Capacity>::ResolveOverlaps(std::size_t index)
{
    FreePianoRollRules::ResolveOverlaps(Current(), index, static_cast<float>(mGeometry.mTrackMax));
}

template <std::size_t Capacity>
void FreePianoRoll<Capacity>::Normalise(NoteList& list) const
{
    FreePianoRollRules::Normalise(list, static_cast<float>(mGeometry.mTrackMax));
}

template <std::size_t Capacity>
void FreePianoRoll<Capacity>::SendNotes(const NoteList& list, const Listener* except)
{
    for (Listener* listener : mListeners)
        if (listener != except)
            listener->NotesChanged(list);
}

template <std::size_t Capacity>
void FreePianoRoll<Capacity>::SendRange(const float* range, const Listener* except)
{
    for (Listener* listener : mListeners)
        if (listener != except)
            listener->RangeChanged(range);
}

template <std::size_t Capacity>
void FreePianoRoll<Capacity>::Publish()
{
    FreePianoRollRules::Encode(mCommitted, mBlock);
    if (DeclarativeUI::IParameterController* data = GetParamController(kData))
        data->SetData(mBlock, false);
    SendNotes(mCommitted);
}

template <std::size_t Capacity>
void FreePianoRoll<Capacity>::CommitNotes()
{
    NoteList& list = Current();
    for (std::uint32_t i = 0; i < list.mCount; ++i)
        list[i].mPitch = static_cast<std::uint8_t>(SnapToScale(list[i].mPlacedPitch));
    FreePianoRollRules::Encode(list, mBlock);
    if (DeclarativeUI::IParameterController* data = GetParamController(kData))
        data->SetData(mBlock, false);
    SendNotes(list);
    repaint();
}

template <std::size_t Capacity>
void FreePianoRoll<Capacity>::LoadData(const std::string& block)
{
    if (!FreePianoRollRules::Decode(block, mCommitted))
    {
        CLog::LogParts("gui", CLog::kError, "FreePianoRoll ", GetName(), ": a data block of ", block.size(),
                       " bytes is refused (", kDataSize, " expected); the notes stay");
        return;
    }
    mBlock = block;
    mCommitted.ClearFlags(FreePianoRollNote::kSelected);
    mRange[0] = mRange[1] = mDragRange[0] = mDragRange[1] = 0.0f;
    SendRange(mRange);
    mWorkingCurrent = false;
    mShowDragRange = false;
    ClearPress();
    SendNotes(mCommitted);
    SendRange(mRange);
    repaint();
}

template <std::size_t Capacity>
void FreePianoRoll<Capacity>::ClearPress()
{
    mPressTime = mPressRow = 0.0f;
    mHovered = -1;
}

template <std::size_t Capacity>
void FreePianoRoll<Capacity>::AdoptWorking(bool takeRange)
{
    if (!mWorkingCurrent)
        return;
    mCommitted = mWorking;
    if (takeRange)
    {
        mRange[0] = mDragRange[0];
        mRange[1] = mDragRange[1];
    }
    mWorkingCurrent = false;
    mNudge.mTime = mNudge.mLength = 0.0f;
    mNudge.mPitch = 0;
    mNudge.mOnGrid = false;
}

template <std::size_t Capacity>
void FreePianoRoll<Capacity>::RebuildNudge()
{
    mWorkingCurrent = false;
    mNudge = Nudge{};
    for (std::uint32_t i = 0; i < mCommitted.mCount; ++i)
        if (mCommitted[i].Is(FreePianoRollNote::kSelected))
        {
            mNudge.mTarget = static_cast<int>(i);
            mNudge.mFraction = mCommitted[i].mStart - std::floor(mCommitted[i].mStart);
            mNudge.mOnGrid = mNudge.mFraction == 0.0f;
            return;
        }
}

template <std::size_t Capacity>
void FreePianoRoll<Capacity>::WriteTrackLength(int length)
{
    DeclarativeUI::IParameterController* controller = GetParamController(kTrackLength);
    if (controller == nullptr)
        return;
    const float max = static_cast<float>(mGeometry.mTrackMax);
    const float value = mGeometry.mTrackMax == 1 ? 0.0f : (static_cast<float>(length) - 1.0f) / (max - 1.0f);
    controller->BeginEdit();
    controller->PerformEdit(value);
    controller->EndEdit();
}

// -------------------------------------------------------------------- companions

template <std::size_t Capacity>
void FreePianoRoll<Capacity>::PublishWorking(const NoteList& notes, const Listener* except)
{
    mWorking = notes;
    mWorkingCurrent = true;
    ClearPress();
    SendNotes(mWorking, except);
    repaint();
}

template <std::size_t Capacity>
void FreePianoRoll<Capacity>::BroadcastRange(float start, float end, const Listener* except)
{
    mRange[0] = start;
    mRange[1] = end;
    SendRange(mRange, except);
    repaint();
}

template <std::size_t Capacity>
void FreePianoRoll<Capacity>::CommitFromCompanion(const NoteList& notes, const Listener* except)
{
    mCommitted = notes;
    mWorkingCurrent = false;
    FreePianoRollRules::Encode(mCommitted, mBlock);
    if (DeclarativeUI::IParameterController* data = GetParamController(kData))
        data->SetData(mBlock, false);
    SendNotes(mCommitted);
    RebuildNudge();
    ClearPress();
    SendNotes(mCommitted, except);
    repaint();
}

// -------------------------------------------------------------------- commands

template <std::size_t Capacity>
void FreePianoRoll<Capacity>::SelectAll()
{
    AdoptWorking(false);
    mCommitted.SelectAll(true);
    FreePianoRollRules::SelectedSpan(mCommitted, static_cast<float>(mGeometry.mTrackMax) + 1.0f, -1.0f, mRange);
    SendRange(mRange);
    RebuildNudge();
    SendNotes(mCommitted);
}

template <std::size_t Capacity>
void FreePianoRoll<Capacity>::Copy()
{
    const NoteList& current = GetCurrent();
    const float* displayed = mWorkingCurrent ? mDragRange : mRange;
    const float r = displayed[0];
    mClipboard.mCount = 0;
    for (std::uint32_t i = 0; i < current.mCount; ++i)
        if (current[i].Is(FreePianoRollNote::kSelected))
        {
            FreePianoRollNote copy = current[i];
            copy.mStart -= r;
            mClipboard.Append(copy);
        }
    mClipboardSpan = displayed[1] - r;
}

template <std::size_t Capacity>
void FreePianoRoll<Capacity>::Cut()
{
    Copy();
    DeleteSelectedNotes();
}

template <std::size_t Capacity>
void FreePianoRoll<Capacity>::DeleteSelectedNotes()
{
    if (mWorkingCurrent)
    {
        mWorkingCurrent = false;
        mNudge.mTime = mNudge.mLength = 0.0f;
        mNudge.mPitch = 0;
        mNudge.mOnGrid = false;
    }
    const float max = static_cast<float>(mGeometry.mTrackMax);
    for (std::uint32_t i = 0; i < mCommitted.mCount; ++i)
        if (mCommitted[i].Is(FreePianoRollNote::kSelected))
            FreePianoRollRules::MarkRemoved(mCommitted[i], max);
    Normalise(mCommitted);
    ClearPress();
    CommitNotes();
    const float s = mRange[0];
    mRange[0] = mRange[1] = mDragRange[0] = mDragRange[1] = s;
    SendRange(mRange);
    Publish();
}

template <std::size_t Capacity>
void FreePianoRoll<Capacity>::Paste(bool whole)
{
    float position = mRange[0];
    if (mWorkingCurrent)
    {
        AdoptWorking(false);
        position = mDragRange[0];
    }
    mCommitted.SelectAll(false);
    mRange[0] = mRange[1] = mDragRange[0] = mDragRange[1] = position;
    SendRange(mRange);
    const float max = static_cast<float>(mGeometry.mTrackMax);
    for (std::uint32_t c = 0; c < mClipboard.mCount; ++c)
    {
        if (mCommitted.Full())
            continue;
        FreePianoRollNote copy = mClipboard[c];
        copy.mStart += position;
        if (copy.mStart >= max)
            break;
        copy.mPitch = static_cast<std::uint8_t>(SnapToScale(copy.mPlacedPitch));
        mCommitted.Append(copy);
        FreePianoRollRules::ResolveOverlaps(mCommitted, mCommitted.mCount - 1, max);
    }
    Normalise(mCommitted);
    ClearPress();
    CommitNotes();
    if (whole)
    {
        mCommitted.SelectAll(false);
        mRange[0] = mRange[1] = mDragRange[0] = mDragRange[1] = position;
        SendRange(mRange);
    }
    Publish();
    mRange[1] = mRange[0] + mClipboardSpan;
}

template <std::size_t Capacity>
void FreePianoRoll<Capacity>::DuplicateSelection()
{
    AdoptWorking(true);
    int length = mTrackLength;
    bool whole = false;
    if (!mCommitted.AnySelected())
    {
        mCommitted.SelectAll(true);
        mRange[0] = 0.0f;
        mRange[1] = static_cast<float>(mTrackLength);
        length = std::min(2 * mTrackLength, mGeometry.mTrackMax);
        whole = true;
    }
    else
    {
        FreePianoRollRules::SelectedSpan(mCommitted, std::max(mRange[0], 0.0f), mRange[1], mRange);
        SendRange(mRange);
    }
    Copy();
    mClipboardSpan = mRange[1] - mRange[0];
    mRange[0] = mRange[1];
    Paste(whole);
    if (length >= 1 && length <= mGeometry.mTrackMax)
    {
        const bool changed = length != mTrackLength;
        mTrackLength = length;
        WriteTrackLength(length);
        if (changed)
            repaint();
    }
    repaint();
    RebuildNudge();
}

template <std::size_t Capacity>
void FreePianoRoll<Capacity>::Clear()
{
    AdoptWorking(true);
    mCommitted.mCount = 0;
    mWorkingCurrent = false;
    mNudge.mTime = mNudge.mLength = mNudge.mFraction = 0.0f;
    mNudge.mPitch = 0;
    mNudge.mTarget = -1;
    mNudge.mOnGrid = false;
    Publish();
    repaint();
}

template <std::size_t Capacity>
void FreePianoRoll<Capacity>::Legato()
{
    AdoptWorking(true);
    if (!mCommitted.AnySelected())
    {
        mCommitted.SelectAll(true);
        WriteTrackLength(mTrackLength);
    }
    const float length = static_cast<float>(mTrackLength);
    for (std::uint32_t i = 0; i < mCommitted.mCount; ++i)
    {
        FreePianoRollNote& note = mCommitted[i];
        if (!note.Is(FreePianoRollNote::kSelected))
            continue;
        int next = -1;
        for (std::uint32_t j = i + 1; j < mCommitted.mCount && next < 0; ++j)
            if (mCommitted[j].mStart > note.mStart && mCommitted[j].Is(FreePianoRollNote::kSelected))
                next = static_cast<int>(j);
        for (std::uint32_t j = i + 1; j < mCommitted.mCount && next < 0; ++j)
            if (mCommitted[j].mStart > note.mStart)
                next = static_cast<int>(j);
        if (next >= 0)
            note.mLength = mCommitted[static_cast<std::size_t>(next)].mStart - note.mStart;
        else if (note.mStart < length)
            note.mLength = length - note.mStart;
        FreePianoRollRules::ResolveOverlaps(mCommitted, i, static_cast<float>(mGeometry.mTrackMax));
        Normalise(mCommitted);
        ClearPress();
        CommitNotes();
    }
    Publish();
    FreePianoRollRules::SelectedSpan(mCommitted, std::max(mRange[0], 0.0f), mRange[1], mRange);
    SendRange(mRange);
    repaint();
    RebuildNudge();
}

template <std::size_t Capacity>
void FreePianoRoll<Capacity>::ApplyScale()
{
    AdoptWorking(true);
    mWorking = mCommitted;
    for (std::uint32_t i = 0; i < mWorking.mCount; ++i)
    {
        mWorking[i].mPlacedPitch = mWorking[i].mPitch;
        FreePianoRollRules::ResolveOverlaps(mWorking, i, static_cast<float>(mGeometry.mTrackMax));
    }
    Normalise(mWorking);
    mCommitted = mWorking;
    Publish();
    repaint();
    RebuildNudge();
}

template <std::size_t Capacity>
void FreePianoRoll<Capacity>::Transpose(int semitones)
{
    AdoptWorking(true);
    const int low = mGeometry.mLowest, high = mGeometry.mLowest + mGeometry.mRows;
    bool fits = true;
    for (std::uint32_t i = 0; i < mCommitted.mCount && fits; ++i)
    {
        const int moved = mCommitted[i].mPlacedPitch + semitones;
        fits = moved >= low && moved < high;
    }
    if (fits)
    {
        for (std::uint32_t i = 0; i < mCommitted.mCount; ++i)
        {
            mCommitted[i].mPlacedPitch = static_cast<std::uint8_t>(mCommitted[i].mPlacedPitch + semitones);
            mCommitted[i].mPitch = static_cast<std::uint8_t>(std::clamp(mCommitted[i].mPitch + semitones, 0, 127));
        }
        CommitNotes();
    }
    repaint();
    Publish();
}

template <std::size_t Capacity>
void FreePianoRoll<Capacity>::ShowError(const std::string& text)
{
    if (mPopup == nullptr)
    {
        if (mRootComponent == nullptr)
            return;
        auto* popup = dynamic_cast<IMessagePopup*>(mRootComponent->FindChild("MessagePopup", true));
        if (popup == nullptr || popup->GetTypeName() != "MessagePopup")
            return;
        mPopup = popup;
    }
    mPopup->Reset(IMessagePopup::kError);
    if (DeclarativeUI::SmartComponent* message = mPopup->GetMessageComponent())
        message->setVisible(!text.empty());
    mPopup->SetMessage(text);
    mPopup->Show();
}

template <std::size_t Capacity>
void FreePianoRoll<Capacity>::LoadFile(const std::string& path)
{
    const std::string prefix = kErrorPrefix + path + ". ";
    const juce::String name = juce::String::fromUTF8(path.c_str());
    const juce::File file = name.isEmpty() ? juce::File() : juce::File::getCurrentWorkingDirectory().getChildFile(name);
    if (name.isEmpty() || !file.existsAsFile())
    {
        ShowError(prefix + "The file may be missing.");
        return;
    }
    juce::FileInputStream stream(file);
    if (stream.failedToOpen() || stream.getStatus().failed())
    {
        ShowError(prefix + "The file may be corrupted.");
        return;
    }
    juce::MidiFile midi;
    // A division in SMPTE frames (negative) or of zero ticks gives no beats.
    if (!midi.readFrom(stream, true) || midi.getTimeFormat() <= 0)
    {
        ShowError(prefix + "The file is not a valid MIDI file.");
        return;
    }
    mCommitted.mCount = 0;
    mShowDragRange = false;
    mWorkingCurrent = false;
    const double perTick = 1.0 / static_cast<double>(midi.getTimeFormat());
    const float max = static_cast<float>(mGeometry.mTrackMax);
    for (int t = 0; t < midi.getNumTracks(); ++t)
    {
        const juce::MidiMessageSequence* track = midi.getTrack(t);
        for (int e = 0; e < track->getNumEvents(); ++e)
        {
            const juce::MidiMessageSequence::MidiEventHolder* holder = track->getEventPointer(e);
            const juce::MidiMessage& message = holder->message;
            const std::uint8_t* raw = message.getRawData();
            if (message.getRawDataSize() < 3 || (raw[0] & 0xF0) != 0x90 || raw[2] == 0 ||
                holder->noteOffObject == nullptr || mCommitted.Full())
                continue;
            const auto end = static_cast<float>(holder->noteOffObject->message.getTimeStamp() * perTick);
            if (!(end < max))
                continue;
            FreePianoRollNote note;
            note.mStart = static_cast<float>(message.getTimeStamp() * perTick);
            note.mLength = end - note.mStart;
            note.mPitch = note.mPlacedPitch = raw[1];
            note.mVelocity = raw[2];
            note.mChannel = static_cast<std::uint8_t>((raw[0] & 0x0F) + 1);
            mCommitted.Append(note);
        }
    }
    Normalise(mCommitted);
    ClearPress();
    CommitNotes();

    const int lo = mGeometry.mLowest, hi = mGeometry.mLowest + mGeometry.mRows;
    int m = 128, big = 0;
    for (std::uint32_t i = 0; i < mCommitted.mCount; ++i)
    {
        m = std::min<int>(m, mCommitted[i].mPlacedPitch);
        big = std::max<int>(big, mCommitted[i].mPlacedPitch);
    }
    int k = 0;
    if (m < lo && big + 12 < hi)
    {
        k = 12;
        while (m + k < lo && big + k + 12 < hi)
            k += 12;
    }
    else if (big >= hi)
    {
        do
        {
            if (m + k - 12 < lo)
                break;
            k -= 12;
        } while (!(big + k < hi));
    }
    if (k != 0)
    {
        bool fits = true;
        for (std::uint32_t i = 0; i < mCommitted.mCount && fits; ++i)
            fits = mCommitted[i].mPlacedPitch + k >= lo && mCommitted[i].mPlacedPitch + k < hi;
        if (fits)
        {
            for (std::uint32_t i = 0; i < mCommitted.mCount; ++i)
            {
                mCommitted[i].mPlacedPitch = static_cast<std::uint8_t>(mCommitted[i].mPlacedPitch + k);
                mCommitted[i].mPitch = static_cast<std::uint8_t>(std::clamp(mCommitted[i].mPitch + k, 0, 127));
            }
            CommitNotes();
        }
        else
            repaint();
    }
    for (std::uint32_t i = 0; i < mCommitted.mCount; ++i)
        if (mCommitted[i].mPlacedPitch < lo || mCommitted[i].mPlacedPitch >= hi)
            FreePianoRollRules::MarkRemoved(mCommitted[i], max);
    Normalise(mCommitted);
    ClearPress();
    CommitNotes();
    Publish();
}

// -------------------------------------------------------------------- component

template <std::size_t Capacity>
bool FreePianoRoll<Capacity>::RegisterSlotImpl(const std::string& name)
{
    using DeclarativeUI::SlotFunction;
    const std::pair<const char*, void (FreePianoRoll::*)()> plain[] = {
        {"clear", &FreePianoRoll::Clear},
        {"legato", &FreePianoRoll::Legato},
        {"duplicate", &FreePianoRoll::DuplicateSelection},
        {"applyscale", &FreePianoRoll::ApplyScale}};
    for (const auto& [slot, method] : plain)
        if (name == slot)
        {
            RegisterSlot(name, DeclarativeUI::e_void_void, SlotFunction<void()>([this, m = method] { (this->*m)(); }));
            return true;
        }
    if (name == "transpose")
    {
        RegisterSlot(name, DeclarativeUI::e_void_int, SlotFunction<void(int)>([this](int n) { Transpose(n); }));
        return true;
    }
    if (name == "loadfile")
    {
        RegisterSlot(name, DeclarativeUI::e_void_string,
                     SlotFunction<void(std::string)>([this](std::string path) { LoadFile(path); }));
        return true;
    }
    return SmartComponent::RegisterSlotImpl(name);
}

template <std::size_t Capacity>
void FreePianoRoll<Capacity>::UpdateAfterChildrenLoading()
{
    startTimer(40);
}

template <std::size_t Capacity>
void FreePianoRoll<Capacity>::InitAfterAllGUILoaded(DeclarativeUI::SShared& shared)
{
    mRootComponent = shared.mRootComponent;
}

template <std::size_t Capacity>
float FreePianoRoll<Capacity>::BeatWidth() const
{
    return static_cast<float>(getWidth()) / static_cast<float>(mGeometry.mTrackMax);
}

template <std::size_t Capacity>
float FreePianoRoll<Capacity>::RowHeight() const
{
    return static_cast<float>(getHeight()) / static_cast<float>(mGeometry.mRows);
}

template <std::size_t Capacity>
void FreePianoRoll<Capacity>::RepaintStrip(float beats)
{
    const float s = GetRenderScale();
    const auto area = juce::Rectangle<int>(static_cast<int>(beats * BeatWidth() - 2.0f * s), 0,
                                           static_cast<int>(10.0f * s), getHeight())
                          .getIntersection(getLocalBounds());
    repaint(area);
}

template <std::size_t Capacity>
void FreePianoRoll<Capacity>::UpdateViewFromModel(int index)
{
    if (index < 0 || index >= static_cast<int>(kRollParamCount))
        return;
    const DeclarativeUI::IParameterController* controller = GetParamController(static_cast<std::size_t>(index));
    if (controller == nullptr)
        return;
    const float value = controller->GetNormalizedValue();
    const auto step = [controller, value] {
        const int steps = controller->GetNbDiscreteValues();
        return steps > 1 ? static_cast<int>(std::lround(value * static_cast<float>(steps - 1))) : 0;
    };
    switch (index)
    {
    case kPlaying:
        if (const bool playing = value >= 0.5f; playing != mPlaying)
        {
            mPlaying = playing;
            RepaintStrip(mPlayPosition);
        }
        break;
    case kPosition:
        if (const float p = value * static_cast<float>(mGeometry.mTrackMax); p != mPlayPosition)
        {
            RepaintStrip(mPlayPosition);
            mPlayPosition = p;
            RepaintStrip(mPlayPosition);
        }
        break;
    case kData:
        LoadData(controller->GetDataAsString());
        break;
    case kTrackLength:
        if (const int length = step() + 1; length != mTrackLength)
        {
            const int old = mTrackLength;
            mTrackLength = length;
            repaint(FreeRollTrackLengthArea(old, length, BeatWidth(), GetRenderScale(), getLocalBounds()));
        }
        break;
    case kScale:
        mScale = step();
        CommitNotes();
        break;
    case kSnapMode:
        mSnapMode = step();
        CommitNotes();
        break;
    default:
        break;
    }
}

template <std::size_t Capacity>
void FreePianoRoll<Capacity>::timerCallback()
{
    if (isShowing())
        RepaintStrip(GetDisplayedRange()[0]);
}

template <std::size_t Capacity>
juce::Colour FreePianoRoll<Capacity>::GetNoteColour(float v) const
{
    const juce::Colour base = mColours.mNotes;
    const juce::Colour saturated = base.withSaturation(std::min(1.0f, base.getSaturation() * (0.8f * v + 0.2f)));
    return saturated.withBrightness(std::min(1.0f, saturated.getBrightness() * (0.4f * v + 0.6f)));
}

template <std::size_t Capacity>
void FreePianoRoll<Capacity>::PaintBackground(juce::Graphics& g)
{
    const float bw = BeatWidth(), rh = RowHeight(), s = GetRenderScale();
    const int width = getWidth(), height = getHeight(), rows = mGeometry.mRows;
    const std::uint16_t mask = FreePianoRollRules::ScaleMask(mScale);
    if (mGeometry.mTrackMax >= 4 && rows > 0)
    {
        const int blocks = mGeometry.mTrackMax / 4;
        const float blockW = static_cast<float>(width) / static_cast<float>(blocks);
        for (int b = 0; b < blocks; ++b)
            for (int r = 0; r < rows; ++r)
            {
                const int pitch = mGeometry.mLowest + r;
                juce::Colour colour = (b % 2) != 0 ? mColours.mBgLight : mColours.mBgDark;
                if (mScale != 0 && FreePianoRollRules::InScale(mask, pitch))
                    colour = colour.interpolatedWith(mColours.mNotes, 0.25f);
                if (RollIsBlackKey(pitch))
                    colour = juce::Colour::fromRGBA(static_cast<juce::uint8>(colour.getRed() * 0.8333333f),
                                                    static_cast<juce::uint8>(colour.getGreen() * 0.8333333f),
                                                    static_cast<juce::uint8>(colour.getBlue() * 0.8333333f),
                                                    colour.getAlpha());
                g.setColour(colour);
                g.fillRect(juce::Rectangle<float>(static_cast<float>(b) * blockW, static_cast<float>(rows - 1 - r) * rh,
                                                  blockW, rh));
            }
    }
    g.setColour(mColours.mLines);
    for (int i = 0; i < mGeometry.mTrackMax; ++i)
        g.fillRect(static_cast<int>(std::floor(static_cast<float>(i) * bw + 0.5f)), 0, 1, height);
    for (int j = 0; j < rows; ++j)
        g.fillRect(0, static_cast<int>(std::floor(static_cast<float>(j) * rh + 0.5f)), width, 1);

    const float* range = GetDisplayedRange();
    if (range[0] == range[1])
    {
        g.setColour(mColours.mCursor);
        g.fillRect(juce::Rectangle<float>(range[0] * bw - 1.5f * s, 0.0f, 3.0f * s, static_cast<float>(height)));
    }
    const NoteList& list = GetCurrent();
    if (mWorkingCurrent && mHovered >= 0 && static_cast<std::uint32_t>(mHovered) < list.mCount)
    {
        const FreePianoRollNote& edited = list[static_cast<std::size_t>(mHovered)];
        const float x = mMode == EditMode::ResizeEnd ? edited.End() : edited.mStart;
        const float w = (mThresholdPassed && !mSnappingOff ? 4.0f : 2.0f) * s;
        g.setColour(juce::Colours::black);
        g.fillRect(juce::Rectangle<float>(x * bw, 0.0f, w, static_cast<float>(height)));
    }
    for (std::uint32_t i = 0; i < list.mCount; ++i)
    {
        const FreePianoRollNote& note = list[i];
        const juce::Rectangle<float> box(note.mStart * bw,
                                         static_cast<float>(rows - 1 - (note.mPitch - mGeometry.mLowest)) * rh,
                                         std::max(note.mLength, 0.1f) * bw, rh);
        juce::Colour fill = GetNoteColour(static_cast<float>(note.mVelocity) / 127.0f);
        if (note.Is(FreePianoRollNote::kMarked))
            fill = fill.withRotatedHue(0.5f);
        g.setColour(fill);
        g.fillRect(box);
        g.setColour(note.Is(FreePianoRollNote::kSelected) ? mColours.mEditedNote : juce::Colours::black);
        RollOutline(g, box, 1.0f);
    }
    FreeRollTrackEnd{mTrackLength,          bw, s, mPlaying, mPlayPosition, mColours.mTrackLength, mColours.mInactive,
                     mColours.mPlaybackLine}
        .Paint(g, width, height);
    if (mMode == EditMode::BoxSelect)
    {
        g.setColour(juce::Colours::white);
        RollOutline(g,
                    juce::Rectangle<float>(mBox[0] * bw, (static_cast<float>(rows) - (mBox[1] + mBox[3])) * rh,
                                           mBox[2] * bw, mBox[3] * rh),
                    2.0f);
    }
}

// -------------------------------------------------------------------- pointer and keys

template <std::size_t Capacity>
float FreePianoRoll<Capacity>::TimeAt(float x) const
{
    return x * static_cast<float>(mGeometry.mTrackMax) / static_cast<float>(std::max(1, getWidth()));
}

template <std::size_t Capacity>
float FreePianoRoll<Capacity>::RowAt(float y) const
{
    const float height = static_cast<float>(std::max(1, getHeight()));
    return static_cast<float>(mGeometry.mRows) * (height - y) / height;
}

template <std::size_t Capacity>
int FreePianoRoll<Capacity>::PitchAt(float y) const
{
    const int row = std::clamp(static_cast<int>(std::floor(RowAt(y))), 0, mGeometry.mRows - 1);
    return mGeometry.mLowest + row;
}

template <std::size_t Capacity>
void FreePianoRoll<Capacity>::UpdateHoveredNote(const juce::MouseEvent& event)
{
    const auto position = event.getPosition().toFloat();
    const int pitch = PitchAt(position.y);
    mHoveredNote(pitch);
    const float t = TimeAt(position.x);
    mHovered = -1;
    for (std::uint32_t i = 0; i < mCommitted.mCount && mHovered < 0; ++i)
        if (mCommitted[i].mPitch == pitch && mCommitted[i].mStart <= t && t < mCommitted[i].End())
            mHovered = static_cast<int>(i);
    if (mHovered < 0)
    {
        if (mMode != EditMode::BoxSelect)
            mMode = EditMode::None;
        return;
    }
    const auto& mods = event.mods;
    if (mods.isCommandDown())
        mMode = EditMode::Velocity;
    else if (mods.isShiftDown())
        mMode = EditMode::ToggleSelect;
    else
    {
        const FreePianoRollNote& note = mCommitted[static_cast<std::size_t>(mHovered)];
        const float bw = BeatWidth(), w = note.mLength * bw;
        const float e = std::min(0.3f * w, 15.0f * GetRenderScale());
        const float dx = position.x - note.mStart * bw;
        mMode = dx < e ? EditMode::ResizeStart : (dx < w - e ? EditMode::Move : EditMode::ResizeEnd);
    }
}

template <std::size_t Capacity>
void FreePianoRoll<Capacity>::mouseMove(const juce::MouseEvent& event)
{
    SmartComponent::mouseMove(event);
    const int before = mHovered;
    UpdateHoveredNote(event);
    switch (mMode)
    {
    case EditMode::ResizeStart:
        setMouseCursor(juce::MouseCursor::LeftEdgeResizeCursor);
        break;
    case EditMode::ResizeEnd:
        setMouseCursor(juce::MouseCursor::RightEdgeResizeCursor);
        break;
    case EditMode::Move:
        setMouseCursor(juce::MouseCursor::UpDownLeftRightResizeCursor);
        break;
    case EditMode::Velocity:
        setMouseCursor(juce::MouseCursor::UpDownResizeCursor);
        break;
    default:
        setMouseCursor(juce::MouseCursor::NormalCursor);
        break;
    }
    if (before != mHovered)
    {
        NoteList& list = Current();
        if (before >= 0 && static_cast<std::uint32_t>(before) < list.mCount)
            list[static_cast<std::size_t>(before)].Set(FreePianoRollNote::kHovered, false);
        if (mHovered >= 0 && static_cast<std::uint32_t>(mHovered) < list.mCount)
            list[static_cast<std::size_t>(mHovered)].Set(FreePianoRollNote::kHovered, true);
        SendNotes(list);
        repaint();
    }
}

template <std::size_t Capacity>
void FreePianoRoll<Capacity>::mouseExit(const juce::MouseEvent& event)
{
    SmartComponent::mouseExit(event);
    mHoveredNote(-1);
}

template <std::size_t Capacity>
void FreePianoRoll<Capacity>::mouseDown(const juce::MouseEvent& event)
{
    AdoptWorking(true);
    SmartComponent::mouseDown(event);
    UpdateHoveredNote(event);
    mPressTime = TimeAt(event.position.x);
    mPressRow = RowAt(event.position.y);
    mPressY = event.position.y;
    mCommitted.ClearFlags(FreePianoRollNote::kMarked | FreePianoRollNote::kHovered);
    const bool shift = event.mods.isShiftDown();
    if (mMode != EditMode::None && mHovered >= 0)
    {
        FreePianoRollNote& note = mCommitted[static_cast<std::size_t>(mHovered)];
        const bool selected = note.Is(FreePianoRollNote::kSelected);
        if (!selected && !shift)
        {
            mCommitted.SelectAll(false);
            mRange[0] = mRange[1] = mDragRange[0] = mDragRange[1] = 0.0f;
            SendRange(mRange);
            note.Set(FreePianoRollNote::kSelected, true);
            mRange[0] = note.mStart;
            mRange[1] = note.End();
            SendRange(mRange);
        }
        else if (!selected)
        {
            note.Set(FreePianoRollNote::kSelected, true);
            if (mRange[0] == mRange[1])
            {
                mRange[0] = note.mStart;
                mRange[1] = note.End();
            }
            SendRange(mRange);
        }
        else if (mMode == EditMode::ToggleSelect && shift)
        {
            note.Set(FreePianoRollNote::kSelected, false);
            mHovered = -1;
            FreePianoRollRules::SelectedSpan(mCommitted, static_cast<float>(mGeometry.mTrackMax) + 1.0f, -1.0f, mRange);
            SendRange(mRange);
        }
    }
    else if (mMode == EditMode::None)
    {
        const float t = RollRoundHalfAway(mPressTime);
        if (!shift)
        {
            mCommitted.SelectAll(false);
            mRange[0] = mRange[1] = mDragRange[0] = mDragRange[1] = t;
        }
        else
        {
            if (mRange[0] == mRange[1])
            {
                const float c = mRange[0];
                mRange[0] = std::min(c, t);
                mRange[1] = std::max(c, t);
            }
            else if (std::abs(t - mRange[0]) < std::abs(t - mRange[1]))
                mRange[0] = t;
            else
                mRange[1] = t;
            FreePianoRollRules::SelectedSpan(GetCurrent(), std::max(mRange[0], 0.0f), mRange[1], mRange);
        }
        SendRange(mRange);
    }
    mWorking = mCommitted;
    mWorkingCurrent = true;
    mShowDragRange = mMode == EditMode::Move;
    if (mShowDragRange)
    {
        mDragRange[0] = mRange[0];
        mDragRange[1] = mRange[1];
    }
    SendNotes(mCommitted);
    repaint();
}

template <std::size_t Capacity>
float FreePianoRoll<Capacity>::SnapDelta(float d, float reference) const
{
    const float f = std::fmod(reference, 1.0f);
    float g = std::fmod(d, 1.0f);
    if (d < 0.0f)
        g += 1.0f;
    if (g < 0.5f * (1.0f - f))
        return std::floor(d);
    if (g >= 1.0f - 0.5f * f)
        return std::ceil(d);
    return std::floor(d) + 1.0f - f;
}

template <std::size_t Capacity>
bool FreePianoRoll<Capacity>::MoveSelectedNotes(int k, float dt)
{
    NoteList& list = mWorking;
    if (mHovered < 0 || static_cast<std::uint32_t>(mHovered) >= list.mCount)
    {
        mHovered = -1;
        for (std::uint32_t i = 0; i < list.mCount && mHovered < 0; ++i)
            if (list[i].Is(FreePianoRollNote::kSelected))
                mHovered = static_cast<int>(i);
        if (mHovered < 0)
            return false;
    }
    const float reference = mCommitted.mCount > static_cast<std::uint32_t>(mHovered)
                                ? mCommitted[static_cast<std::size_t>(mHovered)].mStart
                                : list[static_cast<std::size_t>(mHovered)].mStart;
    const float magnitude = std::abs(dt);
    if (!mSnappingOff && (magnitude <= 0.2f || mThresholdPassed || magnitude > 1.0f))
        dt = SnapDelta(dt, reference);
    if (magnitude > 1.0f)
        mThresholdPassed = true;
    const float max = static_cast<float>(mGeometry.mTrackMax);
    const auto clampOver = [&](const FreePianoRollNote& note) {
        dt = std::max(dt, -note.mStart);
        dt = std::min(dt, max - note.End());
        k = std::max(k, mGeometry.mLowest - note.mPitch);
        k = std::min(k, mGeometry.mLowest + mGeometry.mRows - 1 - note.mPitch);
    };
    clampOver(list[static_cast<std::size_t>(mHovered)]);
    for (std::uint32_t i = 0; i < list.mCount; ++i)
        if (list[i].Is(FreePianoRollNote::kSelected))
            clampOver(list[i]);
    for (std::uint32_t i = 0; i < list.mCount; ++i)
        if (list[i].Is(FreePianoRollNote::kSelected))
        {
            list[i].mStart += dt;
            list[i].mPlacedPitch = static_cast<std::uint8_t>(std::clamp(list[i].mPlacedPitch + k, 0, 127));
            list[i].mPitch = static_cast<std::uint8_t>(SnapToScale(list[i].mPlacedPitch));
        }
    for (std::uint32_t i = 0; i < list.mCount; ++i)
        if (list[i].Is(FreePianoRollNote::kSelected))
            FreePianoRollRules::ResolveOverlaps(list, i, max);
    mDragRange[0] = mRange[0] + dt;
    mDragRange[1] = mRange[1] + dt;
    SendRange(mDragRange);
    return true;
}

template <std::size_t Capacity>
void FreePianoRoll<Capacity>::ResizeSelectedNotes(float d, bool resolve)
{
    NoteList& list = mWorking;
    if (mHovered >= 0 && static_cast<std::uint32_t>(mHovered) < mCommitted.mCount && !mSnappingOff && mThresholdPassed)
        d = SnapDelta(d, mCommitted[static_cast<std::size_t>(mHovered)].End());
    const float max = static_cast<float>(mGeometry.mTrackMax);
    for (std::uint32_t n = list.mCount; n-- > 0;)
    {
        FreePianoRollNote& note = list[n];
        if (!note.Is(FreePianoRollNote::kSelected))
            continue;
        const float change = std::min(std::max(d, 0.1f - note.mLength), max - note.mStart);
        note.mLength += change;
        if (resolve)
            FreePianoRollRules::ResolveOverlaps(list, n, max);
    }
}

template <std::size_t Capacity>
void FreePianoRoll<Capacity>::mouseDrag(const juce::MouseEvent& event)
{
    SmartComponent::mouseDrag(event);
    const float t = TimeAt(event.position.x), rho = RowAt(event.position.y);
    const float dt = t - mPressTime, drho = rho - mPressRow;
    mSnappingOff = event.mods.isCommandDown();
    mWorking = mCommitted;
    bool edited = false;
    const float max = static_cast<float>(mGeometry.mTrackMax);
    // Control alone holds the edit; where the toolkit's Command is Control
    // (not macOS), Control is Command.
    const bool controlOnly = event.mods.isCtrlDown() && !event.mods.isCommandDown();
    if (!controlOnly && !event.mods.isRightButtonDown())
    {
        edited = true;
        switch (mMode)
        {
        case EditMode::None:
        case EditMode::BoxSelect:
        case EditMode::ToggleSelect:
        {
            mMode = EditMode::BoxSelect;
            mShowDragRange = true;
            mBox[0] = std::min(t, mPressTime);
            mBox[1] = std::min(rho, mPressRow);
            mBox[2] = std::abs(dt);
            mBox[3] = std::abs(drho);
            for (std::uint32_t i = 0; i < mWorking.mCount; ++i)
            {
                FreePianoRollNote& note = mWorking[i];
                const float row = static_cast<float>(note.mPitch - mGeometry.mLowest);
                const float across = std::min(note.End(), mBox[0] + mBox[2]) - std::max(note.mStart, mBox[0]);
                const float up = std::min(row + 1.0f, mBox[1] + mBox[3]) - std::max(row, mBox[1]);
                if (across > 0.0f && up > 0.0f)
                    note.Set(FreePianoRollNote::kSelected, !note.Is(FreePianoRollNote::kSelected));
            }
            const float a = RollRoundHalfAway(mBox[0]), b = RollRoundHalfAway(mBox[0] + mBox[2]);
            float start = mRange[0] == mRange[1] ? a : std::min(a, mRange[0]);
            const float end = mRange[0] == mRange[1] ? b : std::max(b, mRange[1]);
            start = std::max(start, 0.0f);
            FreePianoRollRules::SelectedSpan(mWorking, start, end, mDragRange);
            SendRange(mDragRange);
            break;
        }
        case EditMode::ResizeStart:
        {
            if (std::abs(dt) > 1.0f)
                mThresholdPassed = true;
            float d = dt;
            if (mThresholdPassed && !mSnappingOff && mHovered >= 0 &&
                static_cast<std::uint32_t>(mHovered) < mCommitted.mCount)
                d = SnapDelta(dt, mCommitted[static_cast<std::size_t>(mHovered)].mStart);
            for (std::uint32_t i = 0; i < mWorking.mCount; ++i)
            {
                FreePianoRollNote& note = mWorking[i];
                if (!note.Is(FreePianoRollNote::kSelected))
                    continue;
                const float change = std::min(std::max(d, -note.mStart), note.mLength - 0.1f);
                note.mStart += change;
                note.mLength -= change;
                FreePianoRollRules::ResolveOverlaps(mWorking, i, max);
            }
            break;
        }
        case EditMode::ResizeEnd:
            if (std::abs(dt) > 1.0f)
                mThresholdPassed = true;
            ResizeSelectedNotes(dt, true);
            break;
        case EditMode::Move:
            if (event.mods.isAltDown() && mCommitted.mCount > 0)
            {
                const std::uint32_t count = mWorking.mCount;
                for (std::uint32_t i = 0; i < count && !mWorking.Full(); ++i)
                    if (mWorking[i].Is(FreePianoRollNote::kSelected))
                    {
                        FreePianoRollNote copy = mWorking[i];
                        mWorking[i].Set(FreePianoRollNote::kSelected, false);
                        mWorking.Append(copy);
                    }
            }
            MoveSelectedNotes(static_cast<int>(std::trunc(drho)), dt);
            break;
        case EditMode::Velocity:
        {
            const auto delta = static_cast<int>(std::trunc(-std::round(event.position.y - mPressY) * 127.0f /
                                                           (static_cast<float>(getHeight()) * 0.05f)));
            for (std::uint32_t i = 0; i < mWorking.mCount; ++i)
                if (mWorking[i].Is(FreePianoRollNote::kSelected))
                    mWorking[i].mVelocity =
                        static_cast<std::uint8_t>(std::clamp(mWorking[i].mVelocity + delta, 1, 127));
            break;
        }
        }
    }
    SendNotes(mWorking);
    if (mHovered >= 0 && static_cast<std::uint32_t>(mHovered) < mWorking.mCount)
        mHoveredNote(mWorking[static_cast<std::size_t>(mHovered)].mPitch);
    else
        mHoveredNote(PitchAt(event.position.y));
    if (edited)
        repaint();
}

template <std::size_t Capacity>
void FreePianoRoll<Capacity>::mouseUp(const juce::MouseEvent& event)
{
    SmartComponent::mouseUp(event);
    mThresholdPassed = false;
    mWorkingCurrent = false;
    mShowDragRange = false;
    const float dt = TimeAt(event.position.x) - mPressTime, drho = RowAt(event.position.y) - mPressRow;
    const bool moved = dt != 0.0f;
    switch (mMode)
    {
    case EditMode::ResizeStart:
    case EditMode::ResizeEnd:
    case EditMode::Move:
        if (mMode == EditMode::ResizeStart || moved || (mMode == EditMode::Move && std::trunc(drho) != 0.0f))
        {
            const bool move = mMode == EditMode::Move;
            mCommitted = mWorking;
            Normalise(mCommitted);
            ClearPress();
            CommitNotes();
            if (move)
            {
                mRange[0] = std::max(mDragRange[0], 0.0f);
                mRange[1] = std::min(mDragRange[1], static_cast<float>(mGeometry.mTrackMax));
                SendRange(mRange);
            }
        }
        break;
    case EditMode::BoxSelect:
        mRange[0] = mDragRange[0];
        mRange[1] = mDragRange[1];
        mCommitted = mWorking;
        Publish();
        mMode = EditMode::None;
        break;
    case EditMode::Velocity:
        if (drho != 0.0f)
        {
            mCommitted = mWorking;
            Publish();
        }
        break;
    default:
        break;
    }
    if (mMode != EditMode::ToggleSelect)
        repaint();
    RebuildNudge();
}

template <std::size_t Capacity>
void FreePianoRoll<Capacity>::mouseDoubleClick(const juce::MouseEvent& event)
{
    UpdateHoveredNote(event);
    const float max = static_cast<float>(mGeometry.mTrackMax);
    if (mHovered >= 0)
    {
        NoteList& list = Current();
        if (static_cast<std::uint32_t>(mHovered) < list.mCount)
            FreePianoRollRules::MarkRemoved(list[static_cast<std::size_t>(mHovered)], max);
        Normalise(list);
        ClearPress();
        CommitNotes();
    }
    else
    {
        const int pitch = PitchAt(event.position.y);
        if (FreePianoRollRules::InScale(FreePianoRollRules::ScaleMask(mScale), pitch))
        {
            const float t = std::floor(TimeAt(event.position.x));
            for (std::uint32_t i = 0; i < mCommitted.mCount; ++i)
                if (mCommitted[i].mPitch == pitch && std::floor(mCommitted[i].mStart) == t)
                    FreePianoRollRules::MarkRemoved(mCommitted[i], max);
            Normalise(mCommitted);
            CommitNotes();
            if (!mCommitted.Full())
            {
                FreePianoRollNote note;
                note.mStart = t;
                note.mLength = 1.0f;
                note.mPitch = note.mPlacedPitch = static_cast<std::uint8_t>(pitch);
                note.mVelocity = 100;
                note.Set(FreePianoRollNote::kSelected, true);
                mCommitted.Append(note);
                mRange[0] = mDragRange[0] = t;
                mRange[1] = mDragRange[1] = t + 1.0f;
                SendRange(mRange);
            }
            Normalise(mCommitted);
            ClearPress();
            CommitNotes();
        }
    }
    RebuildNudge();
    Publish();
    repaint();
}

template <std::size_t Capacity>
void FreePianoRoll<Capacity>::Nudging(const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    const bool shift = mods.isShiftDown(), command = mods.isCommandDown();
    float dt = mNudge.mTime, dl = mNudge.mLength, f = mNudge.mFraction;
    int k = mNudge.mPitch;
    bool onGrid = mNudge.mOnGrid;
    const int code = key.getKeyCode();
    if (code == juce::KeyPress::upKey)
        k += shift ? 12 : 1;
    else if (code == juce::KeyPress::downKey)
        k -= shift ? 12 : 1;
    else if (shift)
        dl += (code == juce::KeyPress::leftKey ? -1.0f : 1.0f) * (command ? 0.025f : 1.0f);
    else if (command)
    {
        dt += code == juce::KeyPress::leftKey ? -0.025f : 0.025f;
        const float start = mNudge.mTarget >= 0 && static_cast<std::uint32_t>(mNudge.mTarget) < mCommitted.mCount
                                ? mCommitted[static_cast<std::size_t>(mNudge.mTarget)].mStart + dt
                                : dt;
        f = start - std::floor(start);
        onGrid = f == 0.0f;
    }
    else if (f == 0.0f)
    {
        dt += code == juce::KeyPress::leftKey ? -1.0f : 1.0f;
        onGrid = true;
    }
    else
    {
        if (code == juce::KeyPress::leftKey)
            dt -= onGrid ? 1.0f - f : f;
        else
            dt += onGrid ? f : 1.0f - f;
        onGrid = !onGrid;
    }
    mPreviousWorking = mWorking;
    mWorking = mCommitted;
    mWorkingCurrent = true;
    mSnappingOff = true;
    const int hovered = mHovered;
    mHovered = mNudge.mTarget;
    ResizeSelectedNotes(dl, false);
    MoveSelectedNotes(k, dt);
    (void)hovered;
    Normalise(mWorking);
    ClearPress();
    CommitNotes();
    if (!mWorking.SameNotes(mPreviousWorking))
    {
        mNudge.mTime = dt;
        mNudge.mPitch = k;
        mNudge.mLength = dl;
        mNudge.mOnGrid = onGrid;
        mNudge.mFraction = f;
    }
    mSnappingOff = false;
    FreePianoRollRules::Encode(mWorking, mBlock);
    if (DeclarativeUI::IParameterController* data = GetParamController(kData))
        data->SetData(mBlock, false);
    SendNotes(mWorking);
    repaint();
}

template <std::size_t Capacity>
bool FreePianoRoll<Capacity>::keyPressed(const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    const bool shortcut = mods.isCommandDown() || mods.isCtrlDown();
    const int code = key.getKeyCode();
    const juce::juce_wchar c = juce::CharacterFunctions::toLowerCase(key.getTextCharacter());
    const int letter =
        c != 0 ? static_cast<int>(c) : juce::CharacterFunctions::toLowerCase(static_cast<juce::juce_wchar>(code));
    bool handled = true;
    if (shortcut && letter == 'a')
        SelectAll();
    else if (shortcut && letter == 'c')
        Copy();
    else if (shortcut && letter == 'x')
    {
        Cut();
        RebuildNudge();
    }
    else if (shortcut && letter == 'v')
    {
        Paste(false);
        RebuildNudge();
    }
    else if (shortcut && letter == 'd')
        DuplicateSelection();
    else if (code == juce::KeyPress::deleteKey || code == juce::KeyPress::backspaceKey)
    {
        DeleteSelectedNotes();
        RebuildNudge();
    }
    else if ((code == juce::KeyPress::upKey || code == juce::KeyPress::downKey || code == juce::KeyPress::leftKey ||
              code == juce::KeyPress::rightKey) &&
             mNudge.mTarget >= 0)
        Nudging(key);
    else
        handled = false;
    repaint();
    return handled;
}

template class FreePianoRoll<kFreePianoRollNotes>;
} // namespace Quilvane::JuceQuilvaneLib
