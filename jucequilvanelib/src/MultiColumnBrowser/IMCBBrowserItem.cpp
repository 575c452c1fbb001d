#include "MultiColumnBrowser/IMCBBrowserItem.h"

#include "CLog.h"
#include "MultiColumnBrowser/IMCBBrowser.h"
#include "MultiColumnBrowser/MCBBrowserListContainer.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "Preset/IPresetManager.h"
#include "Utils/AColour.h"
#include "Utils/XMLUtils.h"

#include <algorithm>
#include <cmath>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
using Node = rapidxml::xml_node<>;
using Value = DeclarativeUI::AttributeValue;

constexpr const char* kSubMenuSuffix = "_SubMenuIcon";
constexpr const char* kDeleteSuffix = "_DeleteIcon";
constexpr const char* kTextActive = "text-color-active";
constexpr const char* kBgActive = "bg-active-color";
constexpr const char* kBorderActive = "border-active-color";

juce::Rectangle<int> ScaledIconBounds(float s, const juce::Rectangle<int>& r)
{
    return {static_cast<int>(s * static_cast<float>(r.getX())), static_cast<int>(s * static_cast<float>(r.getY())),
            static_cast<int>(std::floor(s * static_cast<float>(r.getWidth()))),
            static_cast<int>(std::floor(s * static_cast<float>(r.getHeight())))};
}
} // namespace

IMCBBrowserItem::IMCBBrowserItem(const std::string& name, DeclarativeUI::SShared* shared, std::string label)
    : Button(name, true), DeclarativeUI::ISmartComponentListener(name), mLabel(std::move(label)), mShared(shared)
{
}

IMCBBrowserItem::~IMCBBrowserItem()
{
    if (mDeleteIcon != nullptr)
        mDeleteIcon->RemoveListener(this);
}

juce::Rectangle<int> IMCBBrowserItem::ComputeEntryBounds(float scale, int perRow, juce::Rectangle<int> model,
                                                         std::uint64_t row, Spacing spacing)
{
    if (row == kNoIndex)
        row = 0;
    const float r = static_cast<float>(row);
    const float h = std::floor(scale * static_cast<float>(model.getHeight()));
    const float w = std::floor(scale * static_cast<float>(model.getWidth()));
    float x = scale * static_cast<float>(model.getX());
    float y = r * h + r * static_cast<float>(spacing.vgap);
    if (perRow >= 2)
    {
        const float c = static_cast<float>(row % static_cast<std::uint64_t>(perRow));
        x += c * (static_cast<float>(spacing.hgap) + w);
        y = (y - c * h) / static_cast<float>(perRow);
    }
    return {static_cast<int>(x), static_cast<int>(y), static_cast<int>(w), static_cast<int>(h)};
}

void IMCBBrowserItem::SetSpecificAttributes(const Node* element, DeclarativeUI::SShared& shared)
{
    mShared = &shared;
    const Node* style =
        DeclarativeUI::UIBuilderUtils::GetStyleNode(shared, element->first_attribute("predefined-style"));
    mListNames = DeclarativeUI::UIBuilderUtils::GetAttributeList(shared, "list-names", element, style, ";");
    if (mListNames.empty())
        CLog::LogParts("GUI", CLog::kDebug, "Mandatory attribute ", "list-names",
                       " not found or is empty for component : ", getName().toStdString());
    mToggleAttributes = GetToggleAttribute(element, style, shared);
    SetToggleAttributes(mToggleAttributes);

    const auto colour = [&](const char* name, juce::Colour& into) {
        const auto* attribute = ::XMLUtils::FindAttributeWithFallback(name, element, style);
        into = attribute != nullptr ? AColour::GetColourFromAttribute(attribute, shared) : juce::Colour(kUnsetColour);
    };
    colour("text-color-pre-selected", mPreSelectedColours.mText);
    colour("bg-color-pre-selected", mPreSelectedColours.mBackground);
    colour("border-color-pre-selected", mPreSelectedColours.mBorder);
    mPreSelectedColours.mUsed = IsSet(mPreSelectedColours.mText) || IsSet(mPreSelectedColours.mBackground) ||
                                IsSet(mPreSelectedColours.mBorder);
    ReadIconAttributes(element, style, shared, "icon-button");
    mInactiveIconText = GetIconText();
    ReadSwitchAttributes(element, style, shared);
}

