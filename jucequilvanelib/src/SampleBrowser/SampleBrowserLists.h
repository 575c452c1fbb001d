#pragma once
// The lists of the sample browsers: rows that show one bank, folder or sample
// with an optional remove button, the list base that owns them (the marked
// row, the cued row, the row style read from XML, the removal question), the
// bank lists, the flat sample lists and the folder explorer, which shows a
// folder as a tree. The lists read the disk through SampleLibrary and report
// clicks, keys and confirmed removals to their owner, the browser; they never
// delete or copy themselves. Message thread only.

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

/** The look of a list's rows, read from the list's element and its style. */
struct SampleBrowserRowStyle
{
    int mHeight = 30;
    int mGap = 0;
    /** The space left free at the rows' right end; none when negative. */
    float mPaddingX = -1.0f;
    float mFontSize = 12.0f;
    float mIndent = 20.0f;
    juce::Colour mText{0xFFE4E7EB};
    /** The loaded row's text and border. */
    juce::Colour mTextMarked{0xFFFFFFFF};
    juce::Colour mBorderMarked{0x00FFFFFF};
    juce::Colour mBackground{0x00FFFFFF};
    /** The loaded row's fill. */
    juce::Colour mMarked{0xFF3A6EA5};
    juce::Colour mCued{0xFF2F3540};
    juce::Colour mHover{0x22FFFFFF};
    /** The list's border ("border", "border-thickness"); 0 when it is off. */
    float mBorderThickness = 0.0f;
    /** Rows show their icons ("display-icon"). */
    bool mDisplayIcons = true;
    /** The icon font's glyphs of a sample and of a folder (UTF-8). */
    std::string mSampleGlyph{"\xEE\xA8\x96"};
    std::string mFolderGlyph{"\xEE\xA7\xB2"};

    void Read(const rapidxml::xml_node<>* element, DeclarativeUI::SShared& shared);
};

class SampleBrowserItem;

/** One glyph of the icon font over a row: its logo, explorer icon, folder
    marker or remove button. It takes no clicks: the row does. */
class SampleRowGlyph : public DeclarativeUI::SmartComponent
{
public:
    SampleRowGlyph(const std::string& name, std::string glyph, float sizeRatio);

    const std::string& GetGlyph() const { return mGlyph; }
    void SetGlyph(const std::string& glyph);
    /** The glyph's height, a share of the part's height. */
    float GetGlyphSize() const { return mSizeRatio * static_cast<float>(getHeight()); }
    juce::Colour GetGlyphColour() const { return mColour; }
    void SetGlyphColour(juce::Colour colour);

    void paint(juce::Graphics& g) override;

private:
    std::string mGlyph;
    float mSizeRatio;
    juce::Colour mColour{0xFFFFFFFF};
};

/** The base of the bank lists and sample lists: owned rows addressed by
    index, the loaded (marked) row and the cued row, the removal question. */
class SampleBrowserList : public DeclarativeUI::SmartComponent
{
public:
    /** The lists of the first generation differ by this flag: no remove
        buttons, no cue row, one bank list with every bank. */
    enum Flags
    {
        kSecondGeneration = 0,
        kFirstGeneration = 1
    };

    SampleBrowserList(const std::string& name, int generation);
    ~SampleBrowserList() override;

    /** Shows `folder`: lists it again when it is another folder or with `force`. */
    void ShowFolder(const std::string& folder, bool force, bool factory, bool withDefault);
    const std::string& GetFolder() const { return mFolder; }

    /** Marks the row whose name (or file name) is `name`: as the cued row
        when `cue`, else as the loaded row; false when no row has that name. */
    bool MarkItem(const std::string& name, bool cue);
    /** The loaded (`loaded`) or cued index; -1 for none. */
    int GetIndex(bool loaded) const { return loaded ? mLoaded : mCued; }
    void SetIndex(int index, bool loaded);
    void ClearMark();
    /** The name MarkItem last found. */
    const std::string& GetMarkedName() const { return mMarkedName; }

    std::size_t GetRowCount() const { return mRows.size(); }
    const SampleBrowserItem* GetRow(std::size_t index) const;
    /** The row's index; -1 when it is not one of the list's. */
    int IndexOf(const SampleBrowserItem* row) const;

