#include "actions/LocalPresetManager.h"

#include "DeclarativeUI/ActionFactory.h"
#include "DeclarativeUI/BuilderServices.h"
#include "DeclarativeUI/IUndoSystem.h"
#include "DeclarativeUI/SmartComponent.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "NumberText.h"
#include "Preset/ISamplesManager.h"
#include "Utils/SShared.h"
#include "Utils/TextSplit.h"
#include "Utils/XMLUtils.h"

#include "CException.h"
#include "CLog.h"
#include "Resources.h"
#include "XMLUtils.h"
#include "xml_tools.h"

#include <juce_core/juce_core.h>

#include <boost/filesystem.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace Quilvane::JuceQuilvaneLib
{
namespace ui = DeclarativeUI;
namespace fs = boost::filesystem;

const char* const LocalPresetManager::ErrorMessages[kErrorCount] = {
    "No error.",
    "Could not load/save parameters.",
    "File not found.",
    "Could not open file.",
    "Corrupted file.",
    "Could not read file.",
    "Preset already existing. Please choose another name.",
    "Could not create file.",
    "Invalid file name.",
    "Could not write in file.",
    "Removing factory presets is not allowed."};

namespace
{
const char* const kManagerCategory = "Local Preset Manager";
constexpr std::size_t kMaxSamplePathBytes = 256;

void LogError(const char* function, const std::string& message)
{
    CLog::LogParts(kManagerCategory, CLog::kError, __FILE__, ":", __LINE__, " [", function, "] ", message);
}

using TextPieces::SixDecimals;

/** True when `path`, made absolute and normalised, lies inside `folder`. */
bool IsInside(const fs::path& path, const fs::path& folder)
{
    // Normalised, without the trailing "." that a final separator leaves.
    const auto clean = [](const fs::path& p, boost::system::error_code& error) {
        fs::path normal = fs::weakly_canonical(p, error).lexically_normal();
        while (!normal.empty() && (normal.filename() == "." || normal.filename().empty()))
            normal = normal.parent_path();
        return normal;
    };
    boost::system::error_code error;
    const fs::path inner = clean(path, error);
    if (error)
        return false;
    const fs::path outer = clean(folder, error);
    if (error)
        return false;
    auto a = outer.begin();
    auto b = inner.begin();
    for (; a != outer.end(); ++a, ++b)
        if (b == inner.end() || *a != *b)
            return false;
    return b != inner.end();
}

/** A preset name stays one file name: no folder parts, no "." or "..", no separators. */
bool IsPlainFileName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\\') == std::string::npos && name.find('\0') == std::string::npos;
}

std::string AttributeOrEmpty(const rapidxml::xml_node<>* node, const char* name)
{
    const auto* attribute = node->first_attribute(name);
    return attribute != nullptr ? std::string(attribute->value(), attribute->value_size()) : std::string();
}
} // namespace

LocalPresetManager::LocalPresetManager(const std::string& name, ui::IParameterControllerGenerator* generator,
                                       const std::vector<unsigned>& paramIds, ui::IUIPresetManager* presetManager)
    : IViewControlled(generator, paramIds, nullptr, 0), ISmartComponentListener(name), mPresetManager(presetManager),
      mAlive(std::make_shared<LocalPresetManager*>(this))
{
    RegisterSignal("LocalPresetLoading", ui::e_void_int, &mLoadingSignal);
    std::weak_ptr<LocalPresetManager*> alive = mAlive;
    RegisterSlot("LoadPrevious", ui::e_void_void, ui::SlotFunction<void()>([alive] {
                     if (const auto self = alive.lock())
                     {
                         LocalPresetManager& m = **self;
                         const std::size_t total = m.Total();
                         m.LoadPreset(m.mLastPresetIndex == 0 ? total - 1 : m.mLastPresetIndex - 1, m.mLastBlockIndex);
                     }
                 }));
    RegisterSlot("LoadNext", ui::e_void_void, ui::SlotFunction<void()>([alive] {
                     if (const auto self = alive.lock())
                     {
                         LocalPresetManager& m = **self;
                         if (m.Total() >= 1)
                             m.LoadPreset((m.mLastPresetIndex + 1) % m.Total(), m.mLastBlockIndex);
                     }
                 }));
    RegisterSlot("LoadIdx", ui::e_void_int, ui::SlotFunction<void(int)>([alive](int index) {
                     if (const auto self = alive.lock())
                     {
                         LocalPresetManager& m = **self;
                         if (index >= 0 && static_cast<std::size_t>(index) < m.Total())
                             m.LoadPreset(static_cast<std::size_t>(index), m.mLastBlockIndex);
                     }
                 }));
}

