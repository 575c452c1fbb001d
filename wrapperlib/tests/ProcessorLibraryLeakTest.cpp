// The built processor library, opened and closed the way the host does it:
// processors made and destroyed through its factory, then the library
// closed. A library that only handed out a factory is unloaded with its last
// close (and the libraries it pulled in with it): nothing it allocated may be
// left behind. Once it has made an engine it stays loaded until the process
// ends (the engine's tables are made once per process); from then on each
// cycle checks that the processors left nothing behind, so a process that
// loads it repeatedly does not grow with every cycle.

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

TEST(ProcessorLibraryLifetime, LoadCyclesLeaveNothingBehind)
{
    const std::string path = testsupport::BuiltProcessorLibrary();
    if (path.empty())
        GTEST_SKIP() << "the processor library is not built";
    // A library that made an engine stays loaded: after another file's tests that made one
    // (the test program run whole, not a file to a process as CTest runs it), the first
    // cycle cannot unload it.
    if (void* loaded = ::dlopen(path.c_str(), RTLD_LAZY | RTLD_NOLOAD))
    {
        ::dlclose(loaded);
        GTEST_SKIP() << "an earlier test of this process made an engine of the processor library";
    }
    // In this order, first in the file's process: the first cycle makes no
    // engine, so the library really unloads and its unload path is checked
    // for leaks; the second makes the process's first engine, and the library
    // stays loaded from then on.
    struct Case
    {
        int processors;
        bool prepare;
        bool loadedAfterClose;
    };
    for (const Case& c :
         {Case{0, false, false}, Case{1, false, true}, Case{3, false, true}, Case{2, true, true}, Case{1, false, true}})
    {
        SCOPED_TRACE(testing::Message() << c.processors << " processors, prepared " << c.prepare);
        LoadUseAndClose(path, c.processors, c.prepare);
        EXPECT_EQ(0, LeaksNow()) << "the closed library left memory behind";
        void* handle = ::dlopen(path.c_str(), RTLD_LAZY | RTLD_NOLOAD);
        EXPECT_EQ(c.loadedAfterClose, handle != nullptr)
            << (c.loadedAfterClose ? "the library was unloaded although it had made an engine"
                                   : "the library stayed loaded although it made no engine");
        if (handle != nullptr)
            ::dlclose(handle);
    }
}
