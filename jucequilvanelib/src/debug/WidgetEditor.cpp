#include "debug/WidgetEditor.h"

#include "DeclarativeUI/SharedComponents.h"
#include "DeclarativeUI/UIBuilder.h"
#include "Utils/AFont.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtilsLoops.h"
#include "debug/BasicUIBuilder.h"
#include "widgets/buttons/Button.h"
#include "widgets/text/CodeBox.h"

#include "CException.h"
#include "CLog.h"
#include "ParsedXmlDocument.h"
#include "Resources.h"
#include "stlutils.h"
#include "xml_tools.h"
#include <XMLUtils.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

namespace Quilvane::JuceQuilvaneLib::Debug
{
namespace ui = DeclarativeUI;

namespace
{
constexpr const char* kTemplatesFolder = "gui_xml/widgetEditorTemplatesGenerated/";
constexpr const char* kEditorGuiFile = "gui_xml/gui-widget-editor-generated.xml";

std::string ResourcesFolder()
{
    std::string folder = Resources::GetInstance()->GetResourcesFolder();
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder;
}

[[noreturn]] void ThrowNotFound(const std::string& name, int line)
{
    throw CException("Component \"" + name + "\" not found.", "jucequilvanelib/src/debug/WidgetEditor", line);
}

/** The value of an attribute in an element's text, cut at its first ':'. */
std::string StyleTitleOf(const std::string& style)
{
    return xml_tools::GetAttributeValueInText(style, "title", true);
}

template <class T>
T* FindAs(const WidgetEditorPanel& panel, const std::string& name)
{
    return dynamic_cast<T*>(panel.FindComponent(name));
}
} // namespace

// ---------------------------------------------------------------- previews

WidgetPreviewer::WidgetPreviewer(ui::IUIPresetManager* presets, ui::SmartComponent& preview)
    : mPresetManager(presets), mPreview(&preview)
{
}

WidgetPreviewer::~WidgetPreviewer()
{
    ClearPreview();
}

void WidgetPreviewer::ClearPreview()
{
    // The built widgets belong to the preview component; they go before their builder.
    if (mPreview != nullptr)
        mPreview->DiscardChildrenAfter(0, 0);
    mPreviewBuilder.reset();
}

void WidgetPreviewer::ShowMessage(const std::string& text)
{
    ClearPreview();
    if (mPreview != nullptr)
        mPreview->SetText(text);
}

std::string WidgetPreviewer::ExpandStyle(const std::string& title, const std::vector<std::string>& styles)
{
    std::string result;
    for (const std::string& style : styles)
    {
        if (StyleTitleOf(style) != title)
            continue;
        std::string copy = style;
        const std::size_t open = copy.find("predefined-style");
        if (open != std::string::npos)
            copy.erase(0, open + std::string("predefined-style").size());
        xml_tools::RemoveAttributeInText(copy, "title");
        if (const std::size_t close = copy.rfind("/>"); close != std::string::npos)
            copy.erase(close);
        else if (const std::size_t end = copy.rfind('>'); end != std::string::npos)
            copy.erase(end);
        result += " " + copy;
        std::string own, parent;
        xml_tools::SplitAtColon(xml_tools::GetAttributeValueInText(style, "title", false), own, parent);
        if (!parent.empty() && parent != title)
            result += ExpandStyle(parent, styles);
    }
    return result;
}

namespace
{
/** The builder's names of the place and size being computed: they keep their
    meaning in the preview. */
const std::set<std::string>& PositionNames()
{
    static const std::set<std::string> names{"PW", "PH", "PXB", "PXE", "PYB", "PYE", "FILL"};
    return names;
}
} // namespace

void WidgetPreviewer::BuildPreview(const std::string& text, const std::vector<std::string>& styles,
                                   const std::map<std::string, std::string>& loopVariables, bool macroSyntax)
{
    if (text.empty() || mPreview == nullptr)
        return;
    ClearPreview();
    mPreview->SetText("");
    // The editor's builder gives the product's numeric constants and syntax.
    ui::UIBuilder* main = mPresetManager != nullptr ? mPresetManager->GetUIBuilder() : nullptr;
    if (main != nullptr)
        macroSyntax = main->GetShared().mSyntaxVersion > 1;
    // Names that are no loop variable (the product's constants) stay as written.
    std::string widget = loopVariables.empty() ? text
                         : macroSyntax         ? stlutils::ExpandMacros(text, loopVariables)
                                               : XMLUtils::ReplaceStringConstants(text, loopVariables);
    for (const std::string& style : styles)
    {
        const std::string title = StyleTitleOf(style);
        const std::string reference = "predefined-style=\"" + title + "\"";
        const std::string expanded = ExpandStyle(title, styles);
        for (std::size_t at = widget.find(reference); at != std::string::npos; at = widget.find(reference, at + 1))
            widget.replace(at, reference.size(), expanded);
    }
    if (main != nullptr)
        widget = xml_tools::ReplaceNumericConstants(widget, main->GetShared().mNumericConstants, PositionNames());
    const std::string w = std::to_string(mPreview->getWidth()), h = std::to_string(mPreview->getHeight());
    std::string document;
    try
    {
        auto parsed = xml_tools::ParseDocument(std::string(widget), false);
        rapidxml::xml_node<>* element = parsed != nullptr ? parsed->FirstNode() : nullptr;
        if (element == nullptr)
            throw CException("No widget element", __FILE__, __LINE__);
        std::string centred;
        xml_tools::PrintNode(centred, element, 0, 0);
        // Centred in the preview area: a size that is no plain number counts as 0.
        const auto size = [element](const char* name) {
            const rapidxml::xml_attribute<>* attribute = element->first_attribute(name);
            return attribute != nullptr ? std::atoi(attribute->value()) : 0;
        };
        const int x = (mPreview->getWidth() - size("w")) / 2, y = (mPreview->getHeight() - size("h")) / 2;
        xml_tools::RemoveAttributeInText(centred, "x");
        xml_tools::RemoveAttributeInText(centred, "y");
        centred.insert(centred.find_first_of(" />"),
                       " x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) + "\"");
        document =
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rootnode>\n<components title=\"GUI\" x=\"0\" y=\"0\" w=\"" +
            w + "\" h=\"" + h + "\">" + centred + "</components>\n</rootnode>\n";
    }
    catch (const std::exception& error)
    {
        ShowMessage(std::string(error.what()).empty() ? kIdleText : error.what());
        return;
    }
    if (!(main != nullptr ? BuildWithProduct(document) : BuildWithBasicModel(document)))
    {
        if (mPreviewBuilder != nullptr)
            CLog::LogParts("gui", CLog::kError, "[WidgetPreviewer] ", mPreviewBuilder->GetBuildError());
        ShowMessage(kFailureText);
    }
    else if (mPreview->getNumChildComponents() > 0)
        // A size given by an expression or a style is known once built.
        mPreview->getChildComponent(0)->setCentrePosition(mPreview->getLocalBounds().getCentre());
    mPreview->repaint();
}

bool WidgetPreviewer::BuildWithProduct(const std::string& document)
{
    // A new builder of the product reads the product's GUI file for its
    // constants, styles and look, and builds the widget in place of that
    // file's components, bound to the instrument's parameters.
    mPreviewBuilder = mPresetManager->CreateUIBuilder(0, mPreview.getComponent());
    if (mPreviewBuilder == nullptr)
        return BuildWithBasicModel(document);
    // The file the editor was built from; else the product's entry file.
    std::string guiFile = mPresetManager->GetUIBuilder()->GetGuiFile();
    if (guiFile.empty() || !std::filesystem::exists(guiFile))
    {
        const std::string product = stlutils::RemoveExtension(stlutils::GetFileName(stlutils::GetModulePath()));
        guiFile = ResourcesFolder() + product + "_gui.xml";
    }
    auto parsed = xml_tools::ParseDocument(std::string(document), false);
    rapidxml::xml_node<>* components = parsed->FirstNode()->first_node("components");
    return mPreviewBuilder->BuildUI(guiFile, "", "", true, components);
}

bool WidgetPreviewer::BuildWithBasicModel(const std::string& document)
{
    // The builder reads files: the document goes through a temporary one.
    const juce::File file = juce::File::createTempFile(".xml");
    if (!file.replaceWithText(juce::String(document)))
        return false;
    mPreviewBuilder = std::make_unique<BasicUIBuilder>(mPreview.getComponent());
    const bool built = mPreviewBuilder->BuildUI(file.getFullPathName().toStdString(), "", "", false, nullptr);
    file.deleteFile();
    return built;
}

// ---------------------------------------------------------------- panel base

WidgetEditorPanel::WidgetEditorPanel(ui::SmartComponent* panelComponent, WidgetEditor& editor)
    : ISmartComponentListener("Widget Editor Catalog Listener"), mPanelComponent(panelComponent), mWidgetEditor(editor)
{
}

// The listener base leaves the panel's buttons.
WidgetEditorPanel::~WidgetEditorPanel() = default;

void WidgetEditorPanel::InitPanel(ui::SShared& /*shared*/)
{
    mSidePanel = FindComponent("side-panel");
}

void WidgetEditorPanel::SetPanelVisible(bool visible)
{
    if (mSidePanel != nullptr)
        mSidePanel->setVisible(false);
    if (mPanelComponent != nullptr)
        mPanelComponent->setVisible(visible);
}

ui::SmartComponent* WidgetEditorPanel::FindComponent(const std::string& name) const
{
    ui::SmartComponent* found = mWidgetEditor.GetWindow().GetBuilder().FindComponent(name);
    if (found == nullptr)
        ThrowNotFound(name, __LINE__);
    return found;
}

void WidgetEditorPanel::CheckComponent(const void* component, const std::string& name)
{
    if (component == nullptr)
        ThrowNotFound(name, __LINE__);
}

/** Listens to a component; the panel's destructor leaves it. */
static void Listen(ui::ISmartComponentListener& listener, ui::SmartComponent* component)
{
    component->AddListener(&listener);
    listener.GetComponents().insert(component);
}

// ---------------------------------------------------------------- advanced panel

WidgetEditorAdvancedPanel::WidgetEditorAdvancedPanel(ui::SmartComponent* panelComponent, WidgetEditor& editor)
    : WidgetEditorPanel(panelComponent, editor)
{
}

WidgetEditorAdvancedPanel::~WidgetEditorAdvancedPanel()
{
    // A failed build may have taken the text boxes already.
    for (CodeBox* box : {mComponentEditor.getComponent(), mStyleEditor.getComponent()})
        if (box != nullptr)
            box->RemoveEditorListener(this);
}

void WidgetEditorAdvancedPanel::InitPanel(ui::SShared& shared)
{
    WidgetEditorPanel::InitPanel(shared);
    mWidgetPreviewer = FindComponent("widget-previewer");
    mComponentEditor = FindAs<CodeBox>(*this, "component-editor");
    mStyleEditor = FindAs<CodeBox>(*this, "style-editor");
    mComponentFileLabel = FindComponent("component-editor-filename");
    mComponentSaveButton = FindAs<Button>(*this, "component-editor-save");
    mStyleCountLabel = FindComponent("style-editor-button-notifications");
    mPreviousStyleButton = FindAs<Button>(*this, "style-editor-previous");
    mNextStyleButton = FindAs<Button>(*this, "style-editor-next");
    mStyleFileLabel = FindComponent("style-editor-filename");
    mStyleSaveButton = FindAs<Button>(*this, "style-editor-save");
    mEraseAllButton = FindAs<Button>(*this, "erase-all-button");
    CheckComponent(mComponentEditor, "component-editor");
    CheckComponent(mComponentSaveButton, "component-editor-save");
    CheckComponent(mStyleEditor, "style-editor");
    CheckComponent(mPreviousStyleButton, "style-editor-previous");
    CheckComponent(mNextStyleButton, "style-editor-next");
    CheckComponent(mStyleSaveButton, "style-editor-save");
    CheckComponent(mEraseAllButton, "erase-all-button");
    mPreviewer = std::make_unique<WidgetPreviewer>(mWidgetEditor.GetWindow().GetPresetManager(), *mWidgetPreviewer);
    mWidgetPreviewer->SetTextColour(juce::Colour(0xFFD3D3D3u));
    // A preview may be bound to the instrument's parameters: it is looked at,
    // never played.
    mWidgetPreviewer->setInterceptsMouseClicks(false, false);
    mComponentEditor->AddEditorListener(this);
    mStyleEditor->AddEditorListener(this);
    for (Button* button :
         {mComponentSaveButton, mPreviousStyleButton, mNextStyleButton, mStyleSaveButton, mEraseAllButton})
        Listen(*this, button);
    Clear();
}

void WidgetEditorAdvancedPanel::Clear()
{
    mComponentText.clear();
    mComponentFile.clear();
    mSaveError.clear();
    mSaveErrorLabel = nullptr;
    mStyleTexts.clear();
    mStyleFiles.clear();
    mLoopVariables.clear();
    mCurrentStyle = 0;
    Refresh();
    if (mPreviewer != nullptr)
        mPreviewer->ShowMessage(WidgetPreviewer::kIdleText);
}

void WidgetEditorAdvancedPanel::Refresh()
{
    if (mComponentEditor == nullptr)
        return;
    mComponentEditor->SetHighlightedText(mComponentText);
    mStyleEditor->SetHighlightedText(mCurrentStyle < mStyleTexts.size() ? mStyleTexts[mCurrentStyle] : "");
    mStyleCountLabel->SetText(
        mStyleTexts.empty() ? "" : std::to_string(mCurrentStyle + 1) + " / " + std::to_string(mStyleTexts.size()));
    const bool styleFile = mCurrentStyle < mStyleFiles.size();
    const std::string styleFileText = styleFile ? mStyleFiles[mCurrentStyle] : "";
    const bool failed = !mSaveError.empty();
    mComponentFileLabel->SetText(failed && mSaveErrorLabel == mComponentFileLabel ? mSaveError : mComponentFile);
    mStyleFileLabel->SetText(failed && mSaveErrorLabel == mStyleFileLabel ? mSaveError : styleFileText);
    mComponentSaveButton->setVisible(!mComponentFile.empty());
    mStyleSaveButton->setVisible(styleFile);
    mPreviousStyleButton->setVisible(mCurrentStyle > 0);
    mNextStyleButton->setVisible(mCurrentStyle + 1 < mStyleTexts.size());
}

void WidgetEditorAdvancedPanel::Preview()
{
    if (mPreviewer != nullptr)
        mPreviewer->BuildPreview(mComponentText, mStyleTexts, mLoopVariables, mMacroSyntax);
}

namespace
{
/** The first element of that title in the element's tree, depth first,
    also inside "for" loops: there the titles are read with each set of the
    loop's values in turn, and the values of the set that names the element
    are added to the variables (those of inner loops first). A loop whose
    values cannot be read is passed over. */
rapidxml::xml_node<>* FindTitledInLoops(rapidxml::xml_node<>* element, const std::string& title, ui::SShared& shared,
                                        std::map<std::string, std::string>& variables)
{
    for (rapidxml::xml_node<>* child = element->first_node(); child != nullptr; child = child->next_sibling())
    {
        if (child->type() != rapidxml::node_element)
            continue;
        if (std::string_view(child->name(), child->name_size()) == "for")
        {
            try
            {
                std::vector<XMLUtils::ForVariable> loop = XMLUtils::ReadForValues(child, shared);
                while (XMLUtils::StepForVariables(loop, shared, false))
                    if (rapidxml::xml_node<>* found = FindTitledInLoops(child, title, shared, variables))
                    {
                        for (XMLUtils::ForVariable& variable : loop)
                        {
                            variables.emplace(variable.mName, variable.mCurrent);
                            XMLUtils::EndForVariable(variable, shared);
                        }
                        return found;
                    }
            }
            catch (const std::exception& error)
            {
                CLog::LogParts("gui", CLog::kWarning, "[WidgetEditor] a loop is passed over: ", error.what());
            }
            continue;
        }
        if (const rapidxml::xml_attribute<>* attribute = child->first_attribute("title"))
        {
            std::string expanded;
            try
            {
                expanded = shared.Substitute(attribute->value());
            }
            catch (const std::exception&)
            {
                expanded = attribute->value();
            }
            if (expanded == title)
                return child;
        }
        if (rapidxml::xml_node<>* found = FindTitledInLoops(child, title, shared, variables))
            return found;
    }
    return nullptr;
}

} // namespace

namespace
{
/** The style of that name in a style section: its title up to a first ':'. */
const rapidxml::xml_node<>* FindStyle(const rapidxml::xml_node<>* section, const std::string& name)
{
    for (const rapidxml::xml_node<>* style = section->first_node("predefined-style"); style != nullptr;
         style = style->next_sibling("predefined-style"))
        if (const rapidxml::xml_attribute<>* title = style->first_attribute("title"))
        {
            const std::string_view value = title->value();
            if (value.substr(0, value.find(':')) == name)
                return style;
        }
    return nullptr;
}
} // namespace

void WidgetEditorAdvancedPanel::CollectStyles(
    const rapidxml::xml_node<>* element,
    const std::vector<std::pair<std::string, const rapidxml::xml_node<>*>>& styleSections, const ui::SShared& names)
{
    if (const rapidxml::xml_attribute<>* reference = element->first_attribute("predefined-style"))
    {
        // The style, then its parents: a title "own:parent" names the next one.
        std::string name;
        try
        {
            name = names.Substitute(reference->value());
        }
        catch (const std::exception&)
        {
            name = reference->value();
        }
        std::set<std::string> seen;
        while (!name.empty() && seen.insert(name).second)
        {
            const rapidxml::xml_node<>* found = nullptr;
            const std::string* file = nullptr;
            for (const auto& [path, section] : styleSections)
                if ((found = FindStyle(section, name)) != nullptr)
                {
                    file = &path;
                    break;
                }
            // A style that no file holds is left to the builder, which reports it.
            if (found == nullptr)
                break;
            std::string text;
            xml_tools::PrintNode(text, found, 0, 0);
            mStyleTexts.push_back(text);
            mStyleFiles.push_back(*file);
            std::string own, parent;
            xml_tools::SplitAtColon(found->first_attribute("title")->value(), own, parent);
            name = parent;
        }
    }
    for (const rapidxml::xml_node<>* child = element->first_node(); child != nullptr; child = child->next_sibling())
        if (child->type() == rapidxml::node_element)
            CollectStyles(child, styleSections, names);
}

bool WidgetEditorAdvancedPanel::ShowComponent(const std::string& name, const std::string& guiFile,
                                              const ui::SShared* context)
{
    Clear();
    // The file and those its "xmlfile" elements include, all kept parsed: the
    // element may take its styles from any of them.
    std::vector<std::pair<std::string, std::unique_ptr<ParsedXmlDocument>>> documents;
    std::vector<std::string> files{guiFile};
    for (std::size_t i = 0; i < files.size() && i < 16; ++i)
    {
        std::unique_ptr<ParsedXmlDocument> document;
        try
        {
            std::string text = stlutils::ReadFile(files[i]);
            if (text.empty())
                continue;
            document = xml_tools::ParseDocument(std::move(text), false);
        }
        catch (const std::exception& error)
        {
            CLog::LogParts("gui", CLog::kError, "[WidgetEditor] ", files[i], ": ", error.what());
            continue;
        }
        rapidxml::xml_node<>* root = document != nullptr ? document->FirstNode() : nullptr;
        if (root == nullptr)
            continue;
        for (rapidxml::xml_node<>* include = root->first_node("xmlfile"); include != nullptr;
             include = include->next_sibling("xmlfile"))
            if (const rapidxml::xml_attribute<>* file = include->first_attribute("filename"))
                files.push_back(ResourcesFolder() + file->value());
        documents.emplace_back(files[i], std::move(document));
    }
    std::vector<std::pair<std::string, const rapidxml::xml_node<>*>> styleSections;
    for (const auto& [path, document] : documents)
        for (const rapidxml::xml_node<>* section = document->FirstNode()->first_node("predefined-styles");
             section != nullptr; section = section->next_sibling("predefined-styles"))
            styleSections.emplace_back(path, section);
    // The entry file's syntax tells how loop variables are written in all of them.
    ui::SShared loopShared;
    if (context != nullptr)
    {
        loopShared.mStringConstants = context->mStringConstants;
        loopShared.mNumericConstants = context->mNumericConstants;
        loopShared.mColourConstants = context->mColourConstants;
    }
    if (!documents.empty())
        if (const rapidxml::xml_attribute<>* syntax =
                documents.front().second->FirstNode()->first_attribute("syntax_version"))
            loopShared.mSyntaxVersion = std::atoi(syntax->value());
    loopShared.mMacroSyntax = loopShared.mSyntaxVersion > 1;
    mMacroSyntax = loopShared.mMacroSyntax;
    for (const auto& [path, document] : documents)
    {
        rapidxml::xml_node<>* components = document->FirstNode()->first_node("components");
        rapidxml::xml_node<>* element =
            components != nullptr ? FindTitledInLoops(components, name, loopShared, mLoopVariables) : nullptr;
        if (element == nullptr)
            continue;
        xml_tools::PrintNode(mComponentText, element, 0, 0);
        mComponentFile = path;
        // Where the element stands, its loop values are constants too.
        for (const auto& [variable, value] : mLoopVariables)
            loopShared.mStringConstants.insert_or_assign(variable, value);
        CollectStyles(element, styleSections, loopShared);
        Refresh();
        Preview();
        return true;
    }
    Refresh();
    return false;
}

bool WidgetEditorAdvancedPanel::SaveComponent()
{
    const std::string text = mComponentEditor != nullptr ? mComponentEditor->GetEditorText().toStdString() : "";
    if (!SaveElement(text, mComponentFile, mComponentFileLabel))
        return false;
    mComponentText = text;
    Refresh();
    return true;
}

bool WidgetEditorAdvancedPanel::SaveStyle()
{
    const std::string text = mStyleEditor != nullptr ? mStyleEditor->GetEditorText().toStdString() : "";
    const std::string file = mCurrentStyle < mStyleFiles.size() ? mStyleFiles[mCurrentStyle] : "";
    if (!SaveElement(text, file, mStyleFileLabel))
        return false;
    mStyleTexts[mCurrentStyle] = text;
    Refresh();
    return true;
}

bool WidgetEditorAdvancedPanel::SaveElement(const std::string& text, const std::string& file, ui::SmartComponent* label)
{
    namespace fs = std::filesystem;
    mSaveError.clear();
    mSaveErrorLabel = nullptr;
    const auto fail = [this, label](const std::string& message) {
        mSaveError = "Not saved: " + message;
        mSaveErrorLabel = label;
        CLog::LogParts("gui", CLog::kError, "[WidgetEditor] ", mSaveError);
        // The edited text stays in its editor, to be mended.
        if (label != nullptr)
            label->SetText(mSaveError);
        return false;
    };
    if (file.empty())
        return fail("the element comes from no GUI file");
    std::unique_ptr<ParsedXmlDocument> edited;
    try
    {
        edited = xml_tools::ParseDocument(std::string(text), false);
    }
    catch (const std::exception& error)
    {
        return fail(error.what());
    }
    if (edited == nullptr || edited->FirstNode() == nullptr)
        return fail("no element to save");
    std::size_t begin = std::string::npos, end = std::string::npos;
    xml_tools::FindNodeTextRange(stlutils::ReadFile(file), edited->FirstNode(), 0, begin, end);
    if (begin == std::string::npos || end == std::string::npos)
        return fail("the element is not in " + file);
    // The file is only ever replaced whole: a failure leaves it as it was.
    const std::string temporary = file + ".tmp";
    std::error_code code;
    if (!fs::copy_file(file, temporary, fs::copy_options::overwrite_existing, code))
        return fail("cannot write " + temporary + (code ? " (" + code.message() + ")" : ""));
    if (!xml_tools::ReplaceNodeInFile(temporary, edited->FirstNode()))
    {
        fs::remove(temporary, code);
        return fail("cannot write " + temporary);
    }
    fs::rename(temporary, file, code);
    if (code)
    {
        fs::remove(temporary, code);
        return fail("cannot replace " + file);
    }
    return true;
}

void WidgetEditorAdvancedPanel::ShowTemplate(const std::string& text, const std::vector<std::string>& styles)
{
    Clear();
    mComponentText = text;
    mStyleTexts = styles;
    mCurrentStyle = 0;
    Refresh();
    Preview();
}

void WidgetEditorAdvancedPanel::textEditorReturnKeyPressed(juce::TextEditor& editor)
{
    if (mComponentEditor == nullptr || mStyleEditor == nullptr)
        return;
    if (&editor == &mComponentEditor->GetEditor())
        mComponentText = editor.getText().toStdString();
    else if (&editor == &mStyleEditor->GetEditor() && mCurrentStyle < mStyleTexts.size())
        mStyleTexts[mCurrentStyle] = editor.getText().toStdString();
    else
        return;
    Preview();
}

void WidgetEditorAdvancedPanel::OnClick(ui::SmartComponent* component)
{
    if (component == mPreviousStyleButton && mCurrentStyle > 0)
        --mCurrentStyle;
    else if (component == mNextStyleButton && mCurrentStyle + 1 < mStyleTexts.size())
        ++mCurrentStyle;
    else if (component == mEraseAllButton)
    {
        Clear();
        return;
    }
    else if (component == mComponentSaveButton)
    {
        SaveComponent();
        return;
    }
    else if (component == mStyleSaveButton)
    {
        SaveStyle();
        return;
    }
    else
        return;
    Refresh();
}

// ---------------------------------------------------------------- catalog

TemplateTexts SplitTemplate(const std::string& content)
{
    TemplateTexts texts;
    std::size_t separator = content.size() < 2 ? std::string::npos : content.find(">,");
    if (separator == std::string::npos)
    {
        texts.mWidgetText = content;
        return texts;
    }
    texts.mWidgetText = content.substr(0, separator + 1);
    while (separator != std::string::npos)
    {
        const std::size_t start = content.find('<', separator + 2);
        if (start == std::string::npos)
            break;
        separator = content.find(">,", start);
        texts.mStyleTexts.push_back(separator == std::string::npos ? content.substr(start)
                                                                   : content.substr(start, separator + 1 - start));
    }
    return texts;
}

std::unique_ptr<TemplateCatalog> ReadTemplateCatalog(const std::string& folder)
{
    namespace fs = std::filesystem;
    auto catalog = std::make_unique<TemplateCatalog>();
    catalog->mCounts.push_back(0);
    // Resources without templates: an empty catalog.
    if (!fs::is_directory(folder))
        return catalog;
    std::set<std::string> categories;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        if (entry.is_directory())
            categories.insert(entry.path().filename().string());
    for (const std::string& category : categories)
    {
        const unsigned number = static_cast<unsigned>(catalog->mCounts.size());
        catalog->mCounts.push_back(0);
        std::set<std::string> names;
        for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(folder) / category))
            if (entry.is_regular_file() && entry.path().extension() == ".xml")
                names.insert(entry.path().filename().string());
        for (const std::string& name : names)
        {
            TemplateTexts texts = SplitTemplate(stlutils::ReadFile((fs::path(folder) / category / name).string()));
            if (texts.mWidgetText.empty())
                continue;
            const auto insertAt = [&catalog](std::size_t position, TemplateEntry entry) {
                catalog->mEntries.insert(catalog->mEntries.begin() + static_cast<std::ptrdiff_t>(position),
                                         std::move(entry));
            };
            if (catalog->mCounts[number] == 0)
            {
                TemplateEntry heading{0, category, texts.mWidgetText, texts.mStyleTexts, number, nullptr};
                insertAt(static_cast<std::size_t>(catalog->mCounts[0]), std::move(heading));
                ++catalog->mCounts[0];
            }
            std::size_t end = 0;
            for (unsigned list = 0; list <= number; ++list)
                end += static_cast<std::size_t>(catalog->mCounts[list]);
            insertAt(end, TemplateEntry{number, name.substr(0, name.size() - 4), std::move(texts.mWidgetText),
                                        std::move(texts.mStyleTexts), number, nullptr});
            ++catalog->mCounts[number];
        }
    }
    return catalog;
}