LocalPresetManager::~LocalPresetManager() = default;

// ---------------------------------------------------------------- creation

ui::ISmartComponentListener* LocalPresetManager::Create(const Node* element, const std::string& name,
                                                        ui::IUIPresetManager* presetManager, ui::SShared& shared)
{
    std::vector<Block> blocks;
    std::vector<int> nameParams;
    std::vector<unsigned> ids;
    const auto resolve = [&](const std::string& parameter) {
        bool found = false;
        const unsigned id = shared.mParamIdResolver ? shared.mParamIdResolver(name, parameter, found) : 0u;
        if (!found)
            QUILVANE_THROW(name + ": parameter " + parameter + " not found");
        return id;
    };
    std::function<void(Block&, ui::SmartComponent*)> recursive = [&](Block& block, ui::SmartComponent* component) {
        if (auto* view = dynamic_cast<ui::IViewControlled*>(component))
        {
            block.push_back({view, -1});
            for (std::size_t k = 0; k < view->GetParamCount(); ++k)
                ids.push_back(view->GetParamIdFromIdx(k));
        }
        for (const auto& child : component->GetChildEntries())
            if (auto* smart = dynamic_cast<ui::SmartComponent*>(child.mComponent))
                recursive(block, smart);
    };
    auto* mutableElement = const_cast<Node*>(element);
    ui::UIBuilderUtils::ExpandArrayNodes(
        mutableElement, shared, "controlled-block",
        [&](rapidxml::xml_node<>* blockNode) {
            blocks.emplace_back();
            const std::string nameParam =
                XMLUtils::GetExpandedAttribute(blockNode, "preset-name-param", shared, "", nullptr);
            if (!nameParam.empty())
            {
                const unsigned id = resolve(nameParam);
                ids.push_back(id);
                nameParams.push_back(static_cast<int>(id));
            }
            else
                nameParams.push_back(-1);
            ui::UIBuilderUtils::ExpandArrayNodes(
                blockNode, shared, "controlled",
                [&](rapidxml::xml_node<>* controlled) {
                    const std::string target = XMLUtils::GetExpandedAttribute(controlled, "name", shared, "", nullptr);
                    const std::string param = XMLUtils::GetExpandedAttribute(controlled, "param", shared, "", nullptr);
                    if (!target.empty() && !param.empty())
                        QUILVANE_THROW(name + ": controlled can't have both 'name' and 'param' attribute.");
                    if (target.empty() && param.empty())
                        QUILVANE_THROW(name + ": controlled requires either 'name' or 'param' attribute.");
                    Block& block = blocks.back();
                    if (!param.empty())
                    {
                        const unsigned id = resolve(param);
                        ids.push_back(id);
                        block.push_back({nullptr, static_cast<int>(id)});
                        return;
                    }
                    ui::IViewControlled* view = nullptr;
                    if (const auto found = shared.mComponents.find(target); found != shared.mComponents.end())
                    {
                        if (XMLUtils::GetBoolAttribute("recursive", controlled, nullptr, shared, false))
                        {
                            recursive(block, found->second);
                            return;
                        }
                        view = dynamic_cast<ui::IViewControlled*>(found->second);
                    }
                    else if (const auto action = shared.mActions.find(target); action != shared.mActions.end())
                        view = dynamic_cast<ui::IViewControlled*>(action->second);
                    if (view == nullptr)
                        return;
                    block.push_back({view, -1});
                    for (std::size_t k = 0; k < view->GetParamCount(); ++k)
                        ids.push_back(view->GetParamIdFromIdx(k));
                },
                0);
        },
        0);

    auto manager = std::make_unique<LocalPresetManager>(name, shared.mParamGenerator, ids, presetManager);
    manager->mBlocks = std::move(blocks);
    manager->mPresetNameParamIds = std::move(nameParams);
    manager->mCurrentPresetNames.assign(manager->mBlocks.size(), std::string());

    const auto* extension = element->first_attribute("extension");
    XMLUtils::RequireAttribute(extension, __FILE__, __LINE__, "extension", name);
    manager->mExtension = shared.Substitute(extension->value());
    const auto* sharedAttribute = element->first_attribute("path_shared");
    const bool pathShared = sharedAttribute != nullptr &&
                            xml_tools::ParseBool(sharedAttribute->value(), "localpresetmanager", "path_shared");
    const auto* pathAttribute = element->first_attribute("path");
    XMLUtils::RequireAttribute(pathAttribute, __FILE__, __LINE__, "path", name);
    const std::string path = shared.Substitute(pathAttribute->value());
    if (path.empty())
        QUILVANE_THROW("Local Preset Manager : The preset path is empty.");
    // Presets are written, so they live in the user's data folder, never in
    // the installed bundle.
    Resources& resources = *Resources::GetInstance();
    const fs::path base =
        pathShared ? fs::path(resources.GetSharedFolder()) : fs::path(resources.GetProgramDataFolder()) / "resources";
    // An absolute path names the folder itself.
    manager->mRootFolder = (fs::path(path).is_absolute() ? fs::path(path) : base / path).lexically_normal().string();
    boost::system::error_code error;
    fs::create_directories(manager->mRootFolder, error);
    fs::create_directory(fs::path(manager->mRootFolder) / "Factory", error);
    fs::create_directory(fs::path(manager->mRootFolder) / "User", error);
    manager->RefreshPresetList();

    const auto flag = [&](const char* attribute) {
        const auto* found = element->first_attribute(attribute);
        return found != nullptr && xml_tools::ParseBoolWithConstants(found->value(), "localpresetmanager", attribute,
                                                                     shared.mNumericConstants);
    };
    manager->mShowSubfolders = flag("show-subfolders");
    manager->mSaveOnlyShownTargets = flag("save-only-shown-targets");
    manager->mSaveAllTargets = flag("save-all-targets");
    manager->mHistoryDescription = XMLUtils::GetExpandedAttribute(element, "history-description", shared, "", nullptr);
    manager->mReverseUndo = flag("reverse-undo");
    manager->mVerboseSave = flag("verbose-save");

    for (const auto* handler = element->first_attribute("handler"); handler != nullptr;
         handler = handler->next_attribute("handler"))
    {
        const std::string text = shared.Substitute(handler->value());
        if (text.empty())
            continue;
        std::vector<std::string> tokens;
        std::size_t begin = 0;
        for (;;)
        {
            const std::size_t comma = text.find(',', begin);
            tokens.push_back(text.substr(begin, comma == std::string::npos ? std::string::npos : comma - begin));
            if (comma == std::string::npos || comma + 1 == text.size())
                break;
            begin = comma + 1;
        }
        for (const std::string& token : tokens)
        {
            ui::SmartComponent* component = ui::GetRequiredComponent(shared, token, kManagerCategory, "");
            auto* gui = dynamic_cast<GuiHandler*>(component);
            if (gui == nullptr)
                QUILVANE_THROW(std::string("[") + kManagerCategory + "] " + "Mandatory component " + token +
                               " has wrong type." + " " + "Must be a GuiHandler.");
            manager->mHandlers.push_back(gui);
            gui->mManager = manager.get();
        }
    }
    if (const auto* prioritary = element->first_attribute("prioritary-param"))
        manager->mPrioritaryParamIndex = std::atoi(prioritary->value());
    if (const auto* samples = static_cast<ISamplesManager*>(shared.mSamplesManager))
        manager->mSamplesPathPrefix = samples->GetSamplesFolder();
    return manager.release();
}

