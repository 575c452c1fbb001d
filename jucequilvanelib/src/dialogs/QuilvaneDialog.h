#pragma once
// The GUI library's dialog: a description line, optional text editors with
// their labels and a row of push buttons, opened in a temporary desktop
// window of its own. A modal opening runs the toolkit's modal loop until a
// button accepts or the window is closed and returns the button's index (-1
// when closed); an asynchronous one blocks the rest of the interface the same
// way but returns at once and hands that index to a callback; a non-modal one
// returns at once and tears its window down on a later turn of the message
// loop once it is hidden. While open, a panel lies over the component that
// owns the dialog, optionally darkening it.

#include "DeclarativeUI/SmartComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
namespace DeclarativeUI
{
class UIBuilder;
} // namespace DeclarativeUI

class QuilvaneDialog;
using DialogCallback = std::function<bool(QuilvaneDialog*)>;
/** The callback that accepts. */
bool AlwaysAccept(QuilvaneDialog* dialog);

/** Posted to a non-modal dialog to tear its window down. */
class CloseNonModalMessage : public juce::Message
{
};

class QuilvaneDialog : public DeclarativeUI::SmartComponent,
                       public juce::ComboBox::Listener,
                       public juce::TextEditor::Listener,
                       public juce::Button::Listener,
                       public juce::ComponentListener,
                       public juce::MessageListener
{
public:
    /** The temporary window the dialog opens in. */
    class TempDialog : public juce::DialogWindow
    {
    public:
        TempDialog(QuilvaneDialog& dialog, juce::Colour background);
        void closeButtonPressed() override;
        void paint(juce::Graphics& g) override;

    private:
        QuilvaneDialog& mDialog;
    };

    /** The layer over the owner while the dialog is open. */
    class Panel : public DeclarativeUI::SmartComponent
    {
    public:
        using SmartComponent::SmartComponent;
        void paint(juce::Graphics& g) override { g.fillAll(mColour); }
        juce::Colour mColour{0x00FFFFFFu};
    };

    QuilvaneDialog(const std::string& name, int width, int height, juce::Component* reference, bool alwaysOnTop);
    ~QuilvaneDialog() override;

    /** "dialog": "window-title" (required), "padding-w", "darkening-parent", "modal". */
    static std::unique_ptr<DeclarativeUI::SmartComponent>
    CreateFromXML(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::UIBuilder& builder);

    virtual void SetDescription(const std::string& text, int height = -1);
    virtual void SetErrorMessage(const std::string& text, bool enableConfirm);
    void buttonClicked(juce::Button* button) override;
    virtual void OnTextEditorEvent(juce::TextEditor& editor);
    void textEditorTextChanged(juce::TextEditor& editor) override { OnTextEditorEvent(editor); }
    void textEditorReturnKeyPressed(juce::TextEditor& editor) override { OnTextEditorEvent(editor); }
    void textEditorEscapeKeyPressed(juce::TextEditor& editor) override { OnTextEditorEvent(editor); }
    void componentVisibilityChanged(juce::Component& component) override;
    void handleMessage(const juce::Message& message) override;
    void comboBoxChanged(juce::ComboBox* /*box*/) override {}

    void AddButton(const juce::String& text, DialogCallback callback);
    void AddTextEditor(const std::string& name, const std::string& label, const std::string& initial, int height,
                       int maxLength, DialogCallback callback, bool skipCheck);
    void CollectValues();
    /** The collected text of an editor; "" (logged) for a name never collected. */
    std::string GetAttributeValue(const std::string& key) const;
    int OpenInTempDialog();
    /** Opens the dialog modally without a loop of its own and returns at once;
        once a button accepts or the window is closed, the window is gone and
        `onClose` gets the button's index (-1 when closed). Nothing is called
        when the dialog is deleted while open. */
    void OpenAsync(std::function<void(int)> onClose);
    void Show();
    void Hide();

    void UpdateAfterChildrenLoading() override;
    void LayoutChildren() override;
    void visibilityChanged() override;

    void SetWindowTitle(const std::string& title) { mWindowTitle = title; }
    void SetModal(bool modal) { mModal = modal; }
    void SetEditorPadding(int padding) { mEditorPadding = padding; }
    bool IsOpen() const { return mWindow != nullptr; }
    TempDialog* GetWindow() const { return mWindow.get(); }
    juce::Label& GetDescriptionLabel() { return mDescription; }
    Panel& GetPanel() { return mPanel; }
    std::size_t GetButtonCount() const { return mButtons.size(); }
    juce::TextButton& GetButton(std::size_t index) { return *mButtons.at(index).first; }
    std::size_t GetTextEditorCount() const { return mTextEditors.size(); }
    juce::TextEditor& GetTextEditor(std::size_t index) { return *mTextEditors.at(index).first; }

protected:
    bool IsCheckSkipped(std::size_t index) const { return mSkipCheck.at(index); }
    int GetEditLength() const { return mEditLength; }

private:
    void CoverOwner();
    void MakeWindow(juce::Colour background);
    /** Shows the window in the modal state, `callback` told when it ends. */
    void OpenModalWindow(juce::ModalComponentManager::Callback* callback);
    void TearDown();
    /** Takes the window off the desktop and destroys it; false when none is open. */
    bool CloseWindow();
    void Emit(const char* signal);

    int mDescriptionMargin = 10;
    int mButtonGap = 20;
    int mEditorPadding = 100;
    int mSpacing = 5;
    int mButtonRowHeight = 32;
    bool mModal = true;
    std::string mWindowTitle;
    std::vector<std::pair<std::unique_ptr<juce::TextButton>, DialogCallback>> mButtons;
    juce::Label mDescription{"DialogDescription", ""};
    int mEditLength = 128;
    std::vector<std::pair<std::unique_ptr<juce::TextEditor>, DialogCallback>> mTextEditors;
    std::vector<bool> mSkipCheck;
    std::vector<std::unique_ptr<juce::Label>> mEditorLabels;
    juce::Component* mReference;
    std::unordered_map<std::string, std::string> mValues;
    std::unique_ptr<TempDialog> mWindow;
    DeclarativeUI::SmartComponent* mOwner = nullptr;
    Panel mPanel;
    bool mAlwaysOnTop;
    DeclarativeUI::SignalOf<void()> mCloseSignal;
};
} // namespace Quilvane::JuceQuilvaneLib
