#pragma once
// The model and logic of the tutorial editor: one tutorial file loaded for
// editing, as its XML document and as one step record per screen, the current
// step, what the author records by clicking in the running GUI (components,
// zones, buttons that send signals), and the replay of the edited tour by the
// running tutorial action. The editor window owns it; its panels observe it.

#include "Tutorials/TutorialAction.h"

#include "DeclarativeUI/DeveloperTools.h"
#include "DeclarativeUI/ISmartComponentListener.h"
#include "DeclarativeUI/SmartComponent.h"

#include <rapidxml/rapidxml.hpp>

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
class IPresetManager;
class ISpellChecker;
class TutoZoneSelection;

namespace TutoEditor
{
/** A panel the controller tells after its model changed. */
class TutoCompObserver
{
public:
    virtual void Refresh() = 0;

protected:
    ~TutoCompObserver() = default;
};

/** One step of the edited tutorial: one "screen" element. */
struct StepController
{
    struct Body
    {
        std::string text;
        int style = 0;
    };

    StepController() = default;
    /** Reads the screen element (its older "text" attribute becomes the first
        paragraph and is removed); throws on a zone coordinate that is not an
        integer. */
    StepController(int id, rapidxml::xml_node<>* screen, TutoZoneSelection* zoneSelection);

    /** Writes the step's components, listeners, signals, paragraphs and zones
        into its screen element; every text is copied into the document. */
    void WriteComponentsAndListeners(rapidxml::xml_document<>& document) const;

