#pragma once
// "browsablevelocityeditor": the first-generation velocity curve editor
// (child <name> Editor) with a list button (child <name> List Button) over
// the velocity-curve profiles. Loading a profile changes only the curve
// editor's points; saving writes its points as a user profile under a
// checked name and never replaces one without the caller's consent.

#include "DeclarativeUI/ISmartComponentListener.h"
#include "DeclarativeUI/SmartComponent.h"
#include "widgets/vestrel1/VelocityProfiles.h"

#include <memory>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
namespace DeclarativeUI
{
class SShared;
}
class DeprecatedVelocityCurveEditor;

class BrowsableVelocityEditor : public DeclarativeUI::SmartComponent, public DeclarativeUI::ISmartComponentListener
{
public:
    static std::unique_ptr<DeclarativeUI::SmartComponent>
    Create(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared);

    BrowsableVelocityEditor(const std::string& name, VelocityProfiles profiles);
    ~BrowsableVelocityEditor() override;

    /** Finds both children; throws CException naming a missing one. */
    void UpdateAfterChildrenLoading() override;

    void RefreshProfileList();
    /** Loads profile `index` of the list; false, with the curve unchanged and
        the error logged, when it cannot be read. */
    bool LoadProfile(std::size_t index);
    /** Saves the curve as the user profile `name`. An existing profile of that
        name is replaced only with `replace`; otherwise the outcome says so. */
    VelocityProfiles::Outcome SaveProfile(const std::string& name, bool replace);
    /** Deletes the user profile at `index`; the row stays when that fails. */
    VelocityProfiles::Outcome DeleteProfile(std::size_t index);

    const std::vector<VelocityProfiles::Entry>& GetProfileList() const { return profileList; }
    DeprecatedVelocityCurveEditor* GetCurveEditor() const { return curveEditor; }
    void SetProfiles(VelocityProfiles profiles) { mProfiles = std::move(profiles); }

    DeprecatedVelocityCurveEditor* curveEditor = nullptr;
    DeclarativeUI::SmartComponent* listButton = nullptr;
    std::vector<VelocityProfiles::Entry> profileList;
    std::string currentProfileName;
    int currentProfileIndex = -1;

private:
    VelocityProfiles mProfiles;
};
} // namespace Quilvane::JuceQuilvaneLib
