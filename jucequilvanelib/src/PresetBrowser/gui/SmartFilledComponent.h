#pragma once
// The filter grids that mirror a filter list model: the plain one, the one
// that adds names typed into its last item, the one whose items are icon
// files and the one whose items show an image of their value. Without a model
// each behaves as the plain filter grid. Message thread only.

#include "PresetBrowser/gui/SimpleFilledComponent.h"

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
class IPresetBrowserView;

class SmartFilledComponent : public SimpleFilledComponent
{
public:
    /** The factory's creator for "smartfilledcomponent". */
    static std::unique_ptr<DeclarativeUI::SmartComponent>
    CreateSmartFilledComponent(const rapidxml::xml_node<>* element, const std::string& name,
                               DeclarativeUI::SShared& shared);

    SmartFilledComponent(const std::string& name, const SFilledComponentData& data);
    ~SmartFilledComponent() override;

    /** Shows the model from now on and gives it the toolkit's answers. */
    void AttachModel(SmartFilledController* model) override;
    SmartFilledController* GetController() const { return mController; }
    /** A preview item's release switches it off: a value the model has selected is drawn on again. */
    void OnItemToggled(DeclarativeUI::SmartComponent* component) override;
    void SetFocusResultListOnClick(bool on) { mFocusResultListOnClick = on; }
    bool FocusesResultListOnClick() const { return mFocusResultListOnClick; }
    /** The Tab answer of the grid's key handler (nested grids pass Tab on). */
    void SetTabResult(bool consumed) { mTabResult = consumed; }

    std::vector<std::string> GetSelectedItems() const override;
    std::vector<std::string> GetItems() const override;
    bool IsItemAvailable(const std::string& name) const override;
    bool IsItemSelected(const std::string& name) const override;
    void AddItem(const std::string& name) override;
    void NotifyItemSelected(bool selected, const std::string& name, bool extending, bool notify) override;
    void NotifyItemsSelected(const std::vector<std::string>& names, bool extending, bool notify) override;
    void ClearItemSelection(bool refilter) override;
    juce::Colour GetItemColour(std::size_t index, bool selected) const override;
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component) override;
    void InitAfterAllGUILoaded(DeclarativeUI::SShared& shared) override;
    void ShowSelection(const std::vector<std::string>& names) override;

protected:
    /** The browser view of the model's browser controller; null without one. */
    IPresetBrowserView* BrowserView() const;
    /** Hands a previewed item to the model with its place in its row: first and
        last in row, and the scale (100 for element items, else 10 x the layout scale). */
    void ShowItemValueInfo(juce::Component* item);
    /** Keeps or closes the filter panel after a click on a value. */
    void OnValueClicked(bool mayClosePanel);

    SmartFilledController* mController = nullptr;
    bool mFocusResultListOnClick = false;
    /** The selection shown instead of the model's, once one was given. */
    std::optional<std::set<std::string>> mShownSelection;
};

/** A grid whose last item (" + ") is edited in place to add a name. */
class EditableSmartFilledComponent : public SmartFilledComponent
{
public:
    /** The factory's creator for "editablesmartfilledcomponent". */
    static std::unique_ptr<DeclarativeUI::SmartComponent>
    CreateEditableSmartFilledComponent(const rapidxml::xml_node<>* element, const std::string& name,
                                       DeclarativeUI::SShared& shared);

    EditableSmartFilledComponent(const std::string& name, const SFilledComponentData& data, int editWidth,
                                 juce::Colour editTextColour);

    void OnItemToggled(DeclarativeUI::SmartComponent* component) override;

    /** Why a typed name cannot be added (the name-error message); empty when it can. */
    static std::string CheckNewName(const std::string& name);
    int GetEditWidth() const { return mLastItemSelectedWidth; }
    juce::Colour GetEditTextColour() const { return mEditTextColour; }
};

/** A grid whose item names are icon files, each item as wide as its icon. */
class SmartFilledIcon : public SmartFilledComponent
{
public:
    /** The factory's creator for "smartfilledicon". */
    static std::unique_ptr<DeclarativeUI::SmartComponent>
    CreateSmartFilledIcon(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared);

    using SmartFilledComponent::SmartFilledComponent;

    void SetupItem(EditableButton& item, const std::string& name, bool selected, bool available) override;
    void LayoutItem(std::size_t index) override;

private:
    void ResizeToIcon(EditableButton& item);
};

/** A grid whose items show the image of their value above their text. */
class SmartFilledWithImage : public SmartFilledComponent
{
public:
    /** The factory's creator for "smartfilledwithimage". */
    static std::unique_ptr<DeclarativeUI::SmartComponent>
    CreateSmartFilledWithImage(const rapidxml::xml_node<>* element, const std::string& name,
                               DeclarativeUI::SShared& shared);

    SmartFilledWithImage(const std::string& name, const SFilledComponentData& data, int horizontalPadding,
                         int topPadding, int corner);

    /** The picture grid's own attributes. */
    struct ImageGridAttributes
    {
        int mHorizontalPadding = 15;
        int mTopPadding = 15;
        int mCorner = 0;
    };
    static ImageGridAttributes ReadImageGridAttributes(const rapidxml::xml_node<>* element,
                                                       DeclarativeUI::SShared& shared);

    void SetupItem(EditableButton& item, const std::string& name, bool selected, bool available) override;
    void LayoutItem(std::size_t index) override;

    /** The image child of the item of that name; null without one. */
    DeclarativeUI::SmartComponent* FindImageChild(std::size_t index) const;
    /** The image rectangle of an item's bounds. */
    juce::Rectangle<int> ImageRect(const juce::Rectangle<int>& item) const;

private:
    int mImageHorizontalPadding = 15;
    int mImageTopPadding = 15;
    int mImageCorner = 0;
};
} // namespace Quilvane::JuceQuilvaneLib
