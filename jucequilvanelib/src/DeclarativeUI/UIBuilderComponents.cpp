#include "DeclarativeUI/UIBuilder.h"

#include "DeclarativeUI/ComponentTemplate.h"
#include "DeclarativeUI/ISmartComponentListener.h"
#include "DeclarativeUI/PositionConstants.h"
#include "DeclarativeUI/Tooltip.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "Utils/XMLUtils.h"
#include "Utils/XMLText.h"

#include "CException.h"
#include "CLog.h"
#include "ParsedXmlDocument.h"
#include "CTiming.h"
#include "xml_tools.h"

#include <array>
#include <chrono>
#include <optional>

namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
{
namespace
{
/** Tags that may stand where a component is expected but that their parent
    widgets read themselves: nothing is built for them. */
constexpr std::array<std::int64_t, 11> kNonWidgetTags = {HashTag("graphics"),      HashTag("multiple_params"),
                                                         HashTag("input-submenu"), HashTag("output-submenu"),
                                                         HashTag("submenu"),       HashTag("signals"),
                                                         HashTag("point"),         HashTag("lookandfeel"),
                                                         HashTag("content"),       HashTag("project-save-popup"),
                                                         HashTag("band")};

bool IsNonWidgetTag(std::string_view tag)
{
    const std::int64_t hash = HashTag(tag);
    for (const std::int64_t other : kNonWidgetTags)
        if (other == hash)
            return true;
    return false;
}

std::int64_t NowMicroseconds()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

using XMLUtils::TagOf;

std::string ValueOf(const rapidxml::xml_attribute<>* attribute)
{
    return std::string(attribute->value(), attribute->value_size());
}

/** The attribute, or the builder's required-attribute failure. */
const rapidxml::xml_attribute<>* RequireOwnAttribute(const rapidxml::xml_node<>* element, const char* name,
                                                     const char* location)
{
    const rapidxml::xml_attribute<>* attribute = element->first_attribute(name);
    if (attribute == nullptr)
        throw CException("Attribute (" + std::string(name) + ") required not defined", location, __LINE__);
    return attribute;
}

/** Files of the main slot that other slots do not read at all. */
bool IsMainSlotOnlyFile(const std::string& fileName)
{
    return fileName == "gui_xml/gui-macro-generated.xml" ||
           fileName == "gui_xml/gui-tuto-instrument-view-generated.xml";
}

/** The generated files of the main slot's shell: other slots build their
    components but not their actions. */
bool IsGeneratedShellFile(const std::string& fileName)
{
    static const std::array<std::string_view, 14> kFiles = {"gui_xml/gui-tuto-generated.xml",
                                                            "gui_xml/gui-tuto.xml",
                                                            "gui_xml/gui-about-generated.xml",
                                                            "gui_xml/gui-toolbar-generated.xml",
                                                            "gui_xml/Qz7-tutorial-generated.xml",
                                                            "gui_xml/gui-side-panel-generated.xml",
                                                            "gui_xml/gui-preset-info-generated.xml",
                                                            "gui_xml/gui-preset-info-overriden.xml",
                                                            "gui_xml/gui-preset-browser-generated.xml",
                                                            "gui_xml/gui-bottom-toolbar-generated.xml",
                                                            "gui_xml/gui-preset-browser-common-generated.xml",
                                                            "gui_xml/gui-preset-browser-common-overriden.xml",
                                                            "gui_xml/gui-preset-browser-with-info-generated.xml",
                                                            "gui_xml/gui-preset-browser-with-info-overriden.xml"};
    for (const std::string_view file : kFiles)
        if (fileName == file)
            return true;
    return false;
}

/** A plain component of the name in the parent's child table only (not in
    the components table): what another slot has in place of the main slot's
    generated content. */
void AddPlaceholder(SmartComponent& parent, const std::string& name)
{
    auto placeholder = std::make_unique<SmartComponent>(name);
    parent.AddChildEntry(placeholder.get());
    parent.AdoptChild(std::move(placeholder));
}

/** The names the children of a component built when first shown declare
    (their titles, with the constants applied, through the replacer when the
    GUI uses the plain constant names), in document order; false when a
    child's build depends on more than its element (loops, conditions,
    templates, included files, generic components, constants): such a
    component is built at once. */
bool CollectWaitingNames(const rapidxml::xml_node<>* element, const SShared& shared,
                         const XMLUtils::StringConstantReplacer* replacer, std::vector<std::string>& names)
{
    for (const rapidxml::xml_node<>* child = element->first_node(); child != nullptr; child = child->next_sibling())
    {
        if (child->type() != rapidxml::node_element)
            continue;
        const std::string_view tag(child->name(), child->name_size());
        if (tag == "for" || tag == "if" || tag == "with" || tag == "array" || tag == "replace" || tag == "group" ||
            tag == "message" || tag == "attribute" || tag == "xmlfile_component" || tag == "component" ||
            tag == "constants" || tag.substr(0, 9) == "template:")
            return false;
        if (IsNonWidgetTag(tag))
            continue;
        if (const auto* title = child->first_attribute("title"))
            names.push_back(replacer != nullptr ? replacer->Replace({title->value(), title->value_size()})
                                                : shared.Substitute(ValueOf(title)));
        if (!CollectWaitingNames(child, shared, replacer, names))
            return false;
    }
    return true;
}

/** Removes the templates that one "templates" element declared. */
void RemoveTemplatesOf(SShared& shared, const rapidxml::xml_node<>* templates)
{
    auto& map = shared.mComponentTemplates;
    for (auto it = map.begin(); it != map.end();)
        it = it->second != nullptr && it->second->mTemplatesNode == templates ? map.erase(it) : std::next(it);
}
} // namespace

bool UIBuilder::BuildComponentsNode(Node* element, SmartComponent* parent, int depth)
{
    PositionConstants::SetParentSize(mShared, parent->getWidth(), parent->getHeight());
    UIBuilderUtils::ExpandArrayNodes(
        element, mShared, "",
        [this, parent, depth](Node* child) {
            if (child->type() != rapidxml::node_element)
                return;
            const std::string tag = TagOf(child);
            if (tag == "components")
                BuildComponentsNode(child, parent, depth);
            else if (tag != "params")
                BuildComponentNode(child, parent, depth);
            // The next sibling may be placed from this one.
            PositionConstants::SetParentSize(mShared, parent->getWidth(), parent->getHeight());
            const auto& entries = parent->GetChildEntries();
            if (entries.empty())
                return;
            if (const juce::Component* previous = parent->FindChild(entries.back().mName, false))
            {
                const auto bounds = previous->getBounds();
                PositionConstants::SetPreviousSibling(mShared, bounds.getX(), bounds.getY(), bounds.getWidth(),
                                                      bounds.getHeight());
            }
        },
        UIBuilderUtils::kNumericLoopVariables | UIBuilderUtils::kTimedLoops);
    return true;
}

void UIBuilder::BuildComponentNode(Node* element, SmartComponent* parent, int depth)
{
    std::string tag = TagOf(element);
    if (tag == "component")
    {
        const Attribute* kind = mStyles.FindAttribute(element, "component");
        tag = kind != nullptr ? mShared.Substitute(ValueOf(kind)) : std::string("smartcomponent");
        if (tag.empty())
            QUILVANE_THROW("Use of generic component tag <component/> but \" component\" attribute is left empty.");
    }
    if (mShared.mRecordUsedTags)
        mShared.mUsedTags.insert(tag);
    if (IsNonWidgetTag(tag))
        return;
    if (tag == "xmlfile_component")
    {
        BuildXMLFileComponentNode(parent, depth, element);
        return;
    }

    const std::int64_t start = NowMicroseconds();
    const Attribute* title = element->first_attribute("title");
    if (title == nullptr)
        QUILVANE_THROW(tag + ": Attribute (title) required not defined. Parent: " + parent->GetName());
    const std::string name = mShared.Substitute(ValueOf(title));

    bool buildChildren = true;
    SmartComponent* widget = WidgetFactory(element, tag, name, buildChildren);
    if (widget == nullptr)
        throw CException("[XML] " + std::string(static_cast<std::size_t>(depth) * 4, ' ') + "(" +
                             std::to_string(depth) + ") Node not existing " + tag + " title = " + name,
                         "BuildComponentNode", __LINE__);
    RegisterComponent(parent, widget, element);
    std::int64_t& timing = mComponentTiming[tag];
    timing += NowMicroseconds() - start;
    if (buildChildren && WaitForFirstShowing(element, widget, depth))
        return;

    if (buildChildren && !BuildComponentsNode(element, widget, depth + 1))
        throw CException("[XML] Error to build children of node " + tag + " title = " + name, "BuildComponentNode",
                         __LINE__);

    const std::int64_t update = NowMicroseconds();
    widget->UpdateAfterChildrenLoading();
    mComponentTiming[tag] += NowMicroseconds() - update;
}

void UIBuilder::RegisterComponent(SmartComponent* parent, SmartComponent* component, Node* element)
{
    if (component == nullptr)
        return;
    std::unique_ptr<juce::Component> owned(component);
    if (parent == nullptr)
        QUILVANE_THROW("Component " + component->GetName() + " has no parent");
    parent->addAndMakeVisible(component);
    parent->AdoptChild(std::move(owned));
    component->AttachOpenGLContext();

    PositionConstants::Reset(mShared);
    component->LoadAttributesFromXML(element, mShared);

    if (auto* tooltips = dynamic_cast<TextTooltipManager*>(mShared.mTextTooltipManager);
        tooltips != nullptr && !component->GetTooltip().GetText().empty())
        tooltips->Register(component, component);

    const std::string name = component->GetName();
    parent->AddChildEntry(component);
    if (!mShared.mComponents.emplace(name, component).second)
        QUILVANE_THROW("Component " + name + " already found.");
    if (mRegistered != nullptr)
        mRegistered->push_back(component);
}

bool UIBuilder::WaitForFirstShowing(Node* element, SmartComponent* widget, int depth)
{
    const Attribute* wait = element->first_attribute("build-when-shown");
    if (wait == nullptr || !xml_tools::ParseBoolWithConstants(wait->value(), TagOf(element), "build-when-shown",
                                                              mShared.mNumericConstants))
        return false;
    // Only the elements of the document being built stay readable after its
    // build, and only outside loops and templates.
    if (mWaitingFile.empty() || mCurrentXMLFile != mWaitingFile || mShared.mInsideTemplate ||
        !mShared.mComponentTemplates.empty())
        return false;
    for (const Node* ancestor = element->parent(); ancestor != nullptr; ancestor = ancestor->parent())
    {
        const std::string_view tag(ancestor->name(), ancestor->name_size());
        if (tag == "for" || tag == "if" || tag == "with" || tag == "array" || tag == "replace" || tag == "group" ||
            tag.substr(0, 9) == "template:")
            return false;
    }
    // The plain syntax's constants are read once for the page's many titles.
    std::optional<XMLUtils::StringConstantReplacer> replacer;
    if (!mShared.mMacroSyntax)
        replacer.emplace(mShared.mStringConstants);
    std::vector<std::string> names;
    if (!CollectWaitingNames(element, mShared, replacer ? &*replacer : nullptr, names))
        return false;
    // A name that is taken makes the build fail where it always did.
    for (const std::string& name : names)
        if (mShared.mComponents.HasBuilt(name) || mShared.mActions.HasBuilt(name) || mWaitingNames.count(name) != 0)
            return false;
    return KeepWaitingPage(element, widget, depth, std::move(names));
}

SmartComponent* UIBuilder::GetComponentFromAttribute(const Attribute* attribute, const std::string& attributeName,
                                                     const std::string& context, bool required)
{
    if (attribute == nullptr)
    {
        if (required)
            QUILVANE_THROW("Attribute (" + attributeName + ") required not defined");
        return nullptr;
    }
    const std::string value = mShared.Substitute(ValueOf(attribute));
    if (SmartComponent* found = FindComponent(value))
        return found;
    QUILVANE_THROW("Widget (" + value + ") not found on node " + context);
}

ISampleMemory* UIBuilder::GetMultiSampleMemory(const Node* element)
{
    const int index = XMLUtils::GetIntAttributeMax("memory-index", element, mStyles.GetPredefinedStyle(element),
                                                   mShared, 0, 2147483647);
    for (ISampleMemory* memory : mShared.mSampleMemories)
        if (memory != nullptr && memory->GetMemoryIndex() == index)
            return memory;
    return nullptr;
}

void UIBuilder::BuildXMLFileComponentNode(SmartComponent* parent, int depth, Node* element)
{
    const std::string name =
        mShared.Substitute(ValueOf(RequireOwnAttribute(element, "title", "BuildXMLFileComponentNode")));
    if (element->first_node() != nullptr)
        throw CException("XML File component " + name + " Should not have children", "BuildXMLFileComponentNode",
                         __LINE__);
    CTiming timing("XML File component " + name, "timing", CLog::kInfo);
    const std::string fileName =
        mShared.Substitute(ValueOf(RequireOwnAttribute(element, "filename", "BuildXMLFileComponentNode")));
    if (GetSlot() != 0 && IsMainSlotOnlyFile(fileName))
    {
        AddPlaceholder(*parent, name);
        return;
    }
    CLog::LogParts("gui", CLog::kInfo, "Read xmlfilecomponent ", fileName);
    ReadXMLFile(fileName, [this, parent, depth, &name, &fileName](Node* root) {
        BuildXMLFileComponentContent(root, parent, depth, name, fileName);
    });
}

void UIBuilder::BuildXMLFileComponentContent(Node* root, SmartComponent* parent, int depth, const std::string& name,
                                             const std::string& fileName)
{
    if (root == nullptr)
        return;
    BuildConstantsAndMacrosNode(root->first_node("constants"), false);
    Node* styles = root->first_node("predefined-styles");
    if (styles != nullptr)
        mStyles.BuildPredefinedStylesNode(styles);
    Node* templates = root->first_node("templates");
    if (templates != nullptr)
        ComponentTemplate::Read(templates, mShared, *this);
    BuildXMLFileComponents(root->first_node("components"), parent, depth, name);
    if (styles != nullptr)
        mStyles.CleanPredefinedStylesFromNode(styles);

    if (Node* actions = root->first_node("actions"))
    {
        if (GetSlot() != 0 && IsGeneratedShellFile(fileName))
            AddPlaceholder(*parent, name);
        else
            BuildActionsNode(actions);
    }
    // The file's templates are its own, in every slot.
    if (templates != nullptr)
        RemoveTemplatesOf(mShared, templates);
}

void UIBuilder::BuildXMLFileComponents(Node* components, SmartComponent* parent, int depth, const std::string& name)
{
    if (components == nullptr)
        return;
    if (components->first_attribute() == nullptr)
    {
        BuildComponentsNode(components, parent, depth);
        return;
    }
    auto* container = new SmartComponent(name);
    RegisterComponent(parent, container, components);
    BuildComponentsNode(components, container, depth);
    container->UpdateAfterChildrenLoading();
}
} // namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
