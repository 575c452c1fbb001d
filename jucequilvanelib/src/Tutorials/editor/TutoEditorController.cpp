#include "Tutorials/editor/TutoEditorController.h"

#include "Tutorials/TutoFocusGeometry.h"
#include "Tutorials/TutoTextStyles.h"
#include "Tutorials/TutorialWidgets.h"

#include "InstrumentCatalog/InstrumentCatalog.h"
#include "Preset/IPresetManager.h"
#include "Preset/Spelling/HunspellSpellChecker.h"
#include "Utils/SShared.h"
#include "widgets/buttons/Button.h"

#include "CException.h"
#include "CLog.h"
#include "LogLocation.h"
#include "stlutils.h"
#include "xml_tools.h"

#include <boost/filesystem/operations.hpp>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

namespace Quilvane::JuceQuilvaneLib::TutoEditor
{
namespace
{
namespace ui = DeclarativeUI;
using Node = rapidxml::xml_node<>;
using Attribute = rapidxml::xml_attribute<>;

std::string AttributeText(const Attribute* attribute)
{
    return attribute != nullptr ? std::string(attribute->value(), attribute->value_size()) : std::string();
}

std::vector<std::string> SplitAtSemicolons(const std::string& text)
{
    std::vector<std::string> names;
    std::size_t start = 0;
    while (true)
    {
        const std::size_t end = text.find(';', start);
        names.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            return names;
        start = end + 1;
    }
}

/** A zone coordinate: a decimal integer with nothing but the number. */
int StrictCoordinate(const Attribute* attribute, const char* name)
{
    const std::string text = AttributeText(attribute);
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || end == text.c_str() || *end != '\0' || errno == ERANGE || value < INT_MIN || value > INT_MAX)
        throw std::invalid_argument(std::string("zone attribute ") + name + " is not an integer: " + text);
    return static_cast<int>(value);
}

ui::SmartComponent* FindBuilt(const ui::SShared* shared, const std::string& name)
{
    if (shared == nullptr || name.empty())
        return nullptr;
    const auto found = shared->mComponents.find(name);
    return found != shared->mComponents.end() ? found->second : nullptr;
}

template <class... Parts>
void LogGui(int level, const char* tag, const Parts&... parts)
{
    QUILVANE_LOG_AT("gui", level, tag, parts...);
}

} // namespace

const std::map<std::string, int>& SlotNumbers()
{
    static const std::map<std::string, int> numbers{{"SwitchOn", 1}, {"SwitchOff", 2}};
    return numbers;
}

const std::map<int, std::string>& SlotNames()
{
    static const std::map<int, std::string> names{{1, "SwitchOn"}, {2, "SwitchOff"}};
    return names;
}

void OwnAllStrings(rapidxml::xml_document<>& document)
{
    // Depth first without recursion: a tutorial can nest as deep as the reader allows.
    std::vector<Node*> pending{&document};
    const auto own = [&document](auto& item) {
        if (item.name_size() > 0)
            item.name(document.allocate_string(item.name(), item.name_size()), item.name_size());
        if (item.value_size() > 0)
            item.value(document.allocate_string(item.value(), item.value_size()), item.value_size());
    };
    while (!pending.empty())
    {
        Node* node = pending.back();
        pending.pop_back();
        if (node != &document)
            own(*node);
        for (Attribute* attribute = node->first_attribute(); attribute != nullptr;
             attribute = attribute->next_attribute())
            own(*attribute);
        for (Node* child = node->first_node(); child != nullptr; child = child->next_sibling())
            pending.push_back(child);
    }
}

bool HasOnlyNameCharacters(const std::string& text)
{
    return text.find_first_not_of(kTutoNameCharacters) == std::string::npos;
}

std::vector<std::string> SpellWarnings(ISpellChecker& checker, const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream words(text);
    std::string word;
    while (words >> word)
    {
        if (std::string_view("?,;:!+&-.").find(word.back()) != std::string_view::npos)
            word.pop_back();
        if (word.empty() || checker.Spell(word))
            continue;
        std::string line = word + " -> (";
        const std::vector<std::string> suggestions = checker.Suggest(word);
        for (std::size_t i = 0; i < suggestions.size(); ++i)
            line += (i > 0 ? ", " : "") + suggestions[i];
        lines.push_back(line + ")");
    }
    return lines;
}

