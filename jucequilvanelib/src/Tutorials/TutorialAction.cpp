#include "Tutorials/TutorialAction.h"
#include "NumberText.h"
#include "Tutorials/TutoFocusGeometry.h"
#include "Tutorials/TutorialWidgets.h"

#include "DeclarativeUI/ActionFactory.h"
#include "DeclarativeUI/BuilderServices.h"
#include "DeclarativeUI/IParameterController.h"
#include "DeclarativeUI/ParameterNodes.h"
#include "DeclarativeUI/UIBuilder.h"
#include "InstrumentCatalog/InstrumentCatalog.h"
#include "Preset/IPresetManager.h"
#include "PresetBrowser/PresetBrowserController.h"
#include "PresetBrowser/gui/BrowserToolbarPreset.h"
#include "Utils/SShared.h"
#include "actions/Animations.h"
#include "dialogs/MessagePopup.h"
#include "widgets/buttons/Button.h"
#include "widgets/layout/ZoomableComponent.h"

#include "CException.h"
#include "CLog.h"
#include "LogLocation.h"
#include "Resources.h"
#include "stlutils.h"
#include "xml_tools.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <type_traits>

namespace Quilvane::JuceQuilvaneLib
{
namespace ui = DeclarativeUI;

namespace
{
constexpr const char* kPreActionPrefix = "__Internal_PreAction";
constexpr int kMainSlot = 0;

/** The pre-action signal's name suffix of each kind; empty: none. */
const char* PreActionSuffix(int kind)
{
    static constexpr std::array<const char*, ui::kConnectableSignalTypes> kSuffixes = {
        "void",           "int",    "int_int",       "",           "int_float", "string", "string_string", "string_int",
        "string_int_int", "double", "double_double", "double_int", ""};
    return kind >= 0 && kind < ui::kConnectableSignalTypes ? kSuffixes[static_cast<std::size_t>(kind)] : "";
}

std::vector<std::string> SplitKeepingEmpty(const std::string& text, char separator)
{
    std::vector<std::string> pieces;
    std::size_t start = 0;
    for (std::size_t at = text.find(separator); at != std::string::npos; at = text.find(separator, start))
    {
        pieces.push_back(text.substr(start, at - start));
        start = at + 1;
    }
    pieces.push_back(text.substr(start));
    return pieces;
}

bool HasPreference(ui::IUIPresetManager* manager, const std::string& key)
{
    std::string text;
    return manager != nullptr && manager->GetSlotPreference(kMainSlot, key, text);
}

/** A float preference of the main slot; 0 when absent or not a number. */
float PreferenceValue(ui::IUIPresetManager* manager, const std::string& key)
{
    std::string text;
    if (manager == nullptr || !manager->GetSlotPreference(kMainSlot, key, text))
        return 0.0f;
    char* end = nullptr;
    const float value = Quilvane::ParseFloat(text.c_str(), &end);
    return end != text.c_str() ? value : 0.0f;
}

/** The star of the editor's icon font (U+E900). */
constexpr const char* kWelcomeIcon = "\xEE\xA4\x80";

template <int Kind>
ui::SignalOf<ui::SignatureOfKind<Kind>>& SignalAs(const std::shared_ptr<void>& signal)
{
    return *static_cast<ui::SignalOf<ui::SignatureOfKind<Kind>>*>(signal.get());
}

/** Emits the pre-action signal of a kind with the argument texts. */
void EmitWithArguments(int kind, const std::shared_ptr<void>& signal, const std::vector<std::string>& args,
                       const std::string& whole)
{
    switch (kind)
    {
    case ui::e_void_void:
        SignalAs<0>(signal)();
        break;
    case ui::e_void_int:
        SignalAs<1>(signal)(std::stoi(args[0]));
        break;
    case ui::e_void_int_int:
        SignalAs<2>(signal)(std::stoi(args[0]), std::stoi(args[1]));
        break;
    case ui::e_void_int_float:
        SignalAs<4>(signal)(std::stoi(args[0]), Quilvane::StringToFloat(args[1]));
        break;
    case ui::e_void_string:
        SignalAs<5>(signal)(whole);
        break;
    case ui::e_void_string_string:
        SignalAs<6>(signal)(args[0], args[1]);
        break;
    case ui::e_void_string_int:
        SignalAs<7>(signal)(args[0], std::stoi(args[1]));
        break;
    case ui::e_void_string_int_int:
        SignalAs<8>(signal)(args[0], std::stoi(args[1]), std::stoi(args[2]));
        break;
    case ui::e_void_double:
        SignalAs<9>(signal)(Quilvane::StringToDouble(args[0]));
        break;
    case ui::e_void_double_double:
        SignalAs<10>(signal)(Quilvane::StringToDouble(args[0]), Quilvane::StringToDouble(args[1]));
        break;
    case ui::e_void_double_int:
        SignalAs<11>(signal)(Quilvane::StringToDouble(args[0]), std::stoi(args[1]));
        break;
    default:
        break;
    }
}

/** The argument texts a kind needs; -1 for any number. */
std::size_t ArgumentsOf(int kind)
{
    switch (kind)
    {
    case ui::e_void_int_int:
    case ui::e_void_int_float:
    case ui::e_void_string_string:
    case ui::e_void_string_int:
    case ui::e_void_double_double:
    case ui::e_void_double_int:
        return 2;
    case ui::e_void_string_int_int:
        return 3;
    default:
        return static_cast<std::size_t>(-1);
    }
}

std::vector<TutorialRecords::TutorialFile> FilesOf(const TutorialAction::Folders& folders)
{
    std::vector<TutorialRecords::TutorialFile> user;
    if (!folders.user.empty())
        user = TutorialRecords::ListTutorialFiles(folders.user);
    return TutorialRecords::MergeTutorialFiles(TutorialRecords::ListTutorialFiles(folders.installed), user);
}
} // namespace

TutorialAction::TutorialAction(const std::string& name, ui::IUIPresetManager* presetManager,
                               const std::vector<unsigned>& paramIds, std::vector<Tutorial> tutorials,
                               ui::SShared& shared, std::string listTitle, bool hasCategories,
                               std::string newsTutorialName, Folders folders)
    : ISmartComponentListener(name), IViewControlled(shared.mParamGenerator, paramIds, nullptr, 0),
      mTutorials(std::move(tutorials)), mListTitle(std::move(listTitle)),
      mNewsTutorialName(std::move(newsTutorialName)), mShared(&shared), mPresetManager(presetManager),
      mFolders(std::move(folders)), mHasCategories(hasCategories)
{
    RegisterSignal("TutoLaunched", ui::e_void_int, &mTutoLaunched);
    RegisterSignal("TutoLaunchedVoid", ui::e_void_void, &mTutoLaunchedVoid);
    RegisterSignal("TutoHelpLaunched", ui::e_void_void, &mTutoHelpLaunched);
    RegisterSignal("TutoClosedVoid", ui::e_void_void, &mTutoClosedVoid);
    RegisterSlots();
}

TutorialAction::~TutorialAction() = default;

void TutorialAction::RegisterSlots()
{
    RegisterSlot("LoadTutoHelp", ui::e_void_void, ui::SlotFunction<void()>([this] {
                     const int id = GetTutoIdFromName(mHostHelpName);
                     if (id != -1 && id != mCurrentTutorialIndex)
                     {
                         CloseTuto();
                         LoadTuto(id);
                     }
                 }));
    RegisterSlot("CloseTutoHelp", ui::e_void_void, ui::SlotFunction<void()>([this] {
                     const int id = GetTutoIdFromName(mHostHelpName);
                     if (id != -1 && id == mCurrentTutorialIndex)
                         CloseTuto();
                 }));
    RegisterSlot("CloseTuto", ui::e_void_void, ui::SlotFunction<void()>([this] {
                     if (mCurrentTutorial)
                         CloseTuto();
                 }));
}

TutorialAction::Folders TutorialAction::DefaultFolders(ui::IUIPresetManager* presetManager)
{
    Folders folders;
    const std::string resources = Resources::GetInstance()->GetResourcesFolder();
    if (!resources.empty())
        folders.installed = resources + "gui_xml/tutorials";
    std::string base;
    if (stlutils::GetKnownFolder(0, base) && !base.empty())
    {
        if (base.back() != '/')
            base += '/';
        folders.user = base + "Quilvane/tutorials";
        folders.presets = base + "Quilvane/preset/";
    }
    if (const auto* presets = dynamic_cast<const IPresetManager*>(presetManager))
        folders.presets = presets->GetPresetFolder();
    return folders;
}

ui::ISmartComponentListener* TutorialAction::Create(const Node* element, const std::string& name,
                                                    ui::IUIPresetManager* presetManager, ui::SShared& shared)
{
    Folders folders = DefaultFolders(presetManager);
    bool launchFirstTime = false;
    if (const auto* launch = element->first_attribute("launch-first-time"))
        launchFirstTime =
            xml_tools::ParseBoolWithConstants(std::string_view(launch->value(), launch->value_size()), "tuto_action",
                                              "launch-first-time", shared.mNumericConstants);
    if (presetManager != nullptr && !HasPreference(presetManager, "StartTutoOnLaunch"))
        presetManager->SetSlotPreference(kMainSlot, "StartTutoOnLaunch", launchFirstTime ? "1" : "0", false);
    const bool effect =
        InstrumentCatalog::GetCategoryCode(InstrumentCatalog::kProductIndex) == InstrumentCatalog::kEffectCategory;
    std::string listTitle = std::string("Explore The ") + (effect ? "Effect" : "Instrument");

    std::vector<TutorialFile> files = FilesOf(folders);
    std::vector<Tutorial> tutorials;
    bool hasCategories = false;
    std::vector<std::uint32_t> paramIds;
    std::string newsName;
    GetTutosAndParams(files, tutorials, hasCategories, paramIds, newsName, shared, folders.presets);
    std::sort(paramIds.begin(), paramIds.end());
    paramIds.erase(std::unique(paramIds.begin(), paramIds.end()), paramIds.end());

    int hostParam = ui::kNoParamId;
    if (element->first_attribute("param") != nullptr)
    {
        const std::vector<unsigned> declared = ui::AddMultipleParameterNodes(element, "param", shared);
        if (!declared.empty())
            hostParam = static_cast<int>(declared.front());
    }
    if (hostParam == ui::kNoParamId && shared.mSlotIndex != kMainSlot)
        hostParam = 0;
    std::vector<unsigned> bound;
    bound.push_back(static_cast<unsigned>(hostParam));
    bound.insert(bound.end(), paramIds.begin(), paramIds.end());
    return new TutorialAction(name, presetManager, bound, std::move(tutorials), shared, std::move(listTitle),
                              hasCategories, std::move(newsName), std::move(folders));
}

void TutorialAction::OnGUIBuilt()
{
    FindWidgets();
    mAnimators.clear();
    for (const auto& [name, action] : mShared->mActions)
        if (auto* animator = dynamic_cast<MultipleStepComponentAnimator*>(action))
            mAnimators.push_back(animator);
    ReloadTutorials(*mShared);
    if (mFocus != nullptr && mShared->mRootComponent != nullptr)
    {
        std::vector<ui::SmartComponent*> popups;
        TutoFocusComponent::CollectTopLevelComponents(*mShared->mRootComponent, popups);
        for (ui::SmartComponent* popup : popups)
            mFocus->AddTopLevelComponent(popup);
    }
    OfferTourAtStart();
}

void TutorialAction::OfferTourAtStart()
{
    const float start = PreferenceValue(mPresetManager, "StartTutoOnLaunch");
    const float news = PreferenceValue(mPresetManager, "StartNewsTuto");
    const bool offerNews = static_cast<int>(news) != 2 && !mNewsTutorialName.empty();
    const bool welcome = start > 0.0f;
    if (!welcome && !offerNews)
        return;
    const std::string name = std::string("First Start ") + "MessagePopup";
    const auto found = mShared->mComponents.find(name);
    auto* popup = found != mShared->mComponents.end() ? dynamic_cast<MessagePopup*>(found->second) : nullptr;
    if (popup == nullptr)
        throw std::runtime_error("Mandatory component " + name + " not found");
    popup->SetType(6);
    popup->SetTitle(welcome ? "Welcome" : "Thank You For Updating!");
    popup->SetTitleIcon(kWelcomeIcon);
    popup->SetMessage(welcome ? "Hello! Thank you for installing this Quilvane plugin. \n Would you like to take a "
                                "quick tour of some of its features?"
                              : "Hello! This update brings exciting new features and improvements to enhance your "
                                "musical adventures. \n Would you like a quick tour of the latest features? ");
    popup->SetButton(
        0, "Yes",
        [this, welcome, offerNews] {
            const auto toolbar = mShared->mComponents.find("ToolbarPreset");
            auto* presetToolbar =
                toolbar != mShared->mComponents.end() ? dynamic_cast<BrowserToolbarPreset*>(toolbar->second) : nullptr;
            if (presetToolbar == nullptr)
                return true;
            presetToolbar->EmitTutoClicked();
            if (!welcome && offerNews)
            {
                const int id = GetTutoIdFromName(mNewsTutorialName);
                if (id != -1 && id != mCurrentTutorialIndex)
                {
                    CloseTuto();
                    LoadTuto(id);
                }
            }
            return true;
        },
        true);
    popup->SetButton(
        1, "No", [] { return true; }, true);
    auto* ancestor = popup->findParentComponentOfClass<ui::SmartComponent>();
    if (ancestor == nullptr)
        return;
    // Asked once: the answer does not matter, the next start asks nothing.
    if (mPresetManager != nullptr)
    {
        mPresetManager->SetSlotPreference(kMainSlot, "StartTutoOnLaunch", "0", true);
        mPresetManager->SetSlotPreference(kMainSlot, "StartNewsTuto", "2", true);
    }
    popup->Show();
    popup->setTopLeftPosition((ancestor->getWidth() - popup->getWidth()) / 2,
                              (ancestor->getHeight() - popup->getHeight()) / 2);
    ancestor->ForgetChildEntry(popup);
    ancestor->AddChildEntry(popup);
}

void TutorialAction::SetAnimatorsTutorialFlag(bool running)
{
    for (MultipleStepComponentAnimator* animator : mAnimators)
        animator->mTutorialRunning = running ? 1 : 0;
}

void TutorialAction::FindWidgets()
{
    const std::string& name = GetName();
    const auto find = [this](const std::string& component) -> ui::SmartComponent* {
        const auto found = mShared->mComponents.find(component);
        return found != mShared->mComponents.end() ? found->second : nullptr;
    };
    const bool required = mShared->mSlotIndex == kMainSlot;
    // Absent or of another class: null, which the main slot does not accept.
    const auto take = [&](auto*& member, const std::string& component, const std::string& message) {
        member = dynamic_cast<std::remove_reference_t<decltype(*member)>*>(find(component));
        if (required && member == nullptr)
            QUILVANE_THROW(message);
    };
    take(mFocus, name + "_Focus", "TutoFocusComponent " + name + "_Focus not found .");
    take(mMain, name + "_Main", "Tuto_ " + name + " not found .");
    take(mList, "Tuto_List", "Tuto_List not found .");
    take(mTextDisplay, name + "_TextDisplay", "TutoTextDisplay " + name + "_TextDisplay not found.");
    take(mTitleLabel, name + "_Title", "TutoTitle " + name + "_Title not found.");
    take(mTextViewport, "Tuto Text Viewport", "Tuto Text Viewport from tuto-gui-generated not found.");
}

void TutorialAction::ReloadTutorials(ui::SShared& shared)
{
    mTutorials.clear();
    std::vector<TutorialFile> files = FilesOf(mFolders);
    std::vector<std::uint32_t> dropped;
    GetTutosAndParams(files, mTutorials, mHasCategories, dropped, mNewsTutorialName, shared, mFolders.presets);
    if (mList != nullptr)
    {
        for (const auto& [category, names] : GroupByCategory())
            mList->SetCategory(category, names);
        mList->LayoutList();
    }
}

void TutorialAction::UpdateViewFromModel(int index)
{
    // Only the host parameter, the first entry, names a help tutorial.
    if (index != 0)
        return;
    const ui::IParameterController* controller = GetParamController(0);
    if (controller == nullptr)
        return;
    const std::vector<std::string> names = controller->GetValueNames();
    const int item = controller->GetDiscreteIndex();
    if (item < 0 || static_cast<std::size_t>(item) >= names.size())
        return;
    mHostHelpName = names[static_cast<std::size_t>(item)];
    for (const char* host : {"Ableton Live", "Cakewalk", "Steinberg Cubase"})
        if (mHostHelpName.find(host) != std::string::npos)
        {
            mHostHelpName = host;
            break;
        }
}

int TutorialAction::GetTutoIdFromName(const std::string& name) const
{
    for (std::size_t i = 0; i < mTutorials.size(); ++i)
        if (mTutorials[i].name == name)
            return static_cast<int>(i);
    QUILVANE_LOG_AT("gui", CLog::kError, "GetTutoIdFromName", "Tutorials - [GetTutoIdFromName] Couldn't load Tutorial ",
                    name);
    return -1;
}

std::string TutorialAction::GetDisplayName(const Tutorial& tutorial)
{
    const std::vector<std::string> pieces = SplitKeepingEmpty(tutorial.name, '_');
    const std::string& first = pieces.front();
    char* end = nullptr;
    std::strtol(first.c_str(), &end, 10);
    const bool numbered = end != first.c_str();
    // A numbered name without a second piece shows its number.
    return numbered && pieces.size() > 1 ? pieces[1] : first;
}

std::vector<std::pair<std::string, std::vector<std::string>>> TutorialAction::GroupByCategory() const
{
    std::vector<std::pair<std::string, std::vector<std::string>>> groups;
    for (const Tutorial& tutorial : mTutorials)
    {
        auto group = std::find_if(groups.begin(), groups.end(),
                                  [&](const auto& entry) { return entry.first == tutorial.category; });
        if (group == groups.end())
            group = groups.insert(groups.end(), {tutorial.category, {}});
        group->second.push_back(tutorial.name);
    }
    return groups;
}

std::vector<std::string> TutorialAction::GetTutorialNames() const
{
    std::vector<std::string> names;
    for (const Tutorial& tutorial : mTutorials)
        names.push_back(tutorial.name);
    return names;
}

std::vector<std::pair<std::string, std::string>> TutorialAction::GetTutorialFiles() const
{
    std::vector<std::pair<std::string, std::string>> files;
    for (const Tutorial& tutorial : mTutorials)
        files.emplace_back(tutorial.path, tutorial.name);
    return files;
}

bool TutorialAction::LoadTuto(int index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= mTutorials.size())
        return false;
    mTutoLaunched(1);
    mTutoLaunchedVoid();
    SetAnimatorsTutorialFlag(true);
    mCurrentTutorial = static_cast<std::size_t>(index);
    mCurrentTutorialIndex = index;
    mSteps = mTutorials[static_cast<std::size_t>(index)].actions;
    if (!mHostHelpName.empty() && GetTutoIdFromName(mHostHelpName) == mCurrentTutorialIndex)
        mTutoHelpLaunched();
    if (mMain != nullptr && mFocus != nullptr && mList != nullptr && mTitleLabel != nullptr)
    {
        mFocus->setVisible(true);
        mFocus->setWantsKeyboardFocus(true);
        mMain->setVisible(true);
        mTitleLabel->SetText(GetDisplayName(mTutorials[static_cast<std::size_t>(index)]));
        mTitleLabel->repaint();
    }
    return GoToStep(1);
}

