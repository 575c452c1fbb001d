#include "MultiColumnBrowser/MCBBrowserItem.h"

#include "CLog.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "Resources.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"
#include "XMLUtils.h"
#include "xml_tools.h"

#include <boost/filesystem.hpp>

#include <fstream>
#include <locale>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
using Node = rapidxml::xml_node<>;
using Value = DeclarativeUI::AttributeValue;

constexpr const char* kSelectedIconSuffix = "_SelectedIcon";
constexpr const char* kItemIconSuffix = "_ItemIcon";

/** Splits at every ";", keeping empty fields (a leading one too) and trimming nothing. */
std::vector<std::string> SplitConversionLine(const std::string& line)
{
    std::vector<std::string> fields;
    std::string::size_type start = 0;
    for (;;)
    {
        const auto end = line.find(';', start);
        fields.push_back(line.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            return fields;
        start = end + 1;
    }
}

juce::Colour TextColourOf(const ADrawable& drawable)
{
    return drawable.GetTextPart().GetColour();
}
} // namespace

MCBBrowserItem::MCBBrowserItem(const std::string& name, DeclarativeUI::SShared* shared, std::string label)
    : IMCBBrowserItem(name, shared, std::move(label))
{
}

MCBBrowserItem::~MCBBrowserItem() = default;

std::unique_ptr<DeclarativeUI::SmartComponent>
MCBBrowserItem::CreateFromXML(const Node* element, const std::string& name, DeclarativeUI::SShared& shared)
{
    auto item = std::make_unique<MCBBrowserItem>(name, &shared, "Declared_Template");
    item->SetSpecificAttributes(element, shared);
    return item;
}

void MCBBrowserItem::SetSpecificAttributes(const Node* element, DeclarativeUI::SShared& shared)
{
    IMCBBrowserItem::SetSpecificAttributes(element, shared);
    const Node* style =
        DeclarativeUI::UIBuilderUtils::GetStyleNode(shared, element->first_attribute("predefined-style"));
    const auto text = [&](const char* name, std::string& into) {
        if (::XMLUtils::FindAttributeWithFallback(name, element, style) != nullptr)
            into = XMLUtils::GetExpandedAttribute(element, name, shared, "", style);
    };
    const auto flag = [&](const char* name, bool& into) {
        if (const auto* attribute = ::XMLUtils::FindAttributeWithFallback(name, element, style))
            into = xml_tools::ParseBool(attribute->value(), element->name(), name);
    };
    mImageFolder = XMLUtils::GetExpandedAttribute(element, "image-folder", shared, "", style);
    mImageExtension = XMLUtils::GetStringAttributeRaw(element, "image-extension", "", style);
    flag("image-is-background", mImageIsBackground);
    text("icon-folder", mIconFolder);
    text("item-conversion-file", mItemConversionFile);
    flag("use-default-factory-icon", mUseDefaultFactoryIcon);
}

const DeclarativeUI::AttributesMap& MCBBrowserItem::GetAttributesMap() const
{
    static const DeclarativeUI::AttributesMap map = [this] {
        DeclarativeUI::AttributesMap built("MCBBrowsertextitem");
        IMCBBrowserItem::GetAttributesMap().ForEachEntry(
            [&](const std::string& name, const auto& entry) { built.GetOrAddEntry(name) = entry; });
        using Kind = DeclarativeUI::AttributesMap::Kind;
        const auto text = [&](const char* name, std::string MCBBrowserItem::*member) {
            built.Define<MCBBrowserItem>(
                name, Kind::kText, Value(std::string()), [member](const MCBBrowserItem& item) { return item.*member; },
                [member](MCBBrowserItem& item, const Value& v) {
                    if (item.*member == v.ToString())
                        return;
                    item.*member = v.ToString();
                    item.repaint();
                });
        };
        const auto flag = [&](const char* name, bool MCBBrowserItem::*member, bool byDefault) {
            built.Define<MCBBrowserItem>(
                name, Kind::kBool, Value(byDefault), [member](const MCBBrowserItem& item) { return item.*member; },
                [member](MCBBrowserItem& item, const Value& v) {
                    if (item.*member == v.ToBool())
                        return;
                    item.*member = v.ToBool();
                    item.repaint();
                });
        };
        text("image-folder", &MCBBrowserItem::mImageFolder);
        text("image-extension", &MCBBrowserItem::mImageExtension);
        flag("image-is-background", &MCBBrowserItem::mImageIsBackground, false);
        text("icon-folder", &MCBBrowserItem::mIconFolder);
        text("item-conversion-file", &MCBBrowserItem::mItemConversionFile);
        flag("use-default-factory-icon", &MCBBrowserItem::mUseDefaultFactoryIcon, true);
        return built;
    }();
    return map;
}