// ---------------------------------------------------------------- lists

void LocalPresetManager::AddPresetFilesOfFolder(const std::string& folder, std::vector<std::string>& list,
                                                const std::string& prefix)
{
    boost::system::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
    {
        if (!fs::is_regular_file(it->status()))
            continue;
        const fs::path file = it->path().filename();
        if (file.extension().string() != "." + mExtension)
            continue;
        const std::string stem = file.stem().string();
        list.push_back(prefix.empty() ? stem : prefix + "/" + stem);
    }
}

void LocalPresetManager::RefreshPresetList()
{
    mFactoryPresets.clear();
    mUserPresets.clear();
    const auto scan = [this](const fs::path& folder, std::vector<std::string>& list, bool defaultFirst) {
        AddPresetFilesOfFolder(folder.string(), list, "");
        std::sort(list.begin(), list.end());
        if (defaultFirst)
            if (const auto found = std::find(list.begin(), list.end(), "Default"); found != list.end())
                std::rotate(list.begin(), found, found + 1);
        if (!mShowSubfolders)
            return;
        const std::size_t first = list.size();
        boost::system::error_code error;
        for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
            if (fs::is_directory(it->status()))
                AddPresetFilesOfFolder(it->path().string(), list, it->path().filename().string());
        std::sort(list.begin() + static_cast<std::ptrdiff_t>(first), list.end());
    };
    const fs::path factory = fs::path(mRootFolder) / "Factory";
    if (!fs::exists(factory))
        return;
    scan(factory, mFactoryPresets, true);
    const fs::path user = fs::path(mRootFolder) / "User";
    if (fs::exists(user))
        scan(user, mUserPresets, false);
}

