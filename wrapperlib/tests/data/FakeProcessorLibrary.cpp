// A stand-in processor library for the loader tests, compiled by the tests
// themselves. Macros choose its shape:
//   FAKE_NO_ENTRY       no "GetProcessorFactory"
//   FAKE_NULL_FACTORY   "GetProcessorFactory" answers null
//   FAKE_PRE            also exports "GetPreProcessorFactory"
//   FAKE_NAME           the product name text (a string literal)
// FakeLiveFactories() tells how many factories exist at the moment.

#include "ProcessorInterface.h"

#include <cstring>

#ifndef FAKE_NAME
#define FAKE_NAME "FakeEngine"
#endif

namespace
{
int gLiveFactories = 0;

class Factory : public Quilvane::Processor::IProcessorFactory
{
public:
    explicit Factory(const char* name)
    {
        std::strcpy(mVersion, "9.8.7.6543");
        std::strcpy(mVendor, "Fake Vendor");
        std::strcpy(mName, name);
        ++gLiveFactories;
    }
    ~Factory() override { --gLiveFactories; }
    std::int32_t GetInterfaceLevel() override { return 9; }
    Quilvane::Processor::IProcessor* CreateProcessor() override { return nullptr; }

    char mVersion[Quilvane::Processor::kFactoryTextSize];
    char mVendor[Quilvane::Processor::kFactoryTextSize];
    char mName[Quilvane::Processor::kFactoryTextSize];
};
} // namespace

extern "C" __attribute__((visibility("default"))) int FakeLiveFactories()
{
    return gLiveFactories;
}

#ifndef FAKE_NO_ENTRY
extern "C" __attribute__((visibility("default"))) Quilvane::Processor::IProcessorFactory* GetProcessorFactory()
{
#ifdef FAKE_NULL_FACTORY
    return nullptr;
#else
    return new Factory(FAKE_NAME);
#endif
}
#endif

#ifdef FAKE_PRE
extern "C" __attribute__((visibility("default"))) Quilvane::Processor::IProcessorFactory* GetPreProcessorFactory()
{
    return new Factory("FakePreProcessor");
}
#endif
