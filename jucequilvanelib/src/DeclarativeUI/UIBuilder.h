#pragma once
// The UI builder: turns the product's GUI XML into the live widget tree of the
// editor. A build reads the document's top-level elements in a fixed order
// (constants, look-and-feel, resolutions, predefined styles, shared
// components, templates, components, actions), creates every widget through
// the widget factory by its tag, registers widgets and actions by name and
// connects their signals. A failed build never throws to its caller: it
// leaves an error text and answers false.

#include "DeclarativeUI/BuilderServices.h"
#include "DeclarativeUI/IParameterController.h"
#include "Utils/SShared.h"
#include "DeclarativeUI/SmartComponent.h"
#include "DeclarativeUI/BuilderDebugTools.h"
#include "DeclarativeUI/BuilderResolutions.h"
#include "DeclarativeUI/BuilderStyles.h"
#include "Utils/ScopedTimer.h"

#include <rapidxml/rapidxml.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Quilvane
{
class ParsedXmlDocument;
}

namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
{
class BaseView;
class IWindowResizer;
class MessageManager;
class TextTooltipManager;
class ParamTooltipManager;

/** The root view's name in the components table. */
extern const std::string kRootViewName;
/** The folder of the skin files, relative to the resources folder. */
extern const std::string kSkinsFolder;

/** True for the components that only the builder of slot 0 makes; other
    slots make no connections from them. */
bool IsSlotZeroOnlyComponent(const std::string& name);

/** The path's extension from the last dot of its file name, dot included, in
    lower case (ASCII letters); empty when the file name has no dot. */
std::string GetLowerCaseExtension(const std::string& path);

/** The 64-bit djb2 hash of a tag's bytes taken as signed values. */
constexpr std::int64_t HashTag(std::string_view tag)
{
    std::uint64_t hash = 5381;
    for (const char c : tag)
        hash = hash * 33u + static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<signed char>(c)));
    return static_cast<std::int64_t>(hash);
}