std::string LocalPresetManager::GetPresetNameFromIdx(std::size_t index)
{
    if (index >= Total())
    {
        Fail(kFileNotFound, "GetPresetNameFromIdx", "Preset idx out of bounds.");
        return {};
    }
    const std::string& entry =
        index < mFactoryPresets.size() ? mFactoryPresets[index] : mUserPresets[index - mFactoryPresets.size()];
    if (mShowSubfolders)
        if (const std::size_t slash = entry.find('/'); slash != std::string::npos)
            return entry.substr(slash + 1);
    return entry;
}

std::string LocalPresetManager::GetPresetPathFromIdx(std::size_t index)
{
    if (index >= Total())
    {
        Fail(kFileNotFound, "GetPresetPathFromIdx", "Preset idx out of bounds.");
        return {};
    }
    const bool factory = index < mFactoryPresets.size();
    const std::string& entry = factory ? mFactoryPresets[index] : mUserPresets[index - mFactoryPresets.size()];
    const fs::path path = fs::path(mRootFolder) / (factory ? "Factory" : "User") / (entry + "." + mExtension);
    if (!fs::is_regular_file(path))
    {
        mLastError = kCorrupted;
        return {};
    }
    return path.string();
}

std::string LocalPresetManager::GetCurrentPresetName(std::size_t block) const
{
    return block < mCurrentPresetNames.size() ? mCurrentPresetNames[block] : std::string();
}

void LocalPresetManager::SetCurrentPresetName(std::size_t block, const std::string& name)
{
    if (block >= mBlocks.size())
        return;
    mCurrentPresetNames[block] = name;
    if (mPresetNameParamIds[block] < 0)
        return;
    if (ui::IParameterController* controller =
            GetParamControllerById(static_cast<unsigned>(mPresetNameParamIds[block])))
    {
        std::string bytes = name;
        bytes.resize(static_cast<std::size_t>(std::max(0, controller->GetDataSize())), '\0');
        controller->SetData(bytes, false);
    }
}

void LocalPresetManager::UpdateViewFromModel(int index)
{
    const unsigned id = GetParamIdFromIdx(static_cast<std::size_t>(index));
    if (id == kInvalidParamId || mHandlers.empty())
        return;
    for (std::size_t block = 0; block < mPresetNameParamIds.size(); ++block)
    {
        if (mPresetNameParamIds[block] != static_cast<int>(id))
            continue;
        const ui::IParameterController* controller = GetParamController(static_cast<std::size_t>(index));
        std::string name = controller != nullptr ? controller->GetDataAsString() : std::string();
        name = name.substr(0, name.find('\0'));
        mCurrentPresetNames[block] = name;
        for (GuiHandler* handler : mHandlers)
            handler->OnPresetNameChanged(block, name);
        return;
    }
}

// ---------------------------------------------------------------- parameters

bool LocalPresetManager::InitParamIdsFromTarget(std::size_t block)
{
    if (block >= mBlocks.size())
    {
        Fail(kParamsError, "InitParamIdsFromTarget", "Trying to set param ids from an out of bounds target");
        return false;
    }
    mParamEntries.clear();
    for (std::size_t b = 0; b < mBlocks.size(); ++b)
        if (mSaveAllTargets || b == block)
            for (const ControlledTarget& target : mBlocks[b])
                CollectTargetParamIds(target);
    mParamEntries.erase(std::remove_if(mParamEntries.begin(), mParamEntries.end(),
                                       [this](const ParamEntry& entry) {
                                           const ui::IParameterController* controller =
                                               GetParamControllerById(static_cast<unsigned>(entry.mParamId));
                                           return controller == nullptr ||
                                                  (!controller->IsStored() && !controller->IsAudioSamplePath()) ||
                                                  controller->GetParamId() != static_cast<unsigned>(entry.mParamId);
                                       }),
                        mParamEntries.end());
    return true;
}

