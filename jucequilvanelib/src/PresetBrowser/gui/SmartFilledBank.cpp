#include "PresetBrowser/gui/SmartFilledBank.h"

#include "DeclarativeUI/GuardedCall.h"
#include "DeclarativeUI/IMessagePopup.h"
#include "Preset/IPresetManager.h"
#include "Preset/PresetLibrary.h"
#include "PresetBrowser/IBrowserCore.h"
#include "PresetBrowser/PresetSaveRules.h"
#include "PresetBrowser/PresetBrowserModel.h"
#include "PresetBrowser/PresetInfoRecord.h"
#include "PresetBrowser/gui/BrowserToolbarPreset.h"
#include "PresetBrowser/gui/EditableButton.h"
#include "PresetBrowser/PresetBanks.h"
#include "PresetBrowser/PresetLists.h"
#include "PresetBrowser/BrowserViewState.h"
#include "Utils/AFont.h"
#include "Utils/DrawableTexts.h"
#include "Utils/QuilvaneImageManager.h"
#include "dialogs/TextInputPopup.h"

#include "CLog.h"

#include <filesystem>
#include <stdexcept>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
constexpr const char* kIconFont = "Quilvane.ttf";
constexpr const char* kDeleteGlyph = "\xEE\xA8\x8A";      // U+EA0A
constexpr const char* kRenameGlyph = "\xEE\xA7\xBE";      // U+E9FE
constexpr const char* kExportGlyph = "\xEE\xA8\x9A";      // U+EA1A
constexpr const char* kImportImageGlyph = "\xEE\xA8\x9B"; // U+EA1B
constexpr float kIconHeight = 15.0f;

std::unique_ptr<juce::DrawableText> MakeIcon(const char* glyph)
{
    std::unique_ptr<juce::DrawableText> icon = MakeDrawableText();
    icon->setText(juce::String::fromUTF8(glyph));
    icon->setFont(AFont::GetInstance()->LoadTypeface(kIconFont).withHeight(kIconHeight), true);
    icon->setJustification(juce::Justification::centred);
    icon->setColour(juce::Colours::white);
    icon->setBoundingBox(juce::Parallelogram<float>(juce::Rectangle<float>(0.0f, 0.0f, kIconHeight, kIconHeight)));
    return icon;
}

juce::PopupMenu::Item MenuEntry(int result, const std::string& text, const juce::DrawableText& icon)
{
    juce::PopupMenu::Item item(juce::String::fromUTF8(text.c_str()));
    item.itemID = result;
    item.isEnabled = true;
    item.isTicked = false;
    item.image = icon.createCopy();
    return item;
}

/** The centred square of an image (its edges halved with truncation); invalid when a side is below 1. */
juce::Image CentredSquare(const juce::Image& image)
{
    const int side = std::min(image.getWidth(), image.getHeight());
    if (side < 1)
        return {};
    return image.getClippedImage({(image.getWidth() - side) / 2, (image.getHeight() - side) / 2, side, side});
}
} // namespace

template <class Base>
ISmartFilledBank<Base>::~ISmartFilledBank()
{
    // The items outlive this part of the widget.
    for (const auto& item : this->mItems)
        item->removeMouseListener(&mPressWatcher);
}

template <class Base>
void ISmartFilledBank<Base>::CreateIcons()
{
    mDeleteIcon = MakeIcon(kDeleteGlyph);
    mRenameIcon = MakeIcon(kRenameGlyph);
    mExportIcon = MakeIcon(kExportGlyph);
    mImportImageIcon = MakeIcon(kImportImageGlyph);
}

template <class Base>
bool ISmartFilledBank<Base>::IsProtectedBank(const std::string& bank)
{
    return IBrowserCore::IsProtectedPack(bank);
}

template <class Base>
IBrowserCore* ISmartFilledBank<Base>::Browser() const
{
    return this->mController != nullptr ? CoreOf(this->mController->GetBrowserController()) : nullptr;
}

template <class Base>
void ISmartFilledBank<Base>::RefreshControllerViews()
{
    if (this->mController != nullptr)
        this->mController->UpdateViews();
}

template <class Base>
bool ISmartFilledBank<Base>::IsPopupPressOn(const juce::Component* component) const
{
    if (component == nullptr)
        return false;
    // The items click on their press, before the press reaches the watcher:
    // the buttons held during the click tell first.
    if (IsPopupPress(juce::ModifierKeys::currentModifiers))
        return true;
    return mPressWatcher.mComponent.getComponent() == component &&
           (mPressWatcher.mMods.isPopupMenu() || mPressWatcher.mMods.isCtrlDown());
}