    int id = 0;
    std::vector<std::string> components;
    std::vector<std::string> listeners;
    /** Component name to slot number (1 "SwitchOn", 2 "SwitchOff"). */
    std::map<std::string, int> signals;
    rapidxml::xml_node<>* screenNode = nullptr;
    std::vector<Body> bodies;
    TutoZoneSelection* zoneSelection = nullptr;
    std::vector<TutorialAction::Zone> zones;
    std::string title;
    std::string preset;
};

class TutoEditorController : public DeclarativeUI::ISmartComponentListener,
                             public DeclarativeUI::SmartComponent,
                             public DeclarativeUI::ISharedRecordListener
{
public:
    enum ClickMode
    {
        None = 0,
        Components = 1,
        Zones = 2,
        Signals = 3
    };

    static constexpr int kSignalRows = 6;
    static constexpr std::uint8_t kNoTutorial = 255;

    struct SignalEntry
    {
        std::string name;
        int slot = 1;
        DeclarativeUI::SmartComponent* component = nullptr;
    };

    using Steps = std::list<StepController>;

    /** The spell checker is made when the dictionaries are found with the
        resources (dictionary/en_US.aff, .dic and the product's word list). */
    TutoEditorController(IPresetManager* presetManager, TutorialAction* tutoAction, TutoZoneSelection* zoneSelection,
                         DeclarativeUI::SShared* shared, bool debugMode);
    ~TutoEditorController() override;

    // ---------------------------------------------------------------- loading
    void LoadTutoFromName(const std::string& name);
    /** Loads the file for editing; a missing file only records the path. An
        XML syntax error throws CException and leaves no steps and no current
        step. */
    void LoadTutoFile(const std::string& path);

    void AddObserver(TutoCompObserver* observer) { mObservers.push_back(observer); }
    void NotifyObservers();

    // ---------------------------------------------------------------- step edits
    void AddNewStep();
    void MoveCurrentStepUp();
    void MoveCurrentStepDown();
    void SelectStep(int id);
    void DeleteStep(int id);
    void DeleteSubstep(int index);
    /** The current step, or null. */
    StepController* CurrentStep();
    /** Gives the current step the title (and its screen's "title" attribute
        when it has one); false, nothing changed, when the title holds a
        character outside kTutoNameCharacters or there is no step. */
    bool SetCurrentStepTitle(const std::string& title);
    /** Moves the preset file into the tutorials' presets folder as
        "<tutorial>_Step<N>.qpreset" (temporary name, then renamed over an
        old one) and makes it the current step's preset; throws
        boost::filesystem::filesystem_error, the old file whole. */
    void SetCurrentStepPreset(const std::string& presetFile);
    /** 1 + the number of steps before the current one. */
    int CurrentStepNumber() const;
    /** The file that writing saves into: the edited file, or for an installed
        tutorial its copy in the user's tutorials folder (which the tutorial
        action reads in its place). */
    std::string WritablePath() const;

    // ---------------------------------------------------------------- recording
    void RefreshHighlights();
    void ApplyClickModeHighlights();
    void SetSignalSlot(const std::string& name, int slot);
    void RemoveSignal(const std::string& name);
    DeclarativeUI::SmartComponent* GetSignalComponent(int row) const;

    void OnClick(DeclarativeUI::SmartComponent* component) override;
    void OnComponentDeleted(DeclarativeUI::SmartComponent* component) override;
    void SetShared(DeclarativeUI::SShared& shared) override { SetSharedContext(shared); }
    void SetSharedContext(DeclarativeUI::SShared& shared);
    void InitAfterAllGUILoaded(DeclarativeUI::SShared& shared) override { SetSharedContext(shared); }

    // ---------------------------------------------------------------- writing
    /** Writes the tutorial and has the tutorial action read and start it again. */
    void SaveAndReplay();
    /** Writes every step into the document and saves it over the tutorial
        file (through a temporary file renamed over it); false when the file
        is missing or could not be written (the old file is then whole). */
    bool WriteTutoFile();
    void AssignZoneParents();
    /** Rewrites, from start on, the zone elements whose zones got their
        parent from AssignZoneParents. */
    void RewriteZoneElements(std::string& text, std::size_t start) const;
    /** A new tutorial "<name>.xml" in the user's tutorials folder: a copy of
        the edited tutorial (written first) when duplicate is true and one is
        loaded, else the one-screen template. The tutorial action reads it
        again and it becomes the edited tutorial. Returns its path; throws
        std::runtime_error with the message to show for a refused or taken
        name, boost::filesystem::filesystem_error on a file-system error. */
    std::string CreateTutorial(const std::string& name, bool duplicate);
    /** Removes the edited tutorial's file from the user's tutorials folder (an
        installed file stays) and returns the editor to its state at
        construction; throws boost::filesystem::filesystem_error, nothing
        changed, when the file cannot be removed. */
    void DeleteTutorial();
    /** Writes the edited tutorial and copies it into the folder as
        "<name>.xml", over an older copy; returns the copy's path. Throws
        std::runtime_error when no tutorial file is loaded. */
    std::string ExportTutorial(const std::string& folder);
    /** The local time as "%d-%B_%H-%M-%S". */
    static std::string MakeTimestamp();

    // ---------------------------------------------------------------- read by the panels
    const std::vector<DeclarativeUI::SmartComponent*>& GetHighlighted() const { return mHighlighted; }
    std::uint8_t GetTutoIndex() const { return mTutoIndex; }

    IPresetManager* mPresetManager;
    std::unique_ptr<rapidxml::xml_document<>> mDocument;
    rapidxml::xml_node<>* mRootNode = nullptr;
    TutorialAction* mTutoAction;
    TutoZoneSelection* mZoneSelection;
    Steps mSteps;
    std::map<int, std::unique_ptr<SignalEntry>> mSignalEntries;
    Steps::iterator mCurrentStep;
    std::string mTutoPath;
    const juce::String mEmptyText;
    std::vector<std::string> mSpellWarnings;
    std::string mTutorialsSubPath;
    std::string mTutorialsFolder;
    bool mTutoLoaded = false;
    std::unique_ptr<ISpellChecker> mSpellChecker;
    std::vector<TutoCompObserver*> mObservers;
    DeclarativeUI::SShared* mShared;
    int mClickMode = None;
    int mSignalRow = 0;
    DeclarativeUI::SmartComponent* mRoot = nullptr;
    DeclarativeUI::SmartComponent* mToolbarContainer = nullptr;
    DeclarativeUI::SmartComponent* mMainViewport = nullptr;
    DeclarativeUI::SmartComponent* mBottomToolbar = nullptr;
    bool mDebugMode;

private:
    /** No steps, no document, nothing highlighted or picked. */
    void ForgetTutorial();
    void ShowZonesOf(const StepController* step);
    void SetHighlight(DeclarativeUI::SmartComponent* component, bool on);
    bool IsAlive(const DeclarativeUI::SmartComponent* component) const;

    std::vector<DeclarativeUI::SmartComponent*> mHighlighted;
    std::uint8_t mTutoIndex = 0;
};

/** The file of a tutorial made by "New", or by "Duplicate" with none loaded. */
inline constexpr const char* kTutorialTemplate =
    "<rootnode>\n\t<screen cond=\"next\" title=\"Empty Title\">\n\t</screen>\n</rootnode>";
inline constexpr const char* kWrongNameCharacter = "Wrong character in tutorial name !";
inline constexpr const char* kNameExists = "Name already exists, save under another name.";

/** The characters allowed in tutorial names and step titles. */
inline constexpr const char* kTutoNameCharacters =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._- (){}[]&'";
/** Every byte of the text is one of kTutoNameCharacters (an empty text passes). */
bool HasOnlyNameCharacters(const std::string& text);

/** The misspelled words of a text, each with the checker's suggestions, as
    "word -> (first, second)": words split at white space, one trailing
    punctuation mark of "?,;:!+&-." dropped. */
std::vector<std::string> SpellWarnings(ISpellChecker& checker, const std::string& text);

/** Slot names of the signals a step sends: "SwitchOn" 1, "SwitchOff" 2. */
const std::map<std::string, int>& SlotNumbers();
const std::map<int, std::string>& SlotNames();

/** Copies every name and value of the document into its own memory, so that
    it no longer points into the text it was parsed from. */
void OwnAllStrings(rapidxml::xml_document<>& document);

/** Writes the text into a temporary file beside the path and renames it over
    the path; the old file is never removed first. Throws
    boost::filesystem::filesystem_error (the old file whole) on failure. */
void WriteFileReplacing(const std::string& path, const std::string& text);
} // namespace TutoEditor
} // namespace Quilvane::JuceQuilvaneLib