// ---------------------------------------------------------------- StepController

StepController::StepController(int stepId, Node* screen, TutoZoneSelection* selection)
    : id(stepId), screenNode(screen), zoneSelection(selection)
{
    if (const Attribute* attribute = screen->first_attribute("listeners"))
        listeners = SplitAtSemicolons(AttributeText(attribute));
    if (const Attribute* attribute = screen->first_attribute("components"))
        components = SplitAtSemicolons(AttributeText(attribute));
    if (const Attribute* focus = screen->first_attribute("focus"))
    {
        const Attribute* cond = screen->first_attribute("cond");
        if (cond == nullptr)
            components = SplitAtSemicolons(AttributeText(focus));
        else if (cond->value_size() > 0)
            listeners = SplitAtSemicolons(AttributeText(focus));
    }
    if (Attribute* text = screen->first_attribute("text"))
    {
        bodies.push_back({AttributeText(text), kTutoBody});
        screen->remove_attribute(text);
    }
    title = AttributeText(screen->first_attribute("title"));
    preset = AttributeText(screen->first_attribute("preset"));

    for (const Node* body = screen->first_node("body"); body != nullptr; body = body->next_sibling("body"))
    {
        const Attribute* style = body->first_attribute("style");
        if (style == nullptr)
            continue;
        const std::optional<int> number = TutoTextStyles::FindName(AttributeText(style));
        if (!number)
        {
            LogGui(CLog::kWarning, "StepController::StepController", "Style not found : ", AttributeText(style));
            continue;
        }
        const Attribute* text = body->first_attribute(*number == kTutoImage ? "path" : "text");
        if (text == nullptr)
            continue;
        bodies.push_back({AttributeText(text), *number});
    }

    const float scale = selection != nullptr ? selection->GetRenderScale() : 1.0f;
    for (const Node* element = screen->first_node("zone"); element != nullptr; element = element->next_sibling("zone"))
    {
        const Attribute* x = element->first_attribute("x");
        const Attribute* y = element->first_attribute("y");
        const Attribute* w = element->first_attribute("w");
        const Attribute* h = element->first_attribute("h");
        if (x == nullptr || y == nullptr || w == nullptr || h == nullptr)
            continue;
        TutorialAction::Zone zone;
        zone.rect = {StrictCoordinate(x, "x"), StrictCoordinate(y, "y"), StrictCoordinate(w, "w"),
                     StrictCoordinate(h, "h")};
        zone.id = AttributeText(element->first_attribute("id"));
        if (const Attribute* parent = element->first_attribute("parent"))
        {
            zone.parentName = AttributeText(parent);
            if (const Attribute* offset = element->first_attribute("offset-y"))
                zone.offsetY = StrictCoordinate(offset, "offset-y");
        }
        zone.scaledRect = ScaleZoneRect(zone.rect, scale);
        zones.push_back(std::move(zone));
    }

    for (const Node* signal = screen->first_node("signal"); signal != nullptr; signal = signal->next_sibling("signal"))
    {
        const Attribute* dest = signal->first_attribute("dest");
        const Attribute* slot = signal->first_attribute("slot");
        if (dest == nullptr || slot == nullptr)
            continue;
        const auto found = SlotNumbers().find(AttributeText(slot));
        if (found == SlotNumbers().end())
        {
            LogGui(CLog::kWarning, "StepController::StepController", "slot not found : ", AttributeText(slot));
            continue;
        }
        signals[AttributeText(dest)] = found->second;
    }
}

// ---------------------------------------------------------------- TutoEditorController

TutoEditorController::TutoEditorController(IPresetManager* presetManager, TutorialAction* tutoAction,
                                           TutoZoneSelection* zoneSelection, ui::SShared* shared, bool debugMode)
    : ui::ISmartComponentListener("Tuto Editor Listener"), ui::SmartComponent("Tuto Editor"),
      mPresetManager(presetManager), mDocument(std::make_unique<rapidxml::xml_document<>>()), mTutoAction(tutoAction),
      mZoneSelection(zoneSelection), mCurrentStep(mSteps.end()), mShared(shared), mDebugMode(debugMode)
{
    mSpellChecker = HunspellSpellChecker::LoadInstalled();
    mTutorialsSubPath =
        "/" + InstrumentCatalog::GetDisplayName(InstrumentCatalog::kProductIndex, false) + "/" + "Tutorials";
    std::string presets;
    if (const auto* manager = dynamic_cast<const IPresetManager*>(presetManager))
        presets = manager->GetPresetFolder();
    else if (std::string base; stlutils::GetKnownFolder(0, base) && !base.empty())
        presets = base + (base.back() == '/' ? "" : "/") + "Quilvane/preset";
    while (!presets.empty() && presets.back() == '/')
        presets.pop_back();
    mTutorialsFolder = presets + mTutorialsSubPath;
}

