#include "dialogs/BrowsableVelocityEditor.h"

#include "DeclarativeUI/ComponentColours.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "Utils/AColour.h"
#include "Utils/AFont.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"
#include "dialogs/OkCancelDialog.h"
#include "widgets/buttons/Button.h"
#include "widgets/firstgeneration/DeprecatedVelocityCurveEditor.h"

#include "CException.h"
#include "CLog.h"

#include <algorithm>
#include <cmath>
#include <exception>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
constexpr juce::juce_wchar kDeleteGlyph = 0xE905;

void ShowProfileMenuAsync(VelocityCurveMenu& record, juce::Component& target, std::function<void(int)> done)
{
    record.menu.showMenuAsync(juce::PopupMenu::Options().withTargetComponent(&target), std::move(done));
}

/** Closes the toolkit's menu window showing the record's rows, if one is: it
    would outlive its target and show empty rows until the next click. */
void CloseShowingMenu(const VelocityCurveMenu& record)
{
    for (const auto& row : record.items)
    {
        juce::Component* window = row->getTopLevelComponent();
        if (window != row.get() && window->isCurrentlyModal(false))
        {
            window->setVisible(false);
            window->exitModalState(0);
            return;
        }
    }
}

void Forget(std::vector<OkCancelDialog*>& open, const OkCancelDialog* dialog)
{
    open.erase(std::remove(open.begin(), open.end(), dialog), open.end());
}
} // namespace

// ---------------------------------------------------------------- menu rows

VelocityCurveMenu::~VelocityCurveMenu()
{
    // The rows go before the menu that shows them.
    items.clear();
}

VelocityCurvePopupItem::VelocityCurvePopupItem(const std::string& name, bool isUser, bool current,
                                               VelocityCurveMenu& menuRecord)
    : SmartComponent(name), iconFont(AFont::GetInstance()->LoadTypeface("Quilvane.ttf")), isUserProfile(isUser),
      isCurrent(current), textColour(menuRecord.textColour), selectedTextColour(menuRecord.selectedTextColour),
      hoverColour(menuRecord.hoverColour), owner(menuRecord)
{
    DeclarativeUI::SetHoverColour(*this, menuRecord.hoverColour);
    if (isCurrent)
        fillColour = menuRecord.hoverColour.brighter(0.2f);
}

bool VelocityCurvePopupItem::IsHighlighted() const
{
    const auto* wrapper = dynamic_cast<const juce::PopupMenu::CustomComponent*>(getParentComponent());
    return wrapper != nullptr && wrapper->isItemHighlighted();
}

void VelocityCurvePopupItem::PaintBackground(juce::Graphics& g)
{
    const int w = getWidth();
    const int h = getHeight();
    const bool highlighted = IsHighlighted();
    // A transparent-white hover colour means none was chosen.
    g.setColour(highlighted ? hoverColour : fillColour);
    g.fillRect(0, 0, w, h);
    g.setFont(owner.font.withHeight(std::clamp(0.55f * static_cast<float>(h), 0.1f, 10000.0f)));
    g.setColour(highlighted || isCurrent ? selectedTextColour : textColour);
    g.drawText(getName(), static_cast<int>(0.09 * w), 0, static_cast<int>(0.9 * w), h, juce::Justification::centredLeft,
               true);
    if (isUserProfile)
    {
        // Centred on the rectangle (0.9 w, 0, 0.1 w, h) and drawn whole: the
        // cross may be wider than that narrow box.
        const juce::Font cross = iconFont.withHeight(0.7f * static_cast<float>(h));
        g.setFont(cross);
        const int left = static_cast<int>(0.9 * w);
        const int centre = left + static_cast<int>(0.1 * w) / 2;
        const float baseline = (static_cast<float>(h) + cross.getAscent() - cross.getDescent()) / 2.0f;
        g.drawSingleLineText(juce::String::charToString(kDeleteGlyph), centre, static_cast<int>(baseline),
                             juce::Justification::horizontallyCentred);
    }
}

void VelocityCurvePopupItem::mouseDown(const juce::MouseEvent& event)
{
    if (isUserProfile && static_cast<double>(std::lround(event.position.x)) > 0.93 * getWidth())
    {
        owner.deleteRequested = true;
        owner.requester = this;
    }
}

// ---------------------------------------------------------------- the browser