void LocalPresetManager::CollectTargetParamIds(const ControlledTarget& target)
{
    if (target.mComponent == nullptr)
    {
        mParamEntries.push_back({target.mParamId, true});
        return;
    }
    bool shown = true;
    if (mSaveOnlyShownTargets)
        if (const auto* component = dynamic_cast<const juce::Component*>(target.mComponent))
            shown = component->isShowing();
    for (std::size_t k = 0; k < target.mComponent->GetParamCount(); ++k)
    {
        const ParamEntry entry{static_cast<int>(target.mComponent->GetParamIdFromIdx(k)), shown};
        if (static_cast<int>(k) == mPrioritaryParamIndex)
            mParamEntries.insert(mParamEntries.begin(), entry);
        else
            mParamEntries.push_back(entry);
    }
}

std::string LocalPresetManager::ValueText(const ui::IParameterController& controller) const
{
    if (controller.IsAudioSamplePath())
    {
        const std::string path = controller.GetDataAsString().substr(0, controller.GetDataAsString().find('\0'));
        // Only a path inside the samples folder is kept ("<folder>/../x" is not).
        if (mSamplesPathPrefix.empty() || path.rfind(mSamplesPathPrefix, 0) != 0 ||
            !IsInside(fs::path(path), fs::path(mSamplesPathPrefix)))
            return {};
        return path.substr(mSamplesPathPrefix.size());
    }
    if (controller.HoldsData())
    {
        const std::string bytes = controller.GetDataAsString();
        return juce::Base64::toBase64(bytes.data(), bytes.size()).toStdString();
    }
    return SixDecimals(controller.GetNormalizedValue());
}

std::string LocalPresetManager::SamplePathFromStored(const std::string& stored) const
{
    std::string relative = stored;
    std::replace(relative.begin(), relative.end(), '\\', '/');
    if (relative.empty() || mSamplesPathPrefix.empty())
        return {};
    const std::string joined = mSamplesPathPrefix + relative;
    // A stored path that climbs out of the samples folder is refused.
    if (!IsInside(fs::path(joined), fs::path(mSamplesPathPrefix)))
        return {};
    return joined.substr(0, kMaxSamplePathBytes);
}

void LocalPresetManager::LoadValue(ui::IParameterController& controller, const std::string& value, std::size_t position)
{
    if (controller.IsAudioSamplePath())
    {
        const std::string path = SamplePathFromStored(value);
        if (!value.empty() && path.empty())
            LogError("LoadPreset", "Sample path outside the samples folder refused for param index " +
                                       std::to_string(position) + " - name " + controller.GetName());
        controller.SetData(path, true);
        return;
    }
    if (controller.HoldsData())
    {
        juce::MemoryOutputStream decoded;
        if (!juce::Base64::convertFromBase64(decoded, juce::String(value)))
            LogError("LoadPreset", "Error while reading preset (bad data for param index " + std::to_string(position) +
                                       " - name " + controller.GetName() + ")");
        std::string bytes(static_cast<const char*>(decoded.getData()), decoded.getDataSize());
        bytes.resize(static_cast<std::size_t>(std::max(0, controller.GetDataSize())), '\0');
        controller.SetData(bytes, true);
        return;
    }
    controller.SetNormalizedValue(Quilvane::ParseFloat(value.c_str(), nullptr));
}

// ---------------------------------------------------------------- files

void LocalPresetManager::Fail(int error, const char* function, const std::string& message)
{
    LogError(function, message);
    mLastError = error;
}

LocalPresetManager::Node* LocalPresetManager::OpenPreset(const std::string& path, rapidxml::xml_document<>& document,
                                                         std::string& buffer)
{
    if (path.empty())
    {
        LogError("OpenPreset", "OpenPreset : specified path is empty.");
        return nullptr;
    }
    Node* root = nullptr;
    if (xml_tools::ReadXmlFile(path, document, buffer, false))
        root = document.first_node("rootnode");
    if (root == nullptr)
        Fail(kCouldNotOpen, "OpenPreset", "Error on opening XML file (" + path + ")");
    return root;
}

