// The model-backed filter grids and their variants.

#include "PresetBrowser/gui/SmartFilledComponent.h"

#include "PresetBrowser/gui/EditableButton.h"
#include "PresetBrowser/gui/ToolkitInput.h"

#include "DeclarativeUI/IMessagePopup.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "Preset/PresetNameRule.h"
#include "PresetBrowser/BrowserInterfaces.h"
#include "PresetBrowser/IBrowserCore.h"
#include "PresetBrowser/BrowserViewState.h"
#include "Utils/AColour.h"
#include "Utils/QuilvaneImageManager.h"
#include "Utils/XMLUtils.h"

#include "CLog.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace Quilvane::JuceQuilvaneLib
{
using Node = rapidxml::xml_node<>;

// ---------------------------------------------------------------- SmartFilledComponent

std::unique_ptr<DeclarativeUI::SmartComponent>
SmartFilledComponent::CreateSmartFilledComponent(const Node* element, const std::string& name,
                                                 DeclarativeUI::SShared& shared)
{
    return std::make_unique<SmartFilledComponent>(name, ReadFilledComponentData(element, shared));
}

SmartFilledComponent::SmartFilledComponent(const std::string& name, const SFilledComponentData& data)
    : SimpleFilledComponent(name, data)
{
}

SmartFilledComponent::~SmartFilledComponent()
{
    // A model outlives its grids: it must not keep a pointer to this one.
    if (mController == nullptr)
        return;
    mController->RemoveView(this);
    auto& views = mController->mViews;
    views.erase(std::remove(views.begin(), views.end(), this), views.end());
    if (mController->mHomeView == this)
        mController->mHomeView = nullptr;
}

std::vector<std::string> SmartFilledComponent::GetSelectedItems() const
{
    if (mController == nullptr)
        return SimpleFilledComponent::GetSelectedItems();
    if (mShownSelection)
        return {mShownSelection->begin(), mShownSelection->end()};
    return {mController->mSelection.begin(), mController->mSelection.end()};
}

std::vector<std::string> SmartFilledComponent::GetItems() const
{
    if (mController == nullptr)
        return SimpleFilledComponent::GetItems();
    return mController->mValues;
}

bool SmartFilledComponent::IsItemAvailable(const std::string& name) const
{
    if (mController == nullptr)
        return SimpleFilledComponent::IsItemAvailable(name);
    return mController->mMatching.count(name) != 0;
}

bool SmartFilledComponent::IsItemSelected(const std::string& name) const
{
    if (mController == nullptr)
        return SimpleFilledComponent::IsItemSelected(name);
    if (mShownSelection)
        return mShownSelection->count(name) != 0;
    return mController->mSelection.count(name) != 0;
}

void SmartFilledComponent::AddItem(const std::string& name)
{
    if (mController == nullptr)
    {
        SimpleFilledComponent::AddItem(name);
        return;
    }
    mController->mMatching.insert(name);
    mController->mSelection.insert(name);
    mController->mValues.push_back(name);
    mController->ResetMatchingValues(mController->mValues);
    mController->UpdateViews();
}

void SmartFilledComponent::NotifyItemSelected(bool selected, const std::string& name, bool extending, bool notify)
{
    if (mController == nullptr)
    {
        SimpleFilledComponent::NotifyItemSelected(selected, name, extending, notify);
        return;
    }
    if (name.empty() || name == GetAddItemName())
        return;
    mController->ToggleValue(name, extending, true, true);
    SimpleFilledComponent::NotifyItemSelected(selected, name, false, notify);
}

void SmartFilledComponent::NotifyItemsSelected(const std::vector<std::string>& names, bool extending, bool notify)
{
    if (mController != nullptr)
        mController->ToggleValue(std::string(), extending, false, true);
    for (const std::string& name : names)
        NotifyItemSelected(true, name, extending, notify);
}

void SmartFilledComponent::ClearItemSelection(bool refilter)
{
    if (mController == nullptr)
    {
        SimpleFilledComponent::ClearItemSelection(refilter);
        return;
    }
    mController->ClearSelection(refilter);
}

juce::Colour SmartFilledComponent::GetItemColour(std::size_t index, bool selected) const
{
    if (mController != nullptr && mController->mFocusedIndex >= 0 &&
        index == static_cast<std::size_t>(mController->mFocusedIndex))
        return IsSet(mData.mItemHoverColour) ? mData.mItemHoverColour : juce::Colour(0x66FFFFFFu);
    return SimpleFilledComponent::GetItemColour(index, selected);
}

IPresetBrowserView* SmartFilledComponent::BrowserView() const
{
    if (mController == nullptr || mController->mBrowserController == nullptr)
        return nullptr;
    return mController->mBrowserController->View().GetBrowserView();
}

void SmartFilledComponent::AttachModel(SmartFilledController* model)
{
    mController = model;
    if (model != nullptr)
        model->SetToolkit(&GetToolkitInput());
}

void SmartFilledComponent::OnValueClicked(bool mayClosePanel)
{
    if (mController != nullptr)
        mController->OnValueClicked(mayClosePanel);
}

void SmartFilledComponent::ShowItemValueInfo(juce::Component* item)
{
    if (item == nullptr || mController == nullptr)
        return;
    const float scale = mData.mElementResize ? 100.0f : 10.0f * mScale;
    const auto* button = dynamic_cast<const EditableButton*>(item);
    const std::string shown = button != nullptr ? button->GetDisplayedText() : std::string();
    std::int32_t t = -1;
    for (std::size_t i = 0; i < mItems.size(); ++i)
        if (mItems[i]->GetFullText() == shown)
        {
            t = static_cast<std::int32_t>(i);
            break;
        }
    const std::int32_t n = mData.mElemByRow;
    bool first = false;
    bool last = false;
    if (n != 0)
    {
        if (mFirstShownIndex == -1 || mShowAll)
        {
            first = t == 0 || t % n == 0;
            last = (t + 1) % n == 0;
        }
        else
        {
            first = t == mFirstShownIndex;
            last = t + 1 == mFirstShownIndex + n;
        }
    }
    mController->ShowValueInfo(item, first, last, scale);
}

void SmartFilledComponent::OnItemToggled(DeclarativeUI::SmartComponent* component)
{
    if (!mData.mPreviewPanel || mController == nullptr || mRefreshing)
        return;
    auto* item = dynamic_cast<EditableButton*>(component);
    if (item != nullptr && IndexOfItem(item) >= 0 && !item->GetToggleState() && IsItemSelected(item->GetFullText()))
        item->SetToggleState(true);
}

void SmartFilledComponent::onSmartComponentClicked(DeclarativeUI::SmartComponent* component)
{
    if (mController != nullptr)
    {
        if (mData.mPreviewPanel)
            ShowItemValueInfo(component);
        else
            OnValueClicked(mData.mCloseOnClick);
    }
    if (mData.mPreviewPanel)
    {
        // A preview shows the value; it selects nothing.
        if (auto* button = dynamic_cast<Button*>(component); button != nullptr && IndexOfItem(component) >= 0)
            button->SetToggleState(mController != nullptr && IsItemSelected(button->GetText()));
        return;
    }
    SimpleFilledComponent::onSmartComponentClicked(component);
    if (mFocusResultListOnClick)
        if (IPresetBrowserView* view = BrowserView())
            view->FocusResultList();
}

void SmartFilledComponent::InitAfterAllGUILoaded(DeclarativeUI::SShared& shared)
{
    SimpleFilledComponent::InitAfterAllGUILoaded(shared);
    if (!mData.mDefaultSelected.empty())
    {
        if (mController != nullptr)
            mController->SetSelection({mData.mDefaultSelected}, true);
        mGridSignals.EmitSelectedNames();
    }
    LayoutChildren();
    mGridSignals.EmitInt("IsEmpty", GetItems().empty() ? 1 : 0);
}

// ---------------------------------------------------------------- EditableSmartFilledComponent

std::unique_ptr<DeclarativeUI::SmartComponent>
EditableSmartFilledComponent::CreateEditableSmartFilledComponent(const Node* element, const std::string& name,
                                                                 DeclarativeUI::SShared& shared)
{
    int editWidth = 100;
    if (const auto* width = element->first_attribute("edit-width"))
        editWidth = std::atoi(width->value());
    juce::Colour colour(0xFFFFFFFFu);
    const Node* style =
        DeclarativeUI::UIBuilderUtils::GetStyleNode(shared, element->first_attribute("predefined-style"));
    if (const auto* attribute = XMLUtils::FindAttributeWithFallback("edit-text-color", element, style))
        colour = AColour::GetColourFromAttribute(attribute, shared);
    return std::make_unique<EditableSmartFilledComponent>(name, ReadFilledComponentData(element, shared), editWidth,
                                                          colour);
}

EditableSmartFilledComponent::EditableSmartFilledComponent(const std::string& name, const SFilledComponentData& data,
                                                           int editWidth, juce::Colour editTextColour)
    : SmartFilledComponent(name, data)
{
    mAllowExtendingClick = false;
    mLastItemSelectedWidth = editWidth;
    mEditTextColour = editTextColour;
}

std::string EditableSmartFilledComponent::CheckNewName(const std::string& name)
{
    // The preset archive separates characteristics with these characters.
    if (name.find_first_of(";,|") != std::string::npos)
        return PresetNameRule::GetNameErrorMessage("characteristic", PresetNameRule::kNameExists + 1);
    const int code = PresetNameRule::ValidateName(name);
    return code == PresetNameRule::kNameValid ? std::string()
                                              : PresetNameRule::GetNameErrorMessage("characteristic", code);
}

void EditableSmartFilledComponent::OnItemToggled(DeclarativeUI::SmartComponent* component)
{
    auto* item = dynamic_cast<EditableButton*>(component);
    if (item == nullptr || mRefreshing || mShownCount < 1 || mShownCount > mItems.size() ||
        item != mItems[mShownCount - 1].get())
        return;
    if (item->GetToggleState())
    {
        item->setSize(mLastItemSelectedWidth, item->getHeight());
        item->SetTextColour(mEditTextColour);
        Reorganize();
        return;
    }
    const std::string text = item->GetFullText();
    const auto restore = [&] {
        item->SetText(GetAddItemName());
        item->setSize(item->getHeight(), item->getHeight());
        item->SetTextColour(GetGridTextColour());
    };
    if (text == GetAddItemName())
        item->setSize(item->getHeight(), item->getHeight());
    else if (text.empty())
        restore();
    else if (const std::string refusal = CheckNewName(text); !refusal.empty())
    {
        CLog::LogParts("gui", CLog::kWarning, GetName(), ": name \"", text, "\" refused: ", refusal);
        restore();
        if (mMessagePopup != nullptr)
        {
            mMessagePopup->Reset(IMessagePopup::kError);
            mMessagePopup->SetMessage(refusal);
            mMessagePopup->Show();
        }
    }
    else
    {
        item->SetTextColour(GetGridTextColour());
        AddItem(text);
        if (mKeepHistory)
            mSelectionHistory.emplace_back(text, true);
    }
    Reorganize();
}

// ---------------------------------------------------------------- SmartFilledIcon

std::unique_ptr<DeclarativeUI::SmartComponent>
SmartFilledIcon::CreateSmartFilledIcon(const Node* element, const std::string& name, DeclarativeUI::SShared& shared)
{
    return std::make_unique<SmartFilledIcon>(name, ReadFilledComponentData(element, shared));
}

void SmartFilledIcon::SetupItem(EditableButton& item, const std::string& name, bool /*selected*/, bool /*available*/)
{
    std::string path;
    const bool exists = !name.empty() && QuilvaneImageManager::GetInstance()->LoadImage(name, path, false, false);
    if (exists && item.GetImages().HasImage("bg-image") && item.GetImages().GetImagePath("bg-image") == path)
        return;
    // The button paints the icon as its background image, once.
    if (!exists)
    {
        if (item.GetImages().HasImage("bg-image"))
            item.GetImages().SetImageAttribute("bg-image", std::string());
        return;
    }
    item.GetImages().SetImageAttribute("bg-image", name);
    ResizeToIcon(item);
}

void SmartFilledIcon::ResizeToIcon(EditableButton& item)
{
    int width = 0;
    int height = 0;
    if (!item.GetImages().GetImageSize("bg-image", width, height) || height <= 0)
        return;
    const int h = item.getHeight();
    item.setSize(std::max(0, static_cast<int>(std::lround(static_cast<double>(width) * h / height))), h);
}

void SmartFilledIcon::LayoutItem(std::size_t index)
{
    EditableButton* item = GetItem(index);
    if (item == nullptr || !item->GetImages().HasImage("bg-image"))
        return;
    ResizeToIcon(*item);
}

// ---------------------------------------------------------------- SmartFilledWithImage

namespace
{
/** The picture over an item: its "bg-image", with rounded corners when asked. */
class ItemImage : public DeclarativeUI::SmartComponent
{
public:
    ItemImage(const std::string& name, float corner) : SmartComponent(name), mCorner(corner)
    {
        setInterceptsMouseClicks(false, false);
    }
    void paint(juce::Graphics& g) override
    {
        const juce::Image image = GetImages().GetKeyImage("bg-image");
        if (!image.isValid())
            return;
        const juce::Rectangle<float> area = getLocalBounds().toFloat();
        juce::Graphics::ScopedSaveState state(g);
        if (mCorner > 0.0f)
        {
            juce::Path clip;
            clip.addRoundedRectangle(area, mCorner);
            g.reduceClipRegion(clip);
        }
        g.setOpacity(isEnabled() ? 1.0f : 0.4f);
        g.drawImage(image, area, juce::RectanglePlacement::stretchToFit);
    }
    float mCorner;
};
} // namespace

std::unique_ptr<DeclarativeUI::SmartComponent>
SmartFilledWithImage::CreateSmartFilledWithImage(const Node* element, const std::string& name,
                                                 DeclarativeUI::SShared& shared)
{
    const ImageGridAttributes image = ReadImageGridAttributes(element, shared);
    return std::make_unique<SmartFilledWithImage>(name, ReadFilledComponentData(element, shared),
                                                  image.mHorizontalPadding, image.mTopPadding, image.mCorner);
}

SmartFilledWithImage::ImageGridAttributes SmartFilledWithImage::ReadImageGridAttributes(const Node* element,
                                                                                        DeclarativeUI::SShared& shared)
{
    const Node* style =
        DeclarativeUI::UIBuilderUtils::GetStyleNode(shared, element->first_attribute("predefined-style"));
    const auto number = [&](const char* attribute, int fallback) {
        return static_cast<int>(
            XMLUtils::GetDoubleAttributeMax(attribute, element, style, shared, fallback, 3.40282e+38));
    };
    return {number("image-horizontal-padding", 15), number("image-top-padding", 15), number("image-corner", 0)};
}

SmartFilledWithImage::SmartFilledWithImage(const std::string& name, const SFilledComponentData& data,
                                           int horizontalPadding, int topPadding, int corner)
    : SmartFilledComponent(name, data), mImageHorizontalPadding(horizontalPadding), mImageTopPadding(topPadding),
      mImageCorner(corner)
{
    mFocusResultListOnClick = true;
    mGridNavigation = false;
    mHelpSuffix = mTabHelp;
}

juce::Rectangle<int> SmartFilledWithImage::ImageRect(const juce::Rectangle<int>& item) const
{
    const float s = mScale;
    const int side =
        static_cast<int>(static_cast<float>(item.getWidth()) - 2.0f * static_cast<float>(mImageHorizontalPadding) * s);
    return {item.getX() + static_cast<int>(static_cast<float>(mImageHorizontalPadding) * s),
            item.getY() + static_cast<int>(static_cast<float>(mImageTopPadding) * s), side, side};
}

DeclarativeUI::SmartComponent* SmartFilledWithImage::FindImageChild(std::size_t index) const
{
    EditableButton* item = GetItem(index);
    if (item == nullptr)
        return nullptr;
    return dynamic_cast<DeclarativeUI::SmartComponent*>(
        mCompanions.Find(*item, GetName() + " image " + item->GetFullText()));
}

void SmartFilledWithImage::SetupItem(EditableButton& item, const std::string& name, bool /*selected*/, bool available)
{
    item.GetDrawable().SetTextY(0.375f * static_cast<float>(item.getHeight()));
    const std::string imageName = GetName() + " image " + name;
    for (juce::Component* companion : mCompanions.Of(item))
        if (companion->getName().toStdString() != imageName)
            mCompanions.Remove(item, companion);
    const std::string image = mController != nullptr ? mController->GetValueImage(name) : std::string();
    if (image.empty())
        return;
    auto* child = dynamic_cast<DeclarativeUI::SmartComponent*>(mCompanions.Find(item, imageName));
    if (child == nullptr)
    {
        auto made = std::make_unique<ItemImage>(imageName, static_cast<float>(mImageCorner) * GetRenderScale());
        made->setBounds(ImageRect(item.getBounds()));
        made->setEnabled(item.isEnabled());
        child = made.get();
        mCompanions.Add(item, std::move(made));
    }
    child->GetImages().SetImageAttribute("bg-image", image);
    child->setEnabled(item.isEnabled());
    child->setVisible(available && item.isVisible());
    child->toFront(false);
}

void SmartFilledWithImage::LayoutItem(std::size_t index)
{
    EditableButton* item = GetItem(index);
    if (item == nullptr)
        return;
    if (DeclarativeUI::SmartComponent* child = FindImageChild(index))
        child->setBounds(ImageRect(item->getBounds()));
}
} // namespace Quilvane::JuceQuilvaneLib
