#include "LibSndFileLoader.h"

#include "DynamicLibrary.h"
#include "Resources.h"

#include <stdexcept>

namespace Quilvane
{
namespace
{
// The private copy that may sit in the Shared folder ("<name>.so").
constexpr const char* kSharedLibraryName = "libsndfile";
// The system's libsndfile, found by the dynamic loader's own search.
constexpr const char* kSystemLibraryName = "libsndfile.so.1";

/** Stores the address of `name` in `function`, or leaves it empty when the
    library does not export it. */
template <class R, class... Args>
void Bind(DynamicLibrary& library, std::function<R(Args...)>& function, const char* name)
{
    void* address = library.GetSymbol(name, true);
    if (address)
        function = reinterpret_cast<R (*)(Args...)>(address);
    else
        function = nullptr;
}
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
    std::vector<std::string> candidates;
    try
    {
        const std::string shared = Resources::GetInstance()->FindLibrary(kSharedLibraryName);
        // A library is only ever taken from a known place: a relative answer would
        // depend on the host's current folder.
        if (!shared.empty() && shared.front() == '/')
            candidates.push_back(shared);
    }
    catch (const std::exception&)
    {
        // No private copy installed: the system's library serves.
    }
    candidates.emplace_back(kSystemLibraryName);
    return candidates;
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
    Bind(library, sf_open, "sf_open");
    Bind(library, sf_close, "sf_close");
    Bind(library, sf_readf_float, "sf_readf_float");
    Bind(library, sf_seek, "sf_seek");
    Bind(library, sf_strerror, "sf_strerror");
    Bind(library, sf_write_sync, "sf_write_sync");
    Bind(library, sf_writef_float, "sf_writef_float");
    Bind(library, sf_get_chunk_iterator, "sf_get_chunk_iterator");
    Bind(library, sf_get_chunk_size, "sf_get_chunk_size");
    Bind(library, sf_get_chunk_data, "sf_get_chunk_data");
    Bind(library, sf_open_virtual, "sf_open_virtual");
    Bind(library, sf_command, "sf_command");
    Bind(library, sf_readf_short, "sf_readf_short");
}
} // namespace Quilvane
