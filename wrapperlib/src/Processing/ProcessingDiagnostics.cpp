#include "Processing/ProcessingDiagnostics.h"

#include "CLog.h"

#include <cstdio>
#include <cstring>
#include <iterator>
#include <ostream>

namespace Quilvane::WrapperLib
{
namespace
{
/** How a kind is written: "text0 [a] text1 [b] text2", to the log or to
    standard output; `total` writes the summed amount in place of a. */
struct KindText
{
    const char* mCategory;
    int mLevel;
    const char* mText0;
    const char* mText1;
    const char* mText2;
    int mValues; // 0, 1 (a) or 2 (a and b)
    bool mTotal;
    bool mStandardOutput;
};

using Kind = ProcessingDiagnostics::Kind;

const KindText& TextOf(std::uint32_t kind)
{
    static const KindText kTexts[] = {
        {"process", CLog::kError, "Trying to send param id -1 to engine", "", "", 0, false, false},
        {"", CLog::kError, "Failed to push parameters from engine, queue is full. ", " packets lost.", "", 1, true,
         false},
        {"", CLog::kError, "Failed to push Midi Output from engine, queue is full. ", " packets lost.", "", 1, true,
         false},
        {"process", CLog::kError, "Standalone error: called setUpProcessing with a buffer size of ",
         ", but called process with a buffer size of ", ".", 2, false, false},
        {"", 0, "Data input (", ") bigger than rebufferizer init (", ")", 2, false, true},
        {"", 0, "Data output (", ") bigger than rebufferizer init (", ")", 2, false, true},
        {"", 0, "Data feedback (", ") not equal to rebufferizer init (", ")", 2, false, true},
        {"midi", CLog::kError, "Trying to access a midi output buffer for an unknown slot", "", "", 0, false, false},
        {"process", CLog::kError, "Rebufferizer has no slice size, block not processed", "", "", 0, false, false},
        {"external", CLog::kError, "Dump data requested while processing, dump skipped", "", "", 0, false, false},
        {"message", CLog::kError, "you need to call setup first", "", "", 0, false, false},
        {"process", CLog::kError,
         "This function be called from the audio thread, OR the audio thread ID is wrong which means another "
         "functions has been called from the wrong thread",
         "", "", 0, false, false},
        {"midi", CLog::kError, "The engine requires ",
         " slot midi outputs, but ProcessDataWithBuffers supports a maximum of 4", "", 1, false, false},
        {"process", CLog::kInfo, "no output bus ...", "", "", 0, false, false},
        {"process", CLog::kInfo, "nb of channels not supported: ", "", "", 1, false, false},
        {"process", CLog::kInfo, "nb of aux channels not supported: ", "", "", 1, false, false},
        {"process", CLog::kError, "too many midi messages in input, overflow, some message are ignored", "", "", 0,
         false, false},
        {"process", CLog::kError, "error when reading event", "", "", 0, false, false},
        {"midi", CLog::kNotice, "SteinbergToQuilvaneMIDIPacket send note ON ", " vel ", "", 2, false, false},
        {"midi", CLog::kNotice, "SteinbergToQuilvaneMIDIPacket send note OFF", "", "", 0, false, false},
        {"midi", CLog::kNotice, "SteinbergToQuilvaneMIDIPacket send PolyPressure ", " ", "", 2, false, false},
        {"midi", CLog::kNotice, "Receive Polyphonic aftertouch event : ignored", "", "", 0, false, false},
        {"midi", CLog::kNotice, "Receive CC event : ignored", "", "", 0, false, false},
        {"midi", CLog::kNotice, "Receive Program change event : already processed in processor", "", "", 0, false,
         false},
        {"midi", CLog::kNotice, "Receive Channel Aftertouch event : ignored", "", "", 0, false, false},
        {"midi", CLog::kNotice, "Receive Pitchbend event : ignored", "", "", 0, false, false},
        {"midi", CLog::kNotice, "Receive Sysex Data : ignored", "", "", 0, false, false},
        {"midi", CLog::kNotice, "send data event not implemented", "", "", 0, false, false},
        {"midi", CLog::kInfo, "This case is not handled here, steinberg event type is ", "", "", 1, false, false},
        {"midi", CLog::kInfo, "Note on channel ", " - selected channel = ", "", 2, false, false},
        {"process", CLog::kError, "Wrong slot id in TearDownQuilvaneProcessData: ", "", "", 1, false, false},
        {"process", CLog::kError, "Wrong InstrumentId in TearDownQuilvaneProcessData: ", "", "", 1, false, false},
        {"process", CLog::kError, "overflow too many output messages", "", "", 0, false, false},
        {"parameters", CLog::kError, "Audio Engine parameter not found on processor (ProcessorParamId =", ")", "", 1,
         false, false},
        {"parameters", CLog::kError,
         "[AddParameterPacketOnOutputQueue] No more space available in the parameter output queue", "", "", 0, false,
         false},
        {"parameters", CLog::kError,
         "[AddParameterPacketOnAudioMidiOutputQueue] No more space available in the parameter outputqueue", "", "", 0,
         false, false},
        {"param", CLog::kError, "Too many feedback streams in the engine", "", "", 0, false, false},
        {"parameters", CLog::kError, "wrong value to map (engine id ", ")", "", 1, false, false},
        {"process", CLog::kError, "Data message from processor dropped: no room for ", " bytes", "", 1, false, false},
        {"process", CLog::kError, "Release queue full, data input not released", "", "", 0, false, false},
        {"message", CLog::kError, " GUI pushed an internal parameter for the wrong instrument", "", "", 0, false,
         false},
        {"internal", CLog::kError, "out of range param id ", ". Deduced slot id :", "", 2, false, false},
        {"process", CLog::kError, "error paramid unknown ", "", "", 1, false, false},
        {"process", CLog::kError, "invalid processor slot id ", "", "", 1, false, false},
        {"process", CLog::kError, "can't forward parameter ", " as it was not connected to a processor param", "", 1,
         false, false},
        {"process", CLog::kError, "too many param messages in input, overflow, param ", " ignored", "", 1, false,
         false},
        {"process", CLog::kError, "too many param messages in input, overflow, mappable param ", " ignored", "", 1,
         false, false},
        {"parameters", CLog::kError, "Failed to CreateParameterPacket for param : ", "", "", 1, false, false},
        {"parameters", CLog::kError, "Forwarding queue full, value for slot ", " dropped", "", 1, false, false},
        {"process", CLog::kError, "PlugInsMixer : the requested buffer period is too high : ", "", "", 1, false, false},
        {"process", CLog::kWarning, "PlugInsMixer: Statistics queue is full.", "", "", 0, false, false},
    };
    static_assert(std::size(kTexts) == ProcessingDiagnostics::kKindCount, "one text per kind");
    return kTexts[kind];
}

/** " (n times)" after a line that stands for several occurrences. */
struct Repeats
{
    std::uint64_t mCount;
};

std::ostream& operator<<(std::ostream& stream, const Repeats& repeats)
{
    if (repeats.mCount > 1)
        stream << " (" << repeats.mCount << " times)";
    return stream;
}

/** A detail value, or nothing when the kind has fewer values. */
struct Value
{
    bool mShown;
    std::int64_t mValue;
};

std::ostream& operator<<(std::ostream& stream, const Value& value)
{
    if (value.mShown)
        stream << value.mValue;
    return stream;
}
} // namespace

void ProcessingDiagnostics::Note(Kind kind, std::int64_t amount, std::int64_t a, std::int64_t b) noexcept
{
    Counter& counter = mCounters[kind];
    counter.mA.store(a, std::memory_order_relaxed);
    counter.mB.store(b, std::memory_order_relaxed);
    counter.mTotal.fetch_add(amount, std::memory_order_relaxed);
    counter.mCount.fetch_add(1, std::memory_order_release);
    MarkNoted();
}

void ProcessingDiagnostics::NoteEngineLine(const char* text, std::int32_t type) noexcept
{
    int expected = 0;
    if (!mEngineLineState.compare_exchange_strong(expected, 1, std::memory_order_acquire))
    {
        mEngineLinesDropped.fetch_add(1, std::memory_order_relaxed);
        MarkNoted();
        return;
    }
    std::size_t length = 0;
    if (text != nullptr)
    {
        while (length + 1 < kEngineLineSize && text[length] != '\0')
            ++length;
        std::memcpy(mEngineLine, text, length);
    }
    mEngineLine[length] = '\0';
    mEngineLineType = type;
    mEngineLineState.store(2, std::memory_order_release);
    MarkNoted();
}

std::uint64_t ProcessingDiagnostics::Pending(Kind kind) const
{
    return mCounters[kind].mCount.load(std::memory_order_acquire);
}

int ProcessingDiagnostics::Report()
{
    // Lowered first: a note that comes while the words are read raises it again.
    mNoted.exchange(false, std::memory_order_acq_rel);
    int reported = 0;
    bool printed = false;
    for (std::uint32_t kind = 0; kind < kKindCount; ++kind)
    {
        Counter& counter = mCounters[kind];
        const std::uint64_t count = counter.mCount.exchange(0, std::memory_order_acquire);
        if (count == 0)
            continue;
        const std::int64_t total = counter.mTotal.exchange(0, std::memory_order_relaxed);
        const KindText& text = TextOf(kind);
        const Value a{text.mValues >= 1, text.mTotal ? total : counter.mA.load(std::memory_order_relaxed)};
        const Value b{text.mValues >= 2, counter.mB.load(std::memory_order_relaxed)};
        ++reported;
        if (text.mStandardOutput)
        {
            std::printf("%s%lld%s%lld%s\n", text.mText0, static_cast<long long>(a.mValue), text.mText1,
                        static_cast<long long>(b.mValue), text.mText2);
            printed = true;
            continue;
        }
        // Amounts are summed into one line; other kinds say how often they occurred.
        const Repeats repeats{text.mTotal ? 1 : count};
        CLog::LogParts(text.mCategory, text.mLevel, text.mText0, a, text.mText1, b, text.mText2, repeats);
    }
    if (printed)
        std::fflush(stdout);

    if (mEngineLineState.load(std::memory_order_acquire) == 2)
    {
        const int level = mEngineLineType == 1 ? CLog::kWarning : mEngineLineType == 2 ? CLog::kError : CLog::kNotice;
        CLog::LogParts("external", level, mEngineLine);
        mEngineLineState.store(0, std::memory_order_release);
        ++reported;
    }
    if (const std::uint64_t dropped = mEngineLinesDropped.exchange(0, std::memory_order_relaxed); dropped > 0)
    {
        CLog::LogParts("external", CLog::kWarning, dropped,
                       " more processor log lines written while processing were dropped");
        ++reported;
    }
    return reported;
}
} // namespace Quilvane::WrapperLib
