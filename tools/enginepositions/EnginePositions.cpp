// orvella-engine-positions <lib>: one line per parameter id of the processor
// library, "<id>\t<name>\t<position>", the normalised position the processor
// reports right after it was created and initialised (data parameters print
// "data"). The contents generator keeps these positions as the defaults of
// the parameters it has no better default for.

#include "ProcessorInterface.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

using namespace Quilvane::Processor;

namespace
{
/** The processor's log goes to stderr, so that stdout holds only the list. */
class StderrHandler final : public IProcessorHandler
{
public:
    void Log(const char* text, int32_t) override { std::fprintf(stderr, "%s\n", text); }
    void DumpData(const void*, uint64_t) override {}
};

int Fail(const char* what, const char* detail)
{
    std::fprintf(stderr, "orvella-engine-positions: %s%s\n", what, detail != nullptr ? detail : "");
    return EXIT_FAILURE;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
        return Fail("usage: orvella-engine-positions <processor library>", nullptr);
    void* library = ::dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
        return Fail("cannot open the library: ", ::dlerror());
    int status = EXIT_SUCCESS;
    {
        auto entry = reinterpret_cast<GetProcessorFactoryFunction>(::dlsym(library, "GetProcessorFactory"));
        if (entry == nullptr)
            return Fail("no GetProcessorFactory: ", ::dlerror());
        std::unique_ptr<IProcessorFactory> factory(entry());
        std::unique_ptr<IProcessor> processor(factory != nullptr ? factory->CreateProcessor() : nullptr);
        StderrHandler handler;
        if (processor == nullptr || !processor->Initialize(&handler))
            return Fail("the processor could not be created", nullptr);
        const uint32_t count = processor->GetParameterCount();
        for (uint32_t index = 0; index < count && status == EXIT_SUCCESS; ++index)
        {
            uint32_t id = 0;
            ParameterInfoRecord info{};
            if (!processor->GetParameterInfoWithId(index, &id, &info))
            {
                status = Fail("no information for a parameter index", nullptr);
                break;
            }
            float position = -1.0f; // left as it is for data parameters
            if (processor->GetParameterValue(id, &position))
                std::printf("%u\t%s\t%.9g\n", id, info.name, static_cast<double>(position));
            else
                std::printf("%u\t%s\tdata\n", id, info.name);
        }
        processor->Terminate();
    }
    ::dlclose(library);
    return status;
}
