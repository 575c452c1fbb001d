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
    // What the children's build reads, as it was where the element stands.
    std::map<std::string, std::string> mStringConstants;
    std::map<std::string, std::uint32_t> mColourConstants;
    std::unordered_map<std::string, double> mNumericConstants;
    std::map<std::string, Node*> mPredefinedStyles;
    /** The actions that wait with the page, in document order. */
    std::vector<Node*> mActions;
    /** What waits for components of the page: called once its children are built. */
    std::vector<std::pair<std::string, std::function<void(SmartComponent*)>>> mWhenBuilt;
    bool mBuilt = false;
    bool mBuilding = false;
};

void UIBuilder::WaitingPageDeleter::operator()(WaitingPage* page) const
{
    delete page;
}

namespace
{
/** Swaps what a build reads (constants, styles) with a page's record. */
void SwapBuildState(SShared& shared, std::map<std::string, std::string>& strings,
                    std::map<std::string, std::uint32_t>& colours, std::unordered_map<std::string, double>& numbers,
                    std::map<std::string, rapidxml::xml_node<>*>& styles)
{
    shared.mStringConstants.swap(strings);
    shared.mColourConstants.swap(colours);
    shared.mNumericConstants.swap(numbers);
    shared.mPredefinedStyles.swap(styles);
}

/** The names an action element refers to: its attributes' values (lists
    split at commas) and its children's, except its own name, its
    children's local names ("title"), parameter names, signals and slots. */
void CollectReferences(const rapidxml::xml_node<>* element, const SShared& shared, std::vector<std::string>& references)
{
    for (const auto* attribute = element->first_attribute(); attribute != nullptr;
         attribute = attribute->next_attribute())
    {
        const std::string_view name(attribute->name(), attribute->name_size());
        if (name == "title" || name == "param" || name == "signal" || name == "slot")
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
            CollectReferences(child, shared, references);
}
} // namespace

bool UIBuilder::KeepWaitingPage(Node* element, SmartComponent* widget, int depth, std::vector<std::string> names)
{
    std::unique_ptr<WaitingPage, WaitingPageDeleter> page(new WaitingPage(*this, element, widget, depth));
    page->mStringConstants = mShared.mStringConstants;
    page->mColourConstants = mShared.mColourConstants;
    page->mNumericConstants = mShared.mNumericConstants;
    page->mPredefinedStyles = mShared.mPredefinedStyles;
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
    if (tag == "connect")
    {
        // A connection to every name, or to every name holding a text, reaches
        // what the pages declare as well.
        const auto* destination = element->first_attribute("dest");
        const auto* subname = element->first_attribute("subname");
        if ((destination != nullptr && mShared.Substitute(destination->value()) == "*") || subname != nullptr)
        {
            BuildWaitingPages();
            return false;
        }
    }
    std::vector<std::string> references;
    CollectReferences(element, mShared, references);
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
    page->mActions.push_back(element);
    return true;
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
    page.mBuilding = true;
    const bool afterDocument = !mBuildingDocument;
    std::vector<SmartComponent*> registered;
    std::vector<SmartComponent*>* outerRegistered = mRegistered;
    mRegistered = afterDocument ? &registered : outerRegistered;
    std::set<std::string> actionsBefore;
    if (afterDocument)
        for (const auto& entry : mShared.mActions)
            actionsBefore.insert(entry.first);
    if (afterDocument)
        BeginLatePage();
    SwapBuildState(mShared, page.mStringConstants, page.mColourConstants, page.mNumericConstants,
                   page.mPredefinedStyles);
    const std::string outerFile = mCurrentXMLFile;
    const std::string pageName = widget->GetName();
    bool swapped = true;
    // What the build changed goes back, also when it failed.
    const auto leave = [&] {
        if (swapped)
            SwapBuildState(mShared, page.mStringConstants, page.mColourConstants, page.mNumericConstants,
                           page.mPredefinedStyles);
        swapped = false;
        page.mBuilt = true;
        page.mBuilding = false;
        mRegistered = outerRegistered;
        mCurrentXMLFile = outerFile;
    };
    bool built = true;
    try
    {
        CLog::LogParts("gui", CLog::kInfo, "[XML] Build the children of ", widget->GetName(), " on first use");
        BuildComponentsNode(page.mElement, widget, page.mDepth + 1);
        widget->UpdateAfterChildrenLoading();
        SwapBuildState(mShared, page.mStringConstants, page.mColourConstants, page.mNumericConstants,
                       page.mPredefinedStyles);
        swapped = false;
        page.mBuilt = true;
        page.mBuilding = false;
        const auto waiting = std::move(page.mWhenBuilt);
        page.mWhenBuilt.clear();
        for (const auto& [name, join] : waiting)
            join(mShared.mComponents.HasBuilt(name) ? mShared.mComponents.find(name)->second : nullptr);
        for (Node* action : page.mActions)
            BuildActionElement(action);
    }
    catch (const std::exception& error)
    {
        built = false;
        mBuildError = "[XML] Error on building " + pageName + " : " + error.what();
        if (!afterDocument)
        {
            leave();
            throw;
        }
    }
    catch (...)
    {
        built = false;
        mBuildError = "[XML] Error on building " + pageName;
        if (!afterDocument)
        {
            leave();
            throw;
        }
    }
    // Later than its document's build, a failure is logged and the page stays
    // as far as it got: nothing throws into the caller.
    leave();
    if (!built)
        QUILVANE_LOG_AT("gui", CLog::kError, "BuildWaitingPage", mBuildError);
    page.mActions.clear();
    if (afterDocument)
    {
        std::vector<ISmartComponentListener*> actions;
        for (const auto& [name, action] : mShared.mActions)
            if (action != nullptr && actionsBefore.count(name) == 0)
                actions.push_back(action);
        RunGuarded("InitAfterAllGUILoaded", [&] {
            for (SmartComponent* component : registered)
                component->InitAfterAllGUILoaded(mShared);
            for (ISmartComponentListener* action : actions)
                action->OnGUIBuilt();
            for (SmartComponent* component : registered)
                component->InitAsynchronouslyAtTheEnd();
        });
        RunGuarded("EndLatePage", [this] { EndLatePage(); });
        // A page built while the editor's OpenGL context runs has missed what
        // the context's making gave the other components.
        if (auto* view = widget->findParentComponentOfClass<ViewComp>())
            view->AdoptOpenGLDrawing(*widget);
    }
    if (GetWaitingPageCount() == 0)
        mWaitingDocuments.clear();
    return built;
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
