#pragma once
// The two lists of the wavetable browser: the banks (factory banks first,
// then the default user bank and the other user banks) and the wavetable
// files of the bank being browsed, optionally headed by a default entry.
// Each row shows its name (the stem for wavetables, the whole name for
// banks); a removable row shows a remove mark while the pointer is over it,
// and a click there asks in the editor's message popup before the owner is
// told. The lists read folders; they never change the disk nor the
// parameter: the browser, their owner, does.

#include "DeclarativeUI/SmartComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <rapidxml/rapidxml.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
class IMessagePopup;
class ZoomableComponent;
namespace DeclarativeUI
{
class SShared;
}
} // namespace Quilvane::JuceQuilvaneLib

namespace Quilvane::JuceQuilvaneLib::ChromalyShared
{
/** The rows' looks, read from the list's element (and its predefined style). */
struct WTBrowserItemStyle
{
    float mFontSize = 12.0f;
    juce::Colour mText{0xFFFFFFFFu};
    juce::Colour mTextSelected{0xFFFFFFFFu};
    juce::Colour mBackground{0x00FFFFFFu};
    juce::Colour mBackgroundSelected{0x00FFFFFFu};
    juce::Colour mBorderSelected{0x00FFFFFFu};
    juce::Colour mHover{0x00FFFFFFu};
    float mTextX = 6.0f;
    float mCornerSize = 3.0f;
    bool mShowFullName = false;
};

class WTBrowserList;

/** One row: a wavetable file or a bank folder. */
class WTBrowserItem : public DeclarativeUI::SmartComponent
{
public:
    WTBrowserItem(WTBrowserList& list, const std::string& name, bool readOnly, bool withLogo, bool isDefault);

    const std::string& GetItemName() const { return mItemName; }
    bool IsReadOnly() const { return mReadOnly; }
    bool IsDefaultItem() const { return mIsDefault; }
    bool HasLogo() const { return mLogo; }
    /** The text the row shows: the stem, or the whole name with showFullName. */
    std::string GetShownText() const;
    void SetSelected(bool selected);
    bool IsSelected() const { return mSelected; }
    /** Where the remove mark is (empty for a read-only row). */
    juce::Rectangle<int> GetRemoveArea() const;

    void paint(juce::Graphics& g) override;
    void mouseEnter(const juce::MouseEvent& event) override;
    void mouseExit(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void mouseDoubleClick(const juce::MouseEvent& event) override;

private:
    WTBrowserList& mList;
    std::string mItemName;
    bool mReadOnly;
    bool mLogo;
    bool mIsDefault;
    bool mSelected = false;
    bool mHovered = false;
};

/** The base of both lists: the rows of one folder, the selection by name, the
    removal question. */
class WTBrowserList : public DeclarativeUI::SmartComponent
{
public:
    explicit WTBrowserList(const std::string& name);
    ~WTBrowserList() override;

    /** Lists `path` again when it is another folder or with `force`; a folder
        that does not exist keeps the rows shown. */
    void SetFolder(const std::string& path, bool force, bool readOnly, bool withDefaultItem);
    const std::string& GetFolder() const { return mFolder; }
    /** Selects the row of that name (none for a name no row has): the
        default entry with `defaultItem`, else a row of the folder. */
    void SelectItemByName(const std::string& name, bool defaultItem = false);
    std::int64_t GetSelectedIndex() const { return mSelectedIndex; }
    std::size_t GetItemCount() const { return mItems.size(); }
    WTBrowserItem& GetItem(std::size_t index) const { return *mItems[index]; }
    const WTBrowserItemStyle& GetStyle() const { return mStyle; }
    std::string GetFileType() const { return mFileType; }

    /** A row was clicked: reported unless it is the selected one. */
    void OnItemClicked(WTBrowserItem& item);
    /** A row's remove mark was clicked: the question, then DeleteItem on "Ok". */
    void OnItemRemoved(WTBrowserItem& item);
    virtual void OnItemDoubleClicked(WTBrowserItem&) {}
    /** Reports a chosen row to the owner. */
    virtual void OnItemSelected(WTBrowserItem& item) = 0;
    /** The owner's deletion of a confirmed row. */
    virtual void DeleteItem(const std::string& name) = 0;
    virtual std::string GetDeleteConfirmation(const std::string& name) const = 0;

