#pragma once
// The widget editor: a window built from its own generated GUI file over the
// basic model, which shows a paged catalog of the product's widget templates
// (one tile per category, then per template, each with a live preview) and an
// advanced panel holding one widget's XML and styles beside its preview;
// Return in either text rebuilds the preview.

#include "DeclarativeUI/ISmartComponentListener.h"
#include "DeclarativeUI/SmartComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace rapidxml
{
template <class Ch>
class xml_node;
}

namespace Quilvane::JuceQuilvaneLib
{
class BasicUIBuilder;
class Button;
class CodeBox;
namespace DeclarativeUI
{
class IUIPresetManager;
class SShared;
class UIBuilder;
} // namespace DeclarativeUI
} // namespace Quilvane::JuceQuilvaneLib

namespace Quilvane::JuceQuilvaneLib::Debug
{
class WidgetEditor;
class WidgetEditorWindow;

/** Builds widget previews into one component: with the editor's preset
    manager through a new builder of the product (its constants, styles, look
    and parameters), else over the basic model. */
class WidgetPreviewer
{
public:
    /** The preset manager may be null (no product: the basic model). */
    WidgetPreviewer(DeclarativeUI::IUIPresetManager* presets, DeclarativeUI::SmartComponent& preview);
    ~WidgetPreviewer();

    /** Builds the widget text (an element, maybe followed by more) with the
        styles, centred in the preview component; an empty text changes
        nothing. A text that does not build shows "Preview not available".
        The loop variables in force where the widget stands are substituted
        first: "${name}" references with the macro syntax, plain names without
        (the product's syntax when there is a product). The product's numeric
        constants are written as their values. */
    void BuildPreview(const std::string& text, const std::vector<std::string>& styles,
                      const std::map<std::string, std::string>& loopVariables = {}, bool macroSyntax = true);
    /** Shows a message instead of a preview. */
    void ShowMessage(const std::string& text);
    /** The attributes of the styles of that title, then those of their parents. */
    static std::string ExpandStyle(const std::string& title, const std::vector<std::string>& styles);

    static constexpr const char* kIdleText = "No widget to show";
    static constexpr const char* kFailureText = "Preview not available";

    /** The builder of the last preview; null before the first. */
    DeclarativeUI::UIBuilder* GetPreviewBuilder() const { return mPreviewBuilder.get(); }

private:
    void ClearPreview();
    /** Builds the framed document through a new builder of the product. */
    bool BuildWithProduct(const std::string& document);
    bool BuildWithBasicModel(const std::string& document);

    DeclarativeUI::IUIPresetManager* mPresetManager;
    /** Empty once the preview component is gone (a failed build takes it). */
    juce::Component::SafePointer<DeclarativeUI::SmartComponent> mPreview;
    std::unique_ptr<DeclarativeUI::UIBuilder> mPreviewBuilder;
};

/** A panel of the widget editor: it drives a component of the built GUI. */
class WidgetEditorPanel : public DeclarativeUI::ISmartComponentListener
{
public:
    WidgetEditorPanel(DeclarativeUI::SmartComponent* panelComponent, WidgetEditor& editor);
    ~WidgetEditorPanel() override;

    /** Finds the panel's components; throws CException when one is missing. */
    virtual void InitPanel(DeclarativeUI::SShared& shared);
    virtual void SetPanelVisible(bool visible);
    DeclarativeUI::SmartComponent* GetPanelComponent() const { return mPanelComponent; }

    /** The named component of the widget editor's GUI; throws CException when absent. */
    DeclarativeUI::SmartComponent* FindComponent(const std::string& name) const;
    /** Throws CException when the component is null. */
    static void CheckComponent(const void* component, const std::string& name);

protected:
    DeclarativeUI::SmartComponent* mPanelComponent;
    WidgetEditor& mWidgetEditor;
    DeclarativeUI::SmartComponent* mSidePanel = nullptr;
};

/** One widget's XML and styles, edited as text beside its live preview. */
class WidgetEditorAdvancedPanel : public WidgetEditorPanel, public juce::TextEditor::Listener
{
public:
    WidgetEditorAdvancedPanel(DeclarativeUI::SmartComponent* panelComponent, WidgetEditor& editor);
    ~WidgetEditorAdvancedPanel() override;

