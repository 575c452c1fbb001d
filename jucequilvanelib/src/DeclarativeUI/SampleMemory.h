#pragma once
// Sample memories declared among the shared components: named holders of
// sample data that several sample views read, chosen by their index.

#include "Utils/SShared.h"
#include "DeclarativeUI/Signals.h"

#include <rapidxml/rapidxml.hpp>

#include <memory>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
{
class MultiSampleMemory : public ISampleMemory, public Signals
{
public:
    MultiSampleMemory(std::string name, int memoryIndex, int maxDuration, std::vector<unsigned> paramIds)
        : mName(std::move(name)), mMemoryIndex(memoryIndex), mMaxDuration(maxDuration), mParamIds(std::move(paramIds))
    {
    }

    /** Reads "title" (required), the "param" children, "memory-index" (0) and
        "max-duration" (60000). */
    static std::unique_ptr<MultiSampleMemory> Create(const rapidxml::xml_node<>* element, SShared& shared);

    int GetMemoryIndex() const override { return mMemoryIndex; }
    const std::string& GetName() const override { return mName; }
    int GetMaxDuration() const { return mMaxDuration; }
    const std::vector<unsigned>& GetParamIds() const { return mParamIds; }

private:
    std::string mName;
    int mMemoryIndex;
    int mMaxDuration;
    std::vector<unsigned> mParamIds;
};

/** The swappable variant: the same attributes. */
class SwappableSampleMemory : public MultiSampleMemory
{
public:
    using MultiSampleMemory::MultiSampleMemory;
    static std::unique_ptr<SwappableSampleMemory> Create(const rapidxml::xml_node<>* element, SShared& shared);
};
} // namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