std::unique_ptr<DeclarativeUI::SmartComponent> BrowsableVelocityEditor::Create(const rapidxml::xml_node<>* element,
                                                                               const std::string& name,
                                                                               DeclarativeUI::SShared& shared)
{
    auto browser =
        std::make_unique<BrowsableVelocityEditor>(name, VelocityProfiles::ForResources(shared.mResourcesFolder));
    const rapidxml::xml_node<>* style =
        DeclarativeUI::UIBuilderUtils::GetStyleNode(shared, element->first_attribute("predefined-style"));
    for (auto [attribute, colour] : {std::pair{"browser-text-color", &browser->browserTextColour},
                                     std::pair{"browser-hover-color", &browser->browserHoverColour}})
        if (const auto* found = XMLUtils::FindAttributeWithFallback(attribute, element, style))
            *colour = AColour::GetColourFromAttribute(found, shared);
    return browser;
}

BrowsableVelocityEditor::BrowsableVelocityEditor(const std::string& name, VelocityProfiles profiles)
    : SmartComponent(name), ISmartComponentListener(name), mProfiles(std::move(profiles)),
      mRunMenu(&ShowProfileMenuAsync)
{
}

BrowsableVelocityEditor::~BrowsableVelocityEditor()
{
    // The open dialogs go with their windows and call nothing back; the menu's
    // answer finds this editor gone.
    mOpenDialogs.clear();
    mReplaceDialog.reset();
    mSaveAsDialog.reset();
    mDeleteDialog.reset();
    if (mMenu != nullptr)
        CloseShowingMenu(*mMenu);
    mMenu.reset();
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
    if (getHeight() <= 0)
        QUILVANE_THROW("Browsable velocity editor " + name + " : the height at load must not be zero");
    menuItemHeightScale = 52.0f / static_cast<float>(getHeight());
}

void BrowsableVelocityEditor::OnClick(DeclarativeUI::SmartComponent* clicked)
{
    if (clicked == nullptr || clicked != listButton || curveEditor == nullptr)
        return;
    ShowProfileMenu();
}

void BrowsableVelocityEditor::BuildMenu(VelocityCurveMenu& record, bool keepRows)
{
    record.menu.clear();
    record.menu.addSectionHeader(kMenuHeader);
    if (!keepRows)
    {
        record.items.clear();
        for (std::size_t i = 0; i < profileList.size(); ++i)
        {
            const bool current = !curveEditor->curveModified && static_cast<int>(i) == currentProfileIndex;
            record.items.push_back(
                std::make_unique<VelocityCurvePopupItem>(profileList[i].name, profileList[i].isUser, current, record));
        }
    }
    for (std::size_t i = 0; i < record.items.size(); ++i)
    {
        VelocityCurvePopupItem& row = *record.items[i];
        record.menu.addCustomItem(static_cast<int>(i) + 1, row, row.getWidth(), record.itemHeight, true, nullptr,
                                  row.getName());
    }
    record.menu.addSeparator();
    record.menu.addItem(static_cast<int>(record.items.size()) + 1, kSaveAs, true, false);
}

void BrowsableVelocityEditor::ShowProfileMenu()
{
    // One menu at a time: while it or its question is open, the list button's
    // clicks do not reach here.
    if (mMenu != nullptr)
        return;
    RefreshProfileList();
    mMenu = std::make_unique<VelocityCurveMenu>();
    VelocityCurveMenu& record = *mMenu;
    if (const auto* button = dynamic_cast<const Button*>(listButton))
    {
        record.font = button->GetFont();
        record.textColour = button->GetTextColour();
    }
    record.hoverColour = browserHoverColour;
    record.selectedTextColour = browserTextColour;
    record.itemHeight = static_cast<int>(static_cast<float>(getHeight()) * menuItemHeightScale);
    BuildMenu(record, false);
    RunMenu();
}

void BrowsableVelocityEditor::RunMenu()
{
    VelocityCurveMenu* record = mMenu.get();
    mRunMenu(*record, *listButton,
             [editor = juce::Component::SafePointer<BrowsableVelocityEditor>(this), record](int result) {
                 if (editor != nullptr && editor->mMenu.get() == record)
                     editor->OnMenuClosed(result);
             });
}

void BrowsableVelocityEditor::OnMenuClosed(int result)
{
    VelocityCurveMenu& record = *mMenu;
    if (record.deleteRequested)
    {
        // A delete press followed by the release on the same row asks for it;
        // anything else deletes nothing. Either way the menu shows again.
        const auto requested = std::find_if(record.items.begin(), record.items.end(),
                                            [&record](const auto& row) { return row.get() == record.requester; });
        record.deleteRequested = false;
        record.requester = nullptr;
        if (requested != record.items.end() && result == static_cast<int>(requested - record.items.begin()) + 1 &&
            AskToDelete(**requested))
            return;
        BuildMenu(record, true);
        RunMenu();
        return;
    }
    const std::unique_ptr<VelocityCurveMenu> closed = std::move(mMenu);
    RefreshProfileList();
    const int saveAs = static_cast<int>(closed->items.size()) + 1;
    if (result >= 1 && result < saveAs)
        LoadProfile(static_cast<std::size_t>(result - 1));
    else if (result == saveAs)
        OpenSaveAsDialog();
}

