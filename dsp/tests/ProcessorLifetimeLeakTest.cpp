// Processors made and destroyed through the library's factory give back every
// block they allocated: creating and deleting many of them must leave nothing
// for the leak checker, with or without a set-up in between. (Loading and
// unloading the built library is covered by the host's library tests.)

#include "processor/ProcessorEntry.h"

#include <gtest/gtest.h>

#include <memory>

#include "Sanitizers.h"

#if defined(ORVELLA_ADDRESS_SANITIZER)
#include <sanitizer/lsan_interface.h>
#define ORVELLA_HAS_LSAN 1
#endif

using namespace Quilvane::Processor;

namespace
{
struct FactoryDeleter
{
    void operator()(IProcessorFactory* factory) const { delete factory; }
};

/** Leaks found so far; 0 when the build has no leak checker. */
int LeaksNow()
{
#if defined(ORVELLA_HAS_LSAN)
    return __lsan_do_recoverable_leak_check();
#else
    return 0;
#endif
}

enum class Lifetime
{
    CreateOnly,
    Initialized,
    Prepared,
};

void MakeAndDestroy(IProcessorFactory& factory, Lifetime lifetime)
{
    IProcessor* processor = factory.CreateProcessor();
    ASSERT_NE(nullptr, processor);
    if (lifetime != Lifetime::CreateOnly)
        processor->Initialize(nullptr);
    if (lifetime == Lifetime::Prepared)
    {
        const float rate = 48000.0f;
        processor->SetupProcessing(&rate);
    }
    if (lifetime != Lifetime::CreateOnly)
        processor->Terminate();
    delete processor;
}
} // namespace

TEST(ProcessorLifetime, CreatedAndDestroyedProcessorsLeaveNoLeak)
{
    for (const Lifetime lifetime : {Lifetime::CreateOnly, Lifetime::Initialized, Lifetime::Prepared})
    {
        SCOPED_TRACE(static_cast<int>(lifetime));
        std::unique_ptr<IProcessorFactory, FactoryDeleter> factory(GetProcessorFactory());
        ASSERT_NE(nullptr, factory);
        for (int i = 0; i < 4; ++i)
            MakeAndDestroy(*factory, lifetime);
        factory.reset();
        EXPECT_EQ(0, LeaksNow()) << "a processor left memory behind";
    }
}

TEST(ProcessorLifetime, ALiveProcessorsBlocksAreNoLeak)
{
    // A processor lives in pages of its own, outside the heap; the blocks
    // only its members point to must still read as reachable while it lives.
    std::unique_ptr<IProcessorFactory, FactoryDeleter> factory(GetProcessorFactory());
    ASSERT_NE(nullptr, factory);
    IProcessor* processor = factory->CreateProcessor();
    ASSERT_NE(nullptr, processor);
    processor->Initialize(nullptr);
    const float rate = 48000.0f;
    processor->SetupProcessing(&rate);
    EXPECT_EQ(0, LeaksNow()) << "blocks held by a live processor read as leaked";
    processor->Terminate();
    delete processor;
    factory.reset();
    EXPECT_EQ(0, LeaksNow());
}