void MCBBrowserItem::UpdateAfterChildrenLoading()
{
    mItemIconTemplate = FindIconTemplate(kItemIconSuffix);
    mSelectedIconTemplate = FindIconTemplate(kSelectedIconSuffix);
    if (!mItemConversionFile.empty())
        ReadItemConversionFile();
    IMCBBrowserItem::UpdateAfterChildrenLoading();
}

void MCBBrowserItem::ReadItemConversionFile()
{
    std::string path = mItemConversionFile;
    if (path.find("__SHARED__") != std::string::npos || path.find("IMG_SHARED_PATH_QZ8") != std::string::npos)
    {
        // Only a name under the shared folder needs it; without one the item keeps no maps.
        std::string shared;
        try
        {
            shared = Resources::GetInstance()->GetSharedFolder();
        }
        catch (const std::exception& error)
        {
            CLog::LogParts("GUI", CLog::kError, "The item conversion file ", mItemConversionFile,
                           " is not read: ", error.what());
            return;
        }
        const std::map<std::string, std::string> constants{{"__SHARED__", shared},
                                                           {"IMG_SHARED_PATH_QZ8", shared + "/qz8_images/"}};
        path = ::XMLUtils::ReplaceStringConstants(mItemConversionFile, constants);
    }
    if (path == mItemConversionFile)
        Resources::GetInstance()->FindFile(mItemConversionFile, path, true, false);
    if (!boost::filesystem::exists(boost::filesystem::status(path)))
        return;
    try
    {
        std::ifstream file;
        file.exceptions(std::ifstream::badbit);
        file.open(path);
        if (!file.is_open())
            throw std::ios_base::failure("cannot open");
        std::string line;
        while (std::getline(file, line))
        {
            const std::vector<std::string> fields = SplitConversionLine(line);
            if (fields.size() < 3 || fields[0].empty())
                continue;
            mImageNames.emplace(fields[0], fields[1]);
            mIconNames.emplace(fields[0], fields[2]);
        }
    }
    catch (const std::exception&)
    {
        CLog::LogParts("GUI", CLog::kError, "The item conversion file is not valid ", path);
    }
}

std::string MCBBrowserItem::GetItemKey() const
{
    std::string key = GetLabel();
    const std::locale locale;
    for (char& c : key)
        c = std::tolower(c, locale);
    return key;
}

juce::Image MCBBrowserItem::GetStateImage(bool on)
{
    if (on && !mSelected)
        return GetImages().GetKeyImage("img-pre-selected");
    return IMCBBrowserItem::GetStateImage(on);
}

void MCBBrowserItem::SetSelected(bool selected)
{
    IMCBBrowserItem::SetSelected(selected);
    if (mSelectedIcon != nullptr)
        mSelectedIcon->setVisible(selected);
    if (mItemIcon != nullptr && mSelectedIcon != nullptr)
        mItemIcon->setVisible(!selected);
}

std::unique_ptr<IMCBBrowserItem> MCBBrowserItem::Clone(const std::string& label)
{
    auto copy = std::make_unique<MCBBrowserItem>("tmp", mShared, label);
    CopyDifferingValues(*this, *copy);
    // The copy stands at the top left until its column places it.
    copy->setBounds(0, 0, getWidth(), getHeight());
    copy->mSelectedIconTemplate = mSelectedIconTemplate;
    copy->mItemIconTemplate = mItemIconTemplate;
    copy->mPreSelectedColours = mPreSelectedColours;
    copy->mImageNames = mImageNames;
    copy->mIconNames = mIconNames;
    return copy;
}

std::string MCBBrowserItem::FileNamePart(const std::string& text)
{
    return boost::filesystem::path(text).filename().string();
}

void MCBBrowserItem::SetItemText(const std::string& text)
{
    SetText(FileNamePart(text));
    FitTextFont();
}

