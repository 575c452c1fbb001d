// The built processor library, opened and closed the way the host does it:
// processors made and destroyed through its factory, then the library (and
// the libraries it pulled in) unloaded. Nothing it allocated may be left
// behind; a process that loads it repeatedly must not grow with every cycle.

#include "Processing/ProcessorLibrary.h"

#include "BuiltProcessorLibrary.h"
#include "Sanitizers.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <memory>
#include <string>

#if defined(ORVELLA_ADDRESS_SANITIZER)
#include <sanitizer/lsan_interface.h>
#endif

using namespace Quilvane::WrapperLib;
using Quilvane::DynamicLibrary;
using Quilvane::Processor::IProcessor;
using Quilvane::Processor::IProcessorFactory;

namespace
{
/** Leaks found now (reported and then forgotten); 0 without a leak checker. */
int LeaksNow()
{
#if defined(ORVELLA_ADDRESS_SANITIZER)
    return __lsan_do_recoverable_leak_check();
#else
    return 0;
#endif
}

/** One load cycle: `processors` processors made (and prepared when asked),
    destroyed, the factories deleted and the library closed. */
void LoadUseAndClose(const std::string& path, int processors, bool prepare)
{
    DynamicLibrary library;
    const ProcessorFactories factories = LoadProcessorLibrary(library, path);
    ASSERT_NE(nullptr, factories.second);
    for (int i = 0; i < processors; ++i)
    {
        IProcessor* processor = factories.second->CreateProcessor();
        ASSERT_NE(nullptr, processor);
        if (prepare)
        {
            const float rate = 48000.0f;
            EXPECT_TRUE(processor->SetupProcessing(&rate));
        }
        delete processor;
    }
    delete factories.first;
    delete factories.second;
    // The library closes when `library` goes out of scope.
}
} // namespace

TEST(ProcessorLibraryLifetime, OnceItHandedOutAFactoryTheLibraryStaysLoadedAfterItIsClosed)
{
    // The engine's tables are made once per process: a host that lets its
    // last instance go and makes another must find them still there, so the
    // library stays loaded after its last close (first in this file: no
    // earlier test has kept it loaded by another way).
    const std::string path = testsupport::BuiltProcessorLibrary();
    if (path.empty())
        GTEST_SKIP() << "the processor library is not built";
    LoadUseAndClose(path, 1, false);
    void* handle = ::dlopen(path.c_str(), RTLD_LAZY | RTLD_NOLOAD);
    EXPECT_NE(nullptr, handle) << "the library was unloaded with its last instance";
    if (handle != nullptr)
        ::dlclose(handle);
}

TEST(ProcessorLibraryLifetime, LoadCyclesLeaveNothingBehind)
{
    const std::string path = testsupport::BuiltProcessorLibrary();
    if (path.empty())
        GTEST_SKIP() << "the processor library is not built";
    struct Case
    {
        int processors;
        bool prepare;
    };
    for (const Case& c : {Case{0, false}, Case{1, false}, Case{3, false}, Case{2, true}, Case{1, false}})
    {
        SCOPED_TRACE(testing::Message() << c.processors << " processors, prepared " << c.prepare);
        LoadUseAndClose(path, c.processors, c.prepare);
        EXPECT_EQ(0, LeaksNow()) << "the unloaded library left memory behind";
    }
}
