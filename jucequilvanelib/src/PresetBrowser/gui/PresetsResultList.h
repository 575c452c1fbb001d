#pragma once
// The list of presets that the preset browser's query found: one row per
// result row of the browser controller (row i is result row i, never
// reordered here), with one to three text columns, the liked and featured
// icons, a like zone on every row, an open icon for the loaded preset, the
// context menu of tags, playlists, bank copies and deletion, the tag and like
// shortcuts, and the drag source that hands presets to drop targets. The
// browser panel builds the rows and listens. Message thread only.

#include "PresetBrowser/gui/PresetsResultListDragSource.h"
#include "widgets/lists/ResultList.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
class IMessagePopup;
class IPresetManager;
class IBrowserCore;
class PresetBrowserModel;
class ITextInputPopup;

/** One displayed row of the preset result list. */
struct SBrowserRow
{
    std::string mText1;
    std::string mText2;
    std::string mText3;
    bool mMulti = false;
    bool mLiked = false;
    bool mAvailable = true;
    bool mFeatured = false;
    bool mSelectable = true;

    /** Column 0 gives text 1, column 1 text 2, any other column text 3. */
    std::string GetCellText(int column) const { return column == 0 ? mText1 : column == 1 ? mText2 : mText3; }
};

/** Joins a result list to the browser controller and its model (neither owned). */
class PresetsResultListController
{
public:
    PresetsResultListController(IBrowserCore* browser, PresetBrowserModel* model) : mBrowser(browser), mModel(model) {}
    virtual ~PresetsResultListController() = default;
    virtual PresetBrowserModel* GetModel() const { return mModel; }
    IBrowserCore* GetBrowser() const { return mBrowser; }

private:
    IBrowserCore* mBrowser;
    PresetBrowserModel* mModel;
};

/** What a set of rows stands for: the tags any of them carries and their files in row order. */
struct SelectedPresetsInfo
{
    std::set<std::string> mTagNames;
    std::vector<std::string> mPaths;
};

class PresetsResultList : public ResultList, public SRows<SBrowserRow>, public IPresetDragSource
{
public:
    /** 0 preset name only, 1 two columns, any other value all three. */
    using ColumnsToDisplay = int;

    class IListener : public ResultList::IListener
    {
    public:
        /** The likes of these rows changed (copies after the change, by row index). */
        virtual void OnRowsLikedChanged(const std::map<int, SBrowserRow>& /*changed*/) {}
    };

    /** The glyphs of the product's icon font. */
    static constexpr const char* kFeaturedGlyph = "\xee\xa4\x80"; // U+E900
    static constexpr const char* kLikedGlyph = "\xee\xaa\xad";    // U+EAAD
    static constexpr const char* kLikeHintGlyph = "\xee\xaa\xac"; // U+EAAC
    static constexpr const char* kOpenGlyph = "\xee\xa8\x8d";     // U+EA0D
    static constexpr const char* kIconFont = "Quilvane.ttf";
    static constexpr const char* kDragDescription = "ROW_PRESET_DRAG";

    PresetsResultList(const std::string& name, std::unique_ptr<PresetsResultListController> controller,
                      const SResultListInfos& infos, ColumnsToDisplay columns, juce::Colour separator,
                      std::string firstRowFont);
    ~PresetsResultList() override;

    // ---- Rows
    /** Replaces the rows (the panel does it after every query) and refreshes. */
    void SetRows(std::vector<SBrowserRow> rows);
    const std::vector<SBrowserRow>& GetRows() const { return mRows; }
    /** Hover cleared, the list laid out and repainted, "ListChanged", then the count text. */
    virtual void RefreshRows();
    /** Emits "NbPresetsChanged": the row count and " preset", "s" from 2 rows on. */
    void UpdatePresetCountText();
    /** A like changed elsewhere: the first row with that name and type (or subtype) follows. */
    void SetRowLiked(const std::string& name, const std::string& type, const std::string& subtype, bool liked);
    /** Marks one row's like as stored elsewhere (no listener is told). */
    void MarkRowLiked(int row, bool liked);
    /** Sets the likes of these rows and tells the listeners the copies. */
    virtual void SetRowsLiked(const std::vector<int>& rows, bool liked);

    // ---- Result rows behind the list
    /** A copy of the result row's identity; a blank identity outside the results or without a
        controller. */
    virtual PresetDataId GetPresetIdAtRow(int row) const;
    /** The file of a result row's preset as the browser shows it (empty for a hidden one or a row
        outside the results). */
    std::string GetRowPresetPath(int row) const;
    /** -1 here; the browser's list answers the row of the loaded preset. */
    virtual int GetCurrentPresetRow() const { return -1; }
    PresetsResultListController* GetController() const { return mController.get(); }
    IBrowserCore* GetBrowser() const;