    /** The owner's answer to a row: load (`load`) or cue it, or choose the bank. */
    virtual void SelectItem(const SampleBrowserItem& row, bool load) = 0;
    /** A confirmed removal of the row. */
    virtual void RemoveItem(const SampleBrowserItem& row) = 0;
    /** The question asked before the row goes. */
    virtual std::string GetDeleteMessage(const SampleBrowserItem& row) const;
    /** Whether the row shows a remove button. */
    virtual bool IsRemovable(const SampleBrowserItem& row) const;
    /** Rows show the explorer's icons (a folder marker and the folder or sample glyph) instead of a logo. */
    virtual bool UsesExplorerIcons() const { return false; }
    /** Folder rows stand for banks: their logo is the factory or the user bank glyph. */
    virtual bool HasBankRows() const { return false; }
    virtual void OnRowDoubleClicked(const SampleBrowserItem& /*row*/) {}

    /** A click on a row; on its remove button the removal question. A click
        on the loaded (marked) row chooses nothing again. */
    void OnRowClicked(const SampleBrowserItem& row, bool onRemoveButton);
    /** Asks the removal question in the popup (none: nothing is removed). */
    void AskRemoval(const SampleBrowserItem& row);

    void InitAfterAllGUILoaded(DeclarativeUI::SShared& shared) override;
    void resized() override;
    void parentHierarchyChanged() override;
    void PaintBackground(juce::Graphics& g) override;

    /** Shows or hides the list together with the scroll container that holds it. */
    void SetShown(bool shown);
    /** Scrolls the container so that the loaded row lies at least three rows
        inside the visible area (nothing without a container or a loaded row). */
    void RevealMarkedRow();
    /** The scroll container the list is the attached component of, or null. */
    ZoomableComponent* GetScrollContainer() const { return mScrollContainer; }

    int GetFlags() const { return mFlags; }
    bool IsFirstGeneration() const { return (mFlags & kFirstGeneration) != 0; }
    SampleBrowserRowStyle& GetRowStyle() { return mStyle; }
    const SampleBrowserRowStyle& GetRowStyle() const { return mStyle; }
    IMessagePopup* GetPopup() const { return mPopup; }
    void SetPopup(IMessagePopup* popup) { mPopup = popup; }

    /** The base attributes of every list: the row style. */
    void ReadListAttributes(const rapidxml::xml_node<>* element, DeclarativeUI::SShared& shared);

protected:
    /** "SetTextColorSelected", "SetBorderColorSelected" and "SetBgColorSelected":
        the loaded row's colours from a colour text (the rows show them when
        they are painted next); a text that names no colour is logged and
        changes nothing. */
    bool RegisterSlotImpl(const std::string& name) override;

public:
protected:
    /** Fills the rows for the shown folder. */
    virtual void Fill(bool factory, bool withDefault) = 0;
    /** Places the rows; the content height. */
    virtual int LayoutRows();
    /** Places the rows; in a scroll container the list takes their height,
        which the container scrolls. */
    void FitToRows();

    /** Appends (or inserts at `index`) a row. */
    SampleBrowserItem& AddRow(const std::string& path, const std::string& text, bool folder, bool factory,
                              int depth = 0, int index = -1);
    void RemoveRows(std::size_t from, std::size_t count);
    void ClearRows();
    void UpdateRowStates();

    std::vector<std::unique_ptr<SampleBrowserItem>> mRows;
    std::string mFolder;
    bool mFactory = false;
    bool mListed = false;

private:
    int mFlags;
    int mLoaded = -1;
    int mCued = -1;
    std::string mMarkedName;
    SampleBrowserRowStyle mStyle;
    IMessagePopup* mPopup = nullptr;
    ZoomableComponent* mScrollContainer = nullptr;
    /** The build's colour constants, which the colour slots read. */
    DeclarativeUI::SShared* mShared = nullptr;
};

/** One row: a bank, a folder or a sample, by its full path (a bank of the
    root by its name) and the text it shows. */
class SampleBrowserItem : public DeclarativeUI::SmartComponent
{
public:
    SampleBrowserItem(SampleBrowserList& list, std::string path, std::string text, bool folder, bool factory,
                      int depth);

