#pragma once
// The local preset manager: small presets of blocks of parameters, kept as
// XML files apart from the instrument's presets, in the folders "Factory"
// (installed) and "User" (written by saves) of a presets folder in the user's
// data folder. A block is a list of targets: components (all their
// parameters) or single parameters. Loading applies one file to a block as
// one undo step; saving writes a block into a user preset; deleting removes
// a user preset, never a factory one.

#include "DeclarativeUI/ISmartComponentListener.h"
#include "DeclarativeUI/IViewControlled.h"
#include "DeclarativeUI/Signals.h"

#include <rapidxml/rapidxml.hpp>

#include <cstddef>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
namespace DeclarativeUI
{
class ActionFactory;
class IUIPresetManager;
class SShared;
} // namespace DeclarativeUI

class LocalPresetManager : public DeclarativeUI::IViewControlled,
                           public DeclarativeUI::ISmartComponentListener,
                           public DeclarativeUI::Slots,
                           public DeclarativeUI::Signals
{
public:
    using Node = rapidxml::xml_node<>;

    /** A widget that shows a block's presets. */
    class GuiHandler
    {
    public:
        virtual ~GuiHandler() { mManager = nullptr; }
        virtual void OnPresetNameChanged(std::size_t /*block*/, const std::string& /*name*/) {}
        LocalPresetManager* mManager = nullptr;
    };

    struct ControlledTarget
    {
        DeclarativeUI::IViewControlled* mComponent = nullptr;
        int mParamId = -1;
    };
    using Block = std::vector<ControlledTarget>;
    struct ParamEntry
    {
        int mParamId = -1;
        bool mShown = true;
    };

    enum Error
    {
        kNoError = 0,
        kParamsError,
        kFileNotFound,
        kCouldNotOpen,
        kCorrupted,
        kCouldNotRead,
        kAlreadyExisting,
        kCouldNotCreate,
        kInvalidName,
        kCouldNotWrite,
        kFactoryRemoval,
        kErrorCount
    };
    static const char* const ErrorMessages[kErrorCount];
    /** The message of an error code; empty for a code outside the table. */
    static std::string ErrorText(int code) { return code >= 0 && code < kErrorCount ? ErrorMessages[code] : ""; }

    LocalPresetManager(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                       const std::vector<unsigned>& paramIds, DeclarativeUI::IUIPresetManager* presetManager);
    ~LocalPresetManager() override;

    /** Creation function of "localpresetmanager"; throws CException. */
    static DeclarativeUI::ISmartComponentListener* Create(const Node* element, const std::string& name,
                                                          DeclarativeUI::IUIPresetManager* presetManager,
                                                          DeclarativeUI::SShared& shared);

    void RefreshPresetList();
    const std::vector<std::string>& GetFactoryPresets() const { return mFactoryPresets; }
    const std::vector<std::string>& GetUserPresets() const { return mUserPresets; }
    std::string GetPresetNameFromIdx(std::size_t index);
    std::string GetPresetPathFromIdx(std::size_t index);
    std::string GetCurrentPresetName(std::size_t block) const;
    void SetCurrentPresetName(std::size_t block, const std::string& name);

    bool LoadPreset(std::size_t index, std::size_t block);
    bool SavePreset(const std::string& name, std::size_t block, bool failIfExists);
    bool DeletePreset(std::size_t index);
    int GetLastError() const { return mLastError; }
    const std::string& GetRootFolder() const { return mRootFolder; }

    void UpdateViewFromModel(int index) override;

private:
    bool InitParamIdsFromTarget(std::size_t block);
    void CollectTargetParamIds(const ControlledTarget& target);
    Node* OpenPreset(const std::string& path, rapidxml::xml_document<>& document, std::string& buffer);
    bool IsPresetValid(const Node* root);
    bool IsFactory(const Node* root) const;
    void AddPresetFilesOfFolder(const std::string& folder, std::vector<std::string>& list, const std::string& prefix);
    std::string ValueText(const DeclarativeUI::IParameterController& controller) const;
    void LoadValue(DeclarativeUI::IParameterController& controller, const std::string& value, std::size_t position);
    /** A stored sample path made absolute, or empty when it would leave the samples folder. */
    std::string SamplePathFromStored(const std::string& stored) const;
    void Fail(int error, const char* function, const std::string& message);
    std::size_t Total() const { return mFactoryPresets.size() + mUserPresets.size(); }

    DeclarativeUI::IUIPresetManager* mPresetManager;
    std::vector<Block> mBlocks;
    std::vector<int> mPresetNameParamIds;
    std::vector<std::string> mCurrentPresetNames;
    std::string mExtension;
    std::string mRootFolder;
    std::string mHistoryDescription;
    bool mShowSubfolders = false;
    bool mSaveOnlyShownTargets = false;
    bool mSaveAllTargets = false;
    bool mReverseUndo = false;
    bool mVerboseSave = false;
    bool mLoading = false;
    std::vector<ParamEntry> mParamEntries;
    int mPrioritaryParamIndex = -1;
    std::vector<std::string> mFactoryPresets;
    std::vector<std::string> mUserPresets;
    int mLastError = kNoError;
    std::vector<GuiHandler*> mHandlers;
    std::size_t mLastBlockIndex = 0;
    std::size_t mLastPresetIndex = 0;
    std::string mSamplesPathPrefix;
    DeclarativeUI::SignalOf<void(int)> mLoadingSignal;
    std::shared_ptr<LocalPresetManager*> mAlive;
};

/** Registers "localpresetmanager". */
void RegisterLocalPresetManagerActions(DeclarativeUI::ActionFactory& factory);
} // namespace Quilvane::JuceQuilvaneLib