bool TutorialAction::CloseTuto()
{
    mTutoLaunched(0);
    mTutoClosedVoid();
    SetAnimatorsTutorialFlag(false);
    mCurrentStep = nullptr;
    mSteps.clear();
    if (mMain != nullptr && mFocus != nullptr)
    {
        mFocus->setVisible(false);
        mMain->setVisible(false);
        mFocus->setWantsKeyboardFocus(false);
    }
    mCurrentTutorialIndex = -1;
    return true;
}

bool TutorialAction::GoToStep(int direction)
{
    if (mFocus == nullptr || mMain == nullptr || mList == nullptr || mTextViewport == nullptr)
        return false;
    mTextViewport->GetViewport().setViewPosition(0, 0);
    for (ui::SmartComponent* popup : mFocus->mTopLevelComponents)
        if (popup->isVisible())
            popup->setVisible(false);
    if (mSteps.empty())
        return CloseTuto();
    const std::uint64_t index =
        mCurrentStep == nullptr ? 0 : (direction == 1 ? mCurrentStepIndex + 1 : mCurrentStepIndex - 1);
    mCurrentStepIndex = index;
    if (index >= mSteps.size())
        return CloseTuto();
    mCurrentStep = &mSteps[static_cast<std::size_t>(index)];
    if (mList->mNextButton != nullptr)
        mList->mNextButton->SetText(index + 1 == mSteps.size() ? std::string("Close") : mList->mNextButtonText);
    if (!ExecuteAction(*mCurrentStep))
        return false;
    ShowStep(index);
    return true;
}

