#include "widgets/text/Combobox.h"

#include "widgets/common/PressHook.h"
#include "DeclarativeUI/ISmartComponentListener.h"
#include "DeclarativeUI/ParameterNodes.h"
#include "DeclarativeUI/SignalType.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "Utils/AColour.h"
#include "Utils/SShared.h"
#include "Utils/TextSplit.h"
#include "Utils/XMLUtils.h"
#include "widgets/buttons/Button.h"

#include "CException.h"
#include "CLog.h"
#include "LogLocation.h"

#include <algorithm>
#include <set>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
using Node = rapidxml::xml_node<>;
constexpr const char* kComboboxSource = "jucequilvanelib/src/widgets/text/Combobox";

using TextPieces::SplitAt;

class ComboboxAH : public juce::AccessibilityHandler
{
public:
    explicit ComboboxAH(juce::Component& box) : AccessibilityHandler(box, juce::AccessibilityRole::comboBox) {}
};
} // namespace

struct Combobox::ComboSignals
{
    DeclarativeUI::SignalOf<void(int)> mSwitchIdx, mClickOnItem, mDiscreteChanged;
    DeclarativeUI::SignalOf<void(const std::string&)> mClickOnItemString;
    DeclarativeUI::SignalOf<void(int, float)> mValueWithId;
    std::set<std::string> mRegistered;
    bool Has(const char* name) const { return mRegistered.count(name) != 0; }
};

Combobox::Combobox(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                   const std::vector<unsigned>& paramIds)
    : ComboboxView(name), IViewControlled(generator, paramIds, this, 0), mSignals(std::make_unique<ComboSignals>())
{
    const DeclarativeUI::IParameterController* controller = Controller();
    if (controller == nullptr)
        throw CException("An IViewControlled does not have its IParameterController param_id " +
                             std::to_string(paramIds.empty() ? ~0u : paramIds.front()),
                         "jucequilvanelib/src/DeclarativeUI/IViewControlled", __LINE__);
    if (controller->GetNbDiscreteValues() == 0)
        throw CException("IViewControlled - The parameter " + controller->GetName() + "(attached to " + name +
                             ") should be discrete but isn't, maybe you forgot to assign an item list for this "
                             "parameter.",
                         "jucequilvanelib/src/DeclarativeUI/IViewControlled", __LINE__);
    mDisabledItems.assign(static_cast<std::size_t>(ValueCount()), false);
    ResetDisplayOrder();
    mDisplayValue = 0;
    UpdateViewFromModel(-1);
    UpdateTextValue();
}

Combobox::~Combobox() = default;

std::vector<std::string> Combobox::TextArray() const
{
    const DeclarativeUI::IParameterController* controller = Controller();
    return controller != nullptr ? controller->GetValueNames() : std::vector<std::string>();
}

float Combobox::IndexValue(int index) const
{
    const int n = ValueCount();
    return n > 1 ? static_cast<float>(index) / static_cast<float>(n - 1) : 0.0f;
}

// ---------------------------------------------------------------- creation

std::unique_ptr<DeclarativeUI::SmartComponent> Combobox::CreateFromXML(const Node* element, const std::string& name,
                                                                       DeclarativeUI::IMidiAssignmentLayout* midi,
                                                                       DeclarativeUI::SShared& shared)
{
    const Node* style =
        DeclarativeUI::UIBuilderUtils::GetStyleNode(shared, element->first_attribute("predefined-style"));
    const DeclarativeUI::ParametersAttributes declared =
        DeclarativeUI::AddMultipleParameterNodes(element, name, shared, "param", style);
    const auto titled = [&](const char* title) -> int {
        for (std::size_t i = 0; i < declared.mParamTitles.size() && i < declared.mParamIds.size(); ++i)
            if (declared.mParamTitles[i] == title)
                return declared.mParamIds[i];
        return -1;
    };
    const int main = titled("main-param");
    const int additional = titled("additional-param");
    std::vector<unsigned> ids;
    if (main >= 0)
    {
        ids.push_back(static_cast<unsigned>(main));
        if (additional >= 0)
            ids.push_back(static_cast<unsigned>(additional));
    }
    else
        ids.push_back(DeclarativeUI::RequireMainParamId(element, name, shared));
    auto combobox = std::make_unique<Combobox>(name, shared.mParamGenerator, ids);
    combobox->SetComboboxAttributes(element, shared);
    combobox->InitMidiLearn(midi);
    if (main >= 0 && additional >= 0)
    {
        const DeclarativeUI::IParameterController* extra = combobox->GetParamController(1);
        const int count = extra != nullptr ? extra->GetNbDiscreteValues() : 0;
        const std::string paramName = extra != nullptr ? extra->GetName() : std::to_string(additional);
        if (count == 0)
            throw CException("IViewControlled - The parameter " + paramName + "(attached to " + name +
                                 ") should be discrete but isn't, maybe you forgot to assign an item list for this "
                                 "parameter.",
                             "jucequilvanelib/src/DeclarativeUI/IViewControlled", __LINE__);
        if (count != 2)
            throw CException("IViewControlled - The parameter " + paramName + "(attached to " + name + ") have " +
                                 std::to_string(count) +
                                 " discrete values but this not match to the component nb values (2)",
                             "jucequilvanelib/src/DeclarativeUI/IViewControlled", __LINE__);
        combobox->mHasAdditionalParam = true;
    }
    DeclarativeUI::IViewControlled::RegisterWithParamListener(combobox.get(), combobox.get(),
                                                              shared.mParamTooltipManager, declared);
    return combobox;
}