bool LocalPresetManager::IsPresetValid(const Node* root)
{
    const Node* size = root->first_node("size");
    if (size == nullptr)
    {
        Fail(kCorrupted, "IsPresetValid", "Invalid preset : no size node found.");
        return false;
    }
    const auto* count = size->first_attribute("nb-params");
    if (count == nullptr)
    {
        Fail(kCorrupted, "IsPresetValid", "Invalid preset : invalid size node format.");
        return false;
    }
    int params = 0;
    for (const Node* param = root->first_node("param"); param != nullptr; param = param->next_sibling("param"))
        ++params;
    if (params != std::atoi(count->value()))
    {
        Fail(kCorrupted, "IsPresetValid",
             "Invalid preset : inconsistent nb of param between size node and param nodes.");
        return false;
    }
    return true;
}

bool LocalPresetManager::IsFactory(const Node* root) const
{
    const Node* protection = root->first_node("protection");
    if (protection == nullptr || protection->first_attribute("flag") == nullptr)
        return false;
    const std::string flag = AttributeOrEmpty(protection, "flag");
    if (flag == "Factory")
        return true;
    if (flag != "User")
        LogError("IsFactory", "Unkonwn protection flag. Set to User by default");
    return false;
}

bool LocalPresetManager::LoadPreset(std::size_t index, std::size_t block)
{
    if (mLoading)
        return false;
    // The preset manager knows of the load from before the first value
    // changes until after the last, however the load ends.
    if (mPresetManager != nullptr)
        mPresetManager->SetLoadingPreset(true);
    struct EndOfLoad
    {
        LocalPresetManager& mManager;
        ~EndOfLoad()
        {
            mManager.mLoading = false;
            mManager.mLoadingSignal(0);
            if (mManager.mPresetManager != nullptr)
                mManager.mPresetManager->SetLoadingPreset(false);
        }
    } end{*this};
    mLoading = true;
    mLoadingSignal(1);
    mLastError = kNoError;

    if (!InitParamIdsFromTarget(block))
        return false;
    rapidxml::xml_document<> document;
    std::string buffer;
    const Node* root = OpenPreset(GetPresetPathFromIdx(index), document, buffer);
    if (root == nullptr || !IsPresetValid(root))
        return false;

    struct Pair
    {
        long mId;
        std::string mValue;
    };
    std::vector<Pair> pairs;
    long position = 0;
    for (const Node* param = root->first_node("param"); param != nullptr;
         param = param->next_sibling("param"), ++position)
    {
        const auto* value = param->first_attribute("value");
        if (value == nullptr)
            return false;
        const auto* id = param->first_attribute("id");
        pairs.push_back({id != nullptr ? std::strtol(id->value(), nullptr, 10) : position,
                         std::string(value->value(), value->value_size())});
    }

    IUndoSystem* undo = mPresetManager != nullptr ? mPresetManager->GetUndoSystem() : nullptr;
    const std::string description =
        (mHistoryDescription.empty() ? std::string("Load") : mHistoryDescription) + " " + GetPresetNameFromIdx(index);
    if (undo != nullptr)
        undo->BeginTransaction(description, mReverseUndo);
    // Entries that the file gives no value return to their defaults; those it
    // gives keep what they got, wherever their stored ids lie.
    std::vector<bool> loaded(mParamEntries.size(), false);
    for (std::size_t p = 0; p < pairs.size(); ++p)
    {
        if (pairs[p].mId < 0 || static_cast<std::size_t>(pairs[p].mId) >= mParamEntries.size())
            continue;
        const auto entry = static_cast<std::size_t>(pairs[p].mId);
        if (ui::IParameterController* controller =
                GetParamControllerById(static_cast<unsigned>(mParamEntries[entry].mParamId)))
        {
            LoadValue(*controller, pairs[p].mValue, p);
            loaded[entry] = true;
        }
    }
    for (std::size_t entry = 0; entry < mParamEntries.size(); ++entry)
        if (!loaded[entry])
            if (ui::IParameterController* controller =
                    GetParamControllerById(static_cast<unsigned>(mParamEntries[entry].mParamId)))
                if (!controller->HoldsData())
                    controller->SetNormalizedValue(controller->GetDefaultNormalizedValue());
    mParamEntries.clear();
    SetCurrentPresetName(block, GetPresetNameFromIdx(index));
    mLastBlockIndex = block;
    mLastPresetIndex = index;
    if (undo != nullptr)
        undo->EndTransaction(false);
    return true;
}

