// The two hidden working modes: the sound-design mode and the validator mode
// are switched on by marker files in the maker's program-data folder.

#include "Preset/IPresetManager.h"

#include "RegularFile.h"
#include "stlutils.h"

#include <boost/filesystem/operations.hpp>

#include <string>

namespace Quilvane::JuceQuilvaneLib::ModeMarkerFiles
{
std::string Folder()
{
    std::string programData;
    stlutils::GetKnownFolder(0, programData);
    while (!programData.empty() && programData.back() == '/')
        programData.pop_back();
    return programData + "/Quilvane/";
}

ModeFlags Read()
{
    const std::string folder = Folder();
    boost::system::error_code ignored;
    const bool validator = boost::filesystem::exists(folder + "validatormode.txt", ignored);
    const std::string soundDesign = folder + "sounddesignmode.txt";
    if (!boost::filesystem::exists(soundDesign, ignored))
        return ModeFlags{false, false, validator};
    // A marker is a few bytes; whatever else is there (a FIFO, a device, a folder, a large
    // file) is not waited on and reads as nothing.
    std::string text;
    stlutils::ReadRegularFile(soundDesign, text, 4096);
    // An empty or unreadable marker reads nothing, which is not "0".
    const bool on = !(!text.empty() && text.front() == '0');
    return ModeFlags{true, on, false};
}
} // namespace Quilvane::JuceQuilvaneLib::ModeMarkerFiles