std::vector<int> Combobox::ReadPositions(const std::string& text, const char* origin) const
{
    const std::string malformed = "display-order " + text + " attribute on component " + GetName() + " not well formed";
    std::vector<std::string> tokens;
    // A token that is no number fails the build with the attribute's message.
    const auto number = [&](const std::string& token) {
        try
        {
            return std::stoi(token);
        }
        catch (const std::exception&)
        {
            throw CException(malformed, origin, __LINE__);
        }
    };
    for (const std::string& token : SplitAt(text, '_'))
    {
        const std::size_t dash = token.find('-', 1);
        if (dash == std::string::npos || dash + 1 >= token.size())
        {
            tokens.push_back(token);
            continue;
        }
        const int a = number(token.substr(0, dash));
        const int b = number(token.substr(dash + 1));
        if (std::to_string(a) + "-" + std::to_string(b) != token)
            throw CException(malformed, origin, __LINE__);
        for (int v = a; v <= b; ++v)
            tokens.push_back(std::to_string(v));
    }
    if (static_cast<std::size_t>(ValueCount()) < tokens.size())
        throw CException(malformed + " (idxVstX_idxVstY_...)", origin, __LINE__);
    std::vector<int> positions;
    positions.reserve(tokens.size());
    for (const std::string& token : tokens)
        positions.push_back(number(token));
    return positions;
}