TutoEditorController::~TutoEditorController()
{
    // No component keeps telling a listener that is gone.
    const std::set<ui::SmartComponent*> watched = std::move(GetComponents());
    GetComponents().clear();
    for (ui::SmartComponent* component : watched)
        component->RemoveListener(this);
    for (ui::SmartComponent* component : mHighlighted)
        SetHighlight(component, false);
    for (auto& [row, entry] : mSignalEntries)
        SetHighlight(entry->component, false);
    mHighlighted.clear();
    mSignalEntries.clear();
    if (mZoneSelection != nullptr)
        mZoneSelection->setVisible(false);
}

StepController* TutoEditorController::CurrentStep()
{
    return mCurrentStep != mSteps.end() ? &*mCurrentStep : nullptr;
}

void TutoEditorController::NotifyObservers()
{
    // A panel may register another while it refreshes: indexes, not iterators.
    for (std::size_t i = 0; i < mObservers.size(); ++i)
        if (mObservers[i] != nullptr)
            mObservers[i]->Refresh();
}

void TutoEditorController::ShowZonesOf(const StepController* step)
{
    if (mZoneSelection == nullptr)
        return;
    mZoneSelection->mZones = step != nullptr ? step->zones : std::vector<TutorialAction::Zone>{};
    mZoneSelection->ZonesChanged();
    mZoneSelection->repaint();
}

void TutoEditorController::LoadTutoFromName(const std::string& name)
{
    if (mTutoAction == nullptr)
    {
        LogGui(CLog::kError, "LoadTutoFromName", "mTutoAction is null");
        return;
    }
    const auto& tutorials = mTutoAction->GetTutorials();
    if (tutorials.empty())
        return;
    const auto index = static_cast<std::uint8_t>(mTutoAction->GetTutoIdFromName(name));
    mTutoIndex = index;
    LoadTutoFile(tutorials[index < tutorials.size() ? index : 0].path);
}

void TutoEditorController::ForgetTutorial()
{
    // Nothing keeps pointing at the steps or the old document once they go.
    for (ui::SmartComponent* component : mHighlighted)
        SetHighlight(component, false);
    mHighlighted.clear();
    mSignalEntries.clear();
    mSteps.clear();
    mCurrentStep = mSteps.end();
    mRootNode = nullptr;
    mTutoLoaded = false;
    mDocument = std::make_unique<rapidxml::xml_document<>>();
}

void TutoEditorController::LoadTutoFile(const std::string& path)
{
    mTutoPath = path;
    boost::system::error_code ignored;
    if (!boost::filesystem::exists(path, ignored))
        return;
    ForgetTutorial();
    std::string text;
    if (xml_tools::ReadXmlFile(path, *mDocument, text, false))
    {
        OwnAllStrings(*mDocument);
        mRootNode = mDocument->first_node("rootnode");
    }

    mTutoIndex = kNoTutorial;
    if (mTutoAction != nullptr)
    {
        const auto& tutorials = mTutoAction->GetTutorials();
        for (std::size_t i = 0; i < tutorials.size() && i < kNoTutorial; ++i)
            if (tutorials[i].path == path)
            {
                mTutoIndex = static_cast<std::uint8_t>(i);
                break;
            }
    }

    if (mRootNode != nullptr)
    {
        int n = 0;
        for (Node* screen = mRootNode->first_node("screen"); screen != nullptr;
             screen = screen->next_sibling("screen"), ++n)
        {
            try
            {
                mSteps.emplace_back(n, screen, mZoneSelection);
            }
            catch (const std::exception& error)
            {
                LogGui(CLog::kError, "LoadTutoFromPath", "Failed to load tutorial", path, " : ", error.what());
            }
        }
    }
    mTutoLoaded = true;
    mCurrentStep = mSteps.begin();
    ShowZonesOf(CurrentStep());
    RefreshHighlights();
    NotifyObservers();
}