    void InitAfterAllGUILoaded(DeclarativeUI::SShared& shared) override;
    /** Places the rows; in a scroll container the list is as tall as its rows
        whatever size the container gives it. */
    void LayoutChildren() override;
    /** A new size lays the view out again. */
    void resized() override;
    /** Takes the enclosing scroll container that shows this list; outside
        any, the list has none. */
    void parentHierarchyChanged() override;
    /** The scroll container that shows this list; null when it has none. */
    ZoomableComponent* GetScrollContainer() const { return mScrollContainer; }
    /** Scrolls the container so that the row at `index` (the first row for an
        index outside the list) is three rows from the nearer edge of the
        visible area, as far as the content allows; nothing without one. */
    void RevealItem(std::int64_t index);
    void PaintBackground(juce::Graphics& g) override;
    /** The popup the questions are asked in (the editor's "MessagePopup"). */
    void SetMessagePopup(IMessagePopup* popup) { mMessagePopup = popup; }

protected:
    /** Reads the rows' looks and the selected colours. */
    void ReadStyle(const rapidxml::xml_node<>* element, DeclarativeUI::SShared& shared);
    /** Makes the rows of mFolder. */
    virtual void FillItems(bool readOnly, bool withDefaultItem) = 0;
    /** Places the rows; the content's height. */
    virtual int LayoutItems() = 0;
    WTBrowserItem& AddItem(const std::string& name, bool readOnly, bool withLogo, bool isDefault, bool atEnd = true,
                           std::size_t position = 0);

    std::string mFolder;
    std::string mSelectedName;
    std::int64_t mSelectedIndex = -1;
    std::vector<std::unique_ptr<WTBrowserItem>> mItems;
    std::string mFileType = "wavetable";
    WTBrowserItemStyle mStyle;
    IMessagePopup* mMessagePopup = nullptr;
    ZoomableComponent* mScrollContainer = nullptr;
};

/** "wavetablelist": the accepted files of the browsed bank. */
class WavetableList : public WTBrowserList
{
public:
    class Owner
    {
    public:
        virtual ~Owner() = default;
        virtual void OnWavetableSelected(const std::string& fileName, bool isDefault) = 0;
        virtual void OnWavetableDeleteRequested(const std::string& fileName) = 0;
        virtual void OnCloseRequested(const std::string& fileName) = 0;
    };

    static std::unique_ptr<DeclarativeUI::SmartComponent>
    Create(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared);
    explicit WavetableList(const std::string& name);

    void SetOwner(Owner* owner) { mOwner = owner; }
    void SetDefaultItemName(const std::string& name) { mDefaultItemName = name; }
    const std::vector<std::string>& GetExtensions() const { return mExtensions; }
    /** "*.wav;*.aif" gives ".wav", ".aif": stars removed, lower-cased, split at ";". */
    void SetWildcard(const std::string& wildcard);

    void OnItemSelected(WTBrowserItem& item) override;
    void OnItemDoubleClicked(WTBrowserItem& item) override;
    void DeleteItem(const std::string& name) override;
    std::string GetDeleteConfirmation(const std::string& name) const override;

protected:
    void FillItems(bool readOnly, bool withDefaultItem) override;
    int LayoutItems() override;

private:
    Owner* mOwner = nullptr;
    std::string mDefaultItemName;
    std::vector<std::string> mExtensions{".wav", ".aif", ".aiff"};
};

/** "wavetablebanklist": the factory banks, then the user banks (the default
    user bank first, made when missing). */
class WavetableBankList : public WTBrowserList
{
public:
    class Owner
    {
    public:
        virtual ~Owner() = default;
        virtual void OnBankSelected(const std::string& bankName, bool isFactory) = 0;
        virtual void OnBankDeleteRequested(const std::string& bankName) = 0;
    };

    static std::unique_ptr<DeclarativeUI::SmartComponent>
    Create(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared);
    explicit WavetableBankList(const std::string& name);

    void SetOwner(Owner* owner) { mOwner = owner; }
    void SetDefaultUserBank(const std::string& bank) { mDefaultUserBank = bank; }
    void SetBankSubfolder(const std::string& subfolder) { mBankSubfolder = subfolder; }
    void SetIgnoredBanks(std::vector<std::string> banks) { mIgnoredBanks = std::move(banks); }

    void OnItemSelected(WTBrowserItem& item) override;
    void DeleteItem(const std::string& name) override;
    std::string GetDeleteConfirmation(const std::string& name) const override;

protected:
    void FillItems(bool readOnly, bool withDefaultItem) override;
    int LayoutItems() override;

private:
    Owner* mOwner = nullptr;
    std::string mDefaultUserBank;
    std::string mBankSubfolder;
    std::vector<std::string> mIgnoredBanks;
};
} // namespace Quilvane::JuceQuilvaneLib::ChromalyShared
