#pragma once
// "browsablevelocityeditor": the first-generation velocity curve editor
// (child <name> Editor) with a list button (child <name> List Button) over
// the velocity-curve profiles. Loading a profile changes only the curve
// editor's points; saving writes its points as a user profile under a
// checked name and never replaces one without the caller's consent. The list
// button opens a menu of the profiles (user rows carry a delete cross) ending
// in "Save As"; deleting and replacing are confirmed in a dialog, which shows
// the reason when the file could not be deleted or written.

#include "DeclarativeUI/ISmartComponentListener.h"
#include "DeclarativeUI/SmartComponent.h"
#include "widgets/firstgeneration/VelocityProfiles.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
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
class OkCancelDialog;
class QuilvaneDialog;
class VelocityCurvePopupItem;

/** One showing of the profile menu and its rows; it lives while the menu
    shows again and again after delete questions, until a row, "Save As" or
    nothing is chosen. Row i has the menu id i + 1. */
struct VelocityCurveMenu
{
    ~VelocityCurveMenu();

    juce::PopupMenu menu;
    std::vector<std::unique_ptr<VelocityCurvePopupItem>> items;
    bool deleteRequested = false;
    VelocityCurvePopupItem* requester = nullptr;
    juce::Font font;
    juce::Colour hoverColour;
    juce::Colour textColour;
    juce::Colour selectedTextColour;
    int itemHeight = 0;
};

/** The menu row of one profile: its name, and the delete cross on the right of
    a user profile, whose press asks the menu's owner for a delete. */
class VelocityCurvePopupItem : public DeclarativeUI::SmartComponent
{
public:
    VelocityCurvePopupItem(const std::string& name, bool isUser, bool isCurrent, VelocityCurveMenu& owner);

    void mouseDown(const juce::MouseEvent& event) override;
    void PaintBackground(juce::Graphics& g) override;

    bool IsUserProfile() const { return isUserProfile; }
    bool IsCurrent() const { return isCurrent; }
    juce::Colour GetFillColour() const { return fillColour; }

private:
    bool IsHighlighted() const;

    juce::Font iconFont;
    bool isUserProfile;
    bool isCurrent;
    juce::Colour textColour;
    juce::Colour selectedTextColour;
    juce::Colour hoverColour;
    juce::Colour fillColour;
    VelocityCurveMenu& owner;
};

class BrowsableVelocityEditor : public DeclarativeUI::SmartComponent, public DeclarativeUI::ISmartComponentListener
{
public:
    static std::unique_ptr<DeclarativeUI::SmartComponent>
    Create(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared);

    BrowsableVelocityEditor(const std::string& name, VelocityProfiles profiles);
    ~BrowsableVelocityEditor() override;

    /** Shows the menu and returns at once; `done` gets the chosen id (0 when
        dismissed) once the menu closes. */
    using MenuRunner =
        std::function<void(VelocityCurveMenu& menu, juce::Component& target, std::function<void(int)> done)>;

    static constexpr const char* kMenuHeader = "Velocity Curve Presets";
    static constexpr const char* kSaveAs = "Save As";

    /** Finds both children; throws CException naming a missing one. */
    void UpdateAfterChildrenLoading() override;
    /** A click on the list button shows the profile menu, which acts on the
        choice once it closes; nothing here waits for the menu or its dialogs. */
    void OnClick(DeclarativeUI::SmartComponent* clicked) override;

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
    void SetMenuRunner(MenuRunner runner) { mRunMenu = std::move(runner); }
    /** Whether the profile menu is showing or a question it asked is open. */
    bool IsMenuOpen() const { return mMenu != nullptr; }
    /** The dialog open at the moment (the innermost), null when none is. */
    OkCancelDialog* GetOpenDialog() const { return mOpenDialogs.empty() ? nullptr : mOpenDialogs.back(); }

    /** The OK of the "Save As" dialog: true once the profile is written; false,
        with the reason in the dialog, when the name is refused or the file could
        not be written. For a name in use it answers false at once and asks in a
        second dialog whether to replace that profile; on that dialog's OK the
        profile is written and the "Save As" dialog closes as accepted, on its
        Cancel nothing is written and the "Save As" dialog stays open. */
    bool SaveVelocityCurveFile(QuilvaneDialog* dialog);

    DeprecatedVelocityCurveEditor* curveEditor = nullptr;
    DeclarativeUI::SmartComponent* listButton = nullptr;
    std::vector<VelocityProfiles::Entry> profileList;
    std::string currentProfileName;
    int currentProfileIndex = -1;
    juce::Colour browserTextColour{0x00000000u};
    juce::Colour browserHoverColour{0x00000000u};
    float menuItemHeightScale = 1.0f;

private:
    void ShowProfileMenu();
    /** Fills the menu with the header, the rows (new ones made from the list
        unless `keepRows`), a separator and "Save As". */
    void BuildMenu(VelocityCurveMenu& record, bool keepRows);
    /** Shows the current menu; its answer reaches `OnMenuClosed` while this
        editor and that menu live. */
    void RunMenu();
    void OnMenuClosed(int result);
    /** Asks whether to delete the row's profile; false, asking nothing, when it
        is no user profile. Once answered, the menu shows again. */
    bool AskToDelete(VelocityCurvePopupItem& row);
    void OpenSaveAsDialog();
    /** Opens a dialog owned by this editor, known as an open one until it closes. */
    void OpenOwnDialog(OkCancelDialog& dialog, std::function<void(int)> onClose);
    /** Asks, over the open "Save As" dialog, whether to replace the profile `name`. */
    void AskToReplace(QuilvaneDialog& saveAs, const std::string& name);
    void DropReplaceQuestion();

    VelocityProfiles mProfiles;
    MenuRunner mRunMenu;
    std::vector<OkCancelDialog*> mOpenDialogs;
    /** The menu showing, or whose question is open; its rows live as long. */
    std::unique_ptr<VelocityCurveMenu> mMenu;
    /** The dialogs open without a modal loop of their own, owned here: a loop
        run from a click would return into an editor the host closed meanwhile,
        and a dialog that goes with its editor calls nothing back. */
    std::unique_ptr<OkCancelDialog> mDeleteDialog;
    std::unique_ptr<OkCancelDialog> mSaveAsDialog;
    std::unique_ptr<OkCancelDialog> mReplaceDialog;
};
} // namespace Quilvane::JuceQuilvaneLib
