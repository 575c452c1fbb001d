#include "Macros/ParamSelector.h"

#include "Macros/MacroContentPanel.h"
#include "Macros/ParamMappingMgr.h"

#include "CException.h"
#include "CLog.h"
#include "DeclarativeUI/ParameterNodes.h"
#include "DeclarativeUI/SignalType.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "Utils/AColour.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"

#include <cmath>

namespace Quilvane::WrapperLib
{

namespace ui = JuceQuilvaneLib::DeclarativeUI;

namespace paramselector
{
constexpr const char* kSelectorSource = "wrapperlib/src/Macros/ParamSelector";
constexpr int kSelectorReset = -1;
constexpr int kSelectorAssign = -2;
const char* const kSelectorSlotMenus[3] = {"Main", "Part 1", "Part 2"};

std::int32_t ReadSelectorInt(const rapidxml::xml_node<>* element, const rapidxml::xml_node<>* style, const char* name,
                             std::int32_t fallback, ui::SShared& shared)
{
    const std::optional<int> value = ::XMLUtils::GetOptionalIntAttributeMax(name, element, style, shared, 0x7FFFFFFF);
    return value ? static_cast<std::int32_t>(*value) : fallback;
}
} // namespace paramselector
using namespace paramselector;

std::unique_ptr<ParamSelector> ParamSelector::CreateFromXML(const rapidxml::xml_node<>* element,
                                                            const std::string& name, ParamMappingMgr& mappings,
                                                            ui::SShared& shared, ui::SmartComponent* pluginRoot)
{
    const rapidxml::xml_node<>* style = nullptr;
    if (const auto* predefined = element->first_attribute("predefined-style"))
        style = ui::UIBuilderUtils::GetStyleNode(shared, predefined);
    const std::string paramName = ui::AddMultipleParameterNodes(element, name, shared, "param", style).mParamName;
    SAttributes attributes;
    attributes.mRootComponent = pluginRoot;
    if (attributes.mRootComponent == nullptr)
        throw CException("[ParamSelector] RootComponent should be a DadarViewComp", kSelectorSource, __LINE__);
    namespace xml = ::XMLUtils;
    attributes.mShowPopup = xml::GetBoolAttribute("show-popup", element, style, shared, true);
    attributes.mMappingIndex = ReadSelectorInt(element, style, "mapping-index", -1, shared);
    attributes.mIndirection = ReadSelectorInt(element, style, "indirection", 0, shared);
    attributes.mShowPrefix = xml::GetBoolAttribute("show-prefix", element, style, shared, false);
    if (const auto* colour = xml::FindAttributeWithFallback("arrow-color", element, style))
        attributes.mArrowColour = JuceQuilvaneLib::AColour::GetColourFromAttribute(colour, shared);
    return std::make_unique<ParamSelector>(name, mappings, paramName, attributes);
}

ParamSelector::ParamSelector(const std::string& name, ParamMappingMgr& mappings, const std::string& paramName,
                             const SAttributes& attributes)
    : SmartComponent(name), mMappings(mappings), mParamName(paramName), mAttributes(attributes)
{
    for (int s = 0; s < kSignalCount; ++s)
        RegisterSignal(kSignalNames[s], ui::e_void_int, &mSignals[s]);
    std::weak_ptr<bool> alive = mAlive;
    RegisterSlot("Reset", ui::e_void_void, ui::SlotFunction<void()>([this, alive] {
                     if (alive.lock())
                         Reset();
                 }));
    mMappings.Selectors().RecordParamSelector(this, mParamName);
}

ParamSelector::~ParamSelector()
{
    mMappings.Selectors().ForgetParamSelector(this, mParamName);
}

void ParamSelector::Reset()
{
    CLog::LogParts("gui", CLog::kNotice, "[param selector] reset");
    SetText("-");
    repaint();
    mMappings.SetMappedParameterByName(mParamName, "-", mAttributes.mMappingIndex, mAttributes.mIndirection);
}

bool ParamSelector::HandleMacroPress(const juce::MouseEvent& event)
{
    if (mAttributes.mMappingIndex >= 0)
        return false;
    const std::uint32_t id = mMappings.Records().FindParam(mParamName);
    const std::int32_t number = id != MappingRow::kNoParam ? mMappings.Records().GetMacroNumber(id) : 0;
    if (number <= 0)
        return false;
    mMappings.Assignment().SetMappingFlagParam(false);
    if (MacroContentPanel* panel = mMappings.mMacroContentPanel)
    {
        panel->EmitOpenEditViewPanel(0);
        panel->EmitOpenMacroPanel();
    }
    mMappings.Assignment().SelectMacro(number - 1);
    SmartComponent::mouseDown(event);
    return true;
}

bool ParamSelector::LeaveAssignMode()
{
    if (!mMappings.Assignment().IsAssignModeOn())
        return false;
    if (MacroContentPanel* panel = mMappings.mMacroContentPanel)
        panel->EmitCloseMacroPanel();
    mMappings.Assignment().SetMappingFlagParam(false);
    return false;
}

void ParamSelector::mouseDown(const juce::MouseEvent& event)
{
    if (!isEnabled())
        return;
    for (juce::Component* parent = getParentComponent(); parent != nullptr; parent = parent->getParentComponent())
        if (!parent->isEnabled())
            return;
    if (HandleMacroPress(event) || LeaveAssignMode())
        return;
    if (!mAttributes.mShowPopup)
    {
        CLog::LogParts("gui", CLog::kNotice, "[param selector] do not show popup");
        return;
    }
    ShowPopup();
}

void ParamSelector::ShowPopup()
{
    const std::vector<SelectableDestination> entries =
        mMappings.Selectors().GetSelectableDestinations(mParamName, mAttributes.mShowPrefix);
    if (entries.empty())
        return;
    const std::string current = GetText();
    juce::PopupMenu menus[3];
    for (std::size_t i = 0; i < entries.size(); ++i)
    {
        const auto slot = static_cast<std::uint32_t>(entries[i].mSlot);
        if (slot >= 3)
        {
            CLog::LogParts("gui", CLog::kError, "Slot id = ", slot, ", should never happened");
            continue;
        }
        menus[slot].addItem(static_cast<int>(i) + 1, entries[i].mText, true, entries[i].mText == current);
    }
    // The shown part's macro drives that part's parameters, offered under the part's own
    // submenu. The assignment fills the main part's macros (the editor's controls are the
    // main part's): a part shown has no "Assign".
    const std::uint32_t shown = mMappings.GetCurrentSlot();
    juce::PopupMenu menu;
    menu.addSubMenu(kSelectorSlotMenus[0], menus[0]);
    if (shown == 1 || shown == 2)
        menu.addSubMenu(kSelectorSlotMenus[shown], menus[shown]);
    menu.addItem(kSelectorReset, "-", true, current == "-");
    if (shown == 0)
        menu.addItem(kSelectorAssign, "Assign");
    menu.setLookAndFeel(&getLookAndFeel());
    // The host's loop keeps running while the menu is open: the choice comes back later,
    // and names an entry of the list shown.
    std::weak_ptr<bool> alive = mAlive;
    menu.showMenuAsync(juce::PopupMenu::Options().withTargetComponent(this), [this, alive, entries, shown](int result) {
        if (alive.lock())
            ApplyPopupResult(result, entries, shown);
    });
}

void ParamSelector::ApplyPopupResult(int result, const std::vector<SelectableDestination>& offered,
                                     std::uint32_t shownSlot)
{
    // A preset loaded while the menu was open may show another part: the menu's entries
    // were the part shown when it opened, so its choice no longer names a row.
    if (mMappings.GetCurrentSlot() != shownSlot)
    {
        CLog::LogParts("gui", CLog::kNotice, "[param selector] the part shown changed while the menu was open");
        return;
    }
    if (result == kSelectorReset)
    {
        Reset();
        return;
    }
    if (result == kSelectorAssign)
    {
        Assign();
        return;
    }
    if (result <= 0 || std::size_t(result) > offered.size())
        return;
    const SelectableDestination& entry = offered[std::size_t(result - 1)];
    SetText(entry.mText);
    repaint();
    if (!mMappings.SetMappedParameterByName(mParamName, entry.mName, mAttributes.mMappingIndex,
                                            mAttributes.mIndirection))
        Reset();
    CLog::LogParts("gui", CLog::kNotice, "[param selector] update text to  ", GetText());
}

void ParamSelector::Assign()
{
    // A row without destination names none ("Empty" is no parameter of the part).
    if (GetText().empty())
    {
        mMappings.SetMappedParameterByName(mParamName, "Empty", mAttributes.mMappingIndex, mAttributes.mIndirection);
        SetText("");
        repaint();
    }
    if (MacroContentPanel* panel = mMappings.mMacroContentPanel)
        panel->EmitOpenEditViewPanel(0);
    mMappings.Assignment().PublishMappedDestination(-1, false);
    const std::uint32_t id = mMappings.Records().FindParam(mParamName);
    if (id == MappingRow::kNoParam)
        return;
    // The next control clicked becomes a destination of this selector's macro: the macro
    // the panel edits, in the row after its last mapped one.
    if (const std::int32_t number = mMappings.Records().GetMacroNumber(id);
        number > 0 && mMappings.Assignment().GetSelectedMacro() != number - 1)
        mMappings.Assignment().SelectMacro(number - 1);
    mMappings.Assignment().StartAssignment(id);
}

void ParamSelector::UpdateAfterChildrenLoading()
{
    bool self = false, children = false;
    getInterceptsMouseClicks(self, children);
    mClickable = self;
    // What the XML puts inside (a name box, a label) shows the selector: a press on it
    // is the selector's.
    setInterceptsMouseClicks(true, false);
    for (juce::Component* child : getChildren())
        child->setInterceptsMouseClicks(false, false);
}

void ParamSelector::LayoutChildren()
{
    SmartComponent::LayoutChildren();
    mArrow.clear();
    if (mAttributes.mArrowColour.getAlpha() == 0)
        return;
    const int w = getWidth(), h = getHeight();
    SetTextWidth(static_cast<float>(0.9 * w));
    const int m = static_cast<int>(std::trunc(w * 0.020000004768371583)) / 2;
    const int a = static_cast<int>(std::trunc(w * 0.08000001907348633)) / 2;
    const int y = h / 2 + h / (-12);
    mArrow.setUsingNonZeroWinding(true);
    mArrow.startNewSubPath(static_cast<float>(w - m - 2 * a), static_cast<float>(y));
    mArrow.lineTo(static_cast<float>(w - m), static_cast<float>(y));
    mArrow.lineTo(static_cast<float>(w - m - a), static_cast<float>(y + h / 6));
    mArrow.closeSubPath();
}

void ParamSelector::PaintHighlight(juce::Graphics& g)
{
    SmartComponent::PaintHighlight(g);
    bool self = false, children = false;
    getInterceptsMouseClicks(self, children);
    if (self && mHasDestination && !mArrow.isEmpty() && !g.getClipBounds().isEmpty())
    {
        g.setColour(mAttributes.mArrowColour);
        g.fillPath(mArrow);
    }
}
} // namespace Quilvane::WrapperLib