std::string WidgetTemplateComponent::TitleFontFile()
{
    std::string path;
    return Resources::GetInstance()->FindFile(std::string("fonts/") + kTitleFont, path, false, true)
               ? kTitleFont
               : kTitleFallbackFont;
}

WidgetTemplateComponent::WidgetTemplateComponent(TemplateEntry& entry, ui::IUIPresetManager* presets)
    : SmartComponent("Widget Template Component"), ISmartComponentListener("Widget Template Component Listener"),
      mEntry(entry), mTitle("Widget Template Title Component"), mPreview("Widget Template Preview Component"),
      mPreviewer(presets, mPreview)
{
    AddListener(this);
    GetComponents().insert(this);
    GetBorder().SetThickness(1.5f);
    GetBackground().SetGradientEnabled(true);
    SetBorderVisible(true);
    SetCornerRadius(2.0f);
    SetLook(false);
    for (ui::SmartComponent* child : {&mTitle, &mPreview})
    {
        addAndMakeVisible(*child);
        AddChildEntry(child);
    }
    mPreview.setInterceptsMouseClicks(false, false);
    mTitle.setInterceptsMouseClicks(false, false);
    mTitle.SetTextColour(juce::Colour(0xFFAAAAAAu));
    mTitle.GetTextPart().SetStoredFont(AFont::GetInstance()->LoadTypeface(TitleFontFile()));
    mTitle.GetTextPart().SetFontSize(16.0f);
    mTitle.GetTextPart().SetTextCase(TextDrawable::TextCase::Upper);
}

