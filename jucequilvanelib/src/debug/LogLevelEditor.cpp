#include "debug/LogLevelEditor.h"

#include "debug/DebugWindow.h"
#include "widgets/buttons/Button.h"

#include "CLog.h"

namespace Quilvane::JuceQuilvaneLib::Debug
{
namespace ui = DeclarativeUI;

LogLevelEditor::LogLevelEditor()
    : SmartComponent("Log Level Editor"), ISmartComponentListener("Log Level Editor"),
      mTitle("Log Level Editor_inTitle")
{
    mCategoryEditor = std::make_unique<ComponentAttributeEditor>("Category");
    mLevelEditor = std::make_unique<ComponentAttributeEditor>("Level");
    mUpdateButton = DebugController::CreateButton(*this, this, "UpdateButton", "Update log level");
    addAndMakeVisible(*mLevelEditor);
    addAndMakeVisible(*mCategoryEditor);
    SetupTitleLabel(mTitle, *this, "Log Level Updater");
}

LogLevelEditor::~LogLevelEditor()
{
    mUpdateButton->RemoveListener(this);
}

void LogLevelEditor::resized()
{
    SmartComponent::resized();
    LayoutChildren();
}

void LogLevelEditor::LayoutChildren()
{
    const int w = getWidth();
    mTitle.setBounds(25, 0, w, 50);
    mCategoryEditor->setBounds(50, 50, w, 40);
    mLevelEditor->setBounds(50, 90, w, 40);
    mUpdateButton->setBounds(150, 130, 250, 40);
}

void LogLevelEditor::OnMouseDown(ui::SmartComponent* component, const juce::MouseEvent& /*event*/)
{
    if (component != mUpdateButton.get())
        return;
    const std::string category = mCategoryEditor->GetTextEditor().getText().toStdString();
    const std::string level = mLevelEditor->GetTextEditor().getText().toStdString();
    if (category.empty() || level.empty())
        return;
    CLog::GetInstance()->SetCategoryLevel(category, CLog::LevelFromName(level));
}
} // namespace Quilvane::JuceQuilvaneLib::Debug
