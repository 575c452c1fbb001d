#pragma once
// The guided tours' action ("tuto_action"): it reads every tutorial file,
// keeps the tutorials, offers its slots and signals to the rest of the GUI,
// and runs a tour: copies its steps, prepares each step (preset, parameter
// values, signals to widget slots) and moves through them.

#include "Tutorials/TutorialModel.h"

#include "DeclarativeUI/ISmartComponentListener.h"
#include "DeclarativeUI/IViewControlled.h"
#include "DeclarativeUI/SignalType.h"
#include "DeclarativeUI/Signals.h"

#include <rapidxml/rapidxml.hpp>

#include <boost/any.hpp>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
namespace DeclarativeUI
{
class ActionFactory;
class IUIPresetManager;
class SmartComponent;
} // namespace DeclarativeUI
class MultipleStepComponentAnimator;
class TutoFocusComponent;
class TutoListComponent;
class TutoTextDisplay;
class ZoomableComponent;

class TutorialAction : public TutorialRecords,
                       public DeclarativeUI::ISmartComponentListener,
                       public DeclarativeUI::IViewControlled,
                       public DeclarativeUI::Slots,
                       public DeclarativeUI::Signals
{
public:
    using Node = rapidxml::xml_node<>;

    /** Where the tutorials are read from: the installed folder (read only)
        and the user's folder, whose files replace installed ones of the same
        name; relative step presets are found below presetsFolder. */
    struct Folders
    {
        std::string installed;
        std::string user;
        std::string presets;
    };

    TutorialAction(const std::string& name, DeclarativeUI::IUIPresetManager* presetManager,
                   const std::vector<unsigned>& paramIds, std::vector<Tutorial> tutorials,
                   DeclarativeUI::SShared& shared, std::string listTitle, bool hasCategories,
                   std::string newsTutorialName, Folders folders);
    ~TutorialAction() override;

    /** Creation function of "tuto_action"; throws CException. */
    static DeclarativeUI::ISmartComponentListener* Create(const Node* element, const std::string& name,
                                                          DeclarativeUI::IUIPresetManager* presetManager,
                                                          DeclarativeUI::SShared& shared);
    /** The folders of the installed product and of the user's data. */
    static Folders DefaultFolders(DeclarativeUI::IUIPresetManager* presetManager);

    void OnGUIBuilt() override;
    void UpdateViewFromModel(int index) override;

    /** Starts the tutorial at the index (after CloseTuto, it shows step 0). */
    bool LoadTuto(int index);
    /** Ends the running tutorial; always true. */
    bool CloseTuto();
    /** 1: the next step, any other value: the previous one; past either end
        the tutorial closes. */
    bool GoToStep(int direction);
    /** Loads the step's preset, sets its parameter values and sends its
        signals; false at the first failure. */
    bool ExecuteAction(const Action& step);
    bool SendPreSignal(const PreSignal& signal);
    /** Starts the named tutorial at the user's request: at once when the
        current preset has no unsaved changes, else after the "Warning"
        popup's "Ok"; an unknown name shows the "Error" popup. */
    void ShouldOverrideCurrentPresetAndLoadTuto(const std::string& name);
    void ShouldOverrideCurrentPresetAndLoadTuto(int index);

    /** The index of the first tutorial of that name; -1 after a logged error. */
    int GetTutoIdFromName(const std::string& name) const;
    /** Reads the tutorial files again (a running tour keeps its steps). */
    void ReloadTutorials(DeclarativeUI::SShared& shared);
    /** The title shown for a tutorial: the second "_" piece when the first
        begins with a number, else the first. */
    static std::string GetDisplayName(const Tutorial& tutorial);
    /** (category, tutorial names) in order of first appearance. */
    std::vector<std::pair<std::string, std::vector<std::string>>> GroupByCategory() const;
    std::vector<std::string> GetTutorialNames() const;
    /** (path, name) of every tutorial. */
    std::vector<std::pair<std::string, std::string>> GetTutorialFiles() const;

    const std::vector<Tutorial>& GetTutorials() const { return mTutorials; }
    const Folders& GetFolders() const { return mFolders; }
    const std::string& GetListTitle() const { return mListTitle; }
    const std::string& GetHostHelpName() const { return mHostHelpName; }
    bool HasCategories() const { return mHasCategories; }
    const std::string& GetNewsTutorialName() const { return mNewsTutorialName; }
    int GetCurrentTutorialIndex() const { return mCurrentTutorialIndex; }
    /** The shown step (null when none) and its index. */
    const Action* GetCurrentStep() const { return mCurrentStep; }
    std::uint64_t GetCurrentStepIndex() const { return mCurrentStepIndex; }
    std::size_t GetStepCount() const { return mSteps.size(); }
    TutoFocusComponent* GetFocus() const { return mFocus; }
    TutoListComponent* GetList() const { return mList; }

protected:
    bool RegisterSignalImpl(const std::string& name) override;

private:
    void RegisterSlots();
    /** The tour's widgets from the shared component table. */
    void FindWidgets();
    /** The welcome prompt (first start) or the prompt of what is new (after
        an update), once each; throws when it is due and the GUI has no
        "First Start MessagePopup". */
    void OfferTourAtStart();
    /** Sets or clears the tutorial flag of every step animator. */
    void SetAnimatorsTutorialFlag(bool running);
    /** Hands the current step's zones, tooltips, components and texts to the widgets. */
    void ShowStep(std::uint64_t index);
    /** The "Warning" or "Error" popup; throws when there is none. */
    void ShowTutorialPopup(int kind, const std::string& message, int index);
    /** The parameter value a step sets, normalised. */
    float NormalisedValue(const ParamValue& value) const;

    std::vector<Tutorial> mTutorials;
    /** Set once a tutorial has been started. */
    std::optional<std::size_t> mCurrentTutorial;
    std::string mListTitle;
    std::vector<Action> mSteps;
    const Action* mCurrentStep = nullptr;
    std::uint64_t mCurrentStepIndex = 0;
    int mCurrentTutorialIndex = -1;
    std::string mNewsTutorialName;
    DeclarativeUI::SShared* mShared;
    DeclarativeUI::IUIPresetManager* mPresetManager;
    Folders mFolders;
    std::string mHostHelpName;
    bool mHasCategories = false;

    TutoFocusComponent* mFocus = nullptr;
    DeclarativeUI::SmartComponent* mMain = nullptr;
    TutoListComponent* mList = nullptr;
    TutoTextDisplay* mTextDisplay = nullptr;
    DeclarativeUI::SmartComponent* mTitleLabel = nullptr;
    ZoomableComponent* mTextViewport = nullptr;
    /** The GUI's step animators: they jump to their steps while a tour runs. */
    std::vector<MultipleStepComponentAnimator*> mAnimators;

    DeclarativeUI::SignalOf<void(int)> mTutoLaunched;
    DeclarativeUI::SignalOf<void()> mTutoLaunchedVoid;
    DeclarativeUI::SignalOf<void()> mTutoHelpLaunched;
    DeclarativeUI::SignalOf<void()> mTutoClosedVoid;
    /** The pre-action signals by signature kind, made on first use. */
    std::array<std::shared_ptr<void>, DeclarativeUI::kConnectableSignalTypes> mPreActionSignals;
};

void RegisterTutorialActions(DeclarativeUI::ActionFactory& factory);
} // namespace Quilvane::JuceQuilvaneLib