WidgetTemplateComponent::~WidgetTemplateComponent()
{
    RemoveListener(this);
    ForgetChildEntry(&mTitle);
    ForgetChildEntry(&mPreview);
}

void WidgetTemplateComponent::SetLook(bool hovered)
{
    const auto look = [hovered](juce::uint32 colour) {
        return hovered ? juce::Colour(colour).brighter(0.4f) : juce::Colour(colour);
    };
    GetBackground().SetColour(look(kFillColour));
    Gradient gradient;
    gradient.mStops = {Gradient::Stop{1.0f, look(kGradientColour)}};
    GetBackground().SetGradient(gradient);
    GetBorder().SetColour(look(kStrokeColour));
    repaint();
}

void WidgetTemplateComponent::OnMouseEnter(ui::SmartComponent* /*component*/, const juce::MouseEvent& /*event*/)
{
    SetLook(true);
}

void WidgetTemplateComponent::OnMouseExit(ui::SmartComponent* /*component*/, const juce::MouseEvent& /*event*/)
{
    SetLook(false);
}

void WidgetTemplateComponent::ShowEntry(int size)
{
    setBounds(0, 0, size, size);
    mPreview.setBounds(0, 0, getWidth(), getHeight());
    mTitle.setBounds(getWidth() / 2 - 60, 0, 120, 30);
    mPreviewer.BuildPreview(mEntry.mWidgetText, mEntry.mStyleTexts);
    mTitle.SetText(mEntry.mName);
    repaint();
}