void TutorialAction::ShowStep(std::uint64_t index)
{
    const Screen& screen = mCurrentStep->screen;
    const float scale = mFocus->GetScale();
    mFocus->mZones = screen.zones;
    for (Zone& zone : mFocus->mZones)
    {
        zone.scaledRect = ScaleZoneRect(zone.rect, scale);
        if (zone.parentName.empty())
            zone.parent = mFocus->GetViewport();
        else if (mShared->mRootComponent != nullptr)
            zone.parent = dynamic_cast<ui::SmartComponent*>(mShared->mRootComponent->FindChild(zone.parentName, true));
    }
    mFocus->mLastViewY = 0;
    mFocus->UpdateFocus();
    mFocus->mTooltips = screen.tooltips;
    for (auto& [id, tooltips] : mFocus->mTooltips)
        for (Tooltip& tooltip : tooltips)
            tooltip.scaledRect = ScaleZoneRect(tooltip.rect, scale);
    std::set<ui::SmartComponent*> components;
    for (const std::string& piece : SplitKeepingEmpty(screen.components, ';'))
    {
        const auto found = mShared->mComponents.find(piece);
        if (found != mShared->mComponents.end() && found->second != nullptr)
            components.insert(found->second);
    }
    mFocus->SetFocusedComponents(components);
    mFocus->UpdateFocus();
    if (mList->mNextButton != nullptr)
        mList->mNextButton->setVisible(screen.condition == Condition::Next);
    if (mList->mPrevButton != nullptr)
        mList->mPrevButton->setVisible(index != 0);
    if (mList->mTextBox != nullptr)
        mList->mTextBox->setVisible(false);
    if (mTextDisplay != nullptr)
    {
        mTextDisplay->mBlocks = screen.textBlocks;
        mTextDisplay->ShowStepTexts();
    }
    if (mList->mTextBox != nullptr)
        mList->mTextBox->setVisible(true);
    if (mList->mStepsLabel != nullptr)
        mList->mStepsLabel->SetText(std::to_string(index + 1) + "/" + std::to_string(mSteps.size()));
}