template <class Base>
bool ISmartFilledBank<Base>::IsPopupPress(const juce::ModifierKeys& held)
{
    return held.isAnyMouseButtonDown() && (held.isPopupMenu() || held.isCtrlDown());
}

template <class Base>
void ISmartFilledBank<Base>::onSmartComponentClicked(DeclarativeUI::SmartComponent* component)
{
    if (!IsPopupPressOn(component))
    {
        Base::onSmartComponentClicked(component);
        return;
    }
    // A press counts once: a later click without a press (Enter) is a plain click again.
    const juce::ModifierKeys held = juce::ModifierKeys::currentModifiers;
    const juce::ModifierKeys mods = IsPopupPress(held) ? held : mPressWatcher.mMods;
    mPressWatcher.mComponent = nullptr;
    juce::MouseEvent event(juce::Desktop::getInstance().getMainMouseSource(), {}, mods, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                           component, component, juce::Time::getCurrentTime(), {}, juce::Time::getCurrentTime(), 1,
                           false);
    onSmartComponentClicked(component, event);
}

template <class Base>
void ISmartFilledBank<Base>::onSmartComponentClicked(DeclarativeUI::SmartComponent* component,
                                                     const juce::MouseEvent& event)
{
    if (!event.mods.isPopupMenu() && !event.mods.isCtrlDown())
    {
        Base::onSmartComponentClicked(component);
        return;
    }
    auto* item = dynamic_cast<EditableButton*>(component);
    if (item == nullptr)
        return;
    const std::string bank = item->GetFullText();
    juce::PopupMenu menu;
    if (!BuildBankMenu(bank, menu))
        return;
    // The menu runs no modal loop of its own (a host may close the editor
    // meanwhile): its answer comes later, when the widget and the item may be gone.
    juce::Component::SafePointer<juce::Component> self(this);
    juce::Component::SafePointer<DeclarativeUI::SmartComponent> clicked(item);
    menu.showMenuAsync(juce::PopupMenu::Options().withTargetComponent(item).withMinimumWidth(item->getWidth()),
                       [this, self, clicked, bank](int result) {
                           if (self != nullptr)
                               TakeBankMenuResult(result, bank, clicked.getComponent());
                       });
}

template <class Base>
bool ISmartFilledBank<Base>::BuildBankMenu(const std::string& bank, juce::PopupMenu& menu)
{
    if (this->mController == nullptr || IsProtectedBank(bank) || bank == this->GetAddItemName())
        return false;
    menu.addItem(MenuEntry(kDeleteBank, "Delete bank " + bank, *mDeleteIcon));
    IBrowserCore* browser = Browser();
    if (browser == nullptr || !browser->Lists().PackExists(bank))
        return true;
    menu.addItem(MenuEntry(kRenameBank, "Rename bank " + bank, *mRenameIcon));
    menu.addItem(MenuEntry(kExportBank, "Export bank " + bank, *mExportIcon));
    menu.addItem(MenuEntry(kImportImage, "Import image", *mImportImageIcon));
    std::error_code error;
    const std::string picture = GetBankImagePath(bank);
    if (!picture.empty() && std::filesystem::exists(picture, error))
        menu.addItem(MenuEntry(kDeleteImage, "Delete image", *mDeleteIcon));
    return true;
}

template <class Base>
void ISmartFilledBank<Base>::TakeBankMenuResult(int result, const std::string& bank,
                                                DeclarativeUI::SmartComponent* item)
{
    DeclarativeUI::RunGuarded("bank menu", [&] {
        const std::string itemName = item != nullptr ? item->GetName() : std::string();
        switch (result)
        {
        case kDeleteBank:
            CLog::LogParts("gui", CLog::kInfo, "Right-Click - Delete ", itemName);
            ConfirmDeleteBank(bank, item);
            break;
        case kRenameBank:
            OpenRename(bank);
            break;
        case kExportBank:
            CLog::LogParts("gui", CLog::kInfo, "Right-Click - Export ", itemName);
            if (IBrowserCore* browser = Browser())
                if (auto* toolbar = dynamic_cast<BrowserToolbarPreset*>(browser->View().GetToolbar()))
                    toolbar->Transfers().onExportPack(bank);
            break;
        case kImportImage:
            CLog::LogParts("gui", CLog::kInfo, "Right-Click - Import Pack Image ", itemName);
            ChooseBankImage(bank, item);
            break;
        case kDeleteImage:
            SetBankImage(bank, GetBankImagePath(bank), juce::Image());
            break;
        default:
            break;
        }
    });
}

