#pragma once
// The parameter-name field of the Utilities page: a text field that offers, in
// a pop-up list under it, the parameter names of the instrument holding the
// first preset to process, narrowed to those containing what was typed. The
// names are offered only once "Check" found one instrument for all presets.

#include "sounddesign/SoundDesignerTypes.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib::SoundDesignManager
{
class SoundDesignerModeController;

/** The suggestions under the field: white on black rows, the chosen one black on white. */
class TypeaheadPopupMenu : public juce::Component, public juce::ListBoxModel
{
public:
    explicit TypeaheadPopupMenu(const std::string& notice);
    void paint(juce::Graphics& g) override;
    void resized() override;
    int getNumRows() override;
    void paintListBoxItem(int row, juce::Graphics& g, int width, int height, bool selected) override;
    void listBoxItemClicked(int row, const juce::MouseEvent& event) override;
    void returnKeyPressed(int row) override;

    std::function<void(const std::string&)> mChoose;
    juce::ListBox mListBox;
    std::vector<std::string> mRows;
    std::string mNotice;
};

class TypeaheadEditor : public juce::Component,
                        public juce::TextEditor::Listener,
                        public juce::KeyListener,
                        public juce::Timer,
                        public ObserverSoundDesigner
{
public:
    static constexpr const char* kDefaultNotice = "Press Check ! The instrument must be the same for all presets";
    static constexpr int kMaxVisibleRows = 15;

    explicit TypeaheadEditor(SoundDesignerModeController* controller);
    ~TypeaheadEditor() override;

    void mouseDown(const juce::MouseEvent& event) override;
    void focusLost(FocusChangeType cause) override;
    void resized() override;
    void textEditorTextChanged(juce::TextEditor& editor) override;
    bool keyPressed(const juce::KeyPress& key, juce::Component* origin) override;
    using juce::Component::keyPressed;
    void timerCallback() override;
    void OnTaskFinished(const std::int32_t& tab) override;
    void OnSelectionChanged() override {}

    /** Filters the names by the typed text and shows, moves or closes the pop-up. */
    void ShowMenu();
    /** Destroys the pop-up, stops the timer and stops listening to every mouse press. */
    void ClosePopup();

    juce::TextEditor& GetTextField() { return mTextField; }
    TypeaheadPopupMenu* GetPopup() const { return mPopup.get(); }
    const std::vector<std::string>& GetSuggestions() const { return mSuggestions; }
    const std::vector<std::string>& GetParameterNames() const { return mParameterNames; }
    void SetPartSelector(std::int32_t part) { mPartSelector = part; }

private:
    void Choose(const std::string& text);
    bool IsInsidePopup(const juce::Component* component) const;

    std::vector<std::string> mSuggestions;
    std::unique_ptr<TypeaheadPopupMenu> mPopup;
    std::vector<std::string> mParameterNames;
    juce::TextEditor mTextField;
    SoundDesignerModeController* mController;
    std::string mNotice = kDefaultNotice;
    std::int32_t mPartSelector = 1;
};
} // namespace Quilvane::JuceQuilvaneLib::SoundDesignManager