void TutorialAction::ShouldOverrideCurrentPresetAndLoadTuto(const std::string& name)
{
    const int index = GetTutoIdFromName(name);
    if (index == -1)
    {
        ShowTutorialPopup(4, "Error while loading Tutorial: " + name, -1);
        return;
    }
    ShouldOverrideCurrentPresetAndLoadTuto(index);
}

void TutorialAction::ShouldOverrideCurrentPresetAndLoadTuto(int index)
{
    auto* presets = dynamic_cast<IPresetManager*>(mPresetManager);
    if (presets == nullptr || !presets->mModified.load())
    {
        CloseTuto();
        LoadTuto(index);
        return;
    }
    ShowTutorialPopup(5,
                      "Launching tutorial will override your current preset. Make sure you have saved your "
                      "modifications before continuing.",
                      index);
}

void TutorialAction::ShowTutorialPopup(int kind, const std::string& message, int index)
{
    const auto lookup = [this](const std::string& name) -> ui::SmartComponent* {
        const auto found = mShared->mComponents.find(name);
        return found != mShared->mComponents.end() ? found->second : nullptr;
    };
    auto* library = dynamic_cast<Button*>(lookup("Toolbar_Preset_Lib"));
    auto* popup = dynamic_cast<MessagePopup*>(lookup("MessagePopup"));
    if (popup == nullptr)
        throw std::runtime_error("Mandatory component MessagePopup not found");
    popup->SetType(kind);
    popup->SetMessage(message);
    popup->SetButton(
        0, "Ok",
        [this, library, index] {
            if (library != nullptr)
                library->SetToggleState(false);
            if (index >= 0)
            {
                CloseTuto();
                LoadTuto(index);
            }
            return true;
        },
        true);
    if (index >= 0)
        popup->SetButton(
            1, "Cancel", [] { return true; }, true);
    popup->Show();
}

