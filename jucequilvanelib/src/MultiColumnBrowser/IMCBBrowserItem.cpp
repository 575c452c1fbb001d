#include "MultiColumnBrowser/IMCBBrowserItem.h"

#include "CLog.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "Preset/IPresetManager.h"
#include "Utils/AColour.h"
#include "Utils/XMLUtils.h"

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

void IMCBBrowserItem::UpdateAfterChildrenLoading()
{
    const std::string name = getName().toStdString();
    const auto find = [&](const char* suffix) {
        return dynamic_cast<DeclarativeUI::SmartComponent*>(FindChildQuietly(name + suffix, true));
    };
    if (mSubMenuIconTemplate == nullptr)
        mSubMenuIconTemplate = find(kSubMenuSuffix);
    if (mDeleteIconTemplate == nullptr)
        mDeleteIconTemplate = find(kDeleteSuffix);
    GetAttributesMap().FindAttribute("istrigonmousedown").mSetter(*this, Value(true));
    Button::UpdateAfterChildrenLoading();
}

int IMCBBrowserItem::GetEntriesPerRow() const
{
    return 1;
}

bool IMCBBrowserItem::IsSoundDesignerMode() const
{
    return ModeMarkerFiles::Read().soundDesignModeOn;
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
    SetActiveColour(kBgActive, model.GetColourAttribute(kBgActive));
    Button::UpdateAfterChildrenLoading();
    mSubMenuIconTemplate = model.mSubMenuIconTemplate;
    mDeleteIconTemplate = model.mDeleteIconTemplate;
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
    // The icon looks as its template: every writable attribute that differs is copied.
    const auto& map = templateChild.GetAttributesMap();
    map.ForEachEntry([&](const std::string& name, const auto& entry) {
        if (name == "name" || !entry.mGetter || !entry.mSetter)
            return;
        const Value wanted = entry.mGetter(templateChild);
        if (!(entry.mGetter(*raw) == wanted))
            entry.mSetter(*raw, wanted);
    });
    addChildComponent(raw);
    AdoptChild(std::move(icon));
    AddChildEntry(raw);
    return raw;
}
} // namespace Quilvane::JuceQuilvaneLib