    const std::string& GetPath() const { return mPath; }
    const std::string& GetRowText() const { return mText; }
    bool IsFolder() const { return mFolder; }
    bool IsFactory() const { return mFactoryRow; }
    int GetDepth() const { return mDepth; }
    bool IsExpanded() const { return mExpanded; }
    /** Open or closed; a folder's arrow turns with it. */
    void SetExpanded(bool expanded)
    {
        if (expanded == mExpanded)
            return;
        mExpanded = expanded;
        repaint();
    }
    bool IsDefaultRow() const { return mDefaultRow; }
    void SetDefaultRow(bool on);
    void SetStates(bool loaded, bool cued);
    bool IsLoaded() const { return mLoadedRow; }
    bool IsCued() const { return mCuedRow; }

    /** The remove button's place, at the row's right end (empty without one). */
    juce::Rectangle<int> GetRemoveButtonBounds() const;

    /** The row's parts, named after the row: "_Remove", "_Logo",
        "_ExplorerIcon" and "_FolderIcon" (null when the row has none). */
    const SampleRowGlyph* GetRemoveButton() const { return mRemove.get(); }
    const SampleRowGlyph* GetLogo() const { return mLogo.get(); }
    const SampleRowGlyph* GetExplorerIcon() const { return mExplorerIcon.get(); }
    const SampleRowGlyph* GetFolderIcon() const { return mFolderIcon.get(); }
    /** Makes, places and colours the parts the row's state asks for. */
    void UpdateParts();
    /** The remove glyph's alpha away from the pointer: 0x1A after a restyle,
        0xB2 after a marking. */
    void SetRemoveAlpha(juce::uint8 alpha);
    /** Where the row's text starts. */
    int GetTextX() const;

    void paint(juce::Graphics& g) override;
    void resized() override;
    void mouseMove(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void mouseDoubleClick(const juce::MouseEvent& event) override;
    void mouseEnter(const juce::MouseEvent& event) override;
    void mouseExit(const juce::MouseEvent& event) override;

private:
    SampleBrowserList& mList;
    std::string mPath;
    std::string mText;
    bool mFolder;
    bool mFactoryRow;
    int mDepth;
    bool mExpanded = false;
    bool mDefaultRow = false;
    bool mLoadedRow = false;
    bool mCuedRow = false;
    bool mHover = false;
    bool mOverRemove = false;
    juce::uint8 mRemoveAlpha = 0x1A;
    std::unique_ptr<SampleRowGlyph> mRemove, mLogo, mExplorerIcon, mFolderIcon;
};

/** The factory or the user banks of the sample root ("newsamplebanklist",
    "samplebanklist"). In folder mode the user list shows the user banks and
    the folders of the bank file, each by its full path. */
class SampleBankList : public SampleBrowserList
{
public:
    class Owner
    {
    public:
        virtual ~Owner() = default;
        virtual void OnBankSelected(const std::string& name, bool isFactory) = 0;
        virtual void OnBankRemoved(const std::string& name) = 0;
        virtual void FocusSampleList() = 0;
    };

    enum class Kind
    {
        kFactory,
        kUser,
        /** Factory, then user banks (the first generation's one list). */
        kAll
    };

    SampleBankList(const std::string& name, int generation, std::vector<std::string> ignored);

    static std::unique_ptr<DeclarativeUI::SmartComponent>
    Create(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared);
    static std::unique_ptr<DeclarativeUI::SmartComponent>
    CreateFirstGeneration(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared);

    void SetOwner(Owner* owner, Kind kind, std::string defaultUserBank, std::string subfolder);
    void SetFolderMode(bool on) { mFolderMode = on; }
    bool IsFolderMode() const { return mFolderMode; }
    Kind GetKind() const { return mKind; }

    void SelectItem(const SampleBrowserItem& row, bool load) override;
    void RemoveItem(const SampleBrowserItem& row) override;
    bool IsRemovable(const SampleBrowserItem& row) const override;
    bool HasBankRows() const override { return true; }
    std::string GetDeleteMessage(const SampleBrowserItem& row) const override;
    bool keyPressed(const juce::KeyPress& key) override;

