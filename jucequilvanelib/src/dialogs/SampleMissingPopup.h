#pragma once
// The missing-sample popup ("sample-missing-popup", one per GUI): one row per
// sample that its samples managers report missing, each with the sample's
// path and a "Locate" (or "Reimport") button that opens a file chooser, and
// an Ok button that closes it. It opens itself when a manager reports a
// sample to locate and closes when the last one is resolved. It grows with
// its rows up to its parent's height; rows beyond that scroll between its top
// and bottom parts, so the Ok button always stays in view.
//
// "Reimport" copies the chosen file next to the missing path; that folder
// must lie inside the manager's samples folder, else nothing is written and
// the user is told why.

#include "Preset/ISamplesManager.h"
#include "widgets/frame/ATopLevelComponent.h"
#include "widgets/layout/QuilvaneViewport.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
namespace DeclarativeUI
{
class UIBuilder;
} // namespace DeclarativeUI
class Button;
class TextBox;

class SampleMissingPopup : public ATopLevelComponent, public ISamplesManager::IListener, public juce::MessageListener
{
public:
    /** How the rows' controls look (from the popup's attributes). */
    struct Appearance
    {
        juce::Colour mTextColour{0};
        juce::Colour mBackgroundColour{0};
        juce::Colour mHoverColour{0};
        juce::Font mTextBoxFont;
        juce::Font mButtonFont;
    };
    /** Asks the user for a file (title, start, filter patterns joined with
        ";"); nothing when cancelled. */
    using FileChooserFunction =
        std::function<std::optional<juce::File>(const std::string&, const juce::File&, const std::string&)>;

    SampleMissingPopup(const std::string& name, const Appearance& appearance, bool copyNoRelocate);
    ~SampleMissingPopup() override;

    /** "sample-missing-popup": its "title" must be "SampleMissingPopup"
        (CException otherwise); reads "sample-bg-color", "sample-font",
        "sample-textbox-fontsize", "sample-button-fontsize",
        "sample-text-color", "sample-button-hover" (style fallback) and
        "copy-no-relocate"; the builder keeps the popup. */
    static std::unique_ptr<DeclarativeUI::SmartComponent>
    Create(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::UIBuilder& builder);

    /** Finds "SampleMissingPopup Top", "SampleMissingPopup Bottom" and
        "SampleMissingPopup Ok Button" (CException when missing), takes the
        size ratios and lays the popup out. */
    void UpdateAfterChildrenLoading() override;
    /** The top-level layout, then the height for the rows (at most the
        parent's), the top and bottom parts and the rows' scrolled area
        between them, scaled with the popup's width. */
    void LayoutChildren() override;
    /** A size given from outside (the parent's layout puts the popup back
        at its GUI-file size) is laid out again for the rows. */
    void resized() override;
    void OnClick(DeclarativeUI::SmartComponent* component) override;

    /** Attaches a manager (once) with a copy of its sample ids. */
    void AddSamplesManager(ISamplesManager* manager);
    /** Detaches a manager and removes the rows of its ids. */
    void RemoveSamplesManager(ISamplesManager* manager);

    void OnSampleStatusChanged(std::int32_t id, std::int32_t status, const std::string& path) override;
    void OnSamplesManagerRemoved(ISamplesManager* manager) override;
    void OnSamplesManagerReplaced(ISamplesManager* oldManager, ISamplesManager* newManager) override;
    void handleMessage(const juce::Message& message) override;

    /** Asks for the file of sample `id` missing at `path` and hands the new
        path to the managers of every row that had that path. */
    void LocateSample(std::int32_t id, const std::string& path);
    /** Replaces the native file chooser (tests). */
    void SetFileChooser(FileChooserFunction chooser) { mChooseFile = std::move(chooser); }

    std::size_t GetRowCount() const { return mRows.size(); }
    std::int32_t GetRowId(std::size_t row) const { return mRows[row].first; }
    const std::string& GetRowPath(std::size_t row) const { return mRows[row].second; }
    Button& GetRowButton(std::size_t row) const { return *mRowButtons[row]; }
    TextBox& GetRowTextBox(std::size_t row) const { return *mRowTextBoxes[row]; }
    Button* GetOkButton() const { return mOkButton; }
    /** The scrolled area that holds the rows. */
    juce::Viewport& GetRowsView() { return mRowsView; }
    bool IsCopyNoRelocate() const { return mCopyNoRelocate; }

private:
    struct LocateMessage;
    struct Manager
    {
        ISamplesManager* mManager;
        std::vector<std::int32_t> mIds;
    };

    void AddOrUpdateRow(std::int32_t id, const std::string& path);
    void RemoveRow(std::int32_t id);
    /** The height for `rows` rows: the top and bottom parts and the rows,
        at most the parent's height (never less than the two parts). */
    int RequiredHeight(std::size_t rows) const;
    /** Sets the height for the current rows, which lays them out. */
    void FitHeightToRows();
    /** The first attached manager that lists the id; null when none does. */
    ISamplesManager* FindManager(std::int32_t id) const;
    /** The path that "Reimport" gives the chosen file; nothing when the
        missing sample's folder is outside the samples folder. */
    std::optional<std::string> Reimport(const ISamplesManager& manager, const std::string& missingPath,
                                        const juce::File& chosen);
    /** Tells the user (log line, and the GUI's message popup when it has one). */
    void ReportRefusal(const std::string& text);

    bool mCopyNoRelocate;
    Appearance mAppearance;
    /** The rows' controls lie in the holder, shown through the view (the
        holder outlives the view, the view the controls). */
    juce::Component mRowsHolder;
    QuilvaneViewport mRowsView;
    std::vector<std::pair<std::int32_t, std::string>> mRows;
    std::vector<std::unique_ptr<Button>> mRowButtons;
    std::vector<std::unique_ptr<TextBox>> mRowTextBoxes;
    std::vector<Manager> mManagers;
    float mTopRatio = 0.0f;
    float mBottomRatio = 0.0f;
    float mRowRatio = 0.0f;
    float mTextBoxFontRatio = 1.0f;
    float mButtonFontRatio = 1.0f;
    juce::Component* mTop = nullptr;
    juce::Component* mBottom = nullptr;
    Button* mOkButton = nullptr;
    bool mLayoutInProgress = false;
    bool mNotified = false;
    FileChooserFunction mChooseFile;
};
} // namespace Quilvane::JuceQuilvaneLib
