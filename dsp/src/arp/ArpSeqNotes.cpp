// The arpeggiator's note path: incoming notes into the held set (Hold,
// duplicates, octave repeats), the order it is walked in, the notes a fired
// step starts with their velocity and gate, overlap and gate expiry, and the
// off mode's pass-through. Audio thread only: fixed lists, no allocation.

#include "arp/ArpSeq.h"

#include "arp/NoteEvents.h"

#include <algorithm>
#include <bitset>
#include <cmath>

namespace Quilvane::engine
{
namespace
{
/** The first entry of a list with this note, channel and arrival order, or -1. */
std::int32_t FindExact(const ArpNoteList& list, std::uint8_t note, std::uint8_t channel, std::int32_t order)
{
    for (std::uint32_t i = 0; i < list.Size(); ++i)
    {
        if (list[i].note == note && list[i].channel == channel && list[i].fieldA == order)
            return static_cast<std::int32_t>(i);
    }
    return -1;
}

/** The first entry of a list playing this note (any channel), or -1. */
std::int32_t FindNote(const ArpNoteList& list, std::uint8_t note)
{
    for (std::uint32_t i = 0; i < list.Size(); ++i)
    {
        if (list[i].note == note)
            return static_cast<std::int32_t>(i);
    }
    return -1;
}

std::uint8_t NoteOnStatus(std::uint8_t channel)
{
    return static_cast<std::uint8_t>(0x90 | (channel & 0x0F));
}

std::uint8_t NoteOffStatus(std::uint8_t channel)
{
    return static_cast<std::uint8_t>(0x80 | (channel & 0x0F));
}
} // namespace

void ArpSeq::EmitNoteOff(const dsp::ProcessContext& context, const ArpNote& note, std::int32_t offset)
{
    notes::Append(context.midiOut, NoteOffStatus(note.channel), note.note & 0x7F, 0, offset);
}

void ArpSeq::RebuildExpandedList()
{
    const auto octaves = std::clamp(static_cast<std::uint32_t>(OwnValue(kOctaveRepeat)), 1u, 4u);
    RebuildExpanded(mHeld, octaves, mExpanded);
}

void ArpSeq::HandleIncoming(const dsp::ProcessContext& context)
{
    notes::ForEachEntry(context.midiIn, [&](const Processor::EventEntry& entry) {
        // Only note messages are read, and none with a data byte of 128 or more.
        if (!notes::IsNoteMessage(entry.bytes) || notes::HasBadDataByte(entry.bytes))
            return;
        if (notes::IsNoteOn(entry.bytes))
            NoteOn(entry, context);
        else
            NoteOff(entry, context);
    });
}

void ArpSeq::NoteOn(const Processor::EventEntry& entry, const dsp::ProcessContext& context)
{
    const std::uint8_t note = entry.bytes[1];
    const std::uint8_t velocity = entry.bytes[2];
    const auto channel = static_cast<std::uint8_t>(entry.bytes[0] & 0x0F);
    if (mKeysDown.Empty())
    {
        if (mHeld.Empty())
        {
            mArrival = 0;
            mSequenceDone = false;
        }
        if (mHoldActive && mArpSeqMode != kModeOff)
        {
            // A new chord replaces the latched one.
            mReleasePending = true;
            mSequenceDone = false;
        }
    }
    if (mArpSeqMode == kModeOff)
    {
        if (mPassThroughPending && !mFlush)
        {
            // Sounded with the other held notes by this block's pass-through.
            if (mHeld.Empty())
                RestartSequence();
        }
        else
        {
            notes::Append(context.midiOut, entry.bytes[0], note, velocity, entry.sampleOffset);
        }
        ++mArrival;
    }
    else
    {
        if (mHeld.Empty())
            RestartSequence();
        else if (mArpSeqMode == kModeSequencer && mPlayMode != 1)
            mRealignNow = true;
        ++mArrival;
    }

    const ArpNote added{note, velocity, channel, mArrival, 0.0f};
    const std::int32_t duplicate = OwnValue(kAllowDuplicatedNotes) > 0.5f ? -1 : mHeld.Find(note, channel);
    if (duplicate >= 0)
    {
        mHeld[static_cast<std::uint32_t>(duplicate)].velocity = velocity;
        mHeld[static_cast<std::uint32_t>(duplicate)].fieldA = mArrival;
    }
    else
    {
        mHeld.Append(added);
    }
    mKeysDown.Append(added);
    RebuildExpandedList();
}

void ArpSeq::NoteOff(const Processor::EventEntry& entry, const dsp::ProcessContext& context)
{
    const std::uint8_t note = entry.bytes[1];
    const auto channel = static_cast<std::uint8_t>(entry.bytes[0] & 0x0F);
    std::int32_t order = 0;
    const std::int32_t key = mKeysDown.Find(note, channel);
    if (key >= 0)
    {
        order = mKeysDown[static_cast<std::uint32_t>(key)].fieldA;
        mKeysDown.Remove(static_cast<std::uint32_t>(key));
        if (mHoldActive)
            return;
    }
    const std::int32_t held = FindExact(mHeld, note, channel, order);
    if (held >= 0)
    {
        mHeld.Remove(static_cast<std::uint32_t>(held));
        RebuildExpandedList();
    }
    if (mArpSeqMode == kModeOff)
        notes::Append(context.midiOut, NoteOffStatus(channel), note, 0, entry.sampleOffset);
}

void ArpSeq::ReleaseUnheld(const dsp::ProcessContext& context)
{
    std::bitset<128> asked;
    for (std::uint32_t i = mHeld.Size(); i-- > 0;)
    {
        const ArpNote entry = mHeld[i];
        if (FindExact(mKeysDown, entry.note, entry.channel, entry.fieldA) >= 0)
            continue;
        mHeld.Remove(i);
        if (mArpSeqMode != kModeOff)
            continue;
        if (mNoteHelper == nullptr)
        {
            EmitNoteOff(context, entry, 0);
            continue;
        }
        if (asked.test(entry.note & 0x7F))
            continue;
        asked.set(entry.note & 0x7F);
        std::uint32_t voices = mNoteHelper->CountVoicesForNote(entry.note);
        if (voices > 0 && mKeysDown.Find(entry.note, entry.channel) >= 0)
            --voices;
        for (std::uint32_t n = 0; n < voices; ++n)
            EmitNoteOff(context, entry, 0);
    }
    RebuildExpandedList();
    mReleasePending = false;
}

void ArpSeq::ReleaseSounding(const dsp::ProcessContext& context, std::int32_t offset)
{
    for (std::uint32_t i = 0; i < mSounding.Size(); ++i)
        EmitNoteOff(context, mSounding[i], offset);
    mSounding.Clear();
}

float ArpSeq::PlayedValue(std::uint32_t lane, std::uint32_t step)
{
    const std::uint32_t s = step % kStepCount;
    return Locked(s) ? OwnValue(LaneStepIndex(lane, s + 1)) : mEffective[lane - 1][s];
}

void ArpSeq::StartNote(const dsp::ProcessContext& context, std::uint8_t note, std::uint8_t velocity,
                       std::uint8_t channel, float gate, std::int32_t offset)
{
    // A note that could not be remembered would never end: it is not started.
    if (!mSounding.Append({note, velocity, channel, 0, gate}))
        return;
    if (!notes::Append(context.midiOut, NoteOnStatus(channel), note & 0x7F, velocity & 0x7F, offset))
        mSounding.Remove(mSounding.Size() - 1);
}

void ArpSeq::StartStepNotes(const dsp::ProcessContext& context, std::int32_t offset)
{
    const std::uint32_t expandedCount = mExpanded.Size();
    ArpNote source = mHeld.Last();
    if (mArpSeqMode == kModeArpeggiator && expandedCount > 1)
    {
        std::uint32_t index = 0;
        if (mArpMode == 6)
        {
            index =
                static_cast<std::uint32_t>(std::lround(static_cast<float>(expandedCount - 1) * mRandom.NextUnipolar()));
        }
        else
        {
            const std::uint32_t length = mPlayOrder.Build(mExpanded, mArpMode);
            index = mPlayOrder[mLanes[0].step % std::max<std::uint32_t>(length, 1)];
        }
        source = mExpanded[std::min(index, expandedCount - 1)];
    }

    std::int32_t pitchOffset = 0;
    if (mArpSeqMode == kModeSequencer)
        pitchOffset = static_cast<std::int32_t>(PlayedValue(kPitchLane, mLanes[kPitchLane - 1].step));
    const auto octaves = static_cast<std::int32_t>(2.0f * PlayedValue(kOctaveLane, mLanes[kOctaveLane - 1].step));
    const std::int32_t note = static_cast<std::int32_t>(source.note) + pitchOffset + 12 * octaves;
    if (note < 0 || note > 127)
        return; // a silent step

    const float gate = PlayedValue(kGateLane, mLanes[kGateLane - 1].step);
    const std::int32_t sounding = FindNote(mSounding, static_cast<std::uint8_t>(note));
    if (sounding >= 0)
    {
        if (mPlayMode == 1)
        {
            // Legato: the sounding note goes on with the new gate.
            mSounding[static_cast<std::uint32_t>(sounding)].fieldB = gate;
            return;
        }
        EmitNoteOff(context, mSounding[static_cast<std::uint32_t>(sounding)], offset);
        mSounding.Remove(static_cast<std::uint32_t>(sounding));
    }
    if (mPlayMode == 0)
        ReleaseSounding(context, offset);

    const std::uint32_t velocityStep = mLanes[kVelocityLane - 1].step % kStepCount;
    const float stepVelocity = PlayedValue(kVelocityLane, velocityStep);
    const float played = static_cast<float>(source.velocity);
    const auto velocity = static_cast<std::uint8_t>(std::clamp(
        static_cast<std::int32_t>((played - stepVelocity) * OwnValue(kVelocityAmount) + stepVelocity), 1, 127));
    mSlide = PlayedValue(kSlideLane, mLanes[kSlideLane - 1].step);

    if (OwnValue(kChord1 + velocityStep) > 0.5f && expandedCount != 1)
    {
        for (std::uint32_t i = 0; i < mHeld.Size(); ++i)
            StartNote(context, mHeld[i].note, velocity, source.channel, gate, offset);
        return;
    }
    if (OwnValue(kChord1 + velocityStep) > 0.5f)
    {
        StartNote(context, mHeld.Last().note, velocity, source.channel, gate, offset);
        return;
    }
    StartNote(context, static_cast<std::uint8_t>(note), velocity, source.channel, gate, offset);
}

void ArpSeq::ExpireGates(const dsp::ProcessContext& context, float phase)
{
    // Decided at the block's end: the note-offs go to its last frame.
    const auto offset = static_cast<std::int32_t>(context.frameCount > 0 ? context.frameCount - 1 : 0);
    for (std::uint32_t i = mSounding.Size(); i-- > 0;)
    {
        if (mSounding[i].fieldB > phase)
            continue;
        EmitNoteOff(context, mSounding[i], offset);
        mSounding.Remove(i);
    }
}
} // namespace Quilvane::engine