    void InitPanel(DeclarativeUI::SShared& shared) override;
    void OnClick(DeclarativeUI::SmartComponent* component) override;
    /** Return in either text: the edited texts are previewed. */
    void textEditorReturnKeyPressed(juce::TextEditor& editor) override;

    /** Shows a catalog template: its text, its styles and its preview. */
    void ShowTemplate(const std::string& text, const std::vector<std::string>& styles);
    /** Shows the element of that title found in a GUI XML file (or in the
        files its "xmlfile" elements include, from the resources folder), with
        the styles it names; false, with the panel cleared, when none is found.
        The constants of the context (the editor's builder, which read the same
        files) bound the loops, and with the loop values they name the styles. */
    bool ShowComponent(const std::string& name, const std::string& guiFile,
                       const DeclarativeUI::SShared* context = nullptr);
    /** Writes the edited element over the one it came from, through a
        temporary file beside it and a rename; a text that does not parse or a
        file that cannot be written is shown above the element and leaves the
        file as it was. False then. */
    bool SaveComponent();
    /** Writes the style editor's text over the current style in the file it
        came from, in the same way; false, with nothing written, for a style
        of no file (a template's). */
    bool SaveStyle();
    const std::string& GetComponentFile() const { return mComponentFile; }
    /** For each style text, the GUI XML file that holds it; empty for a template. */
    const std::vector<std::string>& GetStyleFiles() const { return mStyleFiles; }
    /** The values of the "for" loops around the shown element, by variable. */
    const std::map<std::string, std::string>& GetLoopVariables() const { return mLoopVariables; }
    /** The message of the last save, empty when it went well. */
    const std::string& GetSaveError() const { return mSaveError; }
    /** Empties the texts and the preview. */
    void Clear();
    const std::string& GetComponentText() const { return mComponentText; }
    const std::vector<std::string>& GetStyleTexts() const { return mStyleTexts; }
    std::size_t GetCurrentStyle() const { return mCurrentStyle; }
    DeclarativeUI::SmartComponent* GetPreviewComponent() const { return mWidgetPreviewer; }
    WidgetPreviewer* GetPreviewer() const { return mPreviewer.get(); }

private:
    /** Shows the texts, the style count and the style buttons that apply. */
    void Refresh();
    void Preview();
    /** Appends the styles that the element and its descendants name, each
        followed by its chain of parents, looked up in the documents' style
        sections in order; a style name is read with the constants of names. */
    void CollectStyles(const rapidxml::xml_node<char>* element,
                       const std::vector<std::pair<std::string, const rapidxml::xml_node<char>*>>& styleSections,
                       const DeclarativeUI::SShared& names);
    /** Replaces the element of the text's title in the file; a failure is
        shown in the label. */
    bool SaveElement(const std::string& text, const std::string& file, DeclarativeUI::SmartComponent* label);

