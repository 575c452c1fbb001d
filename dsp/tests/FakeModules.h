#pragma once
// Small modules and buffers shared by the module framework's tests: a leaf
// that records every call it gets, a container that runs its children one
// after the other, channel buffers with a marker float before each one,
// and a catcher of log lines.

#include "framework/AlignedAllocator.h"
#include "framework/ModuleContainer.h"
#include "framework/UnitModule.h"

#include "ModuleHarness.h"

#include "../../basictools/tests/ScratchFolder.h"

#include "CLog.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>
#include <unistd.h>
#include <vector>

namespace fake
{
using namespace Quilvane;

/** The order in which modules were called, one line per call ("tag.Call"). */
struct Journal
{
    std::vector<std::string> lines;
    void Add(const std::string& tag, const std::string& call) { lines.push_back(tag + "." + call); }
};

/** A leaf that records its calls and writes `level` (or, with passThrough,
    its input of the same number) into each output it is given. */
class Recorder : public dsp::UnitModule
{
public:
    Recorder(std::string moduleName, std::uint32_t inputCount, std::uint32_t outputCount,
             std::vector<std::string> parameterNames = {}, Journal* journal = nullptr, std::string tag = {})
        : dsp::UnitModule(std::move(moduleName), inputCount, outputCount, parameterNames), mJournal(journal),
          mTag(tag.empty() ? name.str() : std::move(tag))
    {
    }

    void PrepareImpl(std::uint32_t maxFrames, float sampleRate) override
    {
        ++prepareCalls;
        preparedFrames = maxFrames;
        preparedRate = sampleRate;
        Log("PrepareImpl");
    }
    void ResetImpl(bool hard) override
    {
        ++resetCalls;
        lastResetHard = hard;
        Log(hard ? "ResetImpl(hard)" : "ResetImpl(soft)");
    }
    bool ControlPass(const dsp::ProcessContext& context) override
    {
        ++controlCalls;
        changedAtControl.assign(changed.begin(), changed.end());
        resetPendingAtControl = resetPending;
        positionsAtControl.clear();
        for (dsp::ModuleParam& param : params)
            positionsAtControl.push_back(param.GetNormalized());
        Log("ControlPass");
        return controlAnswer;
    }
    bool AudioPass(const dsp::ProcessContext& context) override
    {
        ++audioCalls;
        seenInputs.assign(context.inputs, context.inputs + (context.inputs ? context.inputCount : 0));
        seenOutputs.assign(context.outputs, context.outputs + (context.outputs ? context.outputCount : 0));
        seenFrames = context.frameCount;
        for (std::uint32_t j = 0; j < context.outputCount; ++j)
        {
            float* out = context.outputs[j];
            if (out == nullptr)
                continue;
            const float* in = passThrough ? context.Input(j) : nullptr;
            for (std::uint32_t i = 0; i < context.frameCount; ++i)
                out[i] = in != nullptr ? in[i] : level;
        }
        Log("AudioPass");
        return audioAnswer;
    }
    void Terminate() override
    {
        ++terminateCalls;
        Log("Terminate");
    }

    float level = 1.0f;
    bool passThrough = false;
    bool controlAnswer = true;
    bool audioAnswer = true;

    int prepareCalls = 0;
    int resetCalls = 0;
    int controlCalls = 0;
    int audioCalls = 0;
    int terminateCalls = 0;
    std::uint32_t preparedFrames = 0;
    float preparedRate = 0.0f;
    bool lastResetHard = false;
    std::vector<std::uint8_t> changedAtControl;
    bool resetPendingAtControl = false;
    std::vector<float> positionsAtControl;
    std::vector<float*> seenInputs;
    std::vector<float*> seenOutputs;
    std::uint32_t seenFrames = 0;

private:
    void Log(const char* call)
    {
        if (mJournal != nullptr)
            mJournal->Add(mTag, call);
    }

    Journal* mJournal;
    std::string mTag;
};

/** A container that records its own calls and, in its audio pass, runs its
    children one after the other on consecutive slices of its channels. */
template <class... Children>
class Box : public dsp::ModuleContainer<Children...>
{
    using Base = dsp::ModuleContainer<Children...>;

public:
    using Base::Base;