// ---------------------------------------------------------------- step edits

namespace
{
/** The first node of a step in the document: its screen, or the "set"
    elements directly before it, which prepare that screen. */
Node* FirstOfStep(Node* screen)
{
    Node* first = screen;
    for (Node* before = screen->previous_sibling(); before != nullptr; before = before->previous_sibling())
    {
        if (before->type() != rapidxml::node_element)
            continue;
        if (std::string_view(before->name(), before->name_size()) != "set")
            break;
        first = before;
    }
    return first;
}

/** Moves the step of the screen (its "set" elements with it) before the step
    of the other screen, so that the document keeps the order of the list. */
void MoveStepBefore(Node* root, Node* screen, Node* other)
{
    if (root == nullptr || screen == nullptr || other == nullptr || screen->parent() != root || other->parent() != root)
        return;
    Node* target = FirstOfStep(other);
    std::vector<Node*> block;
    for (Node* node = FirstOfStep(screen); node != screen; node = node->next_sibling())
        block.push_back(node);
    block.push_back(screen);
    for (Node* node : block)
    {
        root->remove_node(node);
        root->insert_node(target, node);
    }
}
} // namespace

void TutoEditorController::AddNewStep()
{
    if (!mTutoLoaded || mRootNode == nullptr)
        return;
    auto position = mCurrentStep == mSteps.end() ? mSteps.begin() : std::next(mCurrentStep);
    Node* screen = mDocument->allocate_node(rapidxml::node_element, "screen");
    screen->append_attribute(mDocument->allocate_attribute("cond", "next"));
    screen->append_attribute(mDocument->allocate_attribute("components", ""));
    screen->append_attribute(mDocument->allocate_attribute("title", "No Title"));

    StepController step;
    step.id = static_cast<int>(mSteps.size());
    step.title = "No Title";
    step.screenNode = screen;
    step.zoneSelection = mZoneSelection;
    if (StepController* current = CurrentStep(); current != nullptr && mZoneSelection != nullptr)
        current->zones = mZoneSelection->mZones;
    mCurrentStep = mSteps.insert(position, std::move(step));

    const auto following = std::next(mCurrentStep);
    if (following != mSteps.end() && following->screenNode->parent() == mRootNode)
        mRootNode->insert_node(FirstOfStep(following->screenNode), screen);
    else
        mRootNode->append_node(screen);
    ShowZonesOf(CurrentStep());
    NotifyObservers();
    RefreshHighlights();
}

void TutoEditorController::MoveCurrentStepUp()
{
    if (mSteps.empty() || mCurrentStep == mSteps.end() || mCurrentStep == mSteps.begin())
        return;
    const auto previous = std::prev(mCurrentStep);
    MoveStepBefore(mRootNode, mCurrentStep->screenNode, previous->screenNode);
    mSteps.splice(previous, mSteps, mCurrentStep);
    NotifyObservers();
    RefreshHighlights();
}

void TutoEditorController::MoveCurrentStepDown()
{
    if (mCurrentStep == mSteps.end() || std::next(mCurrentStep) == mSteps.end())
        return;
    const auto following = std::next(mCurrentStep);
    MoveStepBefore(mRootNode, following->screenNode, mCurrentStep->screenNode);
    mSteps.splice(std::next(following), mSteps, mCurrentStep);
    NotifyObservers();
    RefreshHighlights();
}

void TutoEditorController::SelectStep(int stepId)
{
    const auto found =
        std::find_if(mSteps.begin(), mSteps.end(), [stepId](const StepController& step) { return step.id == stepId; });
    if (found == mSteps.end())
        return;
    if (StepController* current = CurrentStep(); current != nullptr && mZoneSelection != nullptr)
        current->zones = mZoneSelection->mZones;
    mCurrentStep = found;
    ShowZonesOf(CurrentStep());
    RefreshHighlights();
    NotifyObservers();
}

void TutoEditorController::DeleteStep(int stepId)
{
    const auto found =
        std::find_if(mSteps.begin(), mSteps.end(), [stepId](const StepController& step) { return step.id == stepId; });
    if (found == mSteps.end())
        return;
    // The "set" elements that prepare the screen go with it: left behind they
    // would prepare the next one.
    if (mRootNode != nullptr && found->screenNode != nullptr && found->screenNode->parent() == mRootNode)
        for (Node *node = FirstOfStep(found->screenNode), *end = found->screenNode->next_sibling(); node != end;)
        {
            Node* next = node->next_sibling();
            mRootNode->remove_node(node);
            node = next;
        }
    if (found == mCurrentStep)
        mCurrentStep = found == mSteps.begin() ? std::next(found) : std::prev(found);
    mSteps.erase(found);
    NotifyObservers();
    RefreshHighlights();
    ShowZonesOf(CurrentStep());
}

