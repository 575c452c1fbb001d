#pragma once
// The debug window's log-level panel: a category and a level name, applied
// to the process logger when "Update log level" is pressed.

#include "DeclarativeUI/ISmartComponentListener.h"
#include "DeclarativeUI/SmartComponent.h"
#include "debug/ComponentEditors.h"

#include <memory>

namespace Quilvane::JuceQuilvaneLib
{
class Button;
}

namespace Quilvane::JuceQuilvaneLib::Debug
{
class LogLevelEditor : public DeclarativeUI::SmartComponent, public DeclarativeUI::ISmartComponentListener
{
public:
    LogLevelEditor();
    ~LogLevelEditor() override;

    /** The press on "Update log level" sets the category's level (an
        unknown level name gives "error"); nothing while either is empty. */
    void OnMouseDown(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event) override;
    void LayoutChildren() override;
    void resized() override;

    ComponentAttributeEditor& GetCategoryRow() { return *mCategoryEditor; }
    ComponentAttributeEditor& GetLevelRow() { return *mLevelEditor; }
    Button& GetUpdateButton() { return *mUpdateButton; }

private:
    DeclarativeUI::SmartComponent mTitle;
    std::unique_ptr<ComponentAttributeEditor> mCategoryEditor;
    std::unique_ptr<ComponentAttributeEditor> mLevelEditor;
    std::unique_ptr<Button> mUpdateButton;
};
} // namespace Quilvane::JuceQuilvaneLib::Debug