    void PrepareImpl(std::uint32_t maxFrames, float sampleRate) override
    {
        preparedFrames = maxFrames;
        Log("PrepareImpl");
    }
    void ResetImpl(bool hard) override { Log(hard ? "ResetImpl(hard)" : "ResetImpl(soft)"); }
    bool ControlPass(const dsp::ProcessContext&) override
    {
        Log("ControlPass");
        return true;
    }
    bool AudioPass(const dsp::ProcessContext& context) override
    {
        Log("AudioPass");
        std::uint32_t in = 0;
        std::uint32_t out = 0;
        bool all = true;
        this->ForEachChild([&](auto& child) {
            const dsp::ProcessContext slice =
                context.WithChannels(context.inputs + in, child.numInputs, context.outputs + out, child.numOutputs);
            in += child.numInputs;
            out += child.numOutputs;
            all = dsp::RunModule(child, slice) && all;
        });
        return all;
    }
    void OnTerminate() override { Log("OnTerminate"); }
    std::pair<std::uint32_t, float> ChildPrepareArgs(std::uint32_t maxFrames, float sampleRate) override
    {
        if (childFrames != 0)
            return {childFrames, sampleRate};
        return Base::ChildPrepareArgs(maxFrames, sampleRate);
    }

    Journal* journal = nullptr;
    std::string tag = "box";
    /** When not 0, the children are prepared with this block size instead. */
    std::uint32_t childFrames = 0;
    std::uint32_t preparedFrames = 0;

private:
    void Log(const char* call)
    {
        if (journal != nullptr)
            journal->Add(tag, call);
    }
};

using harness::NameOf;

/** Channel buffers as the engine hands them to modules: 16-byte aligned,
    each preceded by its marker float (0.0 unless set). */
class Channels
{
public:
    Channels(std::uint32_t count, std::uint32_t frames, float value = 0.0f) : mFrames(frames)
    {
        mStorage.resize(count);
        for (dsp::AlignedFloatVector& storage : mStorage)
        {
            storage.assign(frames + 4, 0.0f);
            mPointers.push_back(storage.data() + 4);
        }
        Fill(value);
    }

    float** Table() { return mPointers.data(); }
    float* operator[](std::uint32_t channel) { return mPointers[channel]; }
    std::uint32_t Count() const { return static_cast<std::uint32_t>(mPointers.size()); }

    void Fill(float value)
    {
        for (float* channel : mPointers)
            std::fill(channel, channel + mFrames, value);
    }
    void SetMarker(std::uint32_t channel, float marker) { mPointers[channel][-1] = marker; }

private:
    std::uint32_t mFrames;
    std::vector<dsp::AlignedFloatVector> mStorage;
    std::vector<float*> mPointers;
};

/** A context over input and output channel buffers. */
inline dsp::ProcessContext MakeContext(Channels& inputs, Channels& outputs, std::uint32_t frames)
{
    dsp::ProcessContext context;
    context.inputs = inputs.Table();
    context.inputCount = inputs.Count();
    context.outputs = outputs.Table();
    context.outputCount = outputs.Count();
    context.frameCount = frames;
    return context;
}

/** The scratch folder of this test process (testsupport::ScratchRoot). */
inline std::string TestFolder()
{
    return testsupport::ScratchRoot();
}

/** Switches the logger on for the given categories at "error" and keeps
    every line written while it lives. */
class LogCatcher : public CLog::Output
{
public:
    explicit LogCatcher(const std::vector<std::string>& categories)
    {
        const std::string path = TestFolder() + "/framework.log.conf";
        {
            std::ofstream conf(path);
            conf << "LogInRelease 1\n";
            for (const std::string& category : categories)
                conf << category << " error\n";
        }
        CLog::GetInstance()->LoadConfLocked(path, false, true);
        CLog::GetInstance()->SetOutput(this);
    }
    /** Detaches and puts the logger back to its fresh (silent) state. */
    ~LogCatcher() override
    {
        CLog::GetInstance()->SetOutput(nullptr);
        CLog::RemoveUser();
    }

    void Write(const std::string& line) override
    {
        std::lock_guard<std::mutex> lock(mMutex);
        lines.push_back(line);
    }

    std::vector<std::string> lines;

private:
    std::mutex mMutex;
};
} // namespace fake