void TutoEditorController::DeleteSubstep(int index)
{
    if (mTutoLoaded)
        if (StepController* step = CurrentStep();
            step != nullptr && index >= 0 && static_cast<std::size_t>(index) < step->bodies.size())
            step->bodies.erase(step->bodies.begin() + index);
    NotifyObservers();
    RefreshHighlights();
}

int TutoEditorController::CurrentStepNumber() const
{
    return 1 + static_cast<int>(std::distance(mSteps.begin(), Steps::const_iterator(mCurrentStep)));
}

bool TutoEditorController::SetCurrentStepTitle(const std::string& title)
{
    StepController* step = CurrentStep();
    if (!mTutoLoaded || step == nullptr || !HasOnlyNameCharacters(title))
        return false;
    step->title = title;
    if (step->screenNode != nullptr)
        if (Attribute* attribute = step->screenNode->first_attribute("title"))
            attribute->value(mDocument->allocate_string(title.c_str(), title.size() + 1), title.size());
    return true;
}

void TutoEditorController::SetCurrentStepPreset(const std::string& presetFile)
{
    namespace fs = boost::filesystem;
    StepController* step = CurrentStep();
    if (!mTutoLoaded || step == nullptr)
        return;
    const std::string name = fs::path(mTutoPath).stem().string() + "_Step" + std::to_string(CurrentStepNumber());
    fs::create_directories(mTutorialsFolder);
    // Copied beside the target and renamed over it: the old preset stays whole
    // until the new one is complete, also when the two folders lie on
    // different file systems.
    std::ifstream source(presetFile, std::ios::binary);
    std::ostringstream content;
    content << source.rdbuf();
    if (!source.is_open())
        throw fs::filesystem_error("cannot read the saved state", presetFile,
                                   boost::system::errc::make_error_code(boost::system::errc::io_error));
    WriteFileReplacing(mTutorialsFolder + "/" + name, content.str());
    boost::system::error_code ignored;
    fs::remove(presetFile, ignored);
    step->preset = mTutorialsSubPath + "/" + name;
    if (step->screenNode == nullptr)
        return;
    char* value = mDocument->allocate_string(step->preset.c_str(), step->preset.size() + 1);
    if (Attribute* attribute = step->screenNode->first_attribute("preset"))
        attribute->value(value, step->preset.size());
    else
        step->screenNode->append_attribute(mDocument->allocate_attribute("preset", value, 0, step->preset.size()));
}

std::string TutoEditorController::WritablePath() const
{
    if (mTutoAction == nullptr)
        return mTutoPath;
    const TutorialAction::Folders& folders = mTutoAction->GetFolders();
    std::string installed = folders.installed;
    while (!installed.empty() && installed.back() == '/')
        installed.pop_back();
    if (installed.empty() || folders.user.empty() || mTutoPath.compare(0, installed.size() + 1, installed + "/") != 0)
        return mTutoPath;
    return folders.user + mTutoPath.substr(installed.size());
}

// ---------------------------------------------------------------- recording

bool TutoEditorController::IsAlive(const ui::SmartComponent* component) const
{
    return component != nullptr && std::find(mHighlighted.begin(), mHighlighted.end(), component) != mHighlighted.end();
}

void TutoEditorController::SetHighlight(ui::SmartComponent* component, bool on)
{
    if (component == nullptr)
        return;
    component->SetHighlighted(on);
    component->repaint();
}

void TutoEditorController::RefreshHighlights()
{
    mHighlighted.clear();
    mSignalEntries.clear();
    const StepController* step = CurrentStep();
    if (step == nullptr)
        return;
    for (const auto* names : {&step->components, &step->listeners})
        for (const std::string& name : *names)
            if (ui::SmartComponent* component = FindBuilt(mShared, name); component != nullptr && !IsAlive(component))
                mHighlighted.push_back(component);
    int row = 0;
    for (const auto& [name, slot] : step->signals)
    {
        if (row >= kSignalRows)
            break;
        if (ui::SmartComponent* component = FindBuilt(mShared, name))
            mSignalEntries[row++] = std::make_unique<SignalEntry>(SignalEntry{name, slot, component});
    }
}

