#include "widgets/vestrel1/BrowsableVelocityEditor.h"

#include "Utils/SShared.h"
#include "widgets/vestrel1/DeprecatedVelocityCurveEditor.h"

#include "CException.h"
#include "CLog.h"

#include <exception>

namespace Quilvane::JuceQuilvaneLib
{
std::unique_ptr<DeclarativeUI::SmartComponent> BrowsableVelocityEditor::Create(const rapidxml::xml_node<>* /*element*/,
                                                                               const std::string& name,
                                                                               DeclarativeUI::SShared& shared)
{
    return std::make_unique<BrowsableVelocityEditor>(name, VelocityProfiles::ForResources(shared.mResourcesFolder));
}

BrowsableVelocityEditor::BrowsableVelocityEditor(const std::string& name, VelocityProfiles profiles)
    : SmartComponent(name), ISmartComponentListener(name), mProfiles(std::move(profiles))
{
}

BrowsableVelocityEditor::~BrowsableVelocityEditor()
{
    if (listButton != nullptr)
        listButton->RemoveListener(this);
}

void BrowsableVelocityEditor::UpdateAfterChildrenLoading()
{
    const std::string name = getName().toStdString();
    curveEditor = dynamic_cast<DeprecatedVelocityCurveEditor*>(FindChild(name + " Editor", false));
    listButton = dynamic_cast<DeclarativeUI::SmartComponent*>(FindChild(name + " List Button", false));
    if (curveEditor == nullptr)
        QUILVANE_THROW("Browsable velocity editor " + name + " : needs a velocitycurveeditor named " + name +
                       " Editor");
    if (listButton == nullptr)
        QUILVANE_THROW("Browsable velocity editor " + name + " : needs a button named " + name + " List Button");
    listButton->AddListener(this);
    RefreshProfileList();
    currentProfileName.clear();
    currentProfileIndex = -1;
}

void BrowsableVelocityEditor::RefreshProfileList()
{
    profileList = mProfiles.List();
}

bool BrowsableVelocityEditor::LoadProfile(std::size_t index)
{
    if (curveEditor == nullptr || index >= profileList.size())
        return false;
    const std::string path = mProfiles.PathOf(profileList[index]);
    try
    {
        std::vector<juce::Point<float>> points;
        const VelocityProfiles::Outcome read = mProfiles.Read(profileList[index], points);
        if (!read.ok)
        {
            CLog::LogParts("midi", CLog::kError, __FILE__, ":", __LINE__,
                           " LoadProfile: Error on opening XML file : ", path, " : ", read.reason);
            return false;
        }
        curveEditor->SetPoints(points);
        curveEditor->curveModified = false;
        currentProfileName = profileList[index].name;
        currentProfileIndex = static_cast<int>(index);
        return true;
    }
    catch (const std::exception& e)
    {
        CLog::LogParts("description", CLog::kError, __FILE__, ":", __LINE__,
                       " LoadProfile: [XML] Error on parse velocity curve file ", path, " : ", e.what());
    }
    currentProfileName.clear();
    currentProfileIndex = -1;
    return false;
}

VelocityProfiles::Outcome BrowsableVelocityEditor::SaveProfile(const std::string& name, bool replace)
{
    if (curveEditor == nullptr)
        return {false, "No curve editor."};
    if (VelocityProfiles::Outcome checked = VelocityProfiles::CheckName(name); !checked.ok)
        return checked;
    if (!replace && mProfiles.UserProfileExists(name))
        return {false, "A profile named " + name + " exists already."};
    VelocityProfiles::Outcome written{false, {}};
    try
    {
        written = mProfiles.Write(name, curveEditor->GetPoints());
    }
    catch (const std::exception& e)
    {
        written = {false, e.what()};
    }
    if (!written.ok)
        CLog::LogParts("midi", CLog::kError, __FILE__, ":", __LINE__, " SaveProfile: Failed to save velocity curve ",
                       name, " : ", written.reason);
    return written;
}

VelocityProfiles::Outcome BrowsableVelocityEditor::DeleteProfile(std::size_t index)
{
    if (index >= profileList.size() || !profileList[index].isUser)
        return {false, "Only the user's profiles can be deleted."};
    const VelocityProfiles::Outcome deleted = mProfiles.Delete(profileList[index].name);
    if (deleted.ok)
        profileList.erase(profileList.begin() + static_cast<std::ptrdiff_t>(index));
    else
        CLog::LogParts("midi", CLog::kError, __FILE__, ":", __LINE__,
                       " DeleteProfile: Failed to delete velocity curve ", profileList[index].name, " : ",
                       deleted.reason);
    return deleted;
}
} // namespace Quilvane::JuceQuilvaneLib
