// The simple preset toolbar's list popup: the narrowing of the browser's
// results to a bank, a type or all presets, and the inline deletion of the
// current preset.

#include "PresetBrowser/gui/SimpleBrowserToolbarPreset.h"
#include "PresetBrowser/BrowserFilterLists.h"

#include "DeclarativeUI/IMessagePopup.h"
#include "DeclarativeUI/UIBuilder.h"
#include "Preset/PresetMenuSource.h"
#include "PresetBrowser/IBrowserCore.h"
#include "PresetBrowser/PresetBrowserModel.h"
#include "PresetBrowser/FilterControllers.h"
#include "widgets/buttons/Button.h"

#include "CLog.h"

#include <exception>

namespace Quilvane::JuceQuilvaneLib
{
namespace ui = DeclarativeUI;

namespace
{
/** Factory and user packs; any mode. */
constexpr std::int32_t kFactoryAndUser = 2;
constexpr std::int32_t kAnyMode = 2;

/** The first selected value of a filter in the set's order; empty without selection. */
std::string FirstSelected(const SmartFilledController& filter)
{
    return filter.mSelection.empty() ? std::string() : *filter.mSelection.begin();
}
} // namespace

std::unique_ptr<ui::SmartComponent> SimpleBrowserToolbarPreset::Create(const rapidxml::xml_node<>* element,
                                                                       const std::string& name,
                                                                       IPresetManager& presetManager,
                                                                       ui::SShared& shared, ui::UIBuilder& builder)
{
    return CreateWith<SimpleBrowserToolbarPreset>(
        element, presetManager, shared, builder,
        [&] {
            return std::make_unique<SimpleBrowserToolbarPreset>(name, presetManager, std::string(),
                                                                builder.IsStandalone(), builder.GetHostFormat(),
                                                                static_cast<unsigned int>(shared.mSlotIndex));
        },
        [](SimpleBrowserToolbarPreset&) {});
}

juce::PopupMenu SimpleBrowserToolbarPreset::BuildPresetListMenu()
{
    IBrowserCore& browser = RequireBrowserController();
    mListedBanks = browser.AsMenuSource().Lists().GetPackNamesForInstrument(kFactoryAndUser, kAnyMode, kInstrumentKey);
    mListedTypes = browser.AsMenuSource().Lists().GetTypesForInstrument(kAnyMode, "", kFactoryAndUser, kInstrumentKey);
    const std::string bank = FirstSelected(browser.Filters().GetPacksFilter());
    const std::string type = FirstSelected(browser.Filters().GetTypesFilter());

    juce::PopupMenu banks;
    for (std::size_t i = 0; i < mListedBanks.size(); ++i)
        banks.addItem(static_cast<int>(2 + i), mListedBanks[i], true,
                      mPresetListFilter == eFilterBank && mListedBanks[i] == bank);
    juce::PopupMenu types;
    for (std::size_t j = 0; j < mListedTypes.size(); ++j)
        types.addItem(static_cast<int>(2 + mListedBanks.size() + j), mListedTypes[j], true,
                      mPresetListFilter == eFilterType && mListedTypes[j] == type);

    juce::PopupMenu menu;
    menu.addItem(1, "ALL", true, mPresetListFilter == eFilterAll || (mListedBanks.empty() && mListedTypes.empty()));
    menu.addSeparator();
    menu.addSubMenu("Banks", banks, true);
    menu.addSubMenu("Types", types, true);
    if (mInlineDelete)
    {
        menu.addItem(kDeleteCurrentResult, "Delete current", true, false);
        menu.addSeparator();
    }
    return menu;
}

void SimpleBrowserToolbarPreset::OpenPresetList(ui::SmartComponent* /*component*/)
{
    (void)RequireBrowserController();
    if (mPresetNameButton == nullptr)
        return;
    juce::PopupMenu menu = BuildPresetListMenu();
    juce::Component::SafePointer<Button> button(mPresetNameButton);
    mPresetNameButton->SetToggleState(true);
    const int result = menu.showMenu(juce::PopupMenu::Options()
                                         .withTargetComponent(mPresetNameButton)
                                         .withMinimumWidth(mPresetNameButton->getWidth())
                                         .withMaximumNumColumns(5));
    if (button != nullptr)
        button->SetToggleState(false);
    TakeListChoice(result);
}

void SimpleBrowserToolbarPreset::TakeListChoice(int result)
{
    if (result == 0)
        return;
    if (result < 0)
    {
        AskDeleteCurrent();
        return;
    }
    const auto bankCount = static_cast<int>(mListedBanks.size());
    const auto typeCount = static_cast<int>(mListedTypes.size());
    std::vector<std::string> bank;
    std::vector<std::string> type;
    PresetListFilter filter = eFilterAll;
    if (result >= 2 && result < 2 + bankCount)
    {
        bank = {mListedBanks[static_cast<std::size_t>(result - 2)]};
        filter = eFilterBank;
    }
    else if (result >= 2 + bankCount && result < 2 + bankCount + typeCount)
    {
        type = {mListedTypes[static_cast<std::size_t>(result - 2 - bankCount)]};
        filter = eFilterType;
    }
    else if (result != 1)
        return;
    IBrowserCore& browser = RequireBrowserController();
    browser.Filters().GetPacksFilter().SetSelection(bank, false);
    browser.Filters().GetTypesFilter().SetSelection(type, false);
    mPresetListFilter = filter;
    RequireBrowserController().RunFilterQuery(true, true);
}

PresetDataId SimpleBrowserToolbarPreset::GetDeletionTarget() const
{
    const PresetData current = mPresetManager->GetCurrentPresetData();
    if (mPartIndex >= 1 && mPartIndex <= current.parts.size())
        return current.parts[mPartIndex - 1];
    return current.id;
}

void SimpleBrowserToolbarPreset::AskDeleteCurrent()
{
    if (mMessagePopup == nullptr)
        return;
    const PresetDataId target = GetDeletionTarget();
    mMessagePopup->Reset(IMessagePopup::kDelete);
    if (target.isFactory && !mPresetManager->IsSoundDesignMode())
    {
        mMessagePopup->SetMessage("You are not allowed to delete the selected preset");
        mMessagePopup->SetButton(
            0, "Ok", [] { return true; }, true);
        mMessagePopup->Show();
        return;
    }
    mMessagePopup->SetMessage("Are you sure you want to delete preset " + target.name + "?");
    juce::Component::SafePointer<SimpleBrowserToolbarPreset> self(this);
    mMessagePopup->SetButton(
        0, "Ok",
        [self, target] {
            if (self == nullptr)
                return true;
            // A button's callback runs in the toolkit's event loop: a failure is logged there.
            try
            {
                IBrowserCore& browser = self->RequireBrowserController();
                const std::string path = browser.GetPresetPathByIdentity(target, target.isFactory);
                const std::string key = browser.GetModel().GetPresetKeyFromPath(path);
                browser.DeletePreset(key, path);
                browser.RunFilterQuery(true, true);
            }
            catch (const std::exception& error)
            {
                CLog::LogParts("gui", CLog::kError, "SimpleBrowserToolbarPreset: Delete current : ", error.what());
            }
            return true;
        },
        true);
    mMessagePopup->SetButton(
        1, "Cancel", [] { return true; }, true);
    mMessagePopup->Show();
}
} // namespace Quilvane::JuceQuilvaneLib
