#include "arp/ChordGenerator.h"

#include "arp/NoteEvents.h"
#include "framework/ModuleParam.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace Quilvane::engine
{
namespace
{
std::vector<dsp::ModuleParam> MakeParameters()
{
    std::vector<dsp::ModuleParam> params;
    params.reserve(ChordGenerator::kParameterCount);
    params.push_back(dsp::ModuleParam::InitStepped("ChordOn", 2, 0.0f, 1.0f));
    params.push_back(dsp::ModuleParam::InitStepped("RecordMode", 2, 0.0f, 1.0f));
    for (std::uint32_t key = 1; key <= ChordGenerator::kChordKeyCount; ++key)
        params.push_back(dsp::ModuleParam::InitStepped("ChordKey" + std::to_string(key), 2, 0.0f, 1.0f));
    return params;
}
} // namespace

bool ChordGenerator::IntervalList::Contains(std::uint8_t interval) const
{
    return std::find(begin(), end(), interval) != end();
}

ChordGenerator::ChordGenerator(std::string moduleName) : dsp::UnitModule(std::move(moduleName), 0, 0, MakeParameters())
{
    mChord.items[0] = 0;
    mChord.size = 1;
}

void ChordGenerator::PrepareImpl(std::uint32_t, float)
{
}

void ChordGenerator::ResetImpl(bool)
{
}

bool ChordGenerator::ControlPass(const dsp::ProcessContext& context)
{
    Processor::EventList* output = context.midiOut;
    if (resetPending)
    {
        // Whatever this module started before the prepare or reset ends now,
        // the held keys included.
        QueueChordForRelease();
        FlushReleaseQueue(output, true);
    }

    const bool chordOnChanged = changed[kChordOn] != 0;
    if (chordOnChanged)
    {
        mChordOn = GetParameterValue(kChordOn) > 0.5f;
        if (!mChordOn)
            QueueChordForRelease();
    }

    if ((chordOnChanged || mChordOn) && GetParameterValue(kRecordMode) < 0.5f)
    {
        const bool readAll = chordOnChanged && mChordOn;
        for (std::uint32_t key = 1; key <= kChordKeyCount; ++key)
        {
            if (readAll || changed[kFirstChordKey + key - 1] != 0)
                ApplyChordKey(key);
        }
    }

    if (changed[kRecordMode] != 0)
    {
        const float record = GetParameterValue(kRecordMode);
        if (mRecording && record < 0.5f && mRecordedNotes.any())
            TakeRecording();
        mRecording = record > 0.5f;
    }
    return true;
}

bool ChordGenerator::AudioPass(const dsp::ProcessContext& context)
{
    Processor::EventList* output = context.midiOut;
    FlushReleaseQueue(output, false);

    notes::ForEachEntry(context.midiIn, [this, output](const Processor::EventEntry& entry) {
        if (mRecording)
            RecordEvent(output, entry);
        else
            PlayEvent(output, entry);
    });
    return true;
}

void ChordGenerator::RecordEvent(Processor::EventList* output, const Processor::EventEntry& entry)
{
    const std::uint8_t* bytes = entry.bytes;
    if (notes::IsNoteMessage(bytes) && notes::HasBadDataByte(bytes))
        return;
    if (notes::IsNoteOn(bytes))
    {
        const std::uint8_t note = bytes[1];
        mHeldKeys.set(note);
        if (mRecordedNotes.none())
        {
            // A new recording silences everything that sounds, this key too,
            // before the key itself passes through.
            QueueChordForRelease();
            FlushReleaseQueue(output, true);
        }
        mRecordedNotes.set(note);
    }
    notes::Copy(output, entry);
}

void ChordGenerator::PlayEvent(Processor::EventList* output, const Processor::EventEntry& entry)
{
    const std::uint8_t* bytes = entry.bytes;
    if (!notes::IsNoteMessage(bytes))
    {
        notes::Copy(output, entry);
        return;
    }
    if (notes::HasBadDataByte(bytes))
        return;

    const std::uint8_t note = bytes[1];
    const bool noteOn = notes::IsNoteOn(bytes);
    if (noteOn)
        mHeldKeys.set(note);
    else
        mHeldKeys.reset(note);
    if (!mChordOn)
    {
        notes::Copy(output, entry);
        return;
    }
    // Interval 0 stands for the played note itself.
    const std::uint8_t status = static_cast<std::uint8_t>((noteOn ? 0x90 : 0x80) | (bytes[0] & 0x0F));
    const std::uint8_t velocity = static_cast<std::uint8_t>(bytes[2] & 0x7F);
    for (const std::uint8_t interval : mChord)
    {
        const std::uint32_t chordNote = note + interval;
        if (chordNote > 127)
            continue;
        notes::Append(output, status, static_cast<std::uint8_t>(chordNote), velocity, entry.sampleOffset);
    }
}

void ChordGenerator::ReleaseNotes(Processor::EventList* output, const IntervalList& intervals, bool all) const
{
    if (intervals.size == 0 || mHeldKeys.none())
        return;
    for (std::uint32_t key = 0; key < 128; ++key)
    {
        if (!mHeldKeys.test(key))
            continue;
        for (const std::uint8_t interval : intervals)
        {
            const std::uint32_t note = key + interval;
            if (note > 127)
                continue;
            if (!all && mHeldKeys.test(note))
                continue;
            notes::Append(output, 0x80, static_cast<std::uint8_t>(note), 0);
        }
    }
}

void ChordGenerator::QueueChordForRelease()
{
    for (const std::uint8_t interval : mChord)
        QueueForRelease(interval);
}

void ChordGenerator::QueueForRelease(std::uint8_t interval)
{
    if (mReleaseQueue.Contains(interval) || mReleaseQueue.size >= mReleaseQueue.items.size())
        return;
    mReleaseQueue.items[mReleaseQueue.size++] = interval;
}

void ChordGenerator::FlushReleaseQueue(Processor::EventList* output, bool all)
{
    ReleaseNotes(output, mReleaseQueue, all);
    mReleaseQueue.size = 0;
}

void ChordGenerator::InsertInterval(std::uint8_t interval)
{
    if (mChord.size >= mMaxChordSize || mChord.Contains(interval))
        return;
    std::uint8_t* const first = mChord.items.data();
    std::uint8_t* const last = first + mChord.size;
    std::uint8_t* const place = std::lower_bound(first, last, interval);
    std::move_backward(place, last, last + 1);
    *place = interval;
    ++mChord.size;
}

void ChordGenerator::RemoveInterval(std::uint8_t interval)
{
    if (interval == 0)
        return; // the played note always stays in the chord
    std::uint8_t* const first = mChord.items.data();
    std::uint8_t* const last = first + mChord.size;
    std::uint8_t* const found = std::find(first, last, interval);
    if (found == last)
        return;
    std::move(found + 1, last, found);
    --mChord.size;
    QueueForRelease(interval);
}

void ChordGenerator::ApplyChordKey(std::uint32_t key)
{
    const auto interval = static_cast<std::uint8_t>(key - 1);
    if (GetParameterValue(kFirstChordKey + key - 1) > 0.5f)
        InsertInterval(interval);
    else
        RemoveInterval(interval);
}

void ChordGenerator::WriteChordKeyPosition(std::uint32_t key, float position)
{
    params[kFirstChordKey + key - 1].StorePosition(position);
}

void ChordGenerator::TakeRecording()
{
    std::uint32_t root = 0;
    while (root < 128 && !mRecordedNotes.test(root))
        ++root;
    std::uint32_t next = root + 1;
    while (next < 128 && !mRecordedNotes.test(next))
        ++next;

    if (next < 128 && next - root <= kMaxInterval)
    {
        for (std::uint32_t key = 2; key <= kChordKeyCount; ++key)
            WriteChordKeyPosition(key, 0.0f);
        QueueChordForRelease();
        mChord.size = 1; // {0}
        for (std::uint32_t note = root; note < 128 && note - root <= kMaxInterval; ++note)
        {
            if (!mRecordedNotes.test(note))
                continue;
            const auto interval = static_cast<std::uint8_t>(note - root);
            WriteChordKeyPosition(interval + 1u, 1.0f);
            InsertInterval(interval);
            mHeldKeys.reset(note);
        }
    }
    mRecordedNotes.reset();
}
} // namespace Quilvane::engine