void Combobox::SetComboboxAttributes(const Node* element, DeclarativeUI::SShared& shared)
{
    const Node* style =
        DeclarativeUI::UIBuilderUtils::GetStyleNode(shared, element->first_attribute("predefined-style"));
    SetUpDropDown(element, shared);
    const auto present = [&](const char* name) {
        return XMLUtils::FindAttributeWithFallback(name, element, style) != nullptr;
    };
    const auto expanded = [&](const char* name) {
        return XMLUtils::GetExpandedAttribute(element, name, shared, "", style);
    };
    if (present("item-height"))
        mItemHeight = static_cast<int>(XMLUtils::GetDoubleConstant(expanded("item-height"), shared));
    mHeader = XMLUtils::GetBoolAttribute("header", element, style, shared, true);
    mUsesIcon = XMLUtils::GetBoolAttribute("uses-icon", element, style, shared, false);
    if (mUsesIcon)
        if (const auto* attribute = XMLUtils::FindAttributeWithFallback("bg-active-color", element, style))
            mBgActiveColour = AColour::GetColourFromAttribute(attribute, shared);
    if (const std::string header = expanded("header-name"); !header.empty())
        mHeaderName = header;
    if (present("display-order") && present("exclude-elements"))
        throw CException(GetName() + ": display-order and exclude-elements are not compatible", "SetComboboxAttributes",
                         __LINE__);
    const std::vector<std::string> texts = TextArray();
    const auto indexOf = [&](const std::string& text, const char* attribute) {
        const auto found = std::find(texts.begin(), texts.end(), text);
        if (found == texts.end())
            throw CException(GetName() + ": " + attribute + ": '" + text + "' not found in text array.",
                             kComboboxSource, __LINE__);
        return static_cast<int>(found - texts.begin());
    };
    if (present("display-order"))
        SetDisplayOrder(ReadPositions(expanded("display-order"), "SetDisplayOrder"));
    if (present("exclude-elements"))
    {
        std::set<int> excluded;
        for (const std::string& name : SplitAt(expanded("exclude-elements"), ','))
            excluded.insert(indexOf(name, "exclude-elements"));
        std::vector<int> order;
        for (int i = 0; i < static_cast<int>(texts.size()); ++i)
            if (excluded.count(i) == 0)
                order.push_back(i);
        SetDisplayOrder(order);
    }
    if (const std::string disabled = expanded("disable-elements"); !disabled.empty())
        for (const std::string& name : SplitAt(disabled, ','))
        {
            const auto index = static_cast<std::size_t>(indexOf(name, "disable-elements"));
            if (index < mDisabledItems.size())
                mDisabledItems[index] = true;
        }
    if (const std::string renamed = expanded("renamed-elements"); !renamed.empty())
    {
        std::unordered_map<std::string, std::string> pairs;
        for (const std::string& piece : SplitAt(renamed, ';'))
        {
            const std::vector<std::string> parts = SplitAt(piece, ',');
            if (parts.size() != 2)
                throw CException(GetName() + ": renamed-elements badly formatted", "SetComboboxAttributes", __LINE__);
            indexOf(parts[0], "renamed-elements");
            pairs[parts[0]] = parts[1];
        }
        mRenamedElements = std::move(pairs);
    }
    for (const Node* child = element->first_node("submenu"); child != nullptr; child = child->next_sibling("submenu"))
        AddSubMenu(XMLUtils::GetExpandedAttribute(child, "title", shared, "", nullptr),
                   XMLUtils::GetExpandedAttribute(child, "display-order", shared, "", nullptr));
    mShowPopup = XMLUtils::GetBoolAttribute("show-popup", element, style, shared, true);
    mUpdateSelectedText = XMLUtils::GetBoolAttribute("update-selected-text", element, style, shared, true);
    mForceNotifyParam = XMLUtils::GetBoolAttribute("force-notify-param", element, style, shared, false);
    mAlignPopupRight = XMLUtils::GetBoolAttribute("align-popup-right", element, style, shared, false);
    UpdateViewFromModel(-1);
}

void Combobox::AddSubMenu(const std::string& title, const std::string& positions)
{
    if (title.empty() || positions.empty())
        return;
    const int n = ValueCount();
    ComboboxSubMenu menu{title, {}, true};
    for (const int v : ReadPositions(positions, "AddSubMenu"))
    {
        const int p = mNbDisplayed;
        if (p >= n)
            throw CException("display-order " + positions + " attribute on component " + GetName() +
                                 " out of order for indexParam " + std::to_string(p),
                             "AddSubMenu", __LINE__);
        if (static_cast<unsigned>(v) >= static_cast<unsigned>(n))
            throw CException("display-order attribute on component " + GetName() + " out of order for indexParam " +
                                 std::to_string(v),
                             "SetDisplayOrder", __LINE__);
        menu.mEntries.push_back(p);
        mParamToDisplay[static_cast<std::size_t>(v)] = p;
        mDisplayToParam[static_cast<std::size_t>(p)] = v;
        ++mNbDisplayed;
    }
    mSubMenus.push_back(std::move(menu));
}