void BrowsableVelocityEditor::OpenOwnDialog(OkCancelDialog& dialog, std::function<void(int)> onClose)
{
    mOpenDialogs.push_back(&dialog);
    // Called only while the dialog lives, and this editor owns it.
    dialog.OpenAsync([this, shown = &dialog, onClose = std::move(onClose)](int result) {
        Forget(mOpenDialogs, shown);
        onClose(result);
    });
}

bool BrowsableVelocityEditor::AskToDelete(VelocityCurvePopupItem& row)
{
    const std::string name = row.getName().toStdString();
    const auto found = std::find_if(profileList.begin(), profileList.end(),
                                    [&name](const auto& entry) { return entry.isUser && entry.name == name; });
    if (found == profileList.end())
        return false;
    const std::size_t index = static_cast<std::size_t>(found - profileList.begin());
    auto dialog = std::make_unique<OkCancelDialog>(
        "Delete velocity curve", "Delete the velocity curve " + name + "?",
        [this, index](QuilvaneDialog* shown) {
            const VelocityProfiles::Outcome outcome = DeleteProfile(index);
            if (!outcome.ok)
                shown->SetErrorMessage(outcome.reason, false);
            return outcome.ok;
        },
        "Delete");
    // The previous question closed before this menu showed again.
    mDeleteDialog = std::move(dialog);
    OpenOwnDialog(*mDeleteDialog, [this, deletedRow = &row](int result) {
        if (mMenu == nullptr)
            return;
        // OK is accepted only once the file is deleted.
        auto& rows = mMenu->items;
        if (result == OkCancelDialog::kOk)
            rows.erase(std::remove_if(rows.begin(), rows.end(),
                                      [deletedRow](const auto& candidate) { return candidate.get() == deletedRow; }),
                       rows.end());
        BuildMenu(*mMenu, true);
        RunMenu();
    });
    return true;
}

void BrowsableVelocityEditor::OpenSaveAsDialog()
{
    DropReplaceQuestion();
    mSaveAsDialog = std::make_unique<OkCancelDialog>(
        "Save current velocity curve", "Please choose a new name \nfor this velocity curve",
        [this](QuilvaneDialog* shown) { return SaveVelocityCurveFile(shown); });
    // The name is checked by the profiles' own rule when OK is pressed.
    mSaveAsDialog->AddTextEditor("velcurve", "", currentProfileName, 25, 32, &AlwaysAccept, true);
    // A replace question still open once "Save As" has closed answers nothing.
    OpenOwnDialog(*mSaveAsDialog, [this](int) { DropReplaceQuestion(); });
}

void BrowsableVelocityEditor::DropReplaceQuestion()
{
    if (mReplaceDialog == nullptr)
        return;
    Forget(mOpenDialogs, mReplaceDialog.get());
    mReplaceDialog.reset();
}

bool BrowsableVelocityEditor::SaveVelocityCurveFile(QuilvaneDialog* dialog)
{
    if (dialog == nullptr)
        return false;
    const std::string name = dialog->GetAttributeValue("velcurve");
    if (const VelocityProfiles::Outcome checked = VelocityProfiles::CheckName(name); !checked.ok)
    {
        dialog->SetErrorMessage(checked.reason, false);
        return false;
    }
    if (mProfiles.UserProfileExists(name))
    {
        AskToReplace(*dialog, name);
        return false;
    }
    const VelocityProfiles::Outcome saved = SaveProfile(name, false);
    if (!saved.ok)
        dialog->SetErrorMessage(saved.reason, true);
    return saved.ok;
}

void BrowsableVelocityEditor::AskToReplace(QuilvaneDialog& saveAs, const std::string& name)
{
    if (mReplaceDialog != nullptr && mReplaceDialog->IsOpen())
        return;
    // The dialog being replaced is closed: its callback has run already.
    mReplaceDialog = std::make_unique<OkCancelDialog>(
        "Replace velocity curve", "A velocity curve named " + name + " exists already.\nReplace it?", &AlwaysAccept,
        "Replace");
    OpenOwnDialog(*mReplaceDialog,
                  [this, name, owner = juce::Component::SafePointer<QuilvaneDialog>(&saveAs)](int result) {
                      if (result != OkCancelDialog::kOk || owner == nullptr)
                          return;
                      const VelocityProfiles::Outcome saved = SaveProfile(name, true);
                      if (!saved.ok)
                          owner->SetErrorMessage(saved.reason, true);
                      else if (auto* window = owner->GetWindow())
                          window->exitModalState(OkCancelDialog::kOk);
                  });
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
