// The pages of a paged action as the GUI XML declares them: each
// "controller" names the control that shows a page and the page's
// components; "default" names the page shown first.

#include "DeclarativeUI/IPagedAction.h"
#include "DeclarativeUI/ISmartComponentListener.h"
#include "DeclarativeUI/UIBuilder.h"
#include "DeclarativeUI/UIBuilderUtils.h"

#include "DeclarativeUI/GuardedCall.h"
#include "DeclarativeUI/ViewComp.h"
#include "ParsedXmlDocument.h"

#include "CLog.h"
#include "LogLocation.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>
#include <utility>

namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
{
void UIBuilder::BuildTabbedGroupActions(ISmartComponentListener* action, Node* element, const std::string& name)
{
    auto* group = dynamic_cast<IPagedAction*>(action);
    if (group == nullptr)
        return;
    const Node* defaultChild = element != nullptr ? element->first_node("default") : nullptr;

    UIBuilderUtils::ExpandArrayNodes(
        element, mShared, "controller",
        [&](Node* controller) {
            SmartComponent* control =
                GetComponentFromAttribute(controller->first_attribute("control"), "control", name, false);
            if (control != nullptr)
                group->CheckPageControl(control, name);
            std::vector<SmartComponent*> components;
            for (const auto* attribute = controller->first_attribute("component"); attribute != nullptr;
                 attribute = attribute->next_attribute("component"))
            {
                const std::string list = mShared.Substitute(attribute->value());
                for (std::size_t begin = 0; begin < list.size();)
                {
                    const std::size_t comma = list.find(',', begin);
                    const std::size_t end = comma == std::string::npos ? list.size() : comma;
                    components.push_back(GetRequiredComponent(mShared, list.substr(begin, end - begin), name, ""));
                    begin = end + 1;
                }
            }
            SmartComponent* off =
                GetComponentFromAttribute(controller->first_attribute("component_off"), "component_off", name, false);
            group->AddPage(control, std::move(components), off);
        },
        0);

    if (defaultChild != nullptr)
    {
        if (const auto* component = defaultChild->first_attribute("component"))
            group->ShowDefaultComponent(GetComponentFromAttribute(component, "component", name, true));
        else
        {
            const auto* idx = defaultChild->first_attribute("idx");
            group->ShowDefaultPage(idx != nullptr ? std::atoi(idx->value()) : -1);
        }
    }
    if ((mBuildFlags & 2) != 0)
        group->FinishBuild();
}
} // namespace Quilvane::JuceQuilvaneLib::DeclarativeUI

// ---------------------------------------------------------------- pages built when first shown
// A component whose element carries "build-when-shown" is made at once, but
// its children wait until it is first shown (its own visible flag set), or
// until a look-up in the components or actions table asks for a name one of
// them declares. The top-level actions that name only what one waiting page
// declares wait with that page and are built, in document order, right after
// its children. A page that builds after its document's build gets the
// finishing calls the document's components and actions got.

namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
{
struct UIBuilder::BuildState
{
    std::map<std::string, std::string> mStringConstants;
    std::map<std::string, std::uint32_t> mColourConstants;
    std::unordered_map<std::string, double> mNumericConstants;
    std::map<std::string, Node*> mPredefinedStyles;
    std::string mFile;
    int mSyntaxVersion = 1;
    bool mMacroSyntax = false;
};

namespace
{
/** Exchanges what a build reads (constants, styles, the file and its
    syntax) with a record. */
void SwapBuildState(SShared& shared, std::string& currentFile, std::map<std::string, std::string>& strings,
                    std::map<std::string, std::uint32_t>& colours, std::unordered_map<std::string, double>& numbers,
                    std::map<std::string, rapidxml::xml_node<>*>& styles, std::string& file, int& syntaxVersion,
                    bool& macroSyntax)
{
    shared.mStringConstants.swap(strings);
    shared.mColourConstants.swap(colours);
    shared.mNumericConstants.swap(numbers);
    shared.mPredefinedStyles.swap(styles);
    currentFile.swap(file);
    std::swap(shared.mSyntaxVersion, syntaxVersion);
    std::swap(shared.mMacroSyntax, macroSyntax);
}
} // namespace

struct UIBuilder::WaitingPage : juce::ComponentListener
{
    WaitingPage(UIBuilder& builder, Node* element, SmartComponent* widget, int depth)
        : mBuilder(builder), mElement(element), mWidget(widget), mDepth(depth)
    {
        widget->addComponentListener(this);
    }
    ~WaitingPage() override
    {
        if (SmartComponent* widget = mWidget.getComponent())
            widget->removeComponentListener(this);
    }
    WaitingPage(const WaitingPage&) = delete;
    WaitingPage& operator=(const WaitingPage&) = delete;

    void componentVisibilityChanged(juce::Component& component) override
    {
        if (component.isVisible() && IsWaiting())
            mBuilder.BuildWaitingPage(*this);
    }

    bool IsWaiting() const { return !mBuilt && !mBuilding && mWidget != nullptr; }

    UIBuilder& mBuilder;
    Node* mElement;
    juce::Component::SafePointer<SmartComponent> mWidget;
    int mDepth;
    /** What the children's build reads, as it was where the element stands. */
    BuildState mState;
    /** The actions that wait with the page, in document order, and what they
        read (their document's state at its actions node). */
    std::vector<Node*> mActions;
    std::shared_ptr<const BuildState> mActionsState;
    /** What waits for components of the page: called once its children are built. */
    std::vector<std::pair<std::string, std::function<void(SmartComponent*)>>> mWhenBuilt;
    bool mBuilt = false;
    bool mBuilding = false;
};

void UIBuilder::WaitingPageDeleter::operator()(WaitingPage* page) const
{
    delete page;
}

/** What a page built after its document's build made, with the pages its
    build built: they get the finishing calls together, once. */
struct UIBuilder::LateBuild
{
    std::vector<SmartComponent*> mRegistered;
    std::set<std::string> mActionsBefore;
    std::vector<juce::Component::SafePointer<SmartComponent>> mPages;
};

namespace
{
template <class State>
void SwapBuildState(SShared& shared, std::string& currentFile, State& state)
{
    SwapBuildState(shared, currentFile, state.mStringConstants, state.mColourConstants, state.mNumericConstants,
                   state.mPredefinedStyles, state.mFile, state.mSyntaxVersion, state.mMacroSyntax);
}

/** Copies what a build reads now into a record. */
template <class State>
void CopyBuildState(const SShared& shared, const std::string& currentFile, State& state)
{
    state.mStringConstants = shared.mStringConstants;
    state.mColourConstants = shared.mColourConstants;
    state.mNumericConstants = shared.mNumericConstants;
    state.mPredefinedStyles = shared.mPredefinedStyles;
    state.mFile = currentFile;
    state.mSyntaxVersion = shared.mSyntaxVersion;
    state.mMacroSyntax = shared.mMacroSyntax;
}

/** The names an action element refers to: its attributes' values (lists
    split at commas) and its children's, except its own name, parameter
    names, signals and slots. A child's "title" may name a component (a
    modulation source's or destination's widget): it counts. */
void CollectReferences(const rapidxml::xml_node<>* element, const SShared& shared, std::vector<std::string>& references,
                       bool own)
{
    for (const auto* attribute = element->first_attribute(); attribute != nullptr;
         attribute = attribute->next_attribute())
    {
        const std::string_view name(attribute->name(), attribute->name_size());
        if ((own && name == "title") || name == "param" || name == "signal" || name == "slot")
            continue;
        const std::string value = shared.Substitute(std::string(attribute->value(), attribute->value_size()));
        for (std::size_t begin = 0; begin <= value.size();)
        {
            const std::size_t comma = value.find(',', begin);
            const std::size_t end = comma == std::string::npos ? value.size() : comma;
            if (end > begin)
                references.push_back(value.substr(begin, end - begin));
            begin = end + 1;
        }
    }
    for (const auto* child = element->first_node(); child != nullptr; child = child->next_sibling())
        if (child->type() == rapidxml::node_element)
            CollectReferences(child, shared, references, false);
}

/** Runs one step of a page built after its document's build: what it
    throws is logged with the page's file, and the build goes on. */
template <class Step>
bool RunPageStep(const std::string& page, const std::string& file, const char* what, Step&& step) noexcept
{
    try
    {
        std::forward<Step>(step)();
        return true;
    }
    catch (const std::exception& error)
    {
        QUILVANE_LOG_AT("gui", CLog::kError, "BuildWaitingPage", "[XML] Error on building ", what, " of ", page, " (",
                        file, ") : ", error.what());
    }
    catch (...)
    {
        QUILVANE_LOG_AT("gui", CLog::kError, "BuildWaitingPage", "[XML] Error on building ", what, " of ", page, " (",
                        file, ")");
    }
    return false;
}
} // namespace

bool UIBuilder::KeepWaitingPage(Node* element, SmartComponent* widget, int depth, std::vector<std::string> names)
{
    std::unique_ptr<WaitingPage, WaitingPageDeleter> page(new WaitingPage(*this, element, widget, depth));
    CopyBuildState(mShared, mCurrentXMLFile, page->mState);
    for (std::string& name : names)
        mWaitingNames.emplace(std::move(name), page.get());
    mWaitingPages.push_back(std::move(page));
    return true;
}

bool UIBuilder::KeepActionForItsPage(Node* element)
{
    // Only the elements of the document being built stay readable after its build.
    if (mWaitingNames.empty() || mWaitingFile.empty() || mCurrentXMLFile != mWaitingFile)
        return false;
    const std::string_view tag(element->name(), element->name_size());
    if (tag == "accessibilitylayer")
        return false;
    // A connection to every name, or to every name holding a text, reaches
    // what the pages declare as well: it is built now (and builds them).
    if (tag == "connect" && ReachesEveryName(element))
        return false;
    std::vector<std::string> references;
    CollectReferences(element, mShared, references, true);
    WaitingPage* page = nullptr;
    for (const std::string& reference : references)
    {
        const auto found = mWaitingNames.find(reference);
        if (found == mWaitingNames.end() || !found->second->IsWaiting())
            continue;
        // An action between two waiting pages is built now: its look-ups
        // build the pages.
        if (page != nullptr && page != found->second)
            return false;
        page = found->second;
    }
    if (page == nullptr)
        return false;
    if (const auto* title = element->first_attribute("title"))
    {
        const std::string name = mShared.Substitute(title->value());
        if (mShared.mComponents.HasBuilt(name) || mShared.mActions.HasBuilt(name) ||
            !mWaitingNames.emplace(name, page).second)
            return false;
    }
    if (mKeptActionsState == nullptr)
    {
        auto state = std::make_shared<BuildState>();
        CopyBuildState(mShared, mCurrentXMLFile, *state);
        mKeptActionsState = std::move(state);
    }
    page->mActionsState = mKeptActionsState;
    page->mActions.push_back(element);
    return true;
}

bool UIBuilder::ReachesEveryName(const Node* element) const
{
    const auto* destination = element->first_attribute("dest");
    return (destination != nullptr && mShared.Substitute(destination->value()) == "*") ||
           element->first_attribute("subname") != nullptr;
}

bool UIBuilder::WaitForPageDeclaring(const std::string& name, std::function<void(SmartComponent*)>* built)
{
    const auto found = mWaitingNames.find(name);
    if (found == mWaitingNames.end() || !found->second->IsWaiting())
        return false;
    if (built != nullptr)
        found->second->mWhenBuilt.emplace_back(name, std::move(*built));
    return true;
}

bool UIBuilder::BuildPageDeclaring(const std::string& name)
{
    const auto found = mWaitingNames.find(name);
    if (found == mWaitingNames.end() || !found->second->IsWaiting())
        return false;
    BuildWaitingPage(*found->second);
    return true;
}

bool UIBuilder::BuildWaitingPage(WaitingPage& page)
{
    SmartComponent* widget = page.mWidget.getComponent();
    if (!page.IsWaiting() || widget == nullptr)
        return false;
    // During its document's build a page is part of that build (a failure is
    // the document's). Later, the first page built gathers what it and the
    // pages its build builds make: they get the finishing calls once, at its end.
    const bool inDocument = mBuildingDocument;
    std::optional<LateBuild> late;
    if (!inDocument && mLateBuild == nullptr)
    {
        late.emplace();
        for (const auto& entry : mShared.mActions)
            late->mActionsBefore.insert(entry.first);
        RunGuarded("BeginLatePage", [this] { BeginLatePage(); });
        mLateBuild = &*late;
    }
    if (!inDocument)
        mLateBuild->mPages.emplace_back(widget);
    std::vector<SmartComponent*>* const outerRegistered = mRegistered;
    if (late)
        mRegistered = &late->mRegistered;
    bool built = false;
    {
        // Also when the build goes on to its document's failure.
        struct Restore
        {
            UIBuilder& mBuilder;
            std::vector<SmartComponent*>* mRegistered;
            bool mOwnsLate;
            ~Restore()
            {
                mBuilder.mRegistered = mRegistered;
                if (mOwnsLate)
                    mBuilder.mLateBuild = nullptr;
            }
        } restore{*this, outerRegistered, late.has_value()};
        built = BuildPageContent(page, *widget, inDocument);
    }
    if (late)
        FinishLateBuild(*late);
    // The documents go once no page reads them or waits for them.
    if (mPagesBuilding == 0 && GetWaitingPageCount() == 0)
        mWaitingDocuments.clear();
    return built;
}

bool UIBuilder::BuildPageContent(WaitingPage& page, SmartComponent& widget, bool rethrow)
{
    page.mBuilding = true;
    ++mPagesBuilding;
    const std::string pageName = widget.GetName();
    const std::string& folder = mShared.mResourcesFolder;
    const std::string& path = page.mState.mFile;
    const std::string file =
        !folder.empty() && path.compare(0, folder.size(), folder) == 0 ? path.substr(folder.size()) : path;
    // The state where the page stands is read by its children's build; what
    // the build changed goes back, also when it failed.
    struct Scope
    {
        UIBuilder& mBuilder;
        WaitingPage& mPage;
        bool mSwapped = true;
        void Leave()
        {
            if (mSwapped)
                SwapBuildState(mBuilder.mShared, mBuilder.mCurrentXMLFile, mPage.mState);
            mSwapped = false;
        }
        ~Scope()
        {
            Leave();
            mPage.mBuilt = true;
            mPage.mBuilding = false;
            --mBuilder.mPagesBuilding;
        }
    } scope{*this, page};
    SwapBuildState(mShared, mCurrentXMLFile, page.mState);
    bool built = true;
    const auto children = [&] {
        CLog::LogParts("gui", CLog::kInfo, "[XML] Build the children of ", pageName, " on first use");
        BuildComponentsNode(page.mElement, &widget, page.mDepth + 1);
        widget.UpdateAfterChildrenLoading();
    };
    if (rethrow)
        children();
    else
        built = RunPageStep(pageName, file, "the children", children);
    scope.Leave();

    // What waited for the page's components, then the actions that waited
    // with it, read as at their document's actions node.
    BuildState actionsState;
    const bool ownState = page.mActionsState != nullptr && !page.mActions.empty();
    if (ownState)
    {
        actionsState = *page.mActionsState;
        SwapBuildState(mShared, mCurrentXMLFile, actionsState);
    }
    struct ActionsScope
    {
        UIBuilder& mBuilder;
        BuildState& mState;
        bool mOwn;
        ~ActionsScope()
        {
            if (mOwn)
                SwapBuildState(mBuilder.mShared, mBuilder.mCurrentXMLFile, mState);
        }
    } actionsScope{*this, actionsState, ownState};
    const auto waiting = std::move(page.mWhenBuilt);
    page.mWhenBuilt.clear();
    const std::vector<Node*> actions = std::move(page.mActions);
    page.mActions.clear();
    page.mActionsState.reset();
    for (const auto& [name, join] : waiting)
    {
        const auto call = [&, &name = name, &join = join] {
            join(mShared.mComponents.HasBuilt(name) ? mShared.mComponents.find(name)->second : nullptr);
        };
        if (rethrow)
            call();
        else
            built = RunPageStep(pageName, file, name.c_str(), call) && built;
    }
    for (Node* action : actions)
    {
        if (rethrow)
            BuildActionElement(action);
        else
            built = RunPageStep(pageName, file, "an action", [&] { BuildActionElement(action); }) && built;
    }
    return built;
}

void UIBuilder::FinishLateBuild(LateBuild& late)
{
    std::vector<ISmartComponentListener*> actions;
    for (const auto& [name, action] : mShared.mActions)
        if (action != nullptr && late.mActionsBefore.count(name) == 0)
            actions.push_back(action);
    // A page that one of these calls builds is a build of its own.
    RunGuarded("InitAfterAllGUILoaded", [&] {
        for (SmartComponent* component : late.mRegistered)
            component->InitAfterAllGUILoaded(mShared);
        for (ISmartComponentListener* action : actions)
            action->OnGUIBuilt();
        for (SmartComponent* component : late.mRegistered)
            component->InitAsynchronouslyAtTheEnd();
    });
    RunGuarded("EndLatePage", [this] { EndLatePage(); });
    // A page built while the editor's OpenGL context runs has missed what
    // the context's making gave the other components.
    for (const auto& page : late.mPages)
        if (SmartComponent* widget = page.getComponent())
            if (auto* view = widget->findParentComponentOfClass<ViewComp>())
                RunGuarded("AdoptOpenGLDrawing", [&] { view->AdoptOpenGLDrawing(*widget); });
}
void UIBuilder::ForgetGonePages()
{
    for (auto name = mWaitingNames.begin(); name != mWaitingNames.end();)
        name = name->second->mWidget == nullptr ? mWaitingNames.erase(name) : std::next(name);
    mWaitingPages.erase(std::remove_if(mWaitingPages.begin(), mWaitingPages.end(),
                                       [](const auto& page) { return page->mWidget == nullptr; }),
                        mWaitingPages.end());
}

void UIBuilder::BuildShownWaitingPages()
{
    for (std::size_t i = 0; i < mWaitingPages.size(); ++i)
    {
        WaitingPage& page = *mWaitingPages[i];
        if (page.IsWaiting() && page.mWidget->isVisible())
            BuildWaitingPage(page);
    }
}

bool UIBuilder::BuildWaitingPages()
{
    bool built = true;
    for (std::size_t i = 0; i < mWaitingPages.size(); ++i)
        if (mWaitingPages[i]->IsWaiting())
            built = BuildWaitingPage(*mWaitingPages[i]) && built;
    return built;
}

std::size_t UIBuilder::GetWaitingPageCount() const
{
    std::size_t count = 0;
    for (const auto& page : mWaitingPages)
        count += page->IsWaiting() ? 1 : 0;
    return count;
}
} // namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