WidgetEditorCatalogPanel::WidgetEditorCatalogPanel(ui::SmartComponent* panelComponent, WidgetEditor& editor)
    : WidgetEditorPanel(panelComponent, editor)
{
}

WidgetEditorCatalogPanel::~WidgetEditorCatalogPanel()
{
    RemoveTiles();
}

void WidgetEditorCatalogPanel::RemoveTiles()
{
    if (mCatalog == nullptr || mTilesContainer == nullptr)
        return;
    for (TemplateEntry& entry : mCatalog->mEntries)
        if (entry.mTile != nullptr)
        {
            mTilesContainer->ForgetChildEntry(entry.mTile.get());
            mTilesContainer->removeChildComponent(entry.mTile.get());
        }
}

void WidgetEditorCatalogPanel::InitPanel(ui::SShared& shared)
{
    WidgetEditorPanel::InitPanel(shared);
    mPreviousButton = FindAs<Button>(*this, "catalog-templates-previous-button");
    mNextButton = FindAs<Button>(*this, "catalog-templates-next-button");
    mBackButton = FindAs<Button>(*this, "catalog-templates-back-button");
    CheckComponent(mPreviousButton, "catalog-templates-previous-button");
    CheckComponent(mNextButton, "catalog-templates-next-button");
    CheckComponent(mBackButton, "catalog-templates-back-button");
    for (Button* button : {mPreviousButton, mNextButton, mBackButton})
        Listen(*this, button);
}

