#include "DeclarativeUI/UIBuilder.h"

#include "DeclarativeUI/IWindowResizer.h"

#include "DeclarativeUI/ActionFactory.h"
#include "DeclarativeUI/BaseView.h"
#include "DeclarativeUI/GuardedCall.h"
#include "DeclarativeUI/ViewComp.h"

#include "DeclarativeUI/ComponentTemplate.h"
#include "DeclarativeUI/ISmartComponentListener.h"
#include "DeclarativeUI/ParsedGuiDocuments.h"
#include "InstrumentCatalog/InstrumentCatalog.h"
#include "Utils/QuilvaneImageManager.h"
#include "Utils/XMLUtils.h"

#include "ALookAndFeel.h"
#include "CException.h"
#include "CLog.h"
#include "LogLocation.h"
#include "ParsedXmlDocument.h"
#include "Resources.h"
#include "stlutils.h"
#include "xml_tools.h"

#include <fstream>
#include <optional>
#include <set>
#include <stdexcept>

namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
{
namespace
{
rapidxml::xml_node<>* FirstChild(rapidxml::xml_node<>* parent, const char* name)
{
    return parent != nullptr ? parent->first_node(name) : nullptr;
}

/** A path shown relative to the resources folder when it lies below it. */
std::string RelativeToResources(const std::string& path, const std::string& resourcesFolder)
{
    if (!resourcesFolder.empty() && path.compare(0, resourcesFolder.size(), resourcesFolder) == 0)
        return path.substr(resourcesFolder.size());
    return path;
}
} // namespace

UIBuilder* IUIPresetManager::GetUIBuilder()
{
    return nullptr;
}

std::unique_ptr<UIBuilder> IUIPresetManager::CreateUIBuilder(int /*slot*/, SmartComponent* /*root*/)
{
    return nullptr;
}

UIBuilder::UIBuilder(IUIPresetManager* presetManager, IMidiAssignmentLayout* midiAssignment, SmartComponent* root,
                     int slot)
    : mRootComponent(root), mPresetManager(presetManager), mMidiAssignment(midiAssignment)
{
    mShared.mSlotIndex = slot;
    mShared.mRootComponent = root;
    mShared.mParamGenerator = this;
    for (const char* name : {"PW", "PH", "PXB", "PXE", "PYB", "PYE", "FILL"})
        mShared.mNumericConstants[name] = 0.0;
    mShared.mResourcesFolder = Resources::GetInstance()->GetResourcesFolder();
    QuilvaneImageManager::GetInstance()->UpdateSharedFolder();
    mShared.mParamIdResolver = [this](const std::string& context, const std::string& name, bool& found) {
        return GetParamIdFromName(context, name, found);
    };
    if (mMidiAssignment != nullptr && !mMidiAssignment->CheckMidiAssignmentConfig(16, 130))
        QUILVANE_THROW("MidiAssignmentConfig NbChannels/kNbControllersPerChannel not linked to values on VST3 side");
    if (root != nullptr)
        mShared.mComponents[kRootViewName] = root;
    // A name that a page not built yet declares builds that page.
    mShared.mComponents.SetMaker([this](const std::string& name) { return BuildPageDeclaring(name); });
    mShared.mActions.SetMaker([this](const std::string& name) { return BuildPageDeclaring(name); });
    mShared.mWaitingNames = [this](const std::string& name, std::function<void(SmartComponent*)>* built) {
        return WaitForPageDeclaring(name, built);
    };
}

UIBuilder::~UIBuilder()
{
    // What goes with the builder builds no page any more.
    mShared.mComponents.SetMaker({});
    mShared.mActions.SetMaker({});
    mShared.mWaitingNames = nullptr;
    // An open tutorial editor hears the components and reads the shared records: its window
    // closes while they are all still here.
    mDebugTools.CloseTutoEditor();
}

std::unique_ptr<IParameterController> UIBuilder::CreateParameterController(unsigned /*paramId*/, int /*flags*/,
                                                                           void* /*context*/)
{
    return nullptr;
}

void UIBuilder::RebindParameterController(IParameterController& /*controller*/, unsigned /*paramId*/, int /*flags*/,
                                          void* /*context*/)
{
}

unsigned UIBuilder::GetParamIdFromName(const std::string& /*context*/, const std::string& name, bool& /*found*/)
{
    return static_cast<unsigned>(std::stoul(name));
}

bool UIBuilder::BuildUI(const std::string& guiFile, const std::string& instrumentName, const std::string& alternateFile,
                        bool addResourceFolders, Node* componentsElement)
{
    Performance::ScopedTimer timer("UIBuilder::BuildUI", mRecorder, CLog::kNotice);
    mGuiFile = guiFile;
    mInstrumentName = instrumentName;
    bool result = false;
    if (!std::ifstream(guiFile).is_open())
    {
        mBuildError = "[XML] File not existing " + guiFile;
        QUILVANE_LOG_AT("gui", CLog::kError, "BuildUI", mBuildError);
    }
    else
    {
        CLog::LogParts("gui", CLog::kNotice, "[XML] Parse file ", guiFile);
        if (addResourceFolders)
        {
            Resources* resources = Resources::GetInstance();
            if (!instrumentName.empty())
            {
                const std::string a =
                    stlutils::GetParentPath(stlutils::GetParentPath(stlutils::GetParentPath(guiFile)));
                const std::string aParent = stlutils::GetParentPath(a);
                std::string parentName = stlutils::GetFileName(aParent);
                while (!parentName.empty() && parentName.back() == '/')
                    parentName.pop_back();
                const std::string own = a + "/" + instrumentName + "/" + "resources";
                const std::string instrumentFolder =
                    parentName == "data" ? own
                                         : stlutils::GetParentPath(aParent) + "/" + instrumentName + "/" + "resources";
                CLog::LogParts("init", CLog::kNotice,
                               "[BuildUI Slot] Patchwell : instrument_resources_path : ", instrumentFolder);
                resources->AddNewResourcesPath(instrumentFolder);
                resources->AddNewResourcesPath(own);
            }
            else
            {
                resources->AddNewResourcesPath(stlutils::GetParentPath(guiFile));
            }
        }
        BeforeBuild();
        result = alternateFile.empty() ? BuildUIFromXML(guiFile, componentsElement)
                                       : UIBuilder::BuildUIFromXML(alternateFile, nullptr);
    }
    if (mShared.mRecordUsedTags)
    {
        const std::string record = stlutils::GetParentPath(guiFile) + "/" + "usedcomponents_" +
                                   stlutils::GetFileName(stlutils::RemoveExtension(guiFile)) + ".csv";
        CLog::LogParts("description", CLog::kNotice, "Record all used components on file ", record);
        if (std::ofstream out(record, std::ios::trunc); out.is_open())
            for (const std::string& tag : mShared.mUsedTags)
                out << tag << ",";
    }
    // The style files stay while a page that reads their styles waits.
    IStylesHost::Documents styleFiles = mStyles.TakeStyleFiles();
    if (GetWaitingPageCount() != 0)
        for (auto& document : styleFiles)
            mWaitingDocuments.push_back(std::move(document));
    mTemplateDocuments.clear();
    return result;
}

namespace
{
/** What a build finds in place, so that a failed build can take back what it
    added: the names in the tables and the root's children. */
struct BuildSnapshot
{
    BuildSnapshot(const SShared& shared, const SmartComponent* root)
        : mOwnedChildren(root != nullptr ? root->GetOwnedChildCount() : 0),
          mChildEntries(root != nullptr ? root->GetChildEntries().size() : 0)
    {
        for (const auto& entry : shared.mComponents)
            mComponents.insert(entry.first);
        for (const auto& entry : shared.mActions)
            mActions.insert(entry.first);
    }

    /** Deletes the actions and the root's children the build added and takes
        their names out of the tables. */
    void Restore(SShared& shared, SmartComponent* root) const
    {
        for (auto entry = shared.mActions.begin(); entry != shared.mActions.end();)
        {
            if (mActions.count(entry->first) != 0)
            {
                ++entry;
                continue;
            }
            delete entry->second;
            entry = shared.mActions.erase(entry);
        }
        for (auto entry = shared.mComponents.begin(); entry != shared.mComponents.end();)
            entry = mComponents.count(entry->first) != 0 ? std::next(entry) : shared.mComponents.erase(entry);
        if (root != nullptr)
            root->DiscardChildrenAfter(mOwnedChildren, mChildEntries);
    }

    std::set<std::string> mComponents;
    std::set<std::string> mActions;
    std::size_t mOwnedChildren;
    std::size_t mChildEntries;
};
} // namespace

bool UIBuilder::BuildUIFromXML(const std::string& file, Node* componentsElement)
{
    mCurrentXMLFile = file;
    const BuildSnapshot before(mShared, mRootComponent);
    // The elements of this document may wait for their first showing: the
    // document stays while they wait.
    const std::string outerWaitingFile = mWaitingFile;
    mWaitingFile = componentsElement == nullptr ? file : std::string();
    std::shared_ptr<BuildState> outerActionsState = std::move(mKeptActionsState);
    mKeptActionsState.reset();
    bool failed = false;
    std::shared_ptr<ParsedXmlDocument> document;
    bool result = false;
    try
    {
        QuilvaneImageManager::GetInstance()->CheckPath(file);
        // The main document: a missing, unreadable or empty file is no
        // document. Another builder's document of the same text is shared.
        std::string text = stlutils::ReadFile(file);
        if (!text.empty())
            document = ParsedGuiDocuments::Get(file, std::move(text));
        Node* root = document != nullptr ? document->FirstNode() : nullptr;
        if (root == nullptr)
            QUILVANE_LOG_AT("gui", CLog::kError, "BuildUIFromXML", " Error on opening XML document ", mGuiFile);
        xml_tools::RequireNode(root, __FILE__, __LINE__, "rootnode");
        if (const auto* firstGeneration = root->first_attribute("first-generation-editors"))
            mFirstGenerationEditors = std::string(firstGeneration->value()) == "1";
        result = BuildDocument(root, componentsElement);
    }
    catch (const std::exception& error)
    {
        const std::string text = error.what();
        if (text == "expected element name")
            QUILVANE_LOG_AT("gui", CLog::kError, "BuildUIFromXML",
                            " Error parsing the XML document, you might have too many closing brackets ", mGuiFile);
        mBuildError = "[XML] Error on parse file " + RelativeToResources(mCurrentXMLFile, mShared.mResourcesFolder) +
                      " : " + text;
        QUILVANE_LOG_AT("gui", CLog::kError, "BuildUIFromXML", mBuildError);
        result = false;
        failed = true;
    }
    catch (...)
    {
        mBuildError = "[XML] Error on parse file " + RelativeToResources(mCurrentXMLFile, mShared.mResourcesFolder);
        QUILVANE_LOG_AT("gui", CLog::kError, "BuildUIFromXML", mBuildError);
        result = false;
        failed = true;
    }
    if (failed)
    {
        // A failed build leaves no half-built tree: what it added goes, and
        // the shared components go with the message manager they serve.
        before.Restore(mShared, mRootComponent);
        if (mShared.mMessageManager != nullptr && mShared.mComponents.count("Message Manager") == 0)
        {
            mSharedComponents.reset();
            mShared.mMessageManager = nullptr;
            mShared.mParamTooltipManager = nullptr;
            mShared.mTextTooltipManager = nullptr;
        }
    }
    mWaitingFile = outerWaitingFile;
    mKeptActionsState = std::move(outerActionsState);
    ForgetGonePages();
    // Styles and templates point into the document's elements: they go with it,
    // also when the build failed half-way, unless a page of it waits.
    mShared.mPredefinedStyles.clear();
    mShared.mComponentTemplates.clear();
    if (!failed && GetWaitingPageCount() != 0)
        mWaitingDocuments.push_back(std::move(document));
    document.reset();
    mCurrentXMLFile.clear();
    return result;
}

bool UIBuilder::BuildDocument(Node* root, Node* componentsElement)
{
    bool result = true;
    // Until the finishing calls, a page built on demand is part of the document's build.
    class BuildingDocument
    {
    public:
        explicit BuildingDocument(bool& flag) : mFlag(flag), mOuter(flag) { flag = true; }
        ~BuildingDocument() { mFlag = mOuter; }
        BuildingDocument(const BuildingDocument&) = delete;
        BuildingDocument& operator=(const BuildingDocument&) = delete;

    private:
        bool& mFlag;
        bool mOuter;
    };
    std::optional<BuildingDocument> building;
    building.emplace(mBuildingDocument);
    mShared.mSyntaxVersion = XMLUtils::GetIntAttributeMax("syntax_version", root, nullptr, mShared, 1, 2147483647);
    mShared.mMacroSyntax = mShared.mSyntaxVersion > 1;

    ReadSkins();
    result = BuildConstantsAndMacrosNode(FirstChild(root, "constants"), true).first && result;
    // The application look-and-feel follows the first slot's GUI.
    if (mShared.mSlotIndex == 0)
        result =
            CSingleton<ALookAndFeel>::GetInstance()->InitFromXML(FirstChild(root, "lookandfeel"), mShared) && result;
    mResolutions.BuildResolutionsNode(FirstChild(root, "resolutions"));
    mStyles.BuildPredefinedStylesNode(FirstChild(root, "predefined-styles"));
    {
        Performance::ScopedTimer timer("UIBuilder::BuildSharedComponentsNode", mRecorder, CLog::kInfo);
        BuildSharedComponentsNode(FirstChild(root, "sharedcomponents"));
    }
    if (Node* templates = FirstChild(root, "templates"))
        ComponentTemplate::Read(templates, mShared, *this);
    {
        Performance::ScopedTimer timer("BuildComponentsNode", mRecorder, CLog::kInfo);
        Node* components = componentsElement != nullptr ? componentsElement : FirstChild(root, "components");
        xml_tools::RequireNode(components, __FILE__, __LINE__, "components");
        if (mRootComponent != nullptr)
        {
            if (mRootComponent->getParentComponent() == nullptr)
            {
                if (mRootComponent->getWidth() != 0)
                    mShared.mNumericConstants["PW"] = mRootComponent->getWidth();
                if (mRootComponent->getHeight() != 0)
                    mShared.mNumericConstants["PH"] = mRootComponent->getHeight();
            }
            mRootComponent->LoadAttributesFromXML(components, mShared);
            result = BuildComponentsNode(components, mRootComponent, 0) && result;
        }
        // The OpenGL background ("opengl-bg") is taken by the root view.
    }
    if (componentsElement == nullptr)
        if (Node* actions = FirstChild(root, "actions"))
            result = BuildActionsNode(actions) && result;
    // The pages that show are built with the document; the others wait.
    BuildShownWaitingPages();
    building.reset();
    mShared.mComponentTemplates.clear();
    if (componentsElement == nullptr)
        AttachMessageManager();
    // The finishing calls go to what is built now; a page that a finishing
    // call builds gets its own.
    std::vector<SmartComponent*> components;
    components.reserve(mShared.mComponents.size());
    for (const auto& [name, component] : mShared.mComponents)
        components.push_back(component);
    std::vector<ISmartComponentListener*> actions;
    actions.reserve(mShared.mActions.size());
    for (const auto& [name, action] : mShared.mActions)
        if (action != nullptr)
            actions.push_back(action);
    {
        Performance::ScopedTimer timer("InitAfterAllGUILoaded", mRecorder, CLog::kInfo);
        for (SmartComponent* component : components)
            component->InitAfterAllGUILoaded(mShared);
        for (ISmartComponentListener* action : actions)
            action->OnGUIBuilt();
        ActionFactory::GetInstance().RunBuildFinishers(mShared);
        if (!Resources::GetInstance()->IsJuceLibTestModule())
            CacheBrowserComponents();
    }
    {
        Performance::ScopedTimer timer("InitAsynchronouslyAtTheEnd (not asynchronous for now)", mRecorder, CLog::kInfo);
        for (SmartComponent* component : components)
            component->InitAsynchronouslyAtTheEnd();
    }
    std::int64_t sum = 0;
    for (const auto* timing : {&mComponentTiming, &mActionTiming})
        for (const auto& [tag, microseconds] : *timing)
        {
            CLog::LogParts("timing", CLog::kDebug, "[", tag, "] BuildUI Loading time : ", microseconds / 1000, " ms.");
            sum += microseconds;
        }
    CLog::LogParts("timing", CLog::kInfo, "[CONSTANTS] BuildUI Loading time : ", mConstantsTime / 1000, " ms.");
    CLog::LogParts("timing", CLog::kInfo, "[COMPONENTS+ACTIONS] BuildUI Loading time : ", sum / 1000, " ms.");
    CLog::LogParts("timing", CLog::kInfo, "[XML] Parse file OK. (", mShared.mComponents.size(), " Components)");
    CLog::LogParts("timing", CLog::kInfo,
                   "[IMAGES] BuildUI Loading time : ", QuilvaneImageManager::GetInstance()->GetLoadingTime() / 1000,
                   " ms.");
    return result;
}

SmartComponent* UIBuilder::FindComponent(const std::string& name)
{
    const auto found = mShared.mComponents.find(name);
    return found != mShared.mComponents.end() ? found->second : nullptr;
}

std::string UIBuilder::GetProductIdentifier()
{
    return InstrumentCatalog::GetDisplayName(InstrumentCatalog::kProductIndex, true);
}

void UIBuilder::RequestRebuild(BaseView* baseView)
{
    if (baseView == nullptr)
        return;
    // The listed copies bring a developer's edited GUI files into place: only
    // the debug mode makes them.
    if (BuilderDebugTools::HasModeFile("debug"))
        baseView->RefreshXmlCopies();
    if (ViewComp* root = baseView->GetRoot())
        RunGuarded("GuiWillRebuild", [root] { root->mGuiWillRebuild(); });
    baseView->ScheduleRebuild();
}
void UIBuilder::UpdateRootCompSize()
{
    mResolutions.SizeRoot();
}

std::optional<UIBuilder::DisplayArea> UIBuilder::FindRootDisplay() const
{
    if (mRootComponent == nullptr)
        return std::nullopt;
    // The root's desktop position: its position and each ancestor's, each
    // step through that component's transform.
    juce::Point<float> position;
    for (const juce::Component* component = mRootComponent; component != nullptr;
         component = component->getParentComponent())
    {
        position += component->getPosition().toFloat();
        if (component->isTransformed())
            position = position.transformedBy(component->getTransform());
    }
    const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForPoint(position.roundToInt());
    if (display == nullptr)
        return std::nullopt;
    return DisplayArea{display->userArea.getWidth(), display->userArea.getHeight(), static_cast<float>(display->scale)};
}
} // namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
