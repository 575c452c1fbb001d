#pragma once
// A voice manager whose hooks write a journal instead of making sound, for
// the voice manager's and the CPU usage limiter's tests. A voice counts as
// finished once the test says so (Finish), until it is started again.

#include "voices/IVoiceManager.h"

#include <array>
#include <string>
#include <vector>

namespace fake
{
class VoiceOwner : public Quilvane::engine::VoiceManager16
{
public:
    using NoteInfo = Quilvane::engine::NoteInfo;
    using CpuUsageLimiter = Quilvane::engine::CpuUsageLimiter;

    void StartVoice(std::uint32_t voice, const NoteInfo* note, bool legato) override
    {
        // As the processor does: the start is timed and counted by the limiter.
        GetCpuLimiter().BeginVoiceStart();
        Log("start " + std::to_string(voice) + " n" + std::to_string(note->note) + (legato ? " legato" : ""));
        if (!legato)
        {
            finished[voice] = false;
            fading[voice] = false;
        }
        GetCpuLimiter().EndMeasure(CpuUsageLimiter::kStartVoice);
    }
    bool IsVoiceFinished(std::uint32_t voice) override { return finished[voice]; }
    void ReleaseVoice(std::uint32_t voice) override { Log("release " + std::to_string(voice)); }
    void KillVoice(std::uint32_t voice) override
    {
        Log("kill " + std::to_string(voice));
        fading[voice] = true;
    }
    void OnVoiceFreed(std::uint32_t voice) override { Log("freed " + std::to_string(voice)); }
    std::uint32_t CountFadingVoices() const override
    {
        std::uint32_t count = 0;
        for (std::uint8_t voice : GetActiveList())
            count += fading[voice] ? 1 : 0;
        return count;
    }

    /** The block's start as the processor runs it. */
    void Block()
    {
        GetCpuLimiter().BeginBlock();
        BeginBlock();
    }
    void On(int key, int channel = 0, int velocity = 100)
    {
        ProcessNoteOn(NoteInfo{static_cast<std::uint8_t>(key), static_cast<std::uint8_t>(velocity),
                               static_cast<std::uint8_t>(channel), 0});
    }
    void Off(int key, int channel = 0, int velocity = 64)
    {
        ProcessNoteOff(NoteInfo{static_cast<std::uint8_t>(key), static_cast<std::uint8_t>(velocity),
                                static_cast<std::uint8_t>(channel), 0});
    }
    void Finish(std::uint32_t voice) { finished[voice] = true; }

    /** The journal lines written since the last call. */
    std::vector<std::string> Take()
    {
        std::vector<std::string> lines;
        lines.swap(journal);
        return lines;
    }

    std::vector<std::string> journal;
    std::array<bool, 16> finished{};
    std::array<bool, 16> fading{};

private:
    void Log(std::string line) { journal.push_back(std::move(line)); }
};
} // namespace fake
