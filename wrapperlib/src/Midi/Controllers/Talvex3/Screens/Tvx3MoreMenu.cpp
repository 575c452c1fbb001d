#include "Midi/Controllers/Talvex3/Screens/Tvx3MoreMenu.h"

#include "Midi/Controllers/MidiControllerBrowser.h"
#include "Midi/OutputHWManager.h"

#include "CLog.h"
#include "LogLocation.h"

#include <juce_core/juce_core.h>

namespace Quilvane::WrapperLib
{
namespace
{
namespace UI = JuceQuilvaneLib::DeclarativeUI;
} // namespace

Tvx3MoreMenu::Tvx3MoreMenu(std::string_view name, OutputHWManager& manager, bool twoPart)
    : Tvx3ListView<std::function<bool()>>(name, std::string(), manager), mManager(manager), mIsMulti(twoPart)
{
    RegisterSlot("SetIsMulti", UI::e_void_int, UI::SlotFunction<void(int)>([this](int value) {
                     if (!IsEffectivelyVisible())
                         return;
                     mIsMulti = value > 0;
                     ResetListState(mIsMulti);
                 }));
    GetBrowser().ConnectPresetChanged([this] {
        if (IsEffectivelyVisible())
            UpdateTitle();
    });
    ShownSignal().connect([this] {
        const std::optional<JuceQuilvaneLib::PresetData> loaded = mManager.GetLoadedPreset();
        mIsMulti = loaded && MidiControllerBrowser::IsTwoPartMulti(loaded->id);
        ResetListState(mIsMulti);
        UpdateTitle();
    });
    ResetListState(mIsMulti);
}

void Tvx3MoreMenu::UpdateTitle()
{
    const std::optional<JuceQuilvaneLib::PresetData> loaded = mManager.GetLoadedPreset();
    GetModel().title = loaded
                           ? juce::String(juce::CharPointer_UTF8(loaded->id.name.c_str())).toUpperCase().toStdString()
                           : std::string();
    Display(false);
}

void Tvx3MoreMenu::ResetListState(bool twoPart)
{
    UpdateTitle();
    auto& model = GetModel();
    model.shown = false;
    model.items.clear();
    model.cursor = 0;
    model.hasIcons = false;
    MidiControllerBrowser& browser = GetBrowser();
    const auto row = [this](const char* text, std::function<void()> action) {
        AppendItem(Item{text,
                        [action = std::move(action)] {
                            action();
                            return true;
                        },
                        std::nullopt});
    };
    row("EDIT PRESET", [&browser] { browser.EnterEditPresetState(); });
    if (twoPart)
    {
        row("REPLACE PARTS", [&browser] { browser.SelectSlot(1); });
        row("REMOVE PART 2", [&browser] { browser.EnterRemovePartState(); });
    }
    else
        row("ADD PART 2", [&browser] { browser.SelectSlot(2); });
    row("KEYBOARD SETTINGS", [&browser] { browser.EnterKeyboardSettingsState(); });
    model.shown = true;
    if (IsLoaded())
        Display(false);
}

void Tvx3MoreMenu::UpdateScreenContent(bool display)
{
    (void)display;
    ResetListState(mIsMulti);
}

bool Tvx3MoreMenu::SelectElement(std::size_t index)
{
    auto& items = GetModel().items;
    if (index >= items.size())
        return false;
    QUILVANE_LOG_AT(kSysexLogCategory, CLog::kDebug, "SelectElement", "Selected element ", index, " => ",
                    items[index].text);
    return items[index].payload();
}
} // namespace Quilvane::WrapperLib
