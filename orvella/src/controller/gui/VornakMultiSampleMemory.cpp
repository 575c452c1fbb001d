#include "controller/gui/VornakMultiSampleMemory.h"

#include "LibSndFile.h"
#include "MemoryFile.h"
#include "ReadWholeFile.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

namespace Quilvane::JuceQuilvaneLib::Vornak
{
const char* const kProductSampleExtension = ".vexx";

bool IsProductSampleFile(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    const std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::string extension = kProductSampleExtension;
    if (file.size() <= extension.size())
        return false;
    return std::equal(extension.rbegin(), extension.rend(), file.rbegin(), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
    });
}

std::unique_ptr<VornakMultiSampleMemory> VornakMultiSampleMemory::CreateFromXml(const rapidxml::xml_node<>* element,
                                                                                DeclarativeUI::SShared& shared)
{
    Declaration d = ReadDeclaration(
        element, shared,
        "MultiSampleMemory : multi_sample_memory must declare at least one sample with a multiple_params titled ");
    auto memory = std::make_unique<VornakMultiSampleMemory>(d.mName, shared.mParamGenerator, d.mParamIds,
                                                            std::move(d.mSlotParamIds), d.mMemoryIndex, d.mMaxDuration,
                                                            shared.mRootComponent);
    memory->ReadPathsThrough(shared);
    return memory;
}

VornakMultiSampleMemory::~VornakMultiSampleMemory()
{
    StopDecoding();
}

bool VornakMultiSampleMemory::ReadSampleFile(const std::string& path, SampleData& sample, std::string& error) const
{
    if (!IsProductSampleFile(path))
        return MultiSampleMemory::ReadSampleFile(path, sample, error);
    try
    {
        std::error_code code;
        const auto size = std::filesystem::file_size(path, code);
        std::string bytes;
        if (!code)
            ReadWholeFile(path, bytes);
        if (code || bytes.empty())
        {
            error = "The sample " + path + " is missing or empty.";
            return false;
        }
        if (bytes.size() != size)
        {
            // Decoding the part that was not read would show silence.
            error = "The sample " + path + " could not be read to its end.";
            return false;
        }
        MemoryFile memory(std::move(bytes));
        LibSndFile file;
        if (!file.OpenVirtual(memory))
        {
            error = "The sample " + path + " is not a valid audio file.";
            return false;
        }
        const bool decoded = DecodeOpenFile(file, path, sample, error);
        file.Close();
        return decoded;
    }
    catch (const std::exception& exception)
    {
        error = "The following error occured when trying to load the sample " + path + ": " + exception.what();
    }
    catch (...)
    {
        error = "An unknown error occured when trying to load the sample " + path +
                ". It is possible that you are trying to load a file too heavy for your system.";
    }
    return false;
}
} // namespace Quilvane::JuceQuilvaneLib::Vornak