const DeclarativeUI::AttributesMap& IMCBBrowserItem::GetAttributesMap() const
{
    static const DeclarativeUI::AttributesMap map = [this] {
        DeclarativeUI::AttributesMap built("button");
        Button::GetAttributesMap().ForEachEntry(
            [&](const std::string& name, const auto& entry) { built.GetOrAddEntry(name) = entry; });
        const auto colour = [&](const char* name, juce::Colour PreSelectedColours::*member) {
            built.Define<IMCBBrowserItem>(
                name, DeclarativeUI::AttributesMap::Kind::kColour, Value(Value::Colour{kUnsetColour}),
                [member](const IMCBBrowserItem& item) {
                    return Value::Colour{(item.mPreSelectedColours.*member).getARGB()};
                },
                [member](IMCBBrowserItem& item, const Value& v) {
                    item.mPreSelectedColours.*member = juce::Colour(v.ToColour());
                });
        };
        colour("text-color-pre-selected", &PreSelectedColours::mText);
        colour("bg-color-pre-selected", &PreSelectedColours::mBackground);
        colour("border-color-pre-selected", &PreSelectedColours::mBorder);
        return built;
    }();
    return map;
}

DeclarativeUI::SmartComponent* IMCBBrowserItem::FindIconTemplate(const char* suffix)
{
    return dynamic_cast<DeclarativeUI::SmartComponent*>(FindChildQuietly(getName().toStdString() + suffix, true));
}

void IMCBBrowserItem::UpdateAfterChildrenLoading()
{
    if (mSubMenuIconTemplate == nullptr)
        mSubMenuIconTemplate = FindIconTemplate(kSubMenuSuffix);
    if (mDeleteIconTemplate == nullptr)
        mDeleteIconTemplate = FindIconTemplate(kDeleteSuffix);
    // Kept in the toggle attributes too, which every copy applies again.
    mToggleAttributes.mTriggerOnMouseDown = true;
    GetAttributesMap().FindAttribute("istrigonmousedown").mSetter(*this, Value(true));
    Button::UpdateAfterChildrenLoading();
}

int IMCBBrowserItem::GetEntriesPerRow() const
{
    if (mListContainer == nullptr)
        return 1;
    return static_cast<int>(std::min<std::uint64_t>(mListContainer->GetNumberOfColumns(), 2147483647u));
}

IMCBBrowser* IMCBBrowserItem::GetBrowser() const
{
    return mListContainer != nullptr ? mListContainer->GetBrowser() : nullptr;
}

bool IMCBBrowserItem::IsSoundDesignerMode() const
{
    return ModeMarkerFiles::Read().soundDesignModeOn;
}

void IMCBBrowserItem::CopyDifferingValues(const DeclarativeUI::SmartComponent& from, DeclarativeUI::SmartComponent& to)
{
    // The target's map: its entries read the source through the base they share.
    to.GetAttributesMap().ForEachEntry([&](const std::string& name, const auto& entry) {
        if (name == "name" || !entry.mGetter || !entry.mSetter)
            return;
        const Value wanted = entry.mGetter(from);
        if (!(entry.mGetter(to) == wanted))
            entry.mSetter(to, wanted);
    });
}

void IMCBBrowserItem::SetUpFromModel(IMCBBrowserItem& model, std::uint64_t index, Spacing spacing)
{
    PlaceFromModel(model, spacing);
    const std::string name = model.getName().toStdString();
    setName(index == kNoIndex ? name : name + "_" + std::to_string(index));
    CopyLookFromModel(model);
}

void IMCBBrowserItem::PlaceFromModel(IMCBBrowserItem& model, Spacing spacing)
{
    const float s = GetRenderScale();
    setBounds(ComputeEntryBounds(s, GetEntriesPerRow(), model.getBounds(), mRowIndex, spacing));
    if (mSubMenuIcon != nullptr && mSubMenuIconTemplate != nullptr)
        mSubMenuIcon->setBounds(ScaledIconBounds(s, mSubMenuIconTemplate->GetXmlBounds()));
    if (mDeleteIcon != nullptr && mDeleteIconTemplate != nullptr)
        mDeleteIcon->setBounds(ScaledIconBounds(s, mDeleteIconTemplate->GetXmlBounds()));
}

void IMCBBrowserItem::CopyLookFromModel(IMCBBrowserItem& model)
{
    mToggleAttributes = model.mToggleAttributes;
    SetTextColour(model.GetTextColour());
    SetToggleAttributes(model.mToggleAttributes);
    // The switched-off background is the model's too: the state colours below
    // would otherwise switch a copy to the button's own off colour, none.
    SetBackgroundColour(model.GetStateBackgroundColour(false));
    SetActiveColour(kBgActive, model.GetColourAttribute(kBgActive));
    if (model.Get("is-icon").ToBool())
        CopyIconTextFromModel(model);
    Button::UpdateAfterChildrenLoading();
    mSubMenuIconTemplate = model.mSubMenuIconTemplate;
    mDeleteIconTemplate = model.mDeleteIconTemplate;
}