void TutoEditorController::ApplyClickModeHighlights()
{
    const auto highlightSet = [this](bool on) {
        for (ui::SmartComponent* component : mHighlighted)
            SetHighlight(component, on);
    };
    const auto signalSet = [this](int onlyRow) {
        for (auto& [row, entry] : mSignalEntries)
            SetHighlight(entry->component, row == onlyRow);
    };
    const auto showZones = [this](bool on) {
        if (mZoneSelection != nullptr)
            mZoneSelection->setVisible(on);
    };
    switch (mClickMode)
    {
    case None:
        highlightSet(false);
        signalSet(-1);
        showZones(false);
        break;
    case Components:
        highlightSet(true);
        signalSet(-1);
        showZones(false);
        break;
    case Zones:
        showZones(true);
        highlightSet(false);
        signalSet(-1);
        break;
    case Signals:
        signalSet(mSignalRow);
        highlightSet(false);
        showZones(false);
        break;
    default:
        break;
    }
}

void TutoEditorController::OnClick(ui::SmartComponent* component)
{
    StepController* step = CurrentStep();
    if (!mTutoLoaded || component == nullptr || step == nullptr)
        return;
    const std::string name = component->GetName();
    if (mClickMode == Components)
    {
        const auto found = std::find(mHighlighted.begin(), mHighlighted.end(), component);
        if (found == mHighlighted.end())
        {
            SetHighlight(component, true);
            const auto has = [&name](const std::vector<std::string>& names) {
                return std::find(names.begin(), names.end(), name) != names.end();
            };
            if (!has(step->components) && !has(step->listeners))
                step->components.push_back(name);
            mHighlighted.push_back(component);
        }
        else
        {
            SetHighlight(component, false);
            for (auto* names : {&step->components, &step->listeners})
                if (const auto at = std::find(names->begin(), names->end(), name); at != names->end())
                    names->erase(at);
            mHighlighted.erase(found);
        }
    }
    else if (mClickMode == Signals)
    {
        if (dynamic_cast<Button*>(component) == nullptr)
            return;
        const auto row = mSignalEntries.find(mSignalRow);
        bool done = false;
        if (row != mSignalEntries.end() && row->second->component != nullptr)
        {
            SetHighlight(row->second->component, false);
            if (row->second->component == component)
            {
                const std::string removed = row->second->name;
                mSignalEntries.erase(row);
                RemoveSignal(removed);
                done = true;
            }
        }
        if (!done)
            done = std::any_of(mSignalEntries.begin(), mSignalEntries.end(),
                               [component](const auto& entry) { return entry.second->component == component; });
        if (!done)
        {
            mSignalEntries[mSignalRow] = std::make_unique<SignalEntry>(SignalEntry{name, 1, component});
            SetSignalSlot(name, 1);
        }
    }
    else
        return;
    ApplyClickModeHighlights();
    NotifyObservers();
}

void TutoEditorController::OnComponentDeleted(ui::SmartComponent* component)
{
    ui::ISmartComponentListener::OnComponentDeleted(component);
    if (component == nullptr)
        return;
    if (component == mZoneSelection)
        mZoneSelection = nullptr;
    for (auto it = mSignalEntries.begin(); it != mSignalEntries.end();)
        it = it->second->component == component ? mSignalEntries.erase(it) : std::next(it);
    mHighlighted.erase(std::remove(mHighlighted.begin(), mHighlighted.end(), component), mHighlighted.end());
    for (auto** known : {&mRoot, &mToolbarContainer, &mMainViewport, &mBottomToolbar})
        if (*known == component)
            *known = nullptr;
    for (StepController& step : mSteps)
        if (step.zoneSelection == component)
            step.zoneSelection = nullptr;
}

void TutoEditorController::SetSignalSlot(const std::string& name, int slot)
{
    for (auto& [row, entry] : mSignalEntries)
        if (entry->name == name)
            entry->slot = slot;
    if (StepController* step = CurrentStep(); mTutoLoaded && step != nullptr)
        step->signals[name] = slot;
}

void TutoEditorController::RemoveSignal(const std::string& name)
{
    if (StepController* step = CurrentStep(); mTutoLoaded && step != nullptr)
        step->signals.erase(name);
}