void WidgetEditorCatalogPanel::SetPanelVisible(bool visible)
{
    WidgetEditorPanel::SetPanelVisible(visible);
    if (!visible)
        return;
    if (mTilesContainer != nullptr)
        LayoutPage();
    else
        BuildCatalog();
}

void WidgetEditorCatalogPanel::BuildCatalog()
{
    RemoveTiles();
    mCatalog = ReadTemplateCatalog(ResourcesFolder() + kTemplatesFolder);
    mTilesContainer = dynamic_cast<ui::SmartComponent*>(mPanelComponent->FindChild("catalog-templates", true));
    CheckComponent(mTilesContainer, "catalog-templates");
    for (TemplateEntry& entry : mCatalog->mEntries)
    {
        entry.mTile = std::make_unique<WidgetTemplateComponent>(entry, mWidgetEditor.GetWindow().GetPresetManager());
        Listen(*this, entry.mTile.get());
    }
    mCategory = 0;
    mPage = 0;
    LayoutPage();
}

void WidgetEditorCatalogPanel::LayoutPage()
{
    if (mCatalog == nullptr || mTilesContainer == nullptr)
        return;
    const auto& counts = mCatalog->mCounts;
    mCategorySize = mCategory < counts.size() ? static_cast<unsigned>(counts[mCategory]) : 0;
    mPageCount = (mCategorySize + mTilesPerPage - 1) / mTilesPerPage;
    const unsigned across = std::min(mCategorySize, mColumns);
    const int size =
        across == 0 ? 0 : mTilesContainer->getWidth() / static_cast<int>(across) - static_cast<int>(mTileMargin);
    std::size_t first = 0;
    for (unsigned list = 0; list < mCategory && list < counts.size(); ++list)
        first += static_cast<std::size_t>(counts[list]);
    const std::size_t listEnd = first + mCategorySize;
    first += static_cast<std::size_t>(mTilesPerPage) * mPage;
    const std::size_t end = mPage + 1 == mPageCount ? listEnd : first + mTilesPerPage;
    for (std::size_t i = 0; i < mCatalog->mEntries.size(); ++i)
    {
        WidgetTemplateComponent* tile = mCatalog->mEntries[i].mTile.get();
        if (tile == nullptr)
            continue;
        tile->setVisible(false);
        mTilesContainer->ForgetChildEntry(tile);
        if (i < first || i >= end)
            continue;
        tile->ShowEntry(size);
        mTilesContainer->addAndMakeVisible(*tile);
        mTilesContainer->AddChildEntry(tile);
    }
    mPreviousButton->setVisible(mPage != 0);
    mNextButton->setVisible(mPage + 1 != mPageCount);
    mBackButton->setVisible(mCategory != 0);
    mTilesContainer->UpdateAfterChildrenLoading();
}