void IMCBBrowserItem::CopyIconTextFromModel(IMCBBrowserItem& model)
{
    mInactiveIconText = model.mInactiveIconText.empty() ? model.GetIconText() : model.mInactiveIconText;
    Set("is-icon", Value(true));
    Set("icon-font", model.Get("icon-font"));
    for (const char* layout : {"vertical-icon", "text-before-icon", "icon-margin-before", "icon-margin-after"})
        Set(layout, model.Get(layout));
    Set("icon-text", Value(mInactiveIconText));
    // The glyph keeps the model's size at this item's scale, as a fraction of the item's width.
    const float s = GetRenderScale();
    const float modelSize = model.Get("icon-fontsize").ToFloat();
    const float w = static_cast<float>(getWidth());
    float relative = s * modelSize / (w > 0.0f ? w : 1.0f);
    if (!(relative < modelSize || relative > modelSize) && model.getWidth() > 0)
        relative = modelSize / static_cast<float>(model.getWidth());
    const float pixels = relative > 0.0f ? (w > 0.0f ? relative * w : relative) : GetTextPart().GetFont().getHeight();
    Set("icon-fontsize", Value(std::clamp(pixels, 0.1f, 10000.0f)));
    FitTextFont();
}

Value IMCBBrowserItem::Get(const char* attribute) const
{
    return GetAttributesMap().FindAttribute(attribute).mGetter(*this);
}

void IMCBBrowserItem::Set(const char* attribute, const Value& value)
{
    GetAttributesMap().FindAttribute(attribute).mSetter(*this, value);
}

void IMCBBrowserItem::SetActiveColour(const char* attribute, juce::Colour colour)
{
    GetAttributesMap().FindAttribute(attribute).mSetter(*this, Value(Value::Colour{colour.getARGB()}));
}

juce::Colour IMCBBrowserItem::GetColourAttribute(const char* attribute) const
{
    return juce::Colour(GetAttributesMap().FindAttribute(attribute).mGetter(*this).ToColour());
}

void IMCBBrowserItem::ApplyState(IMCBBrowserItem& model, int state)
{
    if (mSubMenuIcon != nullptr)
        mSubMenuIcon->setVisible(false);
    if (state == Selected || state == Active)
    {
        for (const char* attribute : {kTextActive, kBgActive, kBorderActive})
            SetActiveColour(attribute, model.GetColourAttribute(attribute));
        if (state == Active && mSubMenuIcon != nullptr)
            mSubMenuIcon->setVisible(true);
        SetSelected(true);
        return;
    }
    if (state == Normal)
    {
        SetSelected(false);
        return;
    }
    if (state != PreSelected || !model.mPreSelectedColours.mUsed)
        return;
    const PreSelectedColours& colours = model.mPreSelectedColours;
    if (IsSet(colours.mText))
        SetActiveColour(kTextActive, colours.mText);
    if (IsSet(colours.mBackground))
        SetActiveColour(kBgActive, colours.mBackground);
    if (IsSet(colours.mBorder))
        SetActiveColour(kBorderActive, colours.mBorder);
    if (mSubMenuIcon != nullptr)
        mSubMenuIcon->setVisible(true);
    SetToggleState(true);
    // Switching on showed the active icon text; only a selected entry keeps it.
    if (!mSelected)
        Set("icon-text", Value(mInactiveIconText));
}

void IMCBBrowserItem::SetSelected(bool selected)
{
    SetToggleState(selected);
    mSelected = selected;
    // Switching off leaves the active icon text of the model's look: the inactive one comes back.
    if (!selected && Get("is-icon").ToBool())
        Set("icon-text", Value(mInactiveIconText));
}

bool IMCBBrowserItem::ShowsDeleteIcon() const
{
    return mDeleteIcon != nullptr && (!mProtected || IsSoundDesignerMode());
}

void IMCBBrowserItem::mouseEnter(const juce::MouseEvent& event)
{
    if (ShowsDeleteIcon())
        mDeleteIcon->setVisible(true);
    // Hovering an entry counts as hovering its column and its browser.
    if (mListContainer != nullptr)
        mListContainer->mouseEnter(event.getEventRelativeTo(mListContainer));
    Button::mouseEnter(event);
}

