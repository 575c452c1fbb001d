#include "LibSndFileLoader.h"

#include "DynamicLibrary.h"
#include "LibraryBinding.h"

#include <stdexcept>

namespace Quilvane
{
namespace
{
// The private copy that may sit in the Shared folder ("<name>.so").
constexpr const char* kSharedLibraryName = "libsndfile";
// The system's libsndfile, found by the dynamic loader's own search.
constexpr const char* kSystemLibraryName = "libsndfile.so.1";
} // namespace

LibSndFileLoader& LibSndFileLoader::Instance()
{
    // A constructor that throws leaves the static uninitialised, so the next
    // call tries to load the library again.
    static LibSndFileLoader instance(LibraryCandidates());
    return instance;
}

std::vector<std::string> LibSndFileLoader::LibraryCandidates()
{
    return RunTimeLibraryCandidates(kSharedLibraryName, kSystemLibraryName);
}

LibSndFileLoader::LibSndFileLoader(const std::vector<std::string>& candidates)
{
    std::string failures;
    for (const std::string& path : candidates)
    {
        auto library = std::make_unique<DynamicLibrary>();
        if (library->Load(path.c_str(), false))
        {
            mLibrary = std::move(library);
            mLibraryPath = path;
            BindFunctions();
            return;
        }
        failures += (failures.empty() ? "" : "; ") + path + ": " + library->GetLastError();
    }
    throw std::runtime_error("ERROR : unable to load libsndfile at " + failures);
}

LibSndFileLoader::~LibSndFileLoader() = default;

void LibSndFileLoader::BindFunctions()
{
    DynamicLibrary& library = *mLibrary;
    BindLibraryFunction(library, sf_open, "sf_open");
    BindLibraryFunction(library, sf_close, "sf_close");
    BindLibraryFunction(library, sf_readf_float, "sf_readf_float");
    BindLibraryFunction(library, sf_seek, "sf_seek");
    BindLibraryFunction(library, sf_strerror, "sf_strerror");
    BindLibraryFunction(library, sf_write_sync, "sf_write_sync");
    BindLibraryFunction(library, sf_writef_float, "sf_writef_float");
    BindLibraryFunction(library, sf_get_chunk_iterator, "sf_get_chunk_iterator");
    BindLibraryFunction(library, sf_get_chunk_size, "sf_get_chunk_size");
    BindLibraryFunction(library, sf_get_chunk_data, "sf_get_chunk_data");
    BindLibraryFunction(library, sf_open_virtual, "sf_open_virtual");
    BindLibraryFunction(library, sf_command, "sf_command");
    BindLibraryFunction(library, sf_readf_short, "sf_readf_short");
}
} // namespace Quilvane