float TutorialAction::NormalisedValue(const ParamValue& value) const
{
    if (!value.mapped)
        return value.value;
    const ui::IParameterController* controller = GetParamControllerById(value.paramId);
    if (controller == nullptr)
        QUILVANE_THROW("An IViewControlled does not have its IParameterController param_id " +
                       std::to_string(value.paramId));
    const int count = controller->GetNbDiscreteValues();
    if (count > 0)
        return count > 1 ? static_cast<float>(static_cast<int>(value.value)) / static_cast<float>(count - 1) : 0.0f;
    return controller->GetMapping().GetPosition(value.value);
}

bool TutorialAction::ExecuteAction(const Action& step)
{
    if (!step.preset.empty())
    {
        if (!RequireBrowserController(dynamic_cast<IPresetManager*>(mPresetManager))
                 .Stepping()
                 .LoadPresetFromPath(0, 0, step.preset, 3))
        {
            QUILVANE_LOG_AT("gui", CLog::kError, "ExecuteAction", "Tutorials - [ExecuteAction] Couldn't load preset ",
                            step.preset);
            return false;
        }
    }
    for (const ParamValue& value : step.paramValues)
    {
        const int entry = GetParamIdxFromId(value.paramId);
        const float normalised = NormalisedValue(value);
        if (entry < 0 || !SetParamValue(static_cast<std::size_t>(entry), normalised))
            QUILVANE_THROW("An IViewControlled does not have its IParameterController param_id " +
                           std::to_string(value.paramId));
    }
    for (const PreSignal& signal : step.preSignals)
        if (!SendPreSignal(signal))
            return false;
    return true;
}

