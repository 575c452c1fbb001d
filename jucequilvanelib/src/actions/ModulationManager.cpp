#include "actions/ModulationManager.h"

#include "DeclarativeUI/ActionFactory.h"
#include "DeclarativeUI/ParameterNodes.h"
#include "DeclarativeUI/SmartComponent.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "Utils/AColour.h"
#include "Utils/SShared.h"
#include "Utils/TextSplit.h"
#include "Utils/XMLUtils.h"
#include "actions/SignalDispatcher.h"
#include "widgets/buttons/ButtonControlled.h"
#include "widgets/common/ModulationManagerDest.h"

#include "ArithmeticExpression.h"
#include "CException.h"
#include "CLog.h"
#include "XMLUtils.h"
#include "xml_tools.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace Quilvane::JuceQuilvaneLib
{
namespace ui = DeclarativeUI;
using Attributes = ModulationManagerAttributes;

const char* const ModulationManager::kParamNames[kEntryCount] = {
    "first-amount",        "current-mod-src", "current-mod-dest",       "first-activated",
    "first-dest-assigned", "first-sidechain", "first-sidechain-amount", "first-sidechain-activated"};

namespace
{
constexpr juce::uint32 kModulationTransparentWhite = 0x00FFFFFFu;

using TextPieces::SplitAt;

/** Every value of the attribute on the element (an attribute may repeat), expanded. */
std::vector<std::string> ExpandedValues(const rapidxml::xml_node<>* element, const char* name, ui::SShared& shared)
{
    std::vector<std::string> values;
    for (const auto* attribute = element->first_attribute(name); attribute != nullptr;
         attribute = attribute->next_attribute(name))
        values.push_back(shared.ExpandText(std::string(attribute->value(), attribute->value_size())));
    return values;
}

/** The names of a comma-separated list, without empty tokens. */
std::vector<std::string> Names(const std::string& text, char separator = ',')
{
    std::vector<std::string> names;
    for (const std::string& token : SplitAt(text, separator))
        if (!token.empty())
            names.push_back(token);
    return names;
}

int EvaluateInt(const std::string& text, ui::SShared& shared)
{
    const std::string substituted = shared.Substitute(text);
    ArithmeticExpression::View view{substituted};
    return static_cast<int>(ArithmeticExpression::Evaluate(view, shared.mNumericConstants));
}

int IntAttribute(const rapidxml::xml_node<>* element, const char* name, ui::SShared& shared, int fallback)
{
    const auto* attribute = element->first_attribute(name);
    return attribute != nullptr ? EvaluateInt(attribute->value(), shared) : fallback;
}

std::vector<std::int32_t> PlainIntegers(const std::string& text)
{
    std::vector<std::int32_t> numbers;
    for (const std::string& token : SplitAt(text, ','))
        numbers.push_back(static_cast<std::int32_t>(std::atoi(token.c_str())));
    return numbers;
}

template <class T>
T* GetRequiredComponentAs(ui::SShared& shared, const std::string& name, const std::string& context,
                          const std::string& typeText)
{
    ui::SmartComponent* component = ui::GetRequiredComponent(shared, name, context, typeText);
    T* converted = dynamic_cast<T*>(component);
    if (converted == nullptr)
        throw CException((context.empty() ? std::string() : "[" + context + "] ") + "Mandatory component " + name +
                             " has wrong type." + (typeText.empty() ? std::string() : " " + typeText),
                         "GetRequiredComponentAs", __LINE__);
    return converted;
}

bool InGroups(std::int32_t group, const std::vector<int>& groups)
{
    return std::find(groups.begin(), groups.end(), group) != groups.end();
}

/** The on value of a button that selects number k of a parameter of n values. */
float SelectionValue(std::int64_t index, int count)
{
    return count > 1 ? static_cast<float>(index + 1) / static_cast<float>(count - 1) : 0.0f;
}

void AddDest(const rapidxml::xml_node<>* element, std::int64_t index, Attributes& attributes, const std::string& name,
             ui::SShared& shared);

/** A destination's title entry for its widget (checked: a widget that
    controls a parameter and has a modulation amount, not used before). */
void AddDestTitleWidget(ui::SmartComponent* widget, const std::string& token, std::int64_t index, bool onlyOneSrc,
                        const std::int32_t (&groups)[3], Attributes& attributes, const std::string& name)
{
    if (attributes.mDestTitles.count(widget) != 0 || attributes.mDestSelects.count(widget) != 0)
        QUILVANE_THROW(name + ": title Component " + token + " already used in another select or in another title");
    auto* view = dynamic_cast<ui::IViewControlled*>(widget);
    if (view == nullptr)
        QUILVANE_THROW(name + ": Component " + token + " doesn't control a parameter.");
    auto* destination = dynamic_cast<ModulationManagerDest*>(widget);
    if (destination == nullptr)
        QUILVANE_THROW(name + ": Component " + token + " doesn't have a parameter for modulation amount.");
    destination->OnRegistered(static_cast<int>(index));
    Attributes::DestTitleEntry entry;
    entry.mDest = index;
    entry.mWidget = widget;
    entry.mView = view;
    entry.mDestination = destination;
    entry.mOnlyOneSrc = onlyOneSrc;
    std::copy(std::begin(groups), std::end(groups), entry.mGroups);
    attributes.mDestTitles.emplace(widget, entry);
}

void AddDestTitle(const std::string& token, std::int64_t index, bool onlyOneSrc, const std::string& groupText,
                  Attributes& attributes, const std::string& name, ui::SShared& shared)
{
    std::int32_t groups[3] = {0, 0, 0};
    if (!groupText.empty())
    {
        const std::vector<std::int32_t> read = PlainIntegers(groupText);
        if (read.size() > 3)
            QUILVANE_THROW(name + ": dests are currently limited to " + std::to_string(3) + " groups maximum.");
        std::copy(read.begin(), read.end(), groups);
    }
    // A widget of a page not built yet joins when its page is built.
    if (attributes.mTitlesMayWait && shared.IsWaiting(token))
    {
        Attributes::WaitingTitle waiting{token, index, onlyOneSrc, {groups[0], groups[1], groups[2]}};
        attributes.mWaitingDestTitles.push_back(waiting);
        return;
    }
    AddDestTitleWidget(ui::GetRequiredComponent(shared, token, "", ""), token, index, onlyOneSrc, groups, attributes,
                       name);
}

void AddDest(const rapidxml::xml_node<>* element, std::int64_t index, Attributes& attributes, const std::string& name,
             ui::SShared& shared)
{
    const bool hasAttributes = element->first_attribute() != nullptr;
    if (hasAttributes && element->first_node() != nullptr)
        QUILVANE_THROW("[ModulationManager]" + name +
                       ": <dest/> nodes should either have attibutes or child nodes, but not both.");
    if (!hasAttributes)
    {
        for (const auto* child = element->first_node("dest"); child != nullptr; child = child->next_sibling("dest"))
            AddDest(child, index, attributes, name, shared);
        return;
    }
    const bool onlyOneSrc = XMLUtils::GetBoolAttribute("only-one-src", element, nullptr, shared, false);
    const std::string groupText = XMLUtils::GetExpandedAttribute(element, "group", shared, "", nullptr);
    for (const std::string& text : ExpandedValues(element, "title", shared))
        for (const std::string& token : Names(text, text.find(';') != std::string::npos ? ';' : ','))
            AddDestTitle(token, index, onlyOneSrc, groupText, attributes, name, shared);
    for (const std::string& text : ExpandedValues(element, "select", shared))
        for (const std::string& token : Names(text))
        {
            ui::SmartComponent* widget = ui::GetRequiredComponent(shared, token, "", "");
            if (attributes.mDestSelects.count(widget) != 0 || attributes.mDestTitles.count(widget) != 0)
                QUILVANE_THROW(name + ": Component " + token + " already used in another select or in a title");
            attributes.mDestSelects.emplace(widget, Attributes::DestSelectEntry{index, widget});
        }
}

void AddSrc(const rapidxml::xml_node<>* element, Attributes& attributes, const std::string& name, ui::SShared& shared)
{
    const auto src = static_cast<std::int64_t>(attributes.mSrcCount);
    const int scEntry = IntAttribute(element, "sc-amount-param-index", shared, 0);
    const int group = IntAttribute(element, "group", shared, 0);
    for (const std::string& text : ExpandedValues(element, "title", shared))
        for (const std::string& token : Names(text))
        {
            if (attributes.mTitlesMayWait && shared.IsWaiting(token))
            {
                Attributes::WaitingTitle waiting{token, src, false, {group, 0, 0}};
                attributes.mWaitingSrcTitles.push_back(waiting);
                continue;
            }
            attributes.mSrcTitles.push_back(
                {src, GetRequiredComponentAs<ButtonControlled>(shared, token, name, "Must be a ButtonControlled."),
                 group});
        }
    for (const std::string& text : ExpandedValues(element, "amount", shared))
        for (const std::string& token : Names(text))
        {
            ui::SmartComponent* widget = ui::GetRequiredComponent(shared, token, name, "");
            auto* view = dynamic_cast<ui::IViewControlled*>(widget);
            if (view == nullptr)
                QUILVANE_THROW(name + ": Amount Component " + token + " doesn't control a parameter.");
            attributes.mSrcAmounts.push_back({src, widget, view});
        }
    for (const std::string& text : ExpandedValues(element, "sc-amount", shared))
        for (const std::string& token : Names(text))
            attributes.mSrcScAmounts.push_back(
                {src, GetRequiredComponentAs<ui::IViewControlled>(shared, token, name, "Must be a IViewControlled."),
                 scEntry});
    const auto controls = [&](const char* attribute, std::vector<Attributes::SrcControlEntry>& list) {
        for (const std::string& text : ExpandedValues(element, attribute, shared))
            for (const std::string& token : Names(text))
                list.push_back({src, GetRequiredComponentAs<ui::IViewControlled>(shared, token, name,
                                                                                 "Must be a IViewControlled.")});
    };
    controls("sidechain", attributes.mSrcSidechains);
    controls("activated", attributes.mSrcActivateds);
    const std::string groups = XMLUtils::GetExpandedAttribute(element, "only-assign-to-groups", shared, "", nullptr);
    if (!groups.empty())
        attributes.mSrcGroups.push_back({src, PlainIntegers(groups)});
    ++attributes.mSrcCount;
}

void AddMisc(const rapidxml::xml_node<>* element, Attributes& attributes, ui::SShared& shared)
{
    const auto* title = element->first_attribute("title");
    XMLUtils::RequireAttribute(title, __FILE__, __LINE__, "title", "misc");
    for (const std::string& token : Names(shared.ExpandText(title->value())))
    {
        ui::SmartComponent* widget = ui::GetRequiredComponent(shared, token, "", "");
        const auto* group = element->first_attribute("group");
        XMLUtils::RequireAttribute(group, __FILE__, __LINE__, "group", "misc");
        attributes.mMiscTitles.push_back({EvaluateInt(group->value(), shared), widget});
    }
}

/** A colour attribute that may not name the default colour. */
juce::Colour ReadModulationColour(const char* attribute, const rapidxml::xml_node<>* element,
                                  const rapidxml::xml_node<>* style, ui::SShared& shared)
{
    const auto* found = XMLUtils::FindAttributeWithFallback(attribute, element, style);
    if (found == nullptr)
        return juce::Colour(kModulationTransparentWhite);
    const juce::Colour colour = AColour::GetColourFromAttribute(found, shared);
    if (colour.getARGB() == kModulationTransparentWhite)
        throw CException("Cannot use transparentwhite colour for attribute " + std::string(attribute) +
                             " on component " + std::string(element->name(), element->name_size()) +
                             "as it is the default value",
                         "Create", __LINE__);
    return colour;
}
} // namespace

/** Hears the pointer over the watched widgets and their clicks. */
class ModulationManager::MouseWatcher : public juce::MouseListener
{
public:
    explicit MouseWatcher(ModulationManager& manager) : mManager(manager) {}
    void mouseEnter(const juce::MouseEvent& event) override
    {
        if (auto* component = dynamic_cast<ui::SmartComponent*>(event.eventComponent))
            mManager.OnMouseEnter(component);
    }
    void mouseExit(const juce::MouseEvent& event) override
    {
        if (auto* component = dynamic_cast<ui::SmartComponent*>(event.eventComponent))
            mManager.OnMouseExit(component);
    }
    void mouseDown(const juce::MouseEvent& event) override
    {
        if (auto* component = dynamic_cast<ui::SmartComponent*>(event.eventComponent))
            mManager.OnSmartComponentClicked(component, event);
    }

private:
    ModulationManager& mManager;
};

// ---------------------------------------------------------------- creation

ui::ISmartComponentListener* ModulationManager::Create(const Node* element, const std::string& name,
                                                       ui::SShared& shared)
{
    const ui::ParametersAttributes declared = ui::AddMultipleParameterNodes(element, name, shared, "param");
    std::vector<unsigned> ids(kEntryCount, kInvalidParamId);
    std::size_t count = 0;
    for (std::size_t i = 0; i < declared.mParamIds.size(); ++i)
    {
        const std::string& title = declared.mParamTitles[i];
        std::size_t position = i;
        if (!title.empty())
        {
            const auto* found = std::find_if(std::begin(kParamNames), std::end(kParamNames),
                                             [&](const char* expected) { return title == expected; });
            if (found == std::end(kParamNames))
                QUILVANE_THROW(name + ": unknown parameter name " + title);
            position = static_cast<std::size_t>(found - std::begin(kParamNames));
        }
        if (position < kEntryCount && declared.mParamIds[i] != -1)
        {
            ids[position] = static_cast<unsigned>(declared.mParamIds[i]);
            ++count;
        }
    }

    Attributes attributes;
    rapidxml::xml_node<>* style =
        ui::UIBuilderUtils::GetStyleNode(shared, element->first_attribute("predefined-style"));
    attributes.mAssignedColour = ReadModulationColour("src-color-assigned", element, style, shared);
    attributes.mDefaultColour = ReadModulationColour("src-color-default", element, style, shared);
    attributes.mHasColours = attributes.mAssignedColour.getARGB() != kModulationTransparentWhite ||
                             attributes.mDefaultColour.getARGB() != kModulationTransparentWhite;
    if (count < 2)
        QUILVANE_THROW(name +
                       ": ModulationManager requires at least 2 parameters: first mod amount and current mod src");
    attributes.mHoverOnSrc = XMLUtils::GetBoolAttribute("hover-on-src", element, style, shared, false);
    attributes.mSignalAssignedToDst =
        XMLUtils::GetBoolAttribute("signal-assigned-to-dst", element, style, shared, false);
    attributes.mAllowRemovePopup = XMLUtils::GetBoolAttribute("allow-rm-popup", element, style, shared, false);
    attributes.mTitlesMayWait = element->first_node("slot") == nullptr && element->first_node("signal") == nullptr;

    AddAllSrcAndDst(const_cast<Node*>(element), attributes, name, shared);
    const std::uint64_t ownDests = attributes.mDestCount;
    const std::uint64_t ownSrcs = attributes.mSrcCount;
    if (style != nullptr)
    {
        AddAllSrcAndDst(style, attributes, name, shared);
        if (ownDests > 0 && attributes.mDestCount > ownDests)
            QUILVANE_THROW(name + ": can't have dest nodes in the predefined-style if there are dests in the "
                                  "modulationmanager node. (the order would be ambiguous)");
        if (ownSrcs > 0 && attributes.mSrcCount > ownSrcs)
            QUILVANE_THROW(name + ": can't have src nodes in the predefined-style if there are srcs in the "
                                  "modulationmanager node. (the order would be ambiguous)");
    }

    auto manager = std::make_unique<ModulationManager>(name, shared.mParamGenerator, ids, std::move(attributes));
    const auto required = [&](const rapidxml::xml_node<>* child, const char* attribute) {
        const auto* found = child->first_attribute(attribute);
        XMLUtils::RequireAttribute(found, __FILE__, __LINE__, attribute, name);
        return shared.ExpandText(std::string(found->value(), found->value_size()));
    };
    const auto groups = [&](const std::string& text) {
        std::vector<int> list;
        for (const std::string& token : SplitAt(text, ','))
            list.push_back(EvaluateInt(token, shared));
        return list;
    };
    for (const auto* child = element->first_node("slot"); child != nullptr; child = child->next_sibling("slot"))
    {
        const std::string title = required(child, "title");
        const std::vector<int> to = groups(required(child, "transfer-to-group"));
        const std::string slot = required(child, "slot");
        const std::string type = required(child, "type");
        SlotType kind = SlotType::Void;
        if (type == "int")
            kind = SlotType::Int;
        else if (type == "string")
            kind = SlotType::String;
        else if (type != "void")
            QUILVANE_THROW(name + ": slot \"type\" must be \"string\", \"int\" or \"void\".");
        manager->AddSlotToTransfer(title, to, slot, kind);
    }
    for (const auto* child = element->first_node("signal"); child != nullptr; child = child->next_sibling("signal"))
    {
        const std::string title = required(child, "title");
        const std::vector<int> from = groups(required(child, "from-group"));
        const std::string signal = required(child, "signal");
        if (required(child, "type") != "int")
            QUILVANE_THROW(name + ": signal \"type\" only supports \"int\".");
        const std::string combine = required(child, "combine");
        if (combine != "Or" && combine != "And")
            QUILVANE_THROW(name + ": signal \"combine\" method must be \"Or\" or \"And\".");
        manager->AddSignalToTransfer(title, from, signal, SlotType::Int, combine);
    }
    manager->WaitForTitles(shared);
    return manager.release();
}

void ModulationManager::AddAllSrcAndDst(Node* element, Attributes& attributes, const std::string& name,
                                        ui::SShared& shared)
{
    ui::UIBuilderUtils::ExpandArrayNodes(
        element, shared, "",
        [&](rapidxml::xml_node<>* child) {
            const std::string tag(child->name(), child->name_size());
            if (tag == "dest")
            {
                AddDest(child, static_cast<std::int64_t>(attributes.mDestCount), attributes, name, shared);
                ++attributes.mDestCount;
            }
            else if (tag == "src")
                AddSrc(child, attributes, name, shared);
            else if (tag == "misc")
                AddMisc(child, attributes, shared);
        },
        0);
}

ModulationManager::ModulationManager(const std::string& name, ui::IParameterControllerGenerator* generator,
                                     const std::vector<unsigned>& paramIds, Attributes attributes)
    : ModulationManagerAttributes(std::move(attributes)), ISmartComponentListener(name),
      IViewControlled(generator, paramIds, nullptr, 0), mDeclaredIds(paramIds),
      mMouseWatcher(std::make_unique<MouseWatcher>(*this)), mAlive(std::make_shared<ModulationManager*>(this))
{
    mDeclaredIds.resize(kEntryCount, kInvalidParamId);
    mDestTitleByIndex.assign(mDestCount, nullptr);
    for (auto& [widget, entry] : mDestTitles)
        if (entry.mDest >= 0 && static_cast<std::uint64_t>(entry.mDest) < mDestCount &&
            mDestTitleByIndex[static_cast<std::size_t>(entry.mDest)] == nullptr)
            mDestTitleByIndex[static_cast<std::size_t>(entry.mDest)] = &entry;
    mHasSrcRestrictions = !mSrcGroups.empty();
    mSrcLocked.assign(mSrcCount, 0);

    if (!HasParam(kCurrentSrc) || !HasParam(kFirstAmount))
        QUILVANE_THROW(mName + ": required parameter " + (HasParam(kFirstAmount) ? "current-mod-src" : "first-amount") +
                       " not defined");
    mFirstAmount = ParamId(kFirstAmount);
    mFirstActivated = ParamId(kFirstActivated);
    mFirstSidechain = ParamId(kFirstSidechain);
    mFirstSidechainAmount = ParamId(kFirstSidechainAmount);

    std::weak_ptr<ModulationManager*> alive = mAlive;
    const auto slot = [alive](auto function) {
        return [alive, function](auto... args) {
            if (const auto self = alive.lock())
                function(**self, args...);
        };
    };
    RegisterSignal("FocusedSrc", ui::e_void_int, &mFocusedSrc);
    RegisterSignal("HoveredDest", ui::e_void_int, &mHoveredDestSignal);
    RegisterSlot("NotifyFocusedSrc", ui::e_void_void, ui::SlotFunction<void()>(slot([](ModulationManager& self) {
                     self.EmitFocused(self.mHoveredSrc != -1 ? self.mHoveredSrc + 1
                                                             : (self.mCurrentSrc != -1 ? self.mCurrentSrc + 1 : 0));
                 })));
    RegisterSlot("UnselectModSrc", ui::e_void_void, ui::SlotFunction<void()>(slot([](ModulationManager& self) {
                     if (self.HasParam(kCurrentSrc))
                         self.WriteSelection(kCurrentSrc, 0.0f);
                 })));
    RegisterSlot("SrcAmountChanged", ui::e_void_int_float,
                 ui::SlotFunction<void(int, float)>(
                     slot([](ModulationManager& self, int id, float value) { self.OnPairChanged(0, id, value); })));
    RegisterSlot("SrcSCAmountChanged", ui::e_void_int_float,
                 ui::SlotFunction<void(int, float)>(
                     slot([](ModulationManager& self, int id, float value) { self.OnPairChanged(1, id, value); })));
    RegisterSlot("SrcSCChanged", ui::e_void_int_float,
                 ui::SlotFunction<void(int, float)>(
                     slot([](ModulationManager& self, int id, float value) { self.OnPairChanged(2, id, value); })));
    RegisterSlot("LockSrc", ui::e_void_int_int,
                 ui::SlotFunction<void(int, int)>(
                     slot([](ModulationManager& self, int src, int locked) { self.LockSrc(src, locked); })));
    if (mSignalAssignedToDst)
    {
        RegisterSignal("SrcAssignedToCurrentDst", ui::e_void_int_int, &mSrcAssignedToCurrentDst);
        RegisterSignal("AtLeastOneSrcAssignedToCurrentDst", ui::e_void_int, &mAtLeastOneSrcAssigned);
    }
    RegisterSlot("SetCurrentSrcHovered", ui::e_void_int,
                 ui::SlotFunction<void(int)>(slot([](ModulationManager& self, int src) {
                     self.mSlotHoveredSrc = src;
                     self.startTimer(kSrcHoverTimer, kHoverDelayMs);
                 })));

    const auto countOf = [this](Entry entry) {
        const ui::IParameterController* controller = GetParamController(entry);
        return controller != nullptr ? controller->GetNbDiscreteValues() : 0;
    };
    const int srcValues = countOf(kCurrentSrc);
    if (static_cast<std::uint64_t>(srcValues) != mSrcCount + 1)
        QUILVANE_THROW(mName + ": modulationmanager has " + std::to_string(mSrcCount) +
                       " sources, but the param for current mod source has " + std::to_string(srcValues) +
                       " discrete values. It should have " + std::to_string(mSrcCount + 1) +
                       " values. (counting the value 0 for no src)");
    if (HasParam(kCurrentDest))
    {
        const int destValues = countOf(kCurrentDest);
        if (static_cast<std::uint64_t>(destValues) != mDestCount + 1)
            QUILVANE_THROW(mName + ": modulationmanager has " + std::to_string(mDestCount) +
                           " destinations, but the param for current mod dest has " + std::to_string(destValues) +
                           " discrete values. It should have " + std::to_string(mDestCount + 1) +
                           " values. (counting the value 0 for no dest)");
    }

    for (SrcTitleEntry& title : mSrcTitles)
        SetUpSrcTitle(title);
    const auto connect = [this](ui::SmartComponent* widget, const char* slotName, const std::string& failure) {
        ui::SignalConnector connector(*widget, *this);
        if (!connector.Connect("ParameterValueChangedWithParamId", slotName))
            QUILVANE_THROW(failure);
    };
    for (SrcAmountEntry& amount : mSrcAmounts)
    {
        connect(amount.mWidget, "SrcAmountChanged",
                "ModulationManager: Src Amount component should have a signal ParameterValueChangedWithParamId");
        Watch(amount.mWidget);
    }
    if (mFirstSidechainAmount != kInvalidParamId)
        for (SrcScAmountEntry& entry : mSrcScAmounts)
            if (auto* widget = dynamic_cast<ui::SmartComponent*>(entry.mView))
                connect(widget, "SrcSCAmountChanged",
                        "ModulationManager: Src SC Amount component should have a signal "
                        "ParameterValueChangedWithParamId");
    if (mFirstSidechain != kInvalidParamId)
        for (SrcControlEntry& entry : mSrcSidechains)
            if (auto* widget = dynamic_cast<ui::SmartComponent*>(entry.mView))
                connect(widget, "SrcSCChanged",
                        "ModulationManager: Src SC component should have a signal ParameterValueChangedWithParamId");
    if (mFirstActivated != kInvalidParamId)
        for (SrcControlEntry& entry : mSrcActivateds)
            if (auto* widget = dynamic_cast<ui::SmartComponent*>(entry.mView))
                connect(widget, "SrcSCAmountChanged",
                        "ModulationManager: Src Activated component should have a signal "
                        "ParameterValueChangedWithParamId");
    for (auto& [widget, entry] : mDestTitles)
        SetUpDestTitle(widget, entry);
    if (HasParam(kCurrentDest))
        for (auto& [widget, entry] : mDestSelects)
        {
            if (auto* button = dynamic_cast<ButtonControlled*>(widget))
            {
                if (button->GetParamIdFromIdx(0) != ParamId(kCurrentDest))
                    QUILVANE_THROW(mName + ": dest " + std::to_string(entry.mDest) + ": 'select' component " +
                                   button->GetName() + " should be a buttoncontrolled" +
                                   " connected to the current-mod-dest param.");
                const ui::IParameterController* controller = button->GetParamController(0);
                button->SetStateValue(true,
                                      SelectionValue(entry.mDest, controller ? controller->GetNbDiscreteValues() : 0));
            }
            Watch(widget);
        }

    UpdateViewFromModel(kCurrentSrc);
    if (HasParam(kCurrentDest))
        UpdateViewFromModel(kCurrentDest);
}

ModulationManager::~ModulationManager()
{
    stopTimer(kSrcHoverTimer);
    stopTimer(kDestHoverTimer);
    stopTimer(kAmountHoverTimer);
    for (ui::SmartComponent* widget : mWatched)
    {
        widget->RemoveListener(this);
        widget->removeMouseListener(mMouseWatcher.get());
    }
}

void ModulationManager::SetUpSrcTitle(SrcTitleEntry& title)
{
    if (title.mButton->GetParamIdFromIdx(0) != ParamId(kCurrentSrc))
        QUILVANE_THROW(mName + ": src " + std::to_string(title.mSrc) + ": component " + title.mButton->GetName() +
                       " should be a buttoncontrolled" + " connected to the current-mod-src param.");
    const ui::IParameterController* controller = title.mButton->GetParamController(0);
    title.mButton->SetStateValue(true, SelectionValue(title.mSrc, controller ? controller->GetNbDiscreteValues() : 0));
    if (mHoverOnSrc)
        Watch(title.mButton);
}

void ModulationManager::SetUpDestTitle(ui::SmartComponent* widget, DestTitleEntry& entry)
{
    if (mHoverOnSrc || entry.mOnlyOneSrc)
        Watch(widget);
    std::weak_ptr<ModulationManager*> alive = mAlive;
    entry.mDestination->SetReturnToManager([alive, dest = entry.mDest] {
        if (const auto self = alive.lock())
            (**self).ShowSrcOnDests((**self).ShownSrc(), dest);
    });
    const int assignedEntry = entry.mDestination->GetThirdAmountEntryIndex();
    if (HasParam(kFirstDestAssigned) && assignedEntry >= 0)
        entry.mView->SetParamId(static_cast<std::size_t>(assignedEntry),
                                ParamId(kFirstDestAssigned) + static_cast<unsigned>(entry.mDest), true);
}

void ModulationManager::WaitForTitles(ui::SShared& shared)
{
    std::weak_ptr<ModulationManager*> alive = mAlive;
    const auto wait = [&](std::vector<WaitingTitle>& titles,
                          void (ModulationManager::*add)(const WaitingTitle&, ui::SmartComponent*)) {
        for (const WaitingTitle& waiting : titles)
        {
            const auto join = [alive, waiting, add](ui::SmartComponent* widget) {
                if (const auto self = alive.lock())
                    ((**self).*add)(waiting, widget);
            };
            if (!shared.WhenBuilt(waiting.mName, join))
                join(ui::GetRequiredComponent(shared, waiting.mName, mName, ""));
        }
        titles.clear();
    };
    wait(mWaitingDestTitles, &ModulationManager::AddBuiltDestTitle);
    wait(mWaitingSrcTitles, &ModulationManager::AddBuiltSrcTitle);
}

void ModulationManager::AddBuiltDestTitle(const WaitingTitle& waiting, ui::SmartComponent* widget)
{
    if (widget == nullptr)
        QUILVANE_THROW("Widget (" + waiting.mName + ") not found on node " + mName);
    AddDestTitleWidget(widget, waiting.mName, waiting.mIndex, waiting.mOnlyOneSrc, waiting.mGroups, *this, mName);
    DestTitleEntry& entry = mDestTitles.at(widget);
    if (entry.mDest >= 0 && static_cast<std::uint64_t>(entry.mDest) < mDestCount &&
        mDestTitleByIndex[static_cast<std::size_t>(entry.mDest)] == nullptr)
        mDestTitleByIndex[static_cast<std::size_t>(entry.mDest)] = &entry;
    SetUpDestTitle(widget, entry);
    ShowSrcOnDests(ShownSrc(), entry.mDest);
}

void ModulationManager::AddBuiltSrcTitle(const WaitingTitle& waiting, ui::SmartComponent* widget)
{
    auto* button = dynamic_cast<ButtonControlled*>(widget);
    if (button == nullptr)
        QUILVANE_THROW("[" + mName + "] Mandatory component " + waiting.mName + " Must be a ButtonControlled.");
    mSrcTitles.push_back({waiting.mIndex, button, waiting.mGroups[0]});
    SetUpSrcTitle(mSrcTitles.back());
}

void ModulationManager::Watch(ui::SmartComponent* component)
{
    if (component == nullptr || std::find(mWatched.begin(), mWatched.end(), component) != mWatched.end())
        return;
    mWatched.push_back(component);
    component->AddListener(this);
    component->addMouseListener(mMouseWatcher.get(), false);
}

// ---------------------------------------------------------------- parameters

unsigned ModulationManager::ParamId(Entry entry) const
{
    return mDeclaredIds[entry];
}

unsigned ModulationManager::PairId(unsigned first, std::int64_t src, std::int64_t dest) const
{
    if (src < 0 || static_cast<std::uint64_t>(src) >= mSrcCount)
    {
        CLog::LogParts("param", CLog::kError, "ModulationManager: out of range src index.");
        return kInvalidParamId;
    }
    if (dest < 0 || static_cast<std::uint64_t>(dest) >= mDestCount)
    {
        CLog::LogParts("param", CLog::kError, "ModulationManager: out of range dest index.");
        return kInvalidParamId;
    }
    if (first == kInvalidParamId)
        return kInvalidParamId;
    return first + static_cast<unsigned>(src) + static_cast<unsigned>(mSrcCount * static_cast<std::uint64_t>(dest));
}

std::int64_t ModulationManager::ReadSelection(Entry entry) const
{
    const ui::IParameterController* controller = GetParamController(entry);
    if (controller == nullptr)
        return -1;
    const int count = controller->GetNbDiscreteValues();
    if (count <= 0)
        return -1;
    const int k = std::min(count - 1, static_cast<int>(controller->GetNormalizedValue() * static_cast<float>(count)));
    return k >= 1 ? k - 1 : -1;
}

void ModulationManager::WriteSelection(Entry entry, float value)
{
    SetParamValue(entry, value);
    // A parameter model need not report a binding's own edits back to it:
    // follow the new selection here when it was not reported.
    const std::int64_t now = ReadSelection(entry);
    if (now != (entry == kCurrentSrc ? mCurrentSrc : mCurrentDest))
        UpdateViewFromModel(entry);
}

float ModulationManager::ReadPair(Entry port, unsigned first, std::int64_t src, std::int64_t dest)
{
    const unsigned id = PairId(first, src, dest);
    if (id == kInvalidParamId)
        return 0.0f;
    SetParamId(port, id, true);
    const ui::IParameterController* controller = GetParamController(port);
    return controller != nullptr ? controller->GetNormalizedValue() : 0.0f;
}

void ModulationManager::WritePair(Entry port, unsigned first, std::int64_t src, std::int64_t dest, float value)
{
    const unsigned id = PairId(first, src, dest);
    if (id == kInvalidParamId)
        return;
    SetParamId(port, id, true);
    SetParamValue(port, value);
}

float ModulationManager::NeutralAmount(std::int64_t dest) const
{
    if (dest < 0 || static_cast<std::size_t>(dest) >= mDestTitleByIndex.size())
        return 0.5f;
    const DestTitleEntry* title = mDestTitleByIndex[static_cast<std::size_t>(dest)];
    return title != nullptr && title->mDestination != nullptr ? title->mDestination->GetNeutralAmount() : 0.5f;
}

bool ModulationManager::HasSidechain() const
{
    return mFirstSidechain != kInvalidParamId && mFirstSidechainAmount != kInvalidParamId;
}

bool ModulationManager::IsSrcLocked(std::int64_t src) const
{
    return src >= 0 && static_cast<std::size_t>(src) < mSrcLocked.size() && mSrcLocked[static_cast<std::size_t>(src)];
}

// ---------------------------------------------------------------- modes

void ModulationManager::UpdateViewFromModel(int index)
{
    if (index == kCurrentSrc)
    {
        mCurrentSrc = ReadSelection(kCurrentSrc);
        ShowSrcOnDests(mCurrentSrc, -1);
        if (mCurrentSrc != -1 && mCurrentDest != -1 && HasParam(kCurrentDest))
            WriteSelection(kCurrentDest, 0.0f);
        EmitFocused(mCurrentSrc + 1);
    }
    else if (index == kCurrentDest && HasParam(kCurrentDest))
    {
        mCurrentDest = ReadSelection(kCurrentDest);
        ShowDest(mCurrentDest);
        if (mCurrentDest != -1)
        {
            mHoveredDest = -1;
            stopTimer(kDestHoverTimer);
            if (mCurrentSrc != -1)
                WriteSelection(kCurrentSrc, 0.0f);
        }
    }
}

bool ModulationManager::IsSrcAssignable(std::int64_t src, const DestTitleEntry& title)
{
    if (!mHasSrcRestrictions)
        return true;
    if (GetAmountValue(src, title.mDest) != NeutralAmount(title.mDest))
        return true;
    if (IsSrcLocked(src))
        return false;
    const auto found = std::find_if(mSrcGroups.begin(), mSrcGroups.end(),
                                    [src](const SrcGroupsEntry& entry) { return entry.mSrc == src; });
    if (found == mSrcGroups.end() || found->mGroups.empty())
        return true;
    for (const std::int32_t group : found->mGroups)
        if (std::find(std::begin(title.mGroups), std::end(title.mGroups), group) != std::end(title.mGroups))
            return true;
    return false;
}

void ModulationManager::ShowSrcOnDests(std::int64_t src, std::int64_t dest)
{
    for (auto& [widget, title] : mDestTitles)
    {
        if (dest != -1 && title.mDest != dest)
            continue;
        if (src == -1)
        {
            title.mDestination->SetModulationMode(false);
            continue;
        }
        const unsigned amountId = PairId(mFirstAmount, src, title.mDest);
        if (amountId != kInvalidParamId)
            title.mView->SetParamId(static_cast<std::size_t>(title.mDestination->GetAmountEntryIndex()), amountId,
                                    true);
        const int activatedEntry = title.mDestination->GetSecondAmountEntryIndex();
        if (mFirstActivated != kInvalidParamId && activatedEntry != -1)
        {
            const unsigned activatedId = PairId(mFirstActivated, src, title.mDest);
            if (activatedId != kInvalidParamId)
                title.mView->SetParamId(static_cast<std::size_t>(activatedEntry), activatedId, true);
        }
        title.mDestination->SetModulationMode(IsSrcAssignable(src, title));
    }
}

void ModulationManager::SetTitleColour(ButtonControlled& button, bool assigned)
{
    button.SetBackgroundColour(assigned ? mAssignedColour : mDefaultColour);
    button.repaint();
}

void ModulationManager::ShowDest(std::int64_t dest)
{
    mHoveredDestSignal(mHoveredDest != -1 && mCurrentDest == -1 ? static_cast<int>(mHoveredDest + 1) : 0);
    if (dest == -1)
    {
        if (mHasColours)
            for (SrcTitleEntry& title : mSrcTitles)
                SetTitleColour(*title.mButton, false);
        if (mSignalAssignedToDst)
            for (std::uint64_t s = 0; s < mSrcCount; ++s)
                mSrcAssignedToCurrentDst(0, static_cast<int>(s));
        return;
    }
    if (dest < 0 || static_cast<std::size_t>(dest) >= mDestTitleByIndex.size())
        return;
    const DestTitleEntry* title = mDestTitleByIndex[static_cast<std::size_t>(dest)];
    if (title == nullptr || title->mDestination == nullptr)
        return;
    const float neutral = title->mDestination->GetNeutralAmount();
    std::vector<bool> assignable(mSrcCount, true);
    if (mHasSrcRestrictions)
        for (std::uint64_t s = 0; s < mSrcCount; ++s)
            assignable[s] = IsSrcAssignable(static_cast<std::int64_t>(s), *title);
    if (mHasColours)
        for (SrcTitleEntry& entry : mSrcTitles)
            SetTitleColour(*entry.mButton, GetAmountValue(entry.mSrc, dest) != neutral);
    const auto enable = [](ui::IViewControlled* view, bool on) {
        if (ui::SmartComponent* owner = dynamic_cast<ui::SmartComponent*>(view))
            owner->setEnabled(on);
        else if (view->GetOwner() != nullptr)
            view->GetOwner()->setEnabled(on);
    };
    const auto rebind = [this, dest](ui::IViewControlled* view, std::size_t entry, unsigned first, std::int64_t src) {
        const unsigned id = PairId(first, src, dest);
        if (id != kInvalidParamId && entry < view->GetParamCount())
            view->SetParamId(entry, id, true);
    };
    for (SrcAmountEntry& entry : mSrcAmounts)
    {
        rebind(entry.mView, 0, mFirstAmount, entry.mSrc);
        entry.mWidget->setEnabled(assignable[static_cast<std::size_t>(entry.mSrc)]);
    }
    for (SrcScAmountEntry& entry : mSrcScAmounts)
    {
        if (entry.mEntry >= 0)
            rebind(entry.mView, static_cast<std::size_t>(entry.mEntry), mFirstSidechainAmount, entry.mSrc);
        enable(entry.mView, assignable[static_cast<std::size_t>(entry.mSrc)]);
    }
    for (SrcControlEntry& entry : mSrcSidechains)
    {
        rebind(entry.mView, 0, mFirstSidechain, entry.mSrc);
        enable(entry.mView, assignable[static_cast<std::size_t>(entry.mSrc)]);
    }
    for (SrcControlEntry& entry : mSrcActivateds)
    {
        rebind(entry.mView, 0, mFirstActivated, entry.mSrc);
        enable(entry.mView, assignable[static_cast<std::size_t>(entry.mSrc)]);
    }
    if (mSignalAssignedToDst)
        EmitSrcAssignments(dest, neutral);
}

void ModulationManager::EmitSrcAssignments(std::int64_t dest, float neutral)
{
    std::vector<bool> assigned(mSrcCount, false);
    for (std::uint64_t s = 0; s < mSrcCount; ++s)
    {
        const auto src = static_cast<std::int64_t>(s);
        if (GetAmountValue(src, dest) != neutral)
            assigned[s] = true;
        if (!HasSidechain())
            continue;
        ReadPair(kFirstSidechain, mFirstSidechain, src, dest);
        const ui::IParameterController* sidechain = GetParamController(kFirstSidechain);
        const int v = sidechain != nullptr ? sidechain->GetDiscreteIndex() : 0;
        if (v == 0 || static_cast<std::uint64_t>(v) > mSrcCount)
            continue;
        const float x = ReadPair(kFirstSidechainAmount, mFirstSidechainAmount, src, dest);
        const ui::IParameterController* amount = GetParamController(kFirstSidechainAmount);
        if (amount == nullptr)
            continue;
        // The mapping inverts, clamps and scales the position itself.
        if (amount->GetMapping().GetValue(x) != 0.0f)
            assigned[static_cast<std::size_t>(v - 1)] = true;
    }
    const bool any = std::find(assigned.begin(), assigned.end(), true) != assigned.end();
    mAtLeastOneSrcAssigned(any ? 1 : 0);
    for (std::uint64_t s = 0; s < mSrcCount; ++s)
        mSrcAssignedToCurrentDst(assigned[s] ? 1 : 0, static_cast<int>(s));
}

void ModulationManager::OnPairChanged(int kind, int paramId, float value)
{
    const unsigned base = kind == 0 ? mFirstAmount : (kind == 1 ? mFirstSidechainAmount : mFirstSidechain);
    const auto id = static_cast<unsigned>(paramId);
    if (base == kInvalidParamId || id < base || static_cast<std::uint64_t>(id - base) >= mSrcCount * mDestCount)
        return;
    const auto offset = static_cast<std::uint64_t>(id - base);
    const auto dest = static_cast<std::int64_t>(offset / mSrcCount);
    const auto src = static_cast<std::int64_t>(offset % mSrcCount);
    const float neutral = NeutralAmount(dest);
    if (kind == 0 && mHasColours)
        for (SrcTitleEntry& title : mSrcTitles)
            if (title.mSrc == src)
                SetTitleColour(*title.mButton, value != neutral);
    if (mSignalAssignedToDst && dest == mCurrentDest)
    {
        if (kind != 0 || HasSidechain())
            EmitSrcAssignments(dest, neutral);
        else
            mSrcAssignedToCurrentDst(value != neutral ? 1 : 0, static_cast<int>(src));
    }
}

void ModulationManager::LockSrc(int src, int locked)
{
    if (src < 0 || static_cast<std::uint64_t>(src) >= mSrcCount)
    {
        CLog::LogParts("param", CLog::kError, "ModulationManager: out of range src index.");
        return;
    }
    mHasSrcRestrictions = true;
    const std::uint8_t now = locked > 0 ? 1 : 0;
    const bool changed = mSrcLocked[static_cast<std::size_t>(src)] != now;
    mSrcLocked[static_cast<std::size_t>(src)] = now;
    if (changed && src == mCurrentSrc)
        ShowSrcOnDests(src, -1);
}

// ---------------------------------------------------------------- pointer

void ModulationManager::OnMouseEnter(ui::SmartComponent* component)
{
    for (const SrcTitleEntry& title : mSrcTitles)
        if (title.mButton == component)
        {
            mHoveredSrc = title.mSrc;
            startTimer(kSrcHoverTimer, kHoverDelayMs);
            return;
        }
    for (const SrcAmountEntry& amount : mSrcAmounts)
        if (amount.mWidget == component)
        {
            if (mCurrentDest != -1)
            {
                mHoveredSrc = amount.mSrc;
                mHoveredDest = mCurrentDest;
                startTimer(kAmountHoverTimer, kHoverDelayMs);
            }
            return;
        }
    if (mCurrentDest != -1)
        return;
    if (const auto title = mDestTitles.find(component); title != mDestTitles.end())
        mHoveredDest = title->second.mDest;
    else if (const auto select = mDestSelects.find(component); select != mDestSelects.end())
        mHoveredDest = select->second.mDest;
    else
        return;
    startTimer(kDestHoverTimer, kHoverDelayMs);
}

void ModulationManager::OnMouseExit(ui::SmartComponent* component)
{
    for (const SrcTitleEntry& title : mSrcTitles)
        if (title.mButton == component)
        {
            if (mHoveredSrc != -1)
            {
                mHoveredSrc = -1;
                startTimer(kSrcHoverTimer, kHoverDelayMs);
            }
            return;
        }
    for (const SrcAmountEntry& amount : mSrcAmounts)
        if (amount.mWidget == component)
        {
            mHoveredSrc = -1;
            mHoveredDest = -1;
            startTimer(kSrcHoverTimer, kHoverDelayMs);
            startTimer(kDestHoverTimer, kHoverDelayMs);
            return;
        }
    if (mCurrentDest == -1 && mHoveredDest != -1 &&
        (mDestTitles.count(component) != 0 || mDestSelects.count(component) != 0))
    {
        mHoveredDest = -1;
        startTimer(kDestHoverTimer, kHoverDelayMs);
    }
}

void ModulationManager::timerCallback(int timerId)
{
    stopTimer(timerId);
    switch (timerId)
    {
    case kSrcHoverTimer:
        if (mHoveredSrc != -1 || mSlotHoveredSrc != -1)
        {
            const std::int64_t src = mHoveredSrc != -1 ? mHoveredSrc : mSlotHoveredSrc;
            EmitFocused(src + 1);
            ShowSrcOnDests(src, -1);
        }
        else
        {
            EmitFocused(mCurrentSrc + 1);
            UpdateViewFromModel(kCurrentSrc);
        }
        break;
    case kDestHoverTimer:
        ShowDest(mCurrentDest != -1 ? mCurrentDest : mHoveredDest);
        break;
    case kAmountHoverTimer:
        if (mHoveredSrc != -1 && mHoveredDest != -1)
        {
            EmitFocused(mHoveredSrc + 1);
            ShowSrcOnDests(mHoveredSrc, mHoveredDest);
        }
        break;
    default:
        break;
    }
}

void ModulationManager::OnSmartComponentClicked(ui::SmartComponent* component, const juce::MouseEvent& event)
{
    if (const auto title = mDestTitles.find(component); title != mDestTitles.end())
    {
        const DestTitleEntry& entry = title->second;
        if (entry.mOnlyOneSrc && mCurrentSrc != -1 && mSrcCount > 0)
            for (std::uint64_t s = 0; s < mSrcCount; ++s)
                if (static_cast<std::int64_t>(s) != mCurrentSrc)
                    WritePair(kFirstAmount, mFirstAmount, static_cast<std::int64_t>(s), entry.mDest,
                              entry.mDestination->GetNeutralAmount());
        return;
    }
    const auto select = mDestSelects.find(component);
    if (select == mDestSelects.end() || !mAllowRemovePopup ||
        (event.mods.getRawFlags() & (juce::ModifierKeys::rightButtonModifier | juce::ModifierKeys::ctrlModifier)) == 0)
        return;
    const std::int64_t dest = select->second.mDest;
    std::vector<std::int64_t> listed;
    juce::PopupMenu menu;
    menu.setLookAndFeel(&component->getLookAndFeel());
    const std::vector<MenuItem> items = GetRemovalMenuItems(dest, listed);
    if (!listed.empty())
        menu.addSectionHeader("Modulators");
    for (const MenuItem& item : items)
    {
        if (!listed.empty() && item.mResult == static_cast<int>(listed.size()) + 1)
            menu.addSeparator();
        menu.addItem(item.mResult, item.mText, item.mEnabled);
    }
    std::weak_ptr<ModulationManager*> alive = mAlive;
    menu.showMenuAsync(juce::PopupMenu::Options().withTargetComponent(component), [alive, dest](int result) {
        if (const auto self = alive.lock())
            (*self)->ApplyRemovalMenuResult(dest, result);
    });
}

std::vector<ModulationManager::MenuItem> ModulationManager::GetRemovalMenuItems(std::int64_t dest,
                                                                                std::vector<std::int64_t>& listed)
{
    listed.clear();
    const float neutral = NeutralAmount(dest);
    for (std::uint64_t s = 0; s < mSrcCount; ++s)
        if (GetAmountValue(static_cast<std::int64_t>(s), dest) != neutral)
            listed.push_back(static_cast<std::int64_t>(s));
    if (listed.empty())
        return {{1, "No modulation assigned", false}};
    std::vector<std::string> names;
    if (const ui::IParameterController* selection = GetParamController(kCurrentSrc))
        names = selection->GetValueNames();
    std::vector<MenuItem> items;
    for (const std::int64_t s : listed)
    {
        const auto k = static_cast<std::size_t>(s + 1);
        items.push_back({static_cast<int>(items.size()) + 1, "Remove " + (k < names.size() ? names[k] : ""), true});
    }
    const int n = static_cast<int>(listed.size());
    items.push_back({n + 1, "Mute All", true});
    items.push_back({n + 2, "Unmute All", true});
    if (n >= 2)
        items.push_back({n + 3, "Remove All", true});
    return items;
}

void ModulationManager::ApplyRemovalMenuResult(std::int64_t dest, int result)
{
    std::vector<std::int64_t> listed;
    GetRemovalMenuItems(dest, listed);
    const int n = static_cast<int>(listed.size());
    if (result <= 0 || n == 0 || result > n + (n >= 2 ? 3 : 2))
        return;
    const float neutral = NeutralAmount(dest);
    std::vector<std::int64_t> targets = listed;
    if (result <= n)
        targets = {listed[static_cast<std::size_t>(result - 1)]};
    if (result <= n || result == n + 3)
    {
        for (const std::int64_t s : targets)
        {
            WritePair(kFirstAmount, mFirstAmount, s, dest, neutral);
            WritePair(kFirstActivated, mFirstActivated, s, dest, 1.0f);
            WritePair(kFirstSidechain, mFirstSidechain, s, dest, 0.0f);
            WritePair(kFirstSidechainAmount, mFirstSidechainAmount, s, dest, neutral);
            if (HasParam(kFirstSidechainActivated))
                WritePair(kFirstSidechainActivated, ParamId(kFirstSidechainActivated), s, dest, 1.0f);
        }
    }
    else
    {
        // Without activated parameters there is nothing to mute.
        for (const std::int64_t s : targets)
            WritePair(kFirstActivated, mFirstActivated, s, dest, result == n + 1 ? 0.0f : 1.0f);
    }
    ShowDest(dest);
}

void ModulationManager::OnComponentDeleted(ui::SmartComponent* component)
{
    ISmartComponentListener::OnComponentDeleted(component);
    mWatched.erase(std::remove(mWatched.begin(), mWatched.end(), component), mWatched.end());
    if (const auto title = mDestTitles.find(component); title != mDestTitles.end())
    {
        for (DestTitleEntry*& slot : mDestTitleByIndex)
            if (slot == &title->second)
                slot = nullptr;
        mDestTitles.erase(title);
    }
    else
        mDestSelects.erase(component);
    if (const auto found = std::find_if(mSrcTitles.begin(), mSrcTitles.end(),
                                        [component](const SrcTitleEntry& e) { return e.mButton == component; });
        found != mSrcTitles.end())
        mSrcTitles.erase(found);
    if (const auto found = std::find_if(mSrcAmounts.begin(), mSrcAmounts.end(),
                                        [component](const SrcAmountEntry& e) { return e.mWidget == component; });
        found != mSrcAmounts.end())
        mSrcAmounts.erase(found);
}

// ---------------------------------------------------------------- transfers

void ModulationManager::AddSlotToTransfer(const std::string& title, const std::vector<int>& groups,
                                          const std::string& slot, SlotType type)
{
    static const char* const kKinds[] = {"SignalAllVoid", "SignalAllInt", "SignalAllString"};
    const char* kind = kKinds[static_cast<int>(type)];
    mTransferDispatchers.push_back(
        std::make_unique<SignalDispatcher>(mName + "_internal_dispatcher", kind, 0, std::vector<std::string>{}));
    SignalDispatcher& dispatcher = *mTransferDispatchers.back();
    const auto add = [&](ui::SmartComponent* widget) { dispatcher.AddTarget(widget, widget->GetName(), slot); };
    for (const SrcTitleEntry& entry : mSrcTitles)
        if (InGroups(entry.mGroup, groups))
            add(entry.mButton);
    for (auto& [widget, entry] : mDestTitles)
        if (InGroups(entry.mGroups[0], groups) || InGroups(entry.mGroups[1], groups) ||
            InGroups(entry.mGroups[2], groups))
            add(widget);
    for (const MiscTitleEntry& entry : mMiscTitles)
        if (entry.mWidget != nullptr && InGroups(entry.mGroup, groups))
            add(entry.mWidget);
    dispatcher.CheckAndRecordSlots();

    const std::size_t position = mTransferDispatchers.size() - 1;
    std::weak_ptr<ModulationManager*> alive = mAlive;
    const auto call = [alive, position, kind](auto function) {
        if (const auto self = alive.lock())
        {
            ui::SignalInfo info;
            if ((*self)->mTransferDispatchers[position]->GetSlot(kind, info))
                function(info);
        }
    };
    switch (type)
    {
    case SlotType::Void:
        RegisterSlot(title, ui::e_void_void, ui::SlotFunction<void()>([call] {
                         call([](ui::SignalInfo& info) { boost::any_cast<ui::SlotFunction<void()>>(info.mObject)(); });
                     }));
        break;
    case SlotType::Int:
        RegisterSlot(title, ui::e_void_int, ui::SlotFunction<void(int)>([call](int value) {
                         call([value](ui::SignalInfo& info) {
                             boost::any_cast<ui::SlotFunction<void(int)>>(info.mObject)(value);
                         });
                     }));
        break;
    case SlotType::String:
        RegisterSlot(title, ui::e_void_string, ui::SlotFunction<void(const std::string&)>([call](const std::string& v) {
                         call([&v](ui::SignalInfo& info) {
                             boost::any_cast<ui::SlotFunction<void(const std::string&)>>(info.mObject)(v);
                         });
                     }));
        break;
    }
}

void ModulationManager::AddSignalToTransfer(const std::string& title, const std::vector<int>& groups,
                                            const std::string& signal, SlotType /*type*/, const std::string& combine)
{
    std::vector<ui::SmartComponent*> sources;
    for (const SrcTitleEntry& entry : mSrcTitles)
        if (InGroups(entry.mGroup, groups))
            sources.push_back(entry.mButton);
    for (auto& [widget, entry] : mDestTitles)
        if (InGroups(entry.mGroups[0], groups) || InGroups(entry.mGroups[1], groups) ||
            InGroups(entry.mGroups[2], groups))
            sources.push_back(widget);
    for (const MiscTitleEntry& entry : mMiscTitles)
        if (entry.mWidget != nullptr && InGroups(entry.mGroup, groups))
            sources.push_back(entry.mWidget);

    auto& stored = mTransferSignals[title];
    if (stored == nullptr)
        stored = std::make_unique<ui::SignalOf<void(int)>>();
    RegisterSignal(title, ui::e_void_int, stored.get());
    std::weak_ptr<ModulationManager*> alive = mAlive;
    RegisterSlot(title, ui::e_void_int, ui::SlotFunction<void(int)>([alive, title](int value) {
                     if (const auto self = alive.lock())
                     {
                         auto& transfer = (*self)->mTransferSignals[title];
                         if (transfer == nullptr)
                             transfer = std::make_unique<ui::SignalOf<void(int)>>();
                         (*transfer)(value);
                     }
                 }));
    mTransferDispatchers.push_back(std::make_unique<SignalDispatcher>(mName + "_internal_dispatcher", combine,
                                                                      static_cast<std::uint32_t>(sources.size()),
                                                                      std::vector<std::string>{}));
    SignalDispatcher& dispatcher = *mTransferDispatchers.back();
    dispatcher.AddTarget(this, mName, title);
    dispatcher.CheckAndRecordSlots();
    for (std::size_t i = 0; i < sources.size(); ++i)
    {
        ui::SignalInfo info;
        if (!sources[i]->GetSignal(signal, info))
            continue;
        ui::SignalConnector connector(*sources[i], dispatcher);
        connector.Connect(signal, combine + "_" + std::to_string(i));
    }
}

void RegisterModulationManagerActions(ui::ActionFactory& factory)
{
    factory.RegisterShared("modulationmanager", &ModulationManager::Create);
}
} // namespace Quilvane::JuceQuilvaneLib