void Combobox::ResetDisplayOrder()
{
    const int n = ValueCount();
    mParamToDisplay.resize(static_cast<std::size_t>(n));
    mDisplayToParam.resize(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        mParamToDisplay[static_cast<std::size_t>(i)] = mDisplayToParam[static_cast<std::size_t>(i)] = i;
    mNbDisplayed = n;
    mNbMainItems = static_cast<std::size_t>(n);
}

void Combobox::SetDisplayOrder(const std::vector<int>& order)
{
    const int n = ValueCount();
    std::fill(mParamToDisplay.begin(), mParamToDisplay.end(), -1);
    std::fill(mDisplayToParam.begin(), mDisplayToParam.end(), -1);
    mNbDisplayed = 0;
    for (std::size_t i = 0; i < order.size(); ++i)
    {
        const int v = order[i];
        if (static_cast<unsigned>(v) >= static_cast<unsigned>(n))
            throw CException("display-order attribute on component " + GetName() + " out of order for indexParam " +
                                 std::to_string(v),
                             "SetDisplayOrder", __LINE__);
        if (i == static_cast<std::size_t>(n))
            throw CException("display-order attribute on component " + GetName() + " out of order for indexDisplay " +
                                 std::to_string(n),
                             "SetDisplayOrder", __LINE__);
        mParamToDisplay[static_cast<std::size_t>(v)] = static_cast<int>(i);
        mDisplayToParam[i] = v;
        ++mNbDisplayed;
    }
    mNbMainItems = static_cast<std::size_t>(mNbDisplayed);
    UpdateViewFromModel(-1);
}

// ---------------------------------------------------------------- the model and the shown text

void Combobox::UpdateViewFromModel(int /*index*/)
{
    const DeclarativeUI::IParameterController* controller = Controller();
    if (controller == nullptr)
        return;
    const int n = ValueCount();
    if (mParamToDisplay.size() != static_cast<std::size_t>(n))
    {
        ResetDisplayOrder();
        mDisabledItems.assign(static_cast<std::size_t>(n), false);
    }
    float v = controller->GetNormalizedValue();
    if (v < 0.0f || v > 1.0f)
    {
        QUILVANE_LOG_AT("gui", CLog::kError, "UpdateViewFromModel",
                        v < 0.0f ? "Combobox updated to a negative value" : "Combobox updated to a > 1 value",
                        "\n[LOG] ## ", "getName()", " = ", GetName(), "\n[LOG] ## ", "param_value", " = ", v);
        v = v < 0.0f ? 0.0f : 1.0f;
    }
    const int index = n < 1 ? 0 : std::max(0, std::min(n - 1, static_cast<int>(v * static_cast<float>(n))));
    mDisplayValue = mParamToDisplay.empty() ? 0 : mParamToDisplay[static_cast<std::size_t>(index)];
    if (mUpdateSelectedText)
        UpdateTextValue();
    if (mSignals->Has("DiscreteParameterValueChanged"))
        mSignals->mDiscreteChanged(index);
}

void Combobox::UpdateTextValue()
{
    const DeclarativeUI::IParameterController* controller = Controller();
    if (controller == nullptr)
        return;
    const int i = controller->GetDiscreteIndex();
    const std::vector<std::string> texts = TextArray();
    if (i >= 0 && static_cast<std::size_t>(i) < texts.size())
    {
        const std::string& t = texts[static_cast<std::size_t>(i)];
        std::string shown = t;
        if (const auto renamed = mRenamedElements.find(t); renamed != mRenamedElements.end())
            shown = renamed->second;
        else if (const auto item = mItemTexts.find(i); item != mItemTexts.end())
            shown = item->second;
        TruncateText(shown);
        if (mSignals->Has("SwitchIdx"))
            mSignals->mSwitchIdx(i);
        return;
    }
    QUILVANE_LOG_AT("parameters", CLog::kError, "UpdateTextValue", "Combobox::UpdateTextValue failed", "\n[LOG] ## ",
                    "item_index", " = ", i, "\n[LOG] ## ", "getName()", " = ", GetName(), "\n[LOG] ## ",
                    "GetParameterController().GetTextArray().size()", " = ", texts.size());
}

int Combobox::GetParamIdxDisplayed() const
{
    if (mDisplayValue == -1)
        return -1;
    if (mDisplayValue >= 0 && static_cast<std::size_t>(mDisplayValue) < mDisplayToParam.size())
        return mDisplayToParam[static_cast<std::size_t>(mDisplayValue)];
    if (mDisplayToParam.empty() && mDisplayValue == 0)
        return 0;
    QUILVANE_LOG_AT("parameters", CLog::kError, "GetParamIdxDisplayed",
                    "Combobox::UpdateTextValue failed - invalid mDisplayValue", "\n[LOG] ## ", "mDisplayValue", " = ",
                    mDisplayValue, "\n[LOG] ## ", "mDisplayToParam.size()", " = ", mDisplayToParam.size());
    return -1;
}

void Combobox::ApplyDisplayedValue()
{
    DeclarativeUI::IParameterController* controller = Controller();
    if (controller == nullptr)
        return;
    int v = 0;
    if (!mDisplayToParam.empty())
    {
        if (mDisplayValue < 0 || static_cast<std::size_t>(mDisplayValue) >= mDisplayToParam.size())
            return;
        v = mDisplayToParam[static_cast<std::size_t>(mDisplayValue)];
    }
    if (v == -1)
        return;
    const float x = IndexValue(v);
    controller->BeginEdit();
    const float current = controller->GetNormalizedValue();
    const bool write = mForceNotifyParam || current < x || current > x;
    if (write)
        controller->PerformEdit(x);
    controller->EndEdit();
    if (write)
        UpdateViewFromModel(0);
    EmitValueWithId(x);
}

void Combobox::EmitValueWithId(float value)
{
    if (mSignals->Has("ParameterValueChangedWithParamId"))
        mSignals->mValueWithId(static_cast<int>(GetParamIdFromIdx(0)), value);
}

void Combobox::EmitClickOnItem()
{
    if (mSignals->Has("ClickOnItem"))
        mSignals->mClickOnItem(mDisplayValue);
    if (mSignals->Has("ClickOnItemString"))
        mSignals->mClickOnItemString(GetText());
}

void Combobox::EmitClickOnItemIndex(int index)
{
    if (mSignals->Has("ClickOnItem"))
        mSignals->mClickOnItem(index);
}

void Combobox::AddMainViewReplacementText(const std::string& text)
{
    if (text.empty())
        return;
    std::unordered_map<std::string, std::string> pairs;
    std::vector<std::string> order;
    for (const std::string& piece : SplitAt(text, ';'))
    {
        const std::vector<std::string> parts = SplitAt(piece, ',');
        if (parts.size() != 2)
        {
            QUILVANE_LOG_AT("gui", CLog::kError, "operator()", "Combobox ", "\n[LOG] ## ", "getName()", " = ",
                            GetName(), " received a badly formatted replacement text: ", piece);
            continue;
        }
        if (pairs.count(parts[0]) == 0)
            order.push_back(parts[0]);
        pairs[parts[0]] = parts[1];
    }
    const std::vector<std::string> texts = TextArray();
    for (const std::string& first : order)
    {
        if (std::find(texts.begin(), texts.end(), first) == texts.end())
        {
            QUILVANE_LOG_AT("gui", CLog::kError, "AddMainViewReplacementText", "Combobox ", "\n[LOG] ## ", "getName()",
                            " = ", GetName(), " received a non valid replacement text: ", first);
            continue;
        }
        mRenamedElements[first] = pairs[first];
        UpdateTextValue();
    }
}

// ---------------------------------------------------------------- the list

std::unique_ptr<juce::PopupMenu> Combobox::BuildMenu()
{
    const std::size_t s0 = mDisplayToParam.size();
    UpdateViewFromModel(-1);
    const std::size_t s1 = mDisplayToParam.size();
    auto menu = std::make_unique<juce::PopupMenu>();
    // The items of an earlier list went with it.
    mIconItems.clear();
    const DeclarativeUI::IParameterController* controller = Controller();
    const std::string header = !mHeaderName.empty() ? mHeaderName : (controller ? controller->GetName() : "");
    if (mHeader)
        menu->addSectionHeader(juce::String::fromUTF8(header.c_str()));
    const std::vector<std::string> texts = TextArray();
    const auto textOf = [&](int v) {
        if (const auto item = mItemTexts.find(v); item != mItemTexts.end())
            return item->second;
        return v >= 0 && static_cast<std::size_t>(v) < texts.size() ? texts[static_cast<std::size_t>(v)]
                                                                    : std::string();
    };
    const auto enabled = [&](int position, int v) {
        return position == mDisplayValue || v < 0 || static_cast<std::size_t>(v) >= mDisabledItems.size() ||
               !mDisabledItems[static_cast<std::size_t>(v)];
    };
    int c = 0;
    for (std::size_t j = 0; j < mNbMainItems && j < mDisplayToParam.size(); ++j)
    {
        c = static_cast<int>(j) + 1;
        const int v = mDisplayToParam[j];
        const std::string text = textOf(v);
        const bool current = static_cast<int>(j) == mDisplayValue;
        if (mUsesIcon)
        {
            auto item = std::make_unique<ComboboxIconItem>(text);
            item->SetText(text);
            item->GetDrawable().SetFont(ADrawable::GetTextPart().GetFont(), true);
            const ColouredPart& hover = mHoverDrawable.GetBackground();
            const juce::Colour hoverColour = hover.HasOwnColour() ? hover.GetColour() : juce::Colour(kUnsetColour);
            item->GetHoverDrawable().SetBackgroundColour(hoverColour);
            item->SetRepaintOnMouseActivity(IsSet(hoverColour));
            item->GetDrawable().SetTextColour(ADrawable::GetTextPart().GetColour());
            item->setEnabled(true);
            if (current)
            {
                item->GetDrawable().SetBackgroundColour(mBgActiveColour);
                item->SetSelected(true);
            }
            const int height =
                mItemHeight < 1 ? getHeight() : static_cast<int>(static_cast<float>(getHeight()) * mItemHeightRatio);
            item->setSize(getWidth(), height);
            menu->addCustomItem(c, *item, getWidth(), height, true, nullptr);
            mIconItems.push_back(std::move(item));
        }
        else
            menu->addItem(c, juce::String::fromUTF8(text.c_str()), enabled(static_cast<int>(j), v),
                          current && s0 == s1);
    }
    for (const ComboboxSubMenu& sub : mSubMenus)
    {
        juce::PopupMenu subMenu;
        for (const int p : sub.mEntries)
        {
            ++c;
            const int v = p >= 0 && static_cast<std::size_t>(p) < mDisplayToParam.size()
                              ? mDisplayToParam[static_cast<std::size_t>(p)]
                              : -1;
            subMenu.addItem(c, juce::String::fromUTF8(textOf(v).c_str()), enabled(p, v), p == mDisplayValue);
        }
        menu->addSubMenu(juce::String::fromUTF8(sub.mTitle.c_str()), subMenu, sub.mEnabled, nullptr, false, 0);
    }
    mAdditionalItemId = 0;
    if (mHasAdditionalParam && GetParamCount() >= 2)
        if (const DeclarativeUI::IParameterController* extra = GetParamController(1))
        {
            menu->addSeparator();
            mAdditionalItemId = ++c;
            menu->addItem(c, juce::String::fromUTF8(extra->GetName().c_str()), true,
                          extra->GetNormalizedValue() > 0.5f);
        }
    menu->setLookAndFeel(&getLookAndFeel());
    return menu;
}

void Combobox::RebuildItems()
{
    ShowList({});
}

std::string Combobox::GetDisplayedValueText() const
{
    const int index = GetParamIdxDisplayed();
    const std::vector<std::string> texts = TextArray();
    return index >= 0 && static_cast<std::size_t>(index) < texts.size() ? texts[static_cast<std::size_t>(index)]
                                                                        : std::string();
}

void Combobox::ShowList(std::function<void(bool picked)> closed)
{
    std::unique_ptr<juce::PopupMenu> menu = BuildMenu();
    if (mMenuObserver)
        mMenuObserver(*menu);
    const int h = mItemHeight >= 1 ? static_cast<int>(GetRenderScale() * static_cast<float>(mItemHeight)) : 0;
    auto options = juce::PopupMenu::Options().withTargetComponent(this).withStandardItemHeight(h);
    if (!mAlignPopupRight)
        options = options.withItemThatMustBeVisible(0).withMinimumWidth(0).withMaximumNumColumns(h > 0 ? 1 : 0);
    else
    {
        const juce::Point<int> corner = localPointToGlobal(juce::Point<int>(getWidth(), getHeight()));
        options = options.withTargetScreenArea(juce::Rectangle<int>(corner.x, corner.y, 0, 0));
    }
    // The list closes after this call returns: the choice is applied then,
    // unless the combobox went first.
    juce::Component::SafePointer<Combobox> self(this);
    menu->showMenuAsync(options, [self, closed = std::move(closed)](int result) {
        if (self == nullptr)
            return;
        self->ApplyMenuResult(result);
        if (closed)
            closed(result > 0);
    });
}

void Combobox::ApplyMenuResult(int result)
{
    mIconItems.clear();
    if (mAdditionalItemId != 0 && result == mAdditionalItemId)
    {
        if (DeclarativeUI::IParameterController* extra = GetParamController(1))
            extra->SetNormalizedValue(extra->GetNormalizedValue() > 0.5f ? 0.0f : 1.0f);
        return;
    }
    if (result <= 0)
        return;
    mDisplayValue = result - 1;
    ApplyDisplayedValue();
    EmitClickOnItem();
}

// ---------------------------------------------------------------- mouse, signals, slots, attributes

void Combobox::mouseDown(const juce::MouseEvent& event)
{
    DeclarativeUI::IParameterController* controller = Controller();
    const bool taken = OfferPress(controller, event);
    // A press the controller took opens no list for a parameter MIDI learn can assign.
    const bool takenForLearn = taken && controller->IsMidiAssignable();
    if (IsMouseEnabled() && !takenForLearn && controller != nullptr && !TextArray().empty())
    {
        // Listeners hear of the click at the press.
        const auto listeners = mListeners;
        for (DeclarativeUI::ISmartComponentListener* listener : listeners)
            listener->OnClick(this);
        if (mShowPopup)
            RebuildItems();
        return;
    }
    if (controller == nullptr)
        CLog::LogParts("parameters", CLog::kError, "invalid controller for param ", GetParamIdFromIdx(0));
}

void Combobox::mouseUp(const juce::MouseEvent& /*event*/)
{
}

void Combobox::UpdateAfterChildrenLoading()
{
    if (mItemHeight > 0 && getHeight() > 0)
        mItemHeightRatio = static_cast<float>(mItemHeight) / static_cast<float>(getHeight());
    UpdateTextBounds();
    UpdateViewFromModel(-1);
}

std::unique_ptr<juce::AccessibilityHandler> Combobox::createAccessibilityHandler()
{
    return std::make_unique<ComboboxAH>(*this);
}

void Combobox::InitMidiLearn(DeclarativeUI::IMidiAssignmentLayout* manager)
{
    mMidiLearn.Init(manager, this, *this, &mReactWhenDisabled);
}

void Combobox::UpdateMapping(std::size_t index, int /*paramId*/)
{
    mMidiLearn.Reattach(*this, index);
}

void Combobox::PaintOverlay(juce::Graphics& g)
{
    if (!mMidiLearn.PaintLearnOverlay(g, -1))
        return;
    if (!IsMouseEnabled())
        return;
    const juce::Image image = GetImages().GetKeyImage("bg-image");
    if (image.isValid())
        g.drawImage(image, 0, 0, getWidth(), getHeight(), 0, 0, image.getWidth(), image.getHeight(), true);
    else
        g.fillRect(getLocalBounds());
}

bool Combobox::RegisterSignalImpl(const std::string& name)
{
    using namespace DeclarativeUI;
    ComboSignals& s = *mSignals;
    const std::pair<const char*, SignalOf<void(int)>*> intSignals[] = {
        {"SwitchIdx", &s.mSwitchIdx},
        {"ClickOnItem", &s.mClickOnItem},
        {"DiscreteParameterValueChanged", &s.mDiscreteChanged}};
    for (const auto& [signalName, signal] : intSignals)
        if (name == signalName)
        {
            RegisterSignal(name, e_void_int, signal);
            s.mRegistered.insert(name);
            return true;
        }
    if (name == "ClickOnItemString")
        RegisterSignal(name, e_void_string, &s.mClickOnItemString);
    else if (name == "ParameterValueChangedWithParamId")
        RegisterSignal(name, e_void_int_float, &s.mValueWithId);
    else
        return ComboboxView::RegisterSignalImpl(name);
    s.mRegistered.insert(name);
    return true;
}

bool Combobox::RegisterSlotImpl(const std::string& name)
{
    using namespace DeclarativeUI;
    using StringSlot = SlotFunction<void(const std::string&)>;
    if (name == "SetNextItem" || name == "SetPreviousItem")
    {
        const bool next = name == "SetNextItem";
        RegisterSlot(name, e_void_void, SlotFunction<void()>([this, next] {
                         if (mNbDisplayed == 0)
                             return;
                         const auto n = static_cast<unsigned>(mNbDisplayed);
                         if (next)
                             mDisplayValue = static_cast<int>((static_cast<unsigned>(mDisplayValue) + 1u) % n);
                         else
                             mDisplayValue = ((mDisplayValue - 1) % mNbDisplayed + mNbDisplayed) % mNbDisplayed;
                         ApplyDisplayedValue();
                     }));
    }
    else if (name == "SwitchToIdx")
        RegisterSlot(name, e_void_int, SlotFunction<void(int)>([this](int i) {
                         const float value = IndexValue(i);
                         if (DeclarativeUI::IParameterController* controller = Controller())
                         {
                             controller->SetNormalizedValue(value);
                             UpdateViewFromModel(0);
                         }
                         EmitValueWithId(value);
                     }));
    else if (name == "SetItemDisabled")
        RegisterSlot(name, e_void_int_int, SlotFunction<void(int, int)>([this](int i, int disabled) {
                         if (i >= 0 && static_cast<std::size_t>(i) < mDisabledItems.size())
                             mDisabledItems[static_cast<std::size_t>(i)] = disabled != 0;
                     }));
    else if (name == "SetAllItemDisabled")
        RegisterSlot(name, e_void_int, SlotFunction<void(int)>([this](int disabled) {
                         std::fill(mDisabledItems.begin(), mDisabledItems.end(), disabled != 0);
                     }));
    else if (name == "SetItemText")
        RegisterSlot(name, e_void_string_int,
                     SlotFunction<void(const std::string&, int)>([this](const std::string& t, int i) {
                         mItemTexts[i] = t;
                         UpdateTextValue();
                     }));
    else if (name == "OpenDropDown")
        RegisterSlot(name, e_void_void, SlotFunction<void()>([this] { RebuildItems(); }));
    else if (name == "SetTextColorHover")
        RegisterSlot(name, e_void_string, StringSlot([this](const std::string& t) {
                         mHoverDrawable.SetTextColour(Button::ParseSlotColour(t));
                     }));
    else if (name == "SetDropDownColor")
        RegisterSlot(name, e_void_string,
                     StringSlot([this](const std::string& t) { mDropDownColour = Button::ParseSlotColour(t); }));
    else if (name == "SetDropDownColorHover")
        RegisterSlot(name, e_void_string, StringSlot([this](const std::string& t) {
                         mDropDownHoverColour = Button::ParseSlotColour(t);
                         repaint();
                     }));
    else if (name == "AddRenamedElements")
        RegisterSlot(name, e_void_string, StringSlot([this](const std::string& t) { AddMainViewReplacementText(t); }));
    else
        return ComboboxView::RegisterSlotImpl(name);
    return true;
}

const DeclarativeUI::AttributesMap& Combobox::GetAttributesMap() const
{
    static const DeclarativeUI::AttributesMap map = [this] {
        using Kind = DeclarativeUI::AttributesMap::Kind;
        using Value = DeclarativeUI::AttributeValue;
        DeclarativeUI::AttributesMap built("combobox");
        SmartComponent::GetAttributesMap().ForEachEntry(
            [&](const std::string& name, const auto& entry) { built.GetOrAddEntry(name) = entry; });
        const auto flag = [&](const char* name, bool Combobox::*member, bool fallback) {
            built.Define<Combobox>(
                name, Kind::kBool, Value(fallback), [member](const Combobox& c) { return c.*member; },
                [member](Combobox& c, const Value& v) {
                    if (c.*member != v.ToBool())
                    {
                        c.*member = v.ToBool();
                        c.repaint();
                    }
                });
        };
        flag("header", &Combobox::mHeader, true);
        built.Define<Combobox>(
            "header-name", Kind::kText, Value(std::string()), [](const Combobox& c) { return c.mHeaderName; },
            [](Combobox& c, const Value& v) { c.mHeaderName = v.ToString(); });
        flag("show-popup", &Combobox::mShowPopup, true);
        flag("uses-icon", &Combobox::mUsesIcon, false);
        built.Define<Combobox>(
            "bg-active-color", Kind::kColour, Value(Value::Colour{kUnsetColour}),
            [](const Combobox& c) { return Value::Colour{c.mBgActiveColour.getARGB()}; },
            [](Combobox& c, const Value& v) { c.mBgActiveColour = juce::Colour(v.ToColour()); });
        built.Define<Combobox>(
            "default-text", Kind::kText, Value(std::string()), [](const Combobox& c) { return c.mDefaultText; },
            [](Combobox& c, const Value& v) {
                c.mDefaultText = v.ToString();
                c.repaint();
            });
        built.Define<Combobox>(
            "item-height", Kind::kInt, Value(-1), [](const Combobox& c) { return c.mItemHeight; },
            [](Combobox& c, const Value& v) { c.mItemHeight = v.ToInt(); });
        return built;
    }();
    return map;
}
} // namespace Quilvane::JuceQuilvaneLib