bool TutorialAction::SendPreSignal(const PreSignal& signal)
{
    try
    {
        ui::Slots* receiver = mShared->GetReceiver(signal.dest);
        const std::vector<std::string> args = SplitKeepingEmpty(signal.value, '|');
        ui::SignalInfo info;
        if (!receiver->GetSlot(signal.slot, info))
        {
            QUILVANE_LOG_AT("gui", CLog::kError, "SendPreSignal",
                            "Tutorials - [SendPreSignal] slot doesn't exist : ", signal.slot);
            return false;
        }
        const int kind = info.mKind;
        if (kind == ui::e_void_int_int_int || kind == ui::e_void_string_double)
            return true;
        const std::size_t needed = ArgumentsOf(kind);
        if (needed == static_cast<std::size_t>(-1) || args.size() == needed)
        {
            const std::string name = std::string(kPreActionPrefix) + PreActionSuffix(kind);
            ui::SignalConnector connector(*this, *receiver);
            if (connector.Connect(name, signal.slot))
            {
                // The connection lasts for this one call, also when an
                // argument does not convert or the slot throws.
                try
                {
                    EmitWithArguments(kind, mPreActionSignals[static_cast<std::size_t>(kind)], args, signal.value);
                }
                catch (...)
                {
                    connector.Disconnect(name, signal.slot);
                    throw;
                }
                connector.Disconnect(name, signal.slot);
                return true;
            }
            QUILVANE_LOG_AT("gui", CLog::kError, "SendPreSignal",
                            "Tutorials - [SendPreSignal] Couldn't connect signal ", name);
        }
        QUILVANE_LOG_AT("gui", CLog::kError, "SendPreSignal",
                        "Tutorials - [SendPreSignal] Couldn't send signal to : ", signal.dest);
        return false;
    }
    catch (const std::exception& error)
    {
        QUILVANE_LOG_AT("gui", CLog::kError, "SendPreSignal",
                        "Tutorials - [SendPreSignal] Slot destination doesn't exist ", error.what());
        return false;
    }
}