template <class Base>
void ISmartFilledBank<Base>::ConfirmDeleteBank(const std::string& bank, DeclarativeUI::SmartComponent* /*item*/)
{
    mPendingBank = bank;
    IMessagePopup* popup = this->mMessagePopup;
    if (popup == nullptr)
        return;
    popup->Reset(IMessagePopup::kDelete);
    popup->SetTitle("Delete");
    popup->SetMessage("Are you sure you want to delete bank " + bank +
                      " ? This will delete any presets it contains. This process cannot be undone.");
    juce::Component::SafePointer<juce::Component> self(this);
    popup->SetButton(
        0, "Ok",
        [this, self] {
            bool close = false;
            DeclarativeUI::RunGuarded("delete bank", [&] { close = self != nullptr && DeletePendingBank(); });
            return close;
        },
        true);
    popup->SetButton(
        1, "Cancel", [] { return true; }, true);
    popup->Show();
}

template <class Base>
bool ISmartFilledBank<Base>::DeletePendingBank()
{
    IBrowserCore* browser = Browser();
    if (browser == nullptr)
        return false;
    browser->Banks().DeletePack(mPendingBank);
    return true;
}

template <class Base>
void ISmartFilledBank<Base>::OpenRename(const std::string& bank)
{
    auto* input = dynamic_cast<TextInputPopup*>(this->mTextInputPopup);
    if (input == nullptr)
        return;
    juce::Component::SafePointer<juce::Component> self(this);
    input->Open(
        [this, self, bank](const std::string& typed) {
            bool close = true;
            DeclarativeUI::RunGuarded("rename bank", [&] {
                if (self != nullptr)
                    close = RenameBank(bank, typed);
            });
            return close;
        },
        bank, kRenameTitle, kRenameGlyph, kMaxBankNameLength);
    input->Show();
}

template <class Base>
bool ISmartFilledBank<Base>::RenameBank(const std::string& oldName, const std::string& newName)
{
    IBrowserCore* browser = Browser();
    if (browser == nullptr)
        return true;
    const std::string key = browser->GetPresetManager() != nullptr
                                ? std::to_string(static_cast<std::uint32_t>(
                                      browser->GetPresetManager()->GetCurrentPresetData().id.instrumentIndex))
                                : std::string("0");
    PresetInfoRecord source;
    source.packName = oldName;
    source.instrumentKey = key;
    std::string refusal;
    bool renamed = false;
    try
    {
        renamed = browser->Saves().SaveCurrentPresetTo(std::string(), newName, source, refusal) &&
                  browser->Banks().RenamePack(oldName, newName, &refusal);
    }
    catch (const std::exception& error)
    {
        refusal = error.what();
    }
    if (renamed)
        return true;
    if (IMessagePopup* popup = this->mMessagePopup)
    {
        popup->Reset(6);
        popup->SetTitle("Operation canceled");
        popup->SetMessage(refusal);
        popup->Show();
        if (DeclarativeUI::SmartComponent* message = popup->GetMessageComponent())
            message->setVisible(!refusal.empty());
    }
    return true;
}

template <class Base>
std::string ISmartFilledBank<Base>::GetBankImagePath(const std::string& bank) const
{
    IBrowserCore* browser = Browser();
    const std::string folder = browser != nullptr && browser->GetPresetManager() != nullptr
                                   ? browser->GetPresetManager()->GetPackImagesFolder()
                                   : std::string();
    if (folder.empty() || !CheckPathComponent(bank, "bank").empty())
        return {};
    return folder + (folder.back() == '/' ? "" : "/") + bank + ".png";
}