class UIBuilder : public IParameterControllerGenerator,
                  public IDebugToolsHost,
                  public IResolutionsHost,
                  public IStylesHost
{
public:
    using Node = rapidxml::xml_node<>;
    using Attribute = rapidxml::xml_attribute<>;
    /** What an included file's reader does with the file's root element. */
    using FileHandler = IStylesHost::FileHandler;

    /** Fails with CException when the MIDI assignment manager does not work
        with 16 channels of 130 controllers. */
    UIBuilder(IUIPresetManager* presetManager, IMidiAssignmentLayout* midiAssignment, SmartComponent* root, int slot);
    ~UIBuilder() override;
    UIBuilder(const UIBuilder&) = delete;
    UIBuilder& operator=(const UIBuilder&) = delete;

    // ---------------------------------------------------------------- parameter controllers
    std::unique_ptr<IParameterController> CreateParameterController(unsigned paramId, int flags,
                                                                    void* context) override;
    void RebindParameterController(IParameterController& controller, unsigned paramId, int flags,
                                   void* context) override;

    // ---------------------------------------------------------------- build
    virtual void WriteParameterDump(int /*kind*/) {}
    IUIPresetManager* GetPresetManager() const override { return mPresetManager; }
    IMidiAssignmentLayout* GetMidiAssignmentManager() const { return mMidiAssignment; }

    /** Checks the GUI file, adds resource folders and builds the file. */
    virtual bool BuildUI(const std::string& guiFile, const std::string& instrumentName,
                         const std::string& alternateFile, bool addResourceFolders, Node* componentsElement);
    /** Reads one GUI XML document; catches every failure (Failure policy). */
    virtual bool BuildUIFromXML(const std::string& file, Node* componentsElement);
    virtual void BeforeBuild() {}

    // ---------------------------------------------------------------- state
    const std::string& GetBuildError() const { return mBuildError; }
    void SetBuildError(std::string text) { mBuildError = std::move(text); }
    int GetBuildFlags() const { return mBuildFlags; }
    void SetBuildFlags(int flags) { mBuildFlags = flags; }
    int GetSlot() const override { return mShared.mSlotIndex; }
    SShared& GetShared() override { return mShared; }
    SmartComponent* GetRootComponent() const override { return mRootComponent; }
    bool IsHosted() const { return mHosted; }
    void SetHosted(bool hosted) { mHosted = hosted; }
    void SetPerformanceRecorder(Performance::IPerformanceRecorder* recorder) { mRecorder = recorder; }
    Performance::IPerformanceRecorder* GetPerformanceRecorder() const { return mRecorder; }
    void SetBaseView(BaseView* view) { mBaseView = view; }
    BaseView* GetBaseView() const override { return mBaseView; }
    const std::string& GetCurrentXMLFile() const { return mCurrentXMLFile; }
    /** The GUI file of the last BuildUI. */
    const std::string& GetGuiFile() const { return mGuiFile; }
    /** The product's identifier text ("PRODUCT_NAME"). */
    virtual std::string GetProductIdentifier();
    /** Parameter id of a name: the base reads the name as a decimal integer
        (std::invalid_argument for a text that is no number). */
    virtual unsigned GetParamIdFromName(const std::string& context, const std::string& name, bool& found);
    /** Caches the preset browser's components by name (after a build). */
    virtual void CacheBrowserComponents() {}

    // ---------------------------------------------------------------- constants (names, macros)
    /** Reads a "constants" element (may be null); {ok, elapsed microseconds}. */
    std::pair<bool, std::int64_t> BuildConstantsAndMacrosNode(Node* constants, bool definePredefined);
    /** The root of a constants file: its "constants", "resolutions" and (slot 0)
        "lookandfeel" elements. */
    void BuildConstantsFileContent(Node* root);
    /** The constants that describe the running product (PRODUCT_NAME, ...). */
    void DefinePredefinedConstants();
    /** One element of a "constants" element; false for an unknown kind. */
    bool ReadConstantElement(Node* element);

    // ---------------------------------------------------------------- predefined styles
    /** The styles the build declares and the style files they come from. */
    BuilderStyles& Styles() { return mStyles; }

    // ---------------------------------------------------------------- skins and included files
    virtual std::string GetSkinsFolder() { return kSkinsFolder; }
    /** Reads the skins folder into the skin list and chooses the current skin. */
    void ReadSkins();
    /** Finds, loads and checks an included GUI XML file and runs the handler on
        its root element; the file is the current XML file meanwhile. */
    void ReadXMLFile(const std::string& fileName, const FileHandler& handler);
    /** Parses a file; the root element's syntax version goes to the out value. */
    std::unique_ptr<ParsedXmlDocument> ParseXMLFile(const std::string& path, int& syntaxVersion);
    /** Parses a found file and checks its syntax version against the build's. */
    std::unique_ptr<ParsedXmlDocument> LoadXMLFileChecked(const std::string& fullPath);
    /** Looks a file name up in the resource folders, then LoadXMLFileChecked. */
    std::unique_ptr<ParsedXmlDocument> LoadXMLFile(const std::string& fileName);
    void ReadConstantsFile(Node* element) override;
    void ReadIncludedFile(Node* element, Documents& keptIn, const FileHandler& handler) override;
    void ReadTemplateFile(Node* element);
    /** Stores the skin choice for the next build (rebuilding when asked). */
    void SetSkin(const std::string& skinName, bool rebuild);

    // ---------------------------------------------------------------- resolutions
    using Resolution = BuilderResolutions::Resolution;
    using DisplayArea = IResolutionsHost::DisplayArea;
    /** The sizes the GUI offers and the one chosen. */
    BuilderResolutions& Resolutions() { return mResolutions; }
    /** Sizes the root and sets the scale for the current resolution name. */
    void UpdateRootCompSize() override;
    /** The display that contains the root's desktop position; none when no
        display does. */
    std::optional<DisplayArea> FindRootDisplay() const override;

    // ---------------------------------------------------------------- developer tools
    /** The debug window, the tour editor's listener, the about panel. */
    BuilderDebugTools& DebugTools() { return mDebugTools; }

    // ---------------------------------------------------------------- settings given by the controller
    bool IsLight() const { return mLight; }
    void SetLight(bool light) { mLight = light; }
    bool IsStandalone() const { return mStandalone; }
    void SetStandalone(bool standalone) { mStandalone = standalone; }
    bool IsNksHost() const { return mNksHost; }
    void SetNksHost(bool nks) { mNksHost = nks; }
    /** The first-generation editors for "velocitycurveeditor" and "param-eq":
        off unless a GUI file's rootnode sets "first-generation-editors" to 1. */
    void SetFirstGenerationEditors(bool on) { mFirstGenerationEditors = on; }
    bool UsesFirstGenerationEditors() const { return mFirstGenerationEditors; }
    int GetHostFormat() const { return mHostFormat; }
    void SetHostFormat(int format) { mHostFormat = format; }
    /** The GUI's missing-sample popup (one per GUI), set by the widget
        factory when it makes one; null when there is none or it is gone. */
    SmartComponent* GetSampleMissingPopup() const { return mSampleMissingPopup.getComponent(); }
    void SetSampleMissingPopup(SmartComponent* popup) { mSampleMissingPopup = popup; }
    /** The editor's message manager (null when the GUI declares none). */
    MessageManager* GetMessageManager() const;
    /** The tooltip manager of text tooltips (null when none). */
    TextTooltipManager* GetTooltipManager() const;
    ParamTooltipManager* GetParamTooltipManager() const;

    // ---------------------------------------------------------------- components
    virtual bool BuildComponentsNode(Node* element, SmartComponent* parent, int depth);
    virtual void BuildComponentNode(Node* element, SmartComponent* parent, int depth);
    virtual void BuildXMLFileComponentNode(SmartComponent* parent, int depth, Node* element);
    void BuildXMLFileComponentContent(Node* root, SmartComponent* parent, int depth, const std::string& name,
                                      const std::string& fileName);
    /** An included file's "components": straight into the parent, or into a
        container of the name when the element has attributes. */
    void BuildXMLFileComponents(Node* components, SmartComponent* parent, int depth, const std::string& name);
    /** Adds a new component to the parent (which takes ownership), applies
        the element's attributes and registers the component by name. */
    void RegisterComponent(SmartComponent* parent, SmartComponent* component, Node* element);
    SmartComponent* FindComponent(const std::string& name);
    SmartComponent* GetComponentFromAttribute(const Attribute* attribute, const std::string& attributeName,
                                              const std::string& context, bool required);
    ISampleMemory* GetMultiSampleMemory(const Node* element);

    // ---------------------------------------------------------------- widget factory
    /** A new widget for the tag (owned by the caller), or null. */
    SmartComponent* WidgetFactory(const Node* element, const std::string& tag, const std::string& name,
                                  bool& buildChildren);
    virtual bool CreateSlider(SmartComponent*& out, const Node* element, const std::string& tag,
                              const std::string& name);
    virtual SmartComponent* CreateCustomWidget(const Node* element, const std::string& name);
    virtual SmartComponent* CreateProductWidget(const Node* element, const std::string& name, bool& buildChildren);

    // ---------------------------------------------------------------- shared components
    void BuildSharedComponentsNode(Node* shared);
    virtual bool BuildCustomSharedComponent(Node* element);
    /** Hands the message manager to its parent component (the root view, or
        the component its "parent" names) once the components are built. */
    void AttachMessageManager();
    /** What the shared components of the last build created (owned). */
    struct SharedComponents;

    // ---------------------------------------------------------------- actions
    bool BuildActionsNode(Node* actions);
    virtual ISmartComponentListener* CreateCustomAction(const Node* element, const std::string& name);
    /** Reads a new paged action's pages ("controller" children) and its first
        page ("default" child) into it (IPagedAction, the tabbed groups); does
        nothing for another kind of action. */
    void BuildTabbedGroupActions(ISmartComponentListener* action, Node* element, const std::string& name);

    // ---------------------------------------------------------------- pages built when first shown
    /** Builds every page that waits for its first showing (what a walk of
        the whole widget tree needs); false when one of them failed. */
    bool BuildWaitingPages() override;
    /** How many pages still wait for their first showing. */
    std::size_t GetWaitingPageCount() const;
    /** Around the build of a page after its document's build: what the
        editor's opening tells every widget (its parameters' values) is told
        to the page's widgets at the end. Nothing here. */
    virtual void BeginLatePage() {}
    virtual void EndLatePage() {}

    // ---------------------------------------------------------------- rebuild
    static void RequestRebuild(BaseView* baseView);

protected:
    /** Builds one parsed document: its skins, constants, look-and-feel,
        resolutions, styles, shared components, templates, components and
        actions, then the components' and actions' finishing calls. Run under
        the failure policy by BuildUIFromXML. */
    bool BuildDocument(Node* root, Node* componentsElement);

    int mBuildFlags = 0;
    std::string mGuiFile;
    std::string mInstrumentName;
    std::string mBuildError;
    std::string mCurrentXMLFile;
    SmartComponent* mRootComponent;
    SShared mShared;
    bool mHosted = false;
    std::map<std::string, std::int64_t> mComponentTiming;
    std::map<std::string, std::int64_t> mActionTiming;
    std::int64_t mConstantsTime = 0;
    BaseView* mBaseView = nullptr;
    BuilderResolutions mResolutions{*this};
    /** Closes the debug window when the builder goes, so that no component
        keeps its listener. Declared after the tables it needs. */
    BuilderDebugTools mDebugTools{*this};
    // settings given by the controller
    bool mLight = false;
    bool mStandalone = false;
    bool mNksHost = false;
    bool mFirstGenerationEditors = false;
    int mHostFormat = 0;
    juce::Component::SafePointer<SmartComponent> mSampleMissingPopup;
    Performance::IPerformanceRecorder* mRecorder = nullptr;
    /** Included template files (released after every BuildUI). */
    std::vector<std::unique_ptr<ParsedXmlDocument>> mTemplateDocuments;
    /** The included files being read, outermost first (a file that includes
        itself, directly or not, is refused). */
    std::vector<std::string> mOpenIncludes;
    /** The predefined styles (their table is the shared object's, where the
        attribute readers look them up) and the style files. */
    BuilderStyles mStyles{*this};
    IUIPresetManager* mPresetManager;
    IMidiAssignmentLayout* mMidiAssignment;

    // ---------------------------------------------------------------- pages built when first shown
    /** A component whose element asks for its children to be built when it is
        first shown ("build-when-shown"): true when it was made without its
        children, which wait in a page record. */
    bool WaitForFirstShowing(Node* element, SmartComponent* widget, int depth);
    /** Keeps the component's element, the names its children declare and
        what its build reads (constants, styles) in a new waiting page. */
    bool KeepWaitingPage(Node* element, SmartComponent* widget, int depth, std::vector<std::string> names);
    /** One element of an actions node (a connection, a tabbed group, an action). */
    void BuildActionElement(Node* element);
    /** A top-level action that names what a waiting page declares waits for
        that page; true when it was kept for it (it is built with the page). */
    bool KeepActionForItsPage(Node* element);
    /** Whether a connection reaches every name ("dest" "*") or every name
        holding a text ("subname"). */
    bool ReachesEveryName(const Node* element) const;
    /** Forgets the pages whose component is gone (a failed build took it back). */
    void ForgetGonePages();
    /** Builds the waiting pages that show (after a document's actions). */
    void BuildShownWaitingPages();
    /** Whether a waiting page declares the name; with a function, keeps it for
        that page's build (the shared object's mWaitingNames). */
    bool WaitForPageDeclaring(const std::string& name, std::function<void(SmartComponent*)>* built);
    /** Makes a waiting name: builds the page that declares it (the tables' maker). */
    bool BuildPageDeclaring(const std::string& name);
    struct WaitingPage;
    struct LateBuild;
    /** Builds one waiting page, its kept actions and, once the document is
        built, their finishing calls; false when the build failed (logged). */
    bool BuildWaitingPage(WaitingPage& page);
    /** The page's children, then what waited for them and its kept actions,
        each read as where they stand in their document; during a document's
        build a failure goes on to that build, later it is logged and the
        rest still runs. */
    bool BuildPageContent(WaitingPage& page, SmartComponent& widget, bool rethrow);
    /** The finishing calls of what a build after its document's made. */
    void FinishLateBuild(LateBuild& late);
    struct WaitingPageDeleter
    {
        void operator()(WaitingPage* page) const;
    };
    /** The pages waiting for their first showing, in document order. */
    std::vector<std::unique_ptr<WaitingPage, WaitingPageDeleter>> mWaitingPages;
    /** Name of a component or kept action → the waiting page that declares it. */
    std::unordered_map<std::string, WaitingPage*> mWaitingNames;
    /** The file whose elements may wait while its document is built (empty
        otherwise); the document and its style files are kept while a page of
        theirs waits. */
    std::string mWaitingFile;
    std::vector<std::shared_ptr<ParsedXmlDocument>> mWaitingDocuments;
    /** True while a document is being built (its finishing calls not made yet). */
    bool mBuildingDocument = false;
    /** The components registered meanwhile, when not null. */
    std::vector<SmartComponent*>* mRegistered = nullptr;
    /** While a page builds after its document's build (before its finishing
        calls): what it made, with the pages its build built. */
    LateBuild* mLateBuild = nullptr;
    /** How many pages are building now (one page's build may build another). */
    int mPagesBuilding = 0;
    /** What a build reads where an element stands: the constants, the
        styles, the file and its syntax version. */
    struct BuildState;
    /** What the document's actions read at its actions node, for the actions
        that wait for a page; made when the first of them is kept. */
    std::shared_ptr<BuildState> mKeptActionsState;

private:
    struct SharedComponentsDeleter
    {
        void operator()(SharedComponents* shared) const;
    };
    std::unique_ptr<SharedComponents, SharedComponentsDeleter> mSharedComponents;
};
} // namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