void MCBBrowserItem::SetStateImages(const std::string& key)
{
    const auto named = mImageNames.find(key);
    const std::string& name = named != mImageNames.end() && !named->second.empty() ? named->second : key;
    const std::string prefix = mImageFolder + "/" + name + "_";
    const std::pair<const char*, const char*> images[] = {{"img-off", nullptr},
                                                          {"img-hover-off", "off"},
                                                          {"img-on", nullptr},
                                                          {"img-hover-on", "on"},
                                                          {"img-pre-selected", "on"}};
    const char* files[] = {"off", "hover_off", "on", "hover_on", "pre_selected"};
    for (std::size_t i = 0; i < std::size(images); ++i)
        if (!GetImages().SetImageAttribute(images[i].first, prefix + files[i] + mImageExtension) &&
            images[i].second != nullptr)
            GetImages().SetImageAttribute(images[i].first, prefix + images[i].second + mImageExtension);
}

void MCBBrowserItem::CreateIcons(IMCBBrowserItem& model, bool isLeaf, bool deletable)
{
    IMCBBrowserItem::CreateIcons(model, isLeaf, deletable);
    const std::string key = GetItemKey();
    if (!mImageFolder.empty() && mImageIsBackground)
        SetStateImages(key);
    auto* textModel = dynamic_cast<MCBBrowserItem*>(&model);
    if (textModel == nullptr)
        return;
    if (textModel->mSelectedIconTemplate != nullptr)
    {
        mSelectedIconTemplate = textModel->mSelectedIconTemplate;
        mSelectedIcon = CreateIconFromTemplate(kSelectedIconSuffix, *mSelectedIconTemplate);
        mSelectedIcon->setVisible(false);
    }
    if (textModel->mItemIconTemplate != nullptr)
    {
        mItemIconTemplate = textModel->mItemIconTemplate;
        mItemIcon = CreateIconFromTemplate(kItemIconSuffix, *mItemIconTemplate);
    }
    if (mItemIcon == nullptr)
        return;
    std::string icon;
    if (const auto named = mIconNames.find(key); named != mIconNames.end())
        icon = named->second;
    else if (mUseDefaultFactoryIcon && mProtected)
        icon = "quilvane";
    if (icon.empty())
        icon = key;
    mItemIcon->GetImages().SetImageAttribute("bg-image", mIconFolder + "/" + icon + ".svg");
    if (mItemIconTemplate != nullptr)
        mItemIcon->GetDrawable().SetTextColour(TextColourOf(mItemIconTemplate->GetDisableDrawable()));
}

void MCBBrowserItem::ApplyState(IMCBBrowserItem& model, int state)
{
    if (mItemIcon != nullptr && mItemIconTemplate != nullptr)
    {
        const juce::Colour normal = TextColourOf(mItemIconTemplate->GetDrawable());
        const juce::Colour disabled = TextColourOf(mItemIconTemplate->GetDisableDrawable());
        const juce::Colour hover = TextColourOf(mItemIconTemplate->GetHoverDrawable());
        const bool selected = state == Selected || state == Active;
        mItemIcon->GetDrawable().SetTextColour(selected ? normal : disabled);
        mItemIcon->GetHoverDrawable().SetTextColour(selected ? normal : state == PreSelected ? disabled : hover);
    }
    IMCBBrowserItem::ApplyState(model, state);
}

void MCBBrowserItem::SetIconHover(bool hovered, const juce::MouseEvent& event)
{
    if (mItemIcon == nullptr)
        return;
    mItemIcon->SetForcedHover(hovered);
    mItemIcon->repaint();
    const juce::MouseEvent copy = event.getEventRelativeTo(mItemIcon);
    if (hovered)
        mItemIcon->mouseEnter(copy);
    else
        mItemIcon->mouseExit(copy);
}

void MCBBrowserItem::mouseEnter(const juce::MouseEvent& event)
{
    IMCBBrowserItem::mouseEnter(event);
    SetIconHover(true, event);
}

void MCBBrowserItem::mouseExit(const juce::MouseEvent& event)
{
    IMCBBrowserItem::mouseExit(event);
    SetIconHover(false, event);
}
} // namespace Quilvane::JuceQuilvaneLib