    DeclarativeUI::SmartComponent* mWidgetPreviewer = nullptr;
    juce::Component::SafePointer<CodeBox> mComponentEditor;
    DeclarativeUI::SmartComponent* mComponentFileLabel = nullptr;
    Button* mComponentSaveButton = nullptr;
    juce::Component::SafePointer<CodeBox> mStyleEditor;
    DeclarativeUI::SmartComponent* mStyleCountLabel = nullptr;
    Button* mPreviousStyleButton = nullptr;
    Button* mNextStyleButton = nullptr;
    Button* mEraseAllButton = nullptr;
    DeclarativeUI::SmartComponent* mStyleFileLabel = nullptr;
    Button* mStyleSaveButton = nullptr;
    /** The label that shows the last save's failure. */
    DeclarativeUI::SmartComponent* mSaveErrorLabel = nullptr;
    std::string mComponentText;
    /** The GUI XML file that holds the shown element; empty for a template. */
    std::string mComponentFile;
    std::string mSaveError;
    std::vector<std::string> mStyleTexts;
    std::vector<std::string> mStyleFiles;
    std::map<std::string, std::string> mLoopVariables;
    /** Whether the GUI file of the shown element writes constants as "${name}". */
    bool mMacroSyntax = true;
    std::size_t mCurrentStyle = 0;
    std::unique_ptr<WidgetPreviewer> mPreviewer;
};

class WidgetTemplateComponent;

/** A catalog entry: a category (list 0) or a template of category n. */
struct TemplateEntry
{
    unsigned mCategory = 0;
    std::string mName;
    std::string mWidgetText;
    std::vector<std::string> mStyleTexts;
    unsigned mOpensCategory = 0;
    std::unique_ptr<WidgetTemplateComponent> mTile;
};

/** The entries in display order (categories, then each category's
    templates) and the number of entries of each list. */
struct TemplateCatalog
{
    std::vector<TemplateEntry> mEntries;
    std::vector<int> mCounts;
};

/** A template file split into the widget text and the style texts. */
struct TemplateTexts
{
    std::string mWidgetText;
    std::vector<std::string> mStyleTexts;
};
TemplateTexts SplitTemplate(const std::string& content);
/** Reads the catalog of a template folder (one sub-folder per category). */
std::unique_ptr<TemplateCatalog> ReadTemplateCatalog(const std::string& folder);

/** A square tile: the entry's name over its live preview; brighter under the pointer. */
class WidgetTemplateComponent : public DeclarativeUI::SmartComponent, public DeclarativeUI::ISmartComponentListener
{
public:
    WidgetTemplateComponent(TemplateEntry& entry, DeclarativeUI::IUIPresetManager* presets);
    ~WidgetTemplateComponent() override;

    void OnMouseEnter(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event) override;
    void OnMouseExit(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event) override;
    /** Places the title and the preview, shows the name and builds the preview. */
    void ShowEntry(int size);

    TemplateEntry& GetEntry() const { return mEntry; }
    DeclarativeUI::SmartComponent& GetPreview() { return mPreview; }

    static constexpr juce::uint32 kFillColour = 0x553C3A45u;
    static constexpr juce::uint32 kStrokeColour = 0x33CCCCCCu;
    /** The background runs from the fill colour at the top to this one at the bottom. */
    static constexpr juce::uint32 kGradientColour = 0x22FFFFFFu;
    /** The title's font, from the resources' fonts; without it the nearest
        font the product installs, a condensed sans. */
    static constexpr const char* kTitleFont = "BarlowCondensed-Medium.ttf";
    static constexpr const char* kTitleFallbackFont = "DejaVuSansCondensed.ttf";
    /** The font file the title is drawn in. */
    static std::string TitleFontFile();
    const DeclarativeUI::SmartComponent& GetTitle() const { return mTitle; }

private:
    void SetLook(bool hovered);

    TemplateEntry& mEntry;
    DeclarativeUI::SmartComponent mTitle;
    DeclarativeUI::SmartComponent mPreview;
    WidgetPreviewer mPreviewer;
};

/** The paged catalog of templates. */
class WidgetEditorCatalogPanel : public WidgetEditorPanel
{
public:
    WidgetEditorCatalogPanel(DeclarativeUI::SmartComponent* panelComponent, WidgetEditor& editor);
    ~WidgetEditorCatalogPanel() override;

    void InitPanel(DeclarativeUI::SShared& shared) override;
    /** Showing reads the catalog the first time, then lays out the current page. */
    void SetPanelVisible(bool visible) override;
    /** Page buttons, back, and tiles (a category opens, a template goes to the advanced panel). */
    void OnClick(DeclarativeUI::SmartComponent* component) override;

