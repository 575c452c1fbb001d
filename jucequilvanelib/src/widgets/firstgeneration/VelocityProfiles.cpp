#include "widgets/firstgeneration/VelocityProfiles.h"

#include "NumberText.h"
#include "Resources.h"
#include "xml_tools.h"

#include "CException.h"
#include "stlutils.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
namespace fs = std::filesystem;

void ListFolder(const std::string& folder, bool isUser, std::vector<VelocityProfiles::Entry>& out)
{
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
    {
        std::error_code statusError;
        if (!it->is_regular_file(statusError))
            continue;
        const fs::path& path = it->path();
        if (path.extension().string() == VelocityProfiles::kExtension)
            out.push_back({path.stem().string(), isUser});
    }
}

std::string SixDecimals(float value)
{
    return Quilvane::FormatFixed(static_cast<double>(value));
}
} // namespace

VelocityProfiles::VelocityProfiles(std::string factoryFolder, std::string userFolder)
    : mFactoryFolder(std::move(factoryFolder)), mUserFolder(std::move(userFolder))
{
}

VelocityProfiles VelocityProfiles::ForResources(const std::string& resourcesFolder)
{
    std::string folder = resourcesFolder;
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    const std::string dataFolder = stlutils::GetParentPath(Resources::GetUserTemporaryFolder(folder));
    return VelocityProfiles(folder + "/vel_profiles/Factory", dataFolder + "/vel_profiles/User");
}

std::vector<VelocityProfiles::Entry> VelocityProfiles::List() const
{
    std::vector<Entry> entries;
    std::error_code error;
    if (!fs::is_directory(mFactoryFolder, error))
        return entries;
    ListFolder(mFactoryFolder, false, entries);
    ListFolder(mUserFolder, true, entries);
    return entries;
}

std::string VelocityProfiles::PathOf(const Entry& entry) const
{
    return (entry.isUser ? mUserFolder : mFactoryFolder) + "/" + entry.name + kExtension;
}

VelocityProfiles::Outcome VelocityProfiles::Read(const Entry& entry, std::vector<juce::Point<float>>& points) const
{
    const std::string path = PathOf(entry);
    std::error_code error;
    if (!fs::is_regular_file(path, error))
        return {false, "no file " + path};
    rapidxml::xml_document<> document;
    std::string buffer;
    const rapidxml::xml_node<>* root = xml_tools::ReadXmlRoot(path, document, buffer, false);
    if (root == nullptr)
        return {false, "no element rootnode in " + path};
    std::vector<juce::Point<float>> read;
    for (const rapidxml::xml_node<>* point = root->first_node("velocity-curve-point"); point != nullptr;
         point = point->next_sibling("velocity-curve-point"))
    {
        const rapidxml::xml_attribute<>* x = point->first_attribute("x");
        const rapidxml::xml_attribute<>* y = point->first_attribute("y");
        if (x == nullptr || y == nullptr)
            return {false, "a point without x or y in " + path};
        char* endX = nullptr;
        char* endY = nullptr;
        const float fx = Quilvane::ParseFloat(x->value(), &endX);
        const float fy = Quilvane::ParseFloat(y->value(), &endY);
        if (endX == x->value() || endY == y->value())
            QUILVANE_THROW("not a number in " + path);
        read.emplace_back(fx, fy);
    }
    points = std::move(read);
    return {true, {}};
}

VelocityProfiles::Outcome VelocityProfiles::CheckName(const std::string& name)
{
    if (name.empty())
        return {false, "The name is empty."};
    if (name.size() > kMaxNameLength)
        return {false, "The name is longer than 64 characters."};
    if (name.find('/') != std::string::npos || name.find('\\') != std::string::npos)
        return {false, "The name may not hold \"/\" or \"\\\"."};
    if (name.find("..") != std::string::npos)
        return {false, "The name may not hold \"..\"."};
    for (const char c : name)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return {false, "The name may not hold control characters."};
    return {true, {}};
}

bool VelocityProfiles::UserProfileExists(const std::string& name) const
{
    std::error_code error;
    return CheckName(name).ok && fs::exists(PathOf({name, true}), error);
}

VelocityProfiles::Outcome VelocityProfiles::Write(const std::string& name,
                                                  const std::vector<juce::Point<float>>& points) const
{
    if (Outcome checked = CheckName(name); !checked.ok)
        return checked;
    std::error_code error;
    fs::create_directories(mUserFolder, error);
    if (error)
        return {false, "Cannot create " + mUserFolder + ": " + error.message()};
    rapidxml::xml_document<> document;
    rapidxml::xml_node<>* root = xml_tools::CreateXmlDocument(&document);
    if (root == nullptr)
        return {false, "Cannot create the XML document."};
    for (const juce::Point<float> point : points)
    {
        rapidxml::xml_node<>* element = xml_tools::AddElement(document, "velocity-curve-point", root);
        xml_tools::AddAttribute(document, element, "x", SixDecimals(point.x));
        xml_tools::AddAttribute(document, element, "y", SixDecimals(point.y));
    }
    const std::string path = PathOf({name, true});
    if (!xml_tools::WriteXmlFile(path, &document))
        return {false, "Cannot write " + path};
    return {true, {}};
}

VelocityProfiles::Outcome VelocityProfiles::Delete(const std::string& name) const
{
    if (Outcome checked = CheckName(name); !checked.ok)
        return checked;
    const std::string path = PathOf({name, true});
    std::error_code error;
    if (!fs::remove(path, error))
        return {false, error ? "Cannot delete " + path + ": " + error.message() : "No profile " + path};
    return {true, {}};
}
} // namespace Quilvane::JuceQuilvaneLib