void IMCBBrowserItem::mouseExit(const juce::MouseEvent& event)
{
    // Moving onto the entry's own delete icon keeps the icon and the hover look.
    if (mDeleteIcon != nullptr)
    {
        const juce::Point<int> p = event.getEventRelativeTo(this).getPosition();
        if (mDeleteIcon->getBounds().contains(p))
            return;
        mDeleteIcon->setVisible(false);
    }
    Button::mouseExit(event);
}

void IMCBBrowserItem::mouseDown(const juce::MouseEvent& event)
{
    if (event.getNumberOfClicks() > 1)
        return;
    Button::mouseDown(event);
}

void IMCBBrowserItem::mouseUp(const juce::MouseEvent& event)
{
    DeclarativeUI::SmartComponent::mouseUp(event);
    if (event.getNumberOfClicks() > 1)
        return;
    SetToggleState(true);
    if (IMCBBrowser* browser = GetBrowser())
        browser->OnItemClicked(mListContainer->GetListIndex(), mRowIndex);
}

void IMCBBrowserItem::mouseDoubleClick(const juce::MouseEvent& /*event*/)
{
    IMCBBrowser* browser = GetBrowser();
    if (browser == nullptr)
        return;
    const bool preSelection = browser->GetFlags().mPreSelection;
    MCBTreeNode* node = preSelection ? browser->GetPreSelectedNode() : browser->GetSelectedNode();
    const bool leaf = node != nullptr && node->IsLeaf();
    if (leaf)
        browser->SelectNode(node, false, false);
    // Selecting may have rebuilt the tree: the flag is read before.
    if (browser->GetFlags().mCloseOnDoubleClick && (leaf || !preSelection))
        browser->Hide();
}

void IMCBBrowserItem::OnClick(DeclarativeUI::SmartComponent* component)
{
    // The icon's listeners hear only a release that did not move away from its press.
    if (component == nullptr || component != mDeleteIcon)
        return;
    IMCBBrowser* browser = GetBrowser();
    if (browser == nullptr)
        return;
    if (MCBTreeNode* node = browser->FindNodeInColumnPath(mListContainer->GetListIndex(), mRowIndex))
        browser->DeleteItemWithConfirmation(node);
}

void IMCBBrowserItem::ApplyIconTexts(const std::string& inactive, const std::string& active)
{
    if (!inactive.empty())
    {
        Set("icon-text", Value(inactive));
        Set("is-icon", Value(true));
        FitTextFont();
        mInactiveIconText = inactive;
    }
    if (!active.empty())
        Set("icon-text-active", Value(active));
}

bool IMCBBrowserItem::keyPressed(const juce::KeyPress& /*key*/)
{
    return false;
}

void IMCBBrowserItem::OnMouseEnter(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& /*event*/)
{
    if (component == nullptr || component != mDeleteIcon)
        return;
    SetForcedHover(true);
    repaint();
}

void IMCBBrowserItem::OnMouseExit(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event)
{
    if (component == nullptr || component != mDeleteIcon)
        return;
    SetForcedHover(false);
    repaint();
    mouseExit(event);
}

void IMCBBrowserItem::CreateIcons(IMCBBrowserItem& /*model*/, bool isLeaf, bool deletable)
{
    if (mSubMenuIconTemplate != nullptr && !isLeaf)
    {
        mSubMenuIcon = CreateIconFromTemplate(kSubMenuSuffix, *mSubMenuIconTemplate);
        mSubMenuIcon->setVisible(false);
    }
    if (mDeleteIconTemplate != nullptr && deletable && (!mProtected || IsSoundDesignerMode()))
    {
        mDeleteIcon = CreateIconFromTemplate(kDeleteSuffix, *mDeleteIconTemplate);
        mDeleteIcon->AddListener(this);
        mDeleteIcon->setVisible(false);
    }
}

DeclarativeUI::SmartComponent* IMCBBrowserItem::CreateIconFromTemplate(const std::string& suffix,
                                                                       DeclarativeUI::SmartComponent& templateChild)
{
    auto icon = std::make_unique<DeclarativeUI::SmartComponent>(getName().toStdString() + suffix);
    icon->setBounds(templateChild.getBounds());
    DeclarativeUI::SmartComponent* raw = icon.get();
    // The icon looks as its template.
    CopyDifferingValues(templateChild, *raw);
    addChildComponent(raw);
    AdoptChild(std::move(icon));
    AddChildEntry(raw);
    return raw;
}
} // namespace Quilvane::JuceQuilvaneLib