    /** Reads the resources' template folder, makes the tiles, shows the category list. */
    void BuildCatalog();
    /** Shows the tiles of the current page of the current list. */
    void LayoutPage();

    unsigned GetCategory() const { return mCategory; }
    unsigned GetPage() const { return mPage; }
    unsigned GetPageCount() const { return mPageCount; }
    const TemplateCatalog* GetCatalog() const { return mCatalog.get(); }
    /** The tiles shown now, in order. */
    std::vector<WidgetTemplateComponent*> GetVisibleTiles() const;
    Button* GetPreviousButton() const { return mPreviousButton; }
    Button* GetNextButton() const { return mNextButton; }
    Button* GetBackButton() const { return mBackButton; }

private:
    void RemoveTiles();

    unsigned mCategory = 0;
    unsigned mPage = 0;
    unsigned mPageCount = 0;
    unsigned mColumns = 4;
    unsigned mTilesPerPage = 8;
    unsigned mTileMargin = 20;
    unsigned mCategorySize = 0;
    std::unique_ptr<TemplateCatalog> mCatalog;
    juce::Component::SafePointer<DeclarativeUI::SmartComponent> mTilesContainer;
    Button* mPreviousButton = nullptr;
    Button* mNextButton = nullptr;
    Button* mBackButton = nullptr;
};

/** The root of the widget editor's GUI: it switches between its two panels. */
class WidgetEditor : public DeclarativeUI::SmartComponent, public DeclarativeUI::ISmartComponentListener
{
public:
    explicit WidgetEditor(WidgetEditorWindow& window);
    ~WidgetEditor() override;

    /** Finds the buttons and panels, makes the panels and opens on the catalog. */
    void InitAfterAllGUILoaded(DeclarativeUI::SShared& shared) override;
    void OnClick(DeclarativeUI::SmartComponent* component) override;

    WidgetEditorWindow& GetWindow() const { return mWindow; }
    WidgetEditorAdvancedPanel* GetAdvancedPanel() const { return mAdvancedPanel.get(); }
    WidgetEditorCatalogPanel* GetCatalogPanel() const { return mCatalogPanel.get(); }

private:
    DeclarativeUI::SmartComponent* mTemplatesButton = nullptr;
    DeclarativeUI::SmartComponent* mAdvancedEditorButton = nullptr;
    std::unique_ptr<WidgetEditorAdvancedPanel> mAdvancedPanel;
    std::unique_ptr<WidgetEditorCatalogPanel> mCatalogPanel;
    WidgetEditorWindow& mWindow;
};

/** The window "Widget Editor", built from "gui_xml/gui-widget-editor-generated.xml". */
class WidgetEditorWindow : public juce::DocumentWindow
{
public:
    /** The main editor's preset manager (may be null: previews over the basic model). */
    explicit WidgetEditorWindow(DeclarativeUI::IUIPresetManager* presets = nullptr);
    ~WidgetEditorWindow() override;
    DeclarativeUI::IUIPresetManager* GetPresetManager() const { return mPresetManager; }

    /** Whether the GUI was built (the window shows only then). */
    bool IsBuilt() const { return mBuilt; }
    void SetCloseCallback(std::function<void()> callback) { mCloseCallback = std::move(callback); }
    void closeButtonPressed() override;

    WidgetEditor& GetWidgetEditor() { return *mWidgetEditor; }
    BasicUIBuilder& GetBuilder() { return *mUIBuilder; }
    const std::string& GetGuiFilePath() const { return mGuiFilePath; }

private:
    void AttachGUI();

    std::function<void()> mCloseCallback;
    std::string mGuiFilePath;
    DeclarativeUI::IUIPresetManager* mPresetManager;
    std::unique_ptr<WidgetEditor> mWidgetEditor;
    std::unique_ptr<BasicUIBuilder> mUIBuilder;
    bool mBuilt = false;
};
} // namespace Quilvane::JuceQuilvaneLib::Debug