std::vector<WidgetTemplateComponent*> WidgetEditorCatalogPanel::GetVisibleTiles() const
{
    std::vector<WidgetTemplateComponent*> tiles;
    if (mCatalog != nullptr)
        for (const TemplateEntry& entry : mCatalog->mEntries)
            if (entry.mTile != nullptr && entry.mTile->isVisible() && entry.mTile->getParentComponent() != nullptr)
                tiles.push_back(entry.mTile.get());
    return tiles;
}

void WidgetEditorCatalogPanel::OnClick(ui::SmartComponent* component)
{
    if (component == mPreviousButton)
    {
        if (mPage > 0)
            --mPage;
    }
    else if (component == mNextButton)
    {
        if (mPage + 1 < mPageCount)
            ++mPage;
    }
    else if (component == mBackButton)
    {
        mCategory = 0;
        mPage = 0;
        mPageCount = 1;
    }
    else if (auto* tile = dynamic_cast<WidgetTemplateComponent*>(component))
    {
        const TemplateEntry& entry = tile->GetEntry();
        if (mCategory != 0)
        {
            if (WidgetEditorAdvancedPanel* advanced = mWidgetEditor.GetAdvancedPanel())
            {
                advanced->SetPanelVisible(true);
                SetPanelVisible(false);
                advanced->ShowTemplate(entry.mWidgetText, entry.mStyleTexts);
            }
            return;
        }
        mCategory = entry.mOpensCategory;
        mPage = 0;
    }
    else
        return;
    LayoutPage();
}