bool TutorialAction::RegisterSignalImpl(const std::string& name)
{
    for (int kind = 0; kind < ui::kConnectableSignalTypes; ++kind)
    {
        const std::string suffix = PreActionSuffix(kind);
        if (suffix.empty() || name != kPreActionPrefix + suffix)
            continue;
        // The registry keeps a name's first registration: the signal made
        // for it stays for the action's life.
        std::shared_ptr<void>& made = mPreActionSignals[static_cast<std::size_t>(kind)];
        ui::SignalConnector::CallWithSignature(kind, [&](auto tag) {
            using Signature = typename decltype(tag)::type;
            if (made == nullptr)
                made = std::make_shared<ui::SignalOf<Signature>>();
            RegisterSignal(name, kind, static_cast<ui::SignalOf<Signature>*>(made.get()));
            return true;
        });
        return true;
    }
    return false;
}

void RegisterTutorialActions(ui::ActionFactory& factory)
{
    // The builder keeps the last tour action built, for the tour editor.
    factory.Register("tuto_action",
                     [](const TutorialAction::Node* element, const std::string& name, ui::UIBuilder& builder) {
                         ui::ISmartComponentListener* action =
                             TutorialAction::Create(element, name, builder.GetPresetManager(), builder.GetShared());
                         builder.DebugTools().SetTutorialActionName(name);
                         return action;
                     });
}
} // namespace Quilvane::JuceQuilvaneLib