    // ---- Tags and the context menu
    virtual SelectedPresetsInfo GetSelectedPresetsInfo(const std::vector<int>& rows) const;
    /** Removes the tag from every preset of the info when all of them carry it, else adds it to
        every one; true when the info held a path. */
    bool ToggleTag(const std::string& tag, const SelectedPresetsInfo& info);
    /** The tag at that index of the model's tag list; nothing for another index. */
    void ToggleTagAtIndex(int index, const SelectedPresetsInfo& info);
    /** Builds and shows the context menu for a right or Ctrl release. */
    virtual void HandleRightClick(const juce::MouseEvent& event);
    /** The menu of the acted-on rows (item 1 the tags heading, 2.. the tags); false when no row
        holds a preset. The actions of the other items are set on the items. */
    bool BuildContextMenu(const std::vector<int>& rows, juce::PopupMenu& menu);
    /** Runs the menu's choice: a tag item toggles that tag (others run their own actions). */
    void TakeContextMenuResult(int result, const std::vector<int>& rows);
    /** The rows a right click at y acts on, after making an unselected row the selection. */
    std::vector<int> PrepareContextRows(const juce::MouseEvent& event);
    /** Runs a slot, menu or popup action; what it throws is logged and shown in the popup (when
        there is one), never passed on to the toolkit. */
    static void RunReported(IMessagePopup* popup, const char* what, const std::function<void()>& work);
    /** Shows a failure in the popup (when there is one) as an error. */
    static void ShowFailure(IMessagePopup* popup, const std::string& message);
    /** The delete confirmation for these rows in the shared message popup. */
    void ConfirmDelete(const std::vector<int>& rows, std::vector<std::string> paths);

    // ---- Drag source
    int GetNumDraggedRows() const { return static_cast<int>(mDraggedRows.size()); }
    std::vector<DraggedPreset> GetDraggedPresets() const override;
    int GetNumDraggedPresets() const override { return GetNumDraggedRows(); }
    std::string GetFirstDraggedPresetPath() const override;
    std::string GetDragDescription() const { return kDragDescription; }
    /** Starts the toolkit drag of the collected rows from the container. */
    virtual void StartDrag(juce::DragAndDropContainer& container, const juce::ScaledImage& image,
                           juce::Point<int> offset);
    const std::vector<int>& GetDraggedRows() const { return mDraggedRows; }
    bool IsDraggingRows() const { return mDragging; }

    // ---- Settings
    void SetPlaylistUse(bool on) { mUsePlaylists = on; }
    bool UsesPlaylists() const { return mUsePlaylists; }
    void SetTracksCurrentPreset(bool on) { mTracksCurrentPreset = on; }
    bool TracksCurrentPreset() const { return mTracksCurrentPreset; }
    void SetFavoriteX(int x) { mFavoriteX = x; }
    int GetFavoriteX() const { return mFavoriteX; }
    void SetFeaturedIconOffset(int offset) { mFeaturedIconOffset = offset; }
    int GetFeaturedIconOffset() const { return mFeaturedIconOffset; }
    ColumnsToDisplay GetColumnsToDisplay() const { return mColumnsToDisplay; }
    /** The shared popups; found when the whole GUI is built. */
    IMessagePopup* GetMessagePopup() const { return mMessagePopup; }

    // ---- Geometry of the zones (pixels of the list)
    bool IsInLikeZone(int x) const;
    bool IsInOpenZone(int x) const;

    // ---- Overrides of the base
    void InitAfterAllGUILoaded(DeclarativeUI::SShared& shared) override;
    void OnRowClicked(int kind, int row, int x, juce::ModifierKeys modifiers) override;
    bool IsRowClickable(int row) override;
    int GetColumnTextWidth(int column) const override;
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    bool keyPressed(const juce::KeyPress& key) override;
    void focusGained(FocusChangeType cause) override;
    void paint(juce::Graphics& g) override;

    /** The listeners hear the selection, then the accessibility title follows it. */
    void NotifySelectionChanged(const std::vector<int>& selection) override;
    /** The accessibility title: the row count without a selection, else the last selected row. */
    virtual void UpdateAccessibilityTitle(const std::string& context, bool force);
    /** "OpenRecommendation": the signal, then the first selected row scrolled to the top. */
    void OnOpenRecommendation();

    /** The selection as the base keeps it (in selection order). */
    std::vector<int> GetSelectedRows() const { return mSelection; }

protected:
    /** The given rows that are result rows of a named preset of a named bank, in the given order,
        with their files (empty for a preset hidden in the browser). */
    std::vector<std::pair<int, std::string>> PresetRowPaths(const std::vector<int>& rows) const;
    /** The rows of the list's own listeners that hear likes. */
    std::vector<IListener*> LikeListeners() const;
    /** The colour of row r's icons. */
    juce::Colour IconColour(int row) const;
    /** Whether this product is an effect (its catalog category 9). */
    bool IsEffectProduct() const;

    std::unique_ptr<PresetsResultListController> mController;
    juce::Colour mSeparatorColour;
    bool mUsePlaylists = true;
    bool mTracksCurrentPreset = false;
    ColumnsToDisplay mColumnsToDisplay;
    int mFavoriteX = -1;
    int mFeaturedIconOffset = 40;

    DeclarativeUI::SignalOf<void()> mStartDraggingPreset;
    DeclarativeUI::SignalOf<void(int)> mStartDraggingPresetList;
    DeclarativeUI::SignalOf<void()> mPresetDropped;
    DeclarativeUI::SignalOf<void()> mOpenRecommendation;
    DeclarativeUI::SignalOf<void()> mEscapePressed;
    DeclarativeUI::SignalOf<void()> mCreateNewPlaylist;
    DeclarativeUI::SignalOf<void(const std::string&)> mNbPresetsChanged;

    IMessagePopup* mMessagePopup = nullptr;
    ITextInputPopup* mTextInputPopup = nullptr;

    // Drag state (the base of this library does not collect drags itself).
    bool mDragging = false;
    bool mDragArmed = false;
    std::vector<int> mDraggedRows;
    /** A release that lands in the like zone keeps the selection. */
    bool mLikeRelease = false;
};
} // namespace Quilvane::JuceQuilvaneLib