// ---------------------------------------------------------------- editor and window

WidgetEditor::WidgetEditor(WidgetEditorWindow& window)
    : SmartComponent("Widget Editor Panel"), ISmartComponentListener("Widget Editor Panel Listener"), mWindow(window)
{
}

WidgetEditor::~WidgetEditor()
{
    mCatalogPanel.reset();
    mAdvancedPanel.reset();
}

void WidgetEditor::InitAfterAllGUILoaded(ui::SShared& shared)
{
    const auto find = [&shared](const char* name) -> ui::SmartComponent* {
        const auto found = shared.mComponents.find(name);
        return found != shared.mComponents.end() ? found->second : nullptr;
    };
    mTemplatesButton = find("open-templates-panel-button");
    mAdvancedEditorButton = find("open-advanced-editor-panel-button");
    ui::SmartComponent* advanced = find("advanced-editor-panel");
    ui::SmartComponent* catalog = find("catalog-panel");
    WidgetEditorPanel::CheckComponent(mTemplatesButton, "open-templates-panel-button");
    WidgetEditorPanel::CheckComponent(mAdvancedEditorButton, "open-advanced-editor-panel-button");
    WidgetEditorPanel::CheckComponent(advanced, "advanced-editor-panel");
    WidgetEditorPanel::CheckComponent(catalog, "catalog-panel");
    mAdvancedPanel = std::make_unique<WidgetEditorAdvancedPanel>(advanced, *this);
    mAdvancedPanel->InitPanel(shared);
    mCatalogPanel = std::make_unique<WidgetEditorCatalogPanel>(catalog, *this);
    mCatalogPanel->InitPanel(shared);
    Listen(*this, mTemplatesButton);
    Listen(*this, mAdvancedEditorButton);
    mCatalogPanel->SetPanelVisible(true);
    mAdvancedPanel->SetPanelVisible(false);
}