ui::SmartComponent* TutoEditorController::GetSignalComponent(int row) const
{
    const auto found = mSignalEntries.find(row);
    return found != mSignalEntries.end() ? found->second->component : nullptr;
}

void TutoEditorController::SetSharedContext(ui::SShared& shared)
{
    mRoot = shared.mRootComponent;
    mToolbarContainer = FindBuilt(&shared, "Toolbar_Container");
    mMainViewport = FindBuilt(&shared, "Main Viewport");
    mBottomToolbar = FindBuilt(&shared, "Toolbar_bottom_BG");
}

void TutoEditorController::SaveAndReplay()
{
    if (!mTutoLoaded)
        return;
    WriteTutoFile();
    if (mTutoAction == nullptr || mShared == nullptr)
        return;
    mTutoAction->ReloadTutorials(*mShared);
    // The written file may sit elsewhere in the new list (a user copy of an
    // installed tour, a new tour): it is found again by its path.
    const auto& tutorials = mTutoAction->GetTutorials();
    for (std::size_t i = 0; i < tutorials.size() && i < kNoTutorial; ++i)
        if (tutorials[i].path == mTutoPath)
            mTutoIndex = static_cast<std::uint8_t>(i);
    mTutoAction->CloseTuto();
    mTutoAction->LoadTuto(mTutoIndex);
}
} // namespace Quilvane::JuceQuilvaneLib::TutoEditor

namespace Quilvane::JuceQuilvaneLib::TutoEditor
{
std::string TutoEditorController::CreateTutorial(const std::string& name, bool duplicate)
{
    if (name.empty() || !HasOnlyNameCharacters(name))
        throw std::runtime_error(kWrongNameCharacter);
    if (mTutoAction == nullptr || mTutoAction->GetFolders().user.empty())
        throw std::runtime_error("No tutorials folder to write into");
    const std::string folder = mTutoAction->GetFolders().user;
    const std::string path = folder + "/" + name + ".xml";
    boost::system::error_code missing;
    const auto names = mTutoAction->GetTutorialNames();
    if (boost::filesystem::exists(path, missing) || std::find(names.begin(), names.end(), name) != names.end())
        throw std::runtime_error(kNameExists);
    std::string text = kTutorialTemplate;
    // The tour being edited is saved before another one takes its place in the editor (and
    // before it is copied): its unsaved edits are kept.
    if (mTutoLoaded)
        WriteTutoFile();
    if (duplicate && mTutoLoaded)
    {
        text = stlutils::ReadFile(mTutoPath);
        if (text.empty())
            throw std::runtime_error("The edited tutorial could not be read: " + mTutoPath);
    }
    boost::filesystem::create_directories(folder);
    WriteFileReplacing(path, text);
    if (mShared != nullptr)
        mTutoAction->ReloadTutorials(*mShared);
    LoadTutoFile(path);
    return path;
}

void TutoEditorController::DeleteTutorial()
{
    // The installed tutorials are read-only: only the user's file goes (an
    // installed tutorial edited but never saved has none).
    const std::string path = WritablePath();
    boost::system::error_code missing;
    if (!path.empty() && boost::filesystem::exists(path, missing))
        boost::filesystem::remove(path);
    ForgetTutorial();
    mTutoPath.clear();
    mTutoIndex = 0;
    ShowZonesOf(nullptr);
    NotifyObservers();
}

std::string TutoEditorController::ExportTutorial(const std::string& folder)
{
    boost::system::error_code missing;
    if (!mTutoLoaded || mTutoPath.empty() || !boost::filesystem::is_regular_file(mTutoPath, missing))
        throw std::runtime_error("No tutorial is loaded to export");
    WriteTutoFile();
    std::string name = boost::filesystem::path(mTutoPath).stem().string();
    if (mTutoAction != nullptr)
        for (const TutorialAction::Tutorial& tutorial : mTutoAction->GetTutorials())
            if (tutorial.path == mTutoPath)
                name = boost::filesystem::path(tutorial.name).filename().string();
    const std::string target = folder + "/" + name + ".xml";
    boost::filesystem::copy_file(mTutoPath, target, boost::filesystem::copy_options::overwrite_existing);
    return target;
}
} // namespace Quilvane::JuceQuilvaneLib::TutoEditor