bool LocalPresetManager::SavePreset(const std::string& name, std::size_t block, bool failIfExists)
{
    mLastError = kNoError;
    if (!IsPlainFileName(name))
    {
        mLastError = kInvalidName;
        return false;
    }
    if (!InitParamIdsFromTarget(block))
    {
        mLastError = kCouldNotCreate;
        return false;
    }
    const fs::path userFolder = fs::path(mRootFolder) / "User";
    boost::system::error_code error;
    fs::create_directory(userFolder, error);
    const fs::path path = userFolder / (name + "." + mExtension);
    if (!IsInside(path, userFolder) || path.parent_path() != userFolder)
    {
        mLastError = kInvalidName;
        return false;
    }
    if (failIfExists && fs::exists(path, error))
    {
        mLastError = kAlreadyExisting;
        return false;
    }
    try
    {
        rapidxml::xml_document<> document;
        Node* root = xml_tools::CreateXmlDocument(&document);
        if (root == nullptr)
        {
            Fail(kCouldNotCreate, "SavePreset", "Error on creating XML document.");
            return false;
        }
        xml_tools::AddAttribute(document, xml_tools::AddElement(document, "protection", root), "flag", "User");
        const auto shown = std::count_if(mParamEntries.begin(), mParamEntries.end(),
                                         [](const ParamEntry& entry) { return entry.mShown; });
        xml_tools::AddAttribute(document, xml_tools::AddElement(document, "size", root), "nb-params",
                                std::to_string(shown));
        for (std::size_t p = 0; p < mParamEntries.size(); ++p)
        {
            if (!mParamEntries[p].mShown)
                continue;
            const ui::IParameterController* controller =
                GetParamControllerById(static_cast<unsigned>(mParamEntries[p].mParamId));
            if (controller == nullptr)
                continue;
            Node* param = xml_tools::AddElement(document, "param", root);
            if (mVerboseSave)
            {
                xml_tools::AddAttribute(document, param, "param-name", controller->GetName());
                if (!controller->HoldsData())
                {
                    std::string shownValue;
                    const std::vector<std::string> names = controller->GetValueNames();
                    if (controller->GetNbDiscreteValues() > 0 && !names.empty())
                        shownValue = names[static_cast<std::size_t>(
                            std::min<int>(controller->GetDiscreteIndex(), static_cast<int>(names.size()) - 1))];
                    else
                        shownValue = SixDecimals(controller->GetMapping().GetValue(controller->GetNormalizedValue()));
                    xml_tools::AddAttribute(document, param, "mapped-value", shownValue);
                }
            }
            xml_tools::AddAttribute(document, param, "id", std::to_string(p));
            xml_tools::AddAttribute(document, param, "value", ValueText(*controller));
        }
        if (!xml_tools::WriteXmlFile(path.string(), &document))
        {
            Fail(kCouldNotCreate, "SavePreset", "Failed to save preset " + path.string());
            return false;
        }
    }
    catch (const std::exception& exception)
    {
        Fail(kCouldNotWrite, "SavePreset",
             "[XML] Error on write preset file " + path.string() + " : " + exception.what());
        return false;
    }
    catch (...)
    {
        Fail(kCouldNotWrite, "SavePreset", "[XML] Error on write preset file " + path.string());
        return false;
    }
    mParamEntries.clear();
    RefreshPresetList();
    SetCurrentPresetName(block, name);
    return true;
}

bool LocalPresetManager::DeletePreset(std::size_t index)
{
    mLastError = kNoError;
    const std::string path = GetPresetPathFromIdx(index);
    rapidxml::xml_document<> document;
    std::string buffer;
    const Node* root = OpenPreset(path, document, buffer);
    if (root == nullptr)
        return false;
    // The folder decides, whatever the file says of itself; a file flagged as
    // factory content is kept too.
    if (index < mFactoryPresets.size() || !IsInside(fs::path(path), fs::path(mRootFolder) / "User") || IsFactory(root))
    {
        Fail(kFactoryRemoval, "DeletePreset", ErrorMessages[kFactoryRemoval]);
        return false;
    }
    boost::system::error_code error;
    if (!fs::remove(path, error) || error)
    {
        Fail(kCouldNotWrite, "DeletePreset", "Failed to remove preset " + path);
        return false;
    }
    RefreshPresetList();
    return true;
}

void RegisterLocalPresetManagerActions(ui::ActionFactory& factory)
{
    factory.RegisterWithPresetManager("localpresetmanager", &LocalPresetManager::Create);
}
} // namespace Quilvane::JuceQuilvaneLib
