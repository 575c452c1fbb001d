#pragma once
// The sample views' fixture: the widgets' parameter builder with a samples
// manager that writes the paths it accepts into the data parameters, sound
// files made by sox in a scratch folder, and a message loop pumped until the
// memories' decodings are handed over.

#include "ParamFixture.h"

#include "ExternalTool.h"
#include "LogLinesCapture.h"
#include "ScratchFolder.h"

#include "DeclarativeUI/SampleMemory.h"
#include "Preset/ISamplesManager.h"

#include <juce_events/juce_events.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace sampleviewstest
{
using namespace widgetstest;
using Quilvane::JuceQuilvaneLib::ISamplesManager;
using Memory = ui::MultiSampleMemory;

/** Accepts every path of a known id (or answers the forced code) and writes
    it into the builder's first controller of that id, as the plug-in's
    manager writes the parameter. */
class FakeSamplesManager : public ISamplesManager
{
public:
    explicit FakeSamplesManager(ParamBuilder*& builder) : mBuilder(builder) {}
    /** Tells its listeners that it goes away, as the plug-in's manager does. */
    ~FakeSamplesManager() override
    {
        for (IListener* listener : std::set<IListener*>(GetListeners()))
            listener->OnSamplesManagerRemoved(this);
    }
    std::vector<std::int32_t> GetSampleIds() const override { return mIds; }
    std::vector<std::string> GetFileExtensions() const override { return {".wav"}; }
    std::string GetSamplesFolder() const override { return {}; }
    std::int32_t SetSamplePath(const std::string& path, std::int32_t id, bool apply) override
    {
        mCalls.emplace_back(id, path);
        if (mForcedCode >= 0)
            return mForcedCode;
        if (std::find(mIds.begin(), mIds.end(), id) == mIds.end())
            return kUnknownId;
        if (apply && mBuilder != nullptr)
            if (FakeController* controller = mBuilder->Controller(static_cast<unsigned>(id)))
                controller->SetData(path, true);
        mPaths[id] = path;
        return path.empty() ? kEmptyPath : kAccepted;
    }
    std::string GetParameterSamplePath(std::int32_t id) const override
    {
        const auto found = mPaths.find(id);
        return found != mPaths.end() ? found->second : std::string();
    }

    ParamBuilder*& mBuilder;
    std::vector<std::int32_t> mIds{201, 202};
    std::map<std::int32_t, std::string> mPaths;
    std::vector<std::pair<std::int32_t, std::string>> mCalls;
    std::int32_t mForcedCode = -1;
};

class SampleViewsFixture : public WidgetFixture
{
protected:
    SampleViewsFixture()
        : mFolder(testsupport::FreshScratchFolder("sample-views")), mSampleLog({"internal", "sample"}),
          mManager(mParams)
    {
        Reset();
    }
    ~SampleViewsFixture() override { mBuilder.reset(); }

    /** A new builder that knows the samples manager. */
    void Reset()
    {
        MakeBuilder();
        mParams = dynamic_cast<ParamBuilder*>(mBuilder.get());
        mBuilder->GetShared().mSamplesManager = static_cast<ISamplesManager*>(&mManager);
    }

    /** A sound file made by sox: channels, rate, seconds. */
    std::string Make(const std::string& name, int channels, int rate, double seconds) const
    {
        const std::string path = mFolder + "/" + name + ".wav";
        const std::string command = "sox -n -r " + std::to_string(rate) + " -c " + std::to_string(channels) +
                                    " -b 16 " + testsupport::ShellQuote(path) + " synth " + std::to_string(seconds) +
                                    " sine 440 2>/dev/null";
        EXPECT_EQ(testsupport::RunCommand(command), 0) << command;
        return path;
    }

    /** What soxi reports with the option (-s frames, -r rate). */
    static long Soxi(const std::string& option, const std::string& path)
    {
        std::string text;
        if (FILE* pipe = popen(("soxi " + option + " " + testsupport::ShellQuote(path)).c_str(), "r"))
        {
            char buffer[256];
            while (fgets(buffer, sizeof(buffer), pipe) != nullptr)
                text += buffer;
            pclose(pipe);
        }
        return text.empty() ? -1 : std::stol(text);
    }

    /** Pumps the message loop until the memory has taken every decoding. */
    static bool Settle(const Memory& memory, int timeoutMs = 20000)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (memory.GetPendingLoads() > 0 && std::chrono::steady_clock::now() < end)
            juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
        return memory.GetPendingLoads() == 0;
    }

    std::string mFolder;
    testsupport::LogLinesCapture mSampleLog;
    ParamBuilder* mParams = nullptr;
    FakeSamplesManager mManager;
};

/** A view that counts what its memory tells it. */
class CountingListener : public Memory::Listener
{
public:
    CountingListener(Memory* memory, std::int64_t slot) : Listener(memory, slot) {}
    void OnSampleChanged(std::int64_t slot) override { mChanged.push_back(slot); }
    void OnMemoryDeleted() override { ++mDeleted; }
    std::vector<std::int64_t> mChanged;
    int mDeleted = 0;
};
} // namespace sampleviewstest
