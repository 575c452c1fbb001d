#include "Content/ContentsDescriptors.h"

#include "Content/ContentLoader.h"
#include "Content/ProcessorDescriptors.h"
#include "Params/InstrumentParamDescArray.h"
#include "Params/ParameterDescriptors.h"

#include "Resources.h"

#include <filesystem>
#include <stdexcept>

namespace Quilvane::WrapperLib
{
namespace stdfs = std::filesystem;

const ParameterDescriptors& LoadContentsDescriptors(const std::string& contentsPath, std::uint32_t instrumentIndex)
{
    // The contents name their engine's library relative to the bundle's resources; the
    // process-wide stores the reading touches are put back afterwards (only the descriptor
    // set is wanted).
    Resources& resources = *Resources::GetInstance();
    const std::string previousResources = resources.GetResourcesFolder();
    InstrumentParamDescArray::GetInstance()->EnsureDescriptorSet(instrumentIndex);
    ContentLoader loader(instrumentIndex, 1, {});
    // Only the processors this read added go (other reads may have added theirs meanwhile).
    const auto restore = [&] {
        loader.RemoveAddedProcessors();
        resources.SetResourcesFolder(previousResources);
    };
    std::string folder = stdfs::path(contentsPath).parent_path().string();
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    resources.SetResourcesFolder(folder);
    std::int32_t state = MultiThreadLoader::kFailed;
    try
    {
        state = loader.Load(contentsPath, "");
    }
    catch (...)
    {
        restore();
        throw;
    }
    restore();
    if (state != MultiThreadLoader::kLoaded)
        throw std::runtime_error(contentsPath + ": the contents could not be read");
    // The loader reads a file once per process: read before into another set, it
    // answers "loaded" and leaves this one empty.
    const ParameterDescriptors& set = InstrumentParamDescArray::GetInstance()->GetSlotDescriptors(instrumentIndex);
    if (set.GetVstParamCount() == 0 && set.GetInternalParamCount() == 0)
        throw std::runtime_error(contentsPath + ": the contents were read into another descriptor set of this process");
    return set;
}
} // namespace Quilvane::WrapperLib