void WidgetEditor::OnClick(ui::SmartComponent* component)
{
    if (mCatalogPanel == nullptr || mAdvancedPanel == nullptr)
        return;
    if (component == mTemplatesButton)
    {
        mCatalogPanel->SetPanelVisible(true);
        mAdvancedPanel->SetPanelVisible(false);
    }
    else if (component == mAdvancedEditorButton)
    {
        mAdvancedPanel->SetPanelVisible(true);
        mCatalogPanel->SetPanelVisible(false);
    }
}

WidgetEditorWindow::WidgetEditorWindow(ui::IUIPresetManager* presets)
    : juce::DocumentWindow("Widget Editor", juce::Colour::fromString("FF1b1b20"), juce::DocumentWindow::allButtons,
                           true),
      mPresetManager(presets)
{
    setAlwaysOnTop(false);
    mGuiFilePath = ResourcesFolder() + kEditorGuiFile;
    if (!std::ifstream(mGuiFilePath).is_open())
        CLog::LogParts("gui", CLog::kError, "Gui example file not found on resources");
    mWidgetEditor = std::make_unique<WidgetEditor>(*this);
    mUIBuilder = std::make_unique<BasicUIBuilder>(mWidgetEditor.get());
    mBuilt = mUIBuilder->BuildUI(mGuiFilePath, "", "", false, nullptr);
    if (mBuilt)
        AttachGUI();
    else
        CLog::LogParts("gui", CLog::kError, "Build ui failed for file ", mGuiFilePath, ": ",
                       mUIBuilder->GetBuildError());
}

WidgetEditorWindow::~WidgetEditorWindow()
{
    clearContentComponent();
    mWidgetEditor.reset();
    mUIBuilder.reset();
}

void WidgetEditorWindow::AttachGUI()
{
    setVisible(true);
    setContentNonOwned(mWidgetEditor.get(), true);
    mWidgetEditor->setBounds(0, 0, getWidth(), getHeight());
    centreWithSize(getWidth(), getHeight());
}

void WidgetEditorWindow::closeButtonPressed()
{
    const std::function<void()> callback = mCloseCallback;
    if (callback)
        callback();
}
} // namespace Quilvane::JuceQuilvaneLib::Debug
