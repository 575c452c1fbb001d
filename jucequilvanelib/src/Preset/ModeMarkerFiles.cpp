// The two hidden working modes: the sound-design mode and the validator mode
// are switched on by marker files in the maker's program-data folder.

#include "Preset/IPresetManager.h"

#include "stlutils.h"

#include <boost/filesystem/operations.hpp>

#include <fstream>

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
    std::ifstream in(soundDesign, std::ios::binary);
    char first = 0;
    // An empty or unreadable marker reads nothing, which is not "0".
    const bool on = !(in.get(first) && first == '0');
    return ModeFlags{true, on, false};
}
} // namespace Quilvane::JuceQuilvaneLib::ModeMarkerFiles