template <class Base>
void ISmartFilledBank<Base>::SetBankImage(const std::string& bank, const std::string& path, const juce::Image& image)
{
    if (path.empty())
        return;
    const juce::File file(juce::String::fromUTF8(path.c_str()));
    if (file.exists() && !file.deleteFile())
        throw std::runtime_error("cannot remove the bank picture " + path);
    bool written = false;
    if (image.isValid())
    {
        juce::FileOutputStream out(file, 16384);
        juce::PNGImageFormat png;
        written = out.openedOk() && png.writeImageToStream(image, out);
        if (!written)
            CLog::LogParts("preset", CLog::kError, "could not write bank image : ", path);
    }
    QuilvaneImageManager::GetInstance()->ForgetImage(path);
    juce::ImageCache::releaseUnusedImages();
    this->mImageCache.erase(bank);
    if (written)
        OnBankImageChanged(path);
    else
        RefreshControllerViews();
}

template <class Base>
bool ISmartFilledBank<Base>::ImportBankImageFile(const std::string& bank, const juce::File& chosen)
{
    std::string destination;
    try
    {
        destination = GetBankImagePath(bank);
        if (destination.empty())
            throw std::runtime_error("no pack pictures folder");
        const juce::Image square = CentredSquare(juce::ImageFileFormat::loadFrom(chosen));
        if (!square.isValid())
            return false;
        SetBankImage(bank, destination, square);
        return true;
    }
    catch (const std::exception& error)
    {
        CLog::LogParts("preset", CLog::kError, "could not find bank image for : ", destination,
                       ". error : ", error.what());
        return false;
    }
}

template <class Base>
void ISmartFilledBank<Base>::ChooseBankImage(const std::string& bank, DeclarativeUI::SmartComponent* /*item*/)
{
    // The chooser runs no modal loop (a host may close the editor meanwhile):
    // its answer comes later, when the widget may be gone.
    mImageChooser = std::make_unique<juce::FileChooser>("Import png Image", juce::File(), "*.png", true);
    juce::Component::SafePointer<juce::Component> self(this);
    mImageChooser->launchAsync(juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                               [this, self, bank](const juce::FileChooser& chooser) {
                                   const juce::File chosen = chooser.getResult();
                                   if (self == nullptr || chosen == juce::File())
                                       return;
                                   DeclarativeUI::RunGuarded("import bank image",
                                                             [&] { ImportBankImageFile(bank, chosen); });
                               });
}

template class ISmartFilledBank<SmartFilledComponent>;
template class ISmartFilledBank<SmartFilledWithImage>;

// ---------------------------------------------------------------- the two widgets

std::unique_ptr<DeclarativeUI::SmartComponent>
SmartFilledBankList::CreateSmartFilledBankList(const rapidxml::xml_node<>* element, const std::string& name,
                                               DeclarativeUI::SShared& shared)
{
    return std::make_unique<SmartFilledBankList>(name, ReadFilledComponentData(element, shared));
}

SmartFilledBankList::SmartFilledBankList(const std::string& name, const SFilledComponentData& data)
    : ISmartFilledBank<SmartFilledComponent>(name, data)
{
}

void SmartFilledBankList::SetupItem(EditableButton& item, const std::string& name, bool selected, bool available)
{
    SmartFilledComponent::SetupItem(item, name, selected, available);
    WatchItem(item);
}

void SmartFilledBankList::OnBankImageChanged(const std::string& /*path*/)
{
    RefreshControllerViews();
}

std::unique_ptr<DeclarativeUI::SmartComponent>
SmartFilledBankImage::CreateSmartFilledBankImage(const rapidxml::xml_node<>* element, const std::string& name,
                                                 DeclarativeUI::SShared& shared)
{
    const ImageGridAttributes image = ReadImageGridAttributes(element, shared);
    return std::make_unique<SmartFilledBankImage>(name, ReadFilledComponentData(element, shared),
                                                  image.mHorizontalPadding, image.mTopPadding, image.mCorner);
}

SmartFilledBankImage::SmartFilledBankImage(const std::string& name, const SFilledComponentData& data,
                                           int horizontalPadding, int topPadding, int corner)
    : ISmartFilledBank<SmartFilledWithImage>(name, data, horizontalPadding, topPadding, corner)
{
}

void SmartFilledBankImage::SetupItem(EditableButton& item, const std::string& name, bool selected, bool available)
{
    SmartFilledWithImage::SetupItem(item, name, selected, available);
    SetHelpSuffix(kBankHelp);
    WatchItem(item);
}

void SmartFilledBankImage::OnBankImageChanged(const std::string& path)
{
    QuilvaneImageManager::GetInstance()->ReloadImage(path);
    RefreshControllerViews();
    repaint();
}
} // namespace Quilvane::JuceQuilvaneLib