    /** The factory flag of the bank row activated last. */
    bool LastSelectedIsFactory() const { return mLastFactory; }
    bool HasSelected() const { return mHasSelected; }

protected:
    void Fill(bool factory, bool withDefault) override;

private:
    Owner* mOwner = nullptr;
    Kind mKind = Kind::kFactory;
    std::string mDefaultUserBank;
    std::string mSubfolder;
    std::vector<std::string> mIgnored;
    /** What the banks hold, as the removal question names it ("sample-type"). */
    std::string mContentKind = "sample";
    /** The folders of the bank file when the list was filled. */
    std::vector<std::string> mRegistered;
    bool mFolderMode = false;
    bool mLastFactory = true;
    bool mHasSelected = false;
};

/** The samples of one bank or folder ("newsamplelist", "samplelist"). */
class SampleList : public SampleBrowserList
{
public:
    class Owner
    {
    public:
        virtual ~Owner() = default;
        virtual void FocusBankList() = 0;
        virtual void OnSampleSelected(const std::string& path, bool isDefaultSample, std::int64_t depth) = 0;
        virtual void OnSampleCued(const std::string& path, std::int64_t depth) = 0;
        virtual void OnSampleDeleted(const std::string& path) = 0;
        virtual void OnSampleDoubleClicked() = 0;
    };

    SampleList(const std::string& name, int generation);

    static std::unique_ptr<DeclarativeUI::SmartComponent>
    Create(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared);
    static std::unique_ptr<DeclarativeUI::SmartComponent>
    CreateFirstGeneration(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared);
    /** "wildcard" (";"-separated patterns "*.ext"), "sample-type", "use-cue-item",
        "close-on-item-double-click" and the row style. */
    void ReadAttributes(const rapidxml::xml_node<>* element, DeclarativeUI::SShared& shared);

    void SetOwner(Owner* owner, std::string defaultSample);
    Owner* GetOwner() const { return mOwner; }

    /** The accepted file extensions, lower case with their dot. */
    std::vector<std::string> mAcceptedExtensions{".wav", ".aif", ".aiff", ".flac", ".ogg"};
    /** Rows show the explorer's icons (the browser shows its folders). */
    bool mExplorerIcons = false;

    /** "sample-type" "instrument": the list shows instrument files, which
        are never copied away from their samples. */
    bool IsInstrumentList() const { return mSampleType == "instrument"; }

    void SelectItem(const SampleBrowserItem& row, bool load) override;
    void RemoveItem(const SampleBrowserItem& row) override;
    bool IsRemovable(const SampleBrowserItem& row) const override;
    bool UsesExplorerIcons() const override { return mExplorerIcons; }
    void OnRowDoubleClicked(const SampleBrowserItem& row) override;
    bool keyPressed(const juce::KeyPress& key) override;
    /** A line along the top of each row and one under the last, as thick as the list's border. */
    void PaintBackground(juce::Graphics& g) override;

protected:
    void Fill(bool factory, bool withDefault) override;
    bool Accepts(const std::string& path) const;

    Owner* mOwner = nullptr;
    std::string mDefaultSample;
    std::string mSampleType = "sample";
    bool mUseCueItem = false;
    bool mCloseOnDoubleClick = true;
    /** "highlight-last-line": the line under the last row takes the loaded
        row's text colour while that row is the last (second generation). */
    bool mHighlightLastLine = true;
};

/** A sample list that shows its folder as a tree ("samplefolderexplorer"):
    sub-folders first, then samples; opening a folder row lists it below the
    row. The chain of opened folder names survives a rebuild of the tree. */
class SampleFolderExplorer : public SampleList
{
public:
    explicit SampleFolderExplorer(const std::string& name);

    static std::unique_ptr<DeclarativeUI::SmartComponent>
    Create(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared);

    void SelectItem(const SampleBrowserItem& row, bool load) override;
    bool keyPressed(const juce::KeyPress& key) override;

    const std::vector<std::string>& GetOpenFolderChain() const { return mOpenFolderChain; }

protected:
    void Fill(bool factory, bool withDefault) override;
    int LayoutRows() override;

private:
    /** Lists one folder into rows from `index` on; the number of rows added. */
    std::size_t ListFolder(const std::string& path, std::size_t index, int depth, bool factory);
    void Open(std::size_t index);
    void Close(std::size_t index);

    std::vector<std::string> mOpenFolderChain;
    int mKeyCursor = -1;
};
} // namespace Quilvane::JuceQuilvaneLib
