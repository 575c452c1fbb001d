#pragma once
// A handler over the real processor library, loaded from its build path
// (ORVELLA_PROCESSOR_LIBRARY); the tests skip when the library is not part of
// the build. The handler is created, not initialised.

#include "Processing/PlugInHandler.h"
#include "Processing/PrePlugInHandler.h"
#include "Processing/ProcessorLibrary.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

/** The real processor library and a handler made from it. */
class RealProcessorHandler
{
public:
    RealProcessorHandler() = default;
    RealProcessorHandler(const RealProcessorHandler&) = delete;
    RealProcessorHandler& operator=(const RealProcessorHandler&) = delete;
    ~RealProcessorHandler() { Unload(); }

    /** Whether this build has the library to load. */
    static bool IsBuilt() { return Library() != nullptr; }

    /** Loads the library and creates the handler (check with ASSERT_NO_FATAL_FAILURE). */
    void Load()
    {
        ASSERT_TRUE(IsBuilt());
        mFactories = Quilvane::WrapperLib::LoadProcessorLibrary(mLibrary, Library());
        ASSERT_NE(nullptr, mFactories.second);
        Quilvane::WrapperLib::CreatePlugInHandler(mHandler, Quilvane::WrapperLib::GetFactoryName(*mFactories.second),
                                                  101, mFactories, mSharedPre, nullptr);
        ASSERT_NE(nullptr, mHandler);
        ASSERT_NE(nullptr, mHandler->GetProcessor());
    }

    void Unload()
    {
        mHandler.reset();
        delete mFactories.first;
        delete mFactories.second;
        mFactories = {};
    }

protected:
    static const char* Library()
    {
#ifdef ORVELLA_PROCESSOR_LIBRARY
        return ORVELLA_PROCESSOR_LIBRARY;
#else
        return nullptr;
#endif
    }

    Quilvane::DynamicLibrary mLibrary; // closed after everything made from it
    Quilvane::WrapperLib::ProcessorFactories mFactories{};
    std::unique_ptr<Quilvane::WrapperLib::PrePlugInHandler> mSharedPre;

public:
    std::unique_ptr<Quilvane::WrapperLib::PlugInHandler> mHandler;
};

class RealProcessorHandlerFixture : public ::testing::Test, protected RealProcessorHandler
{
protected:
    void SetUp() override
    {
        if (!IsBuilt())
            GTEST_SKIP() << "the processor library is not part of this build";
        Load();
    }

    void TearDown() override { Unload(); }
};

/** A stereo host block over the handler's feedback buffers. */
struct StereoBlock
{
    explicit StereoBlock(Quilvane::WrapperLib::PlugInHandler& handler, float rate = 48000.0f)
    {
        for (int channel = 0; channel < 2; ++channel)
        {
            mOutput[channel].assign(4096, 1.0f);
            mPointers[channel] = mOutput[channel].data();
        }
        mRecord.outputs = mPointers;
        mRecord.outputCount = 2;
        mRecord.inputCount = 0;
        mRecord.auxiliaryBuffers = handler.GetFeedbackBuffers();
        mRecord.auxiliaryCount = handler.GetFeedbackCount();
        mRecord.sampleRate = rate;
        mRecord.header.sampleRate = rate;
    }

    void Prepare(std::uint32_t frames)
    {
        mRecord.frameCount = frames;
        mRecord.midiOut.count = 0;
        mRecord.parametersOut.count = 0;
        mRecord.dataOut.count = 0;
    }

    std::vector<float> mOutput[2];
    float* mPointers[2];
    Quilvane::WrapperLib::ProcessDataWithBuffers mRecord;
};

/** Every part, layer and the master at 0.8 and the amplitude envelopes'
    sustains at their top, straight into the processor: a held note sounds. */
inline void MakeHeldNotesAudible(Quilvane::WrapperLib::PlugInHandler& handler)
{
    auto* processor = static_cast<Quilvane::Processor::IProcessor_V9*>(handler.GetProcessor());
    for (const auto& [name, engineId] : handler.GetNameIndex())
    {
        const bool volume = name.size() > 6 && name.compare(name.size() - 6, 6, "Volume") == 0;
        const bool sustain = name.find("VCAEnv_ADSR_Sustain") != std::string::npos;
        if (volume || sustain)
            processor->SetParameterValue(static_cast<std::uint32_t>(engineId), sustain ? 1.0f : 0.8f);
    }
}

/** Renders one block with these engine parameter values (engine id, value) in it. */
inline void RenderBlock(Quilvane::WrapperLib::PlugInHandler& handler, StereoBlock& block, std::uint32_t frames,
                        const std::vector<std::pair<std::int32_t, float>>& values = {})
{
    for (std::size_t k = 0; k < values.size(); ++k)
        block.mRecord.ParameterInputStorage()[k] = {values[k].first, 0, values[k].second};
    block.mRecord.parametersIn.count = static_cast<std::uint32_t>(values.size());
    block.Prepare(frames);
    ASSERT_EQ(1, handler.Process(block.mRecord));
    block.mRecord.parametersIn.count = 0;
}
