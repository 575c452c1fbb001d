#include "debug/ComponentEditors.h"

#include "DeclarativeUI/IViewControlled.h"
#include "Utils/AColour.h"

#include "ArithmeticExpression.h"
#include "CException.h"

#include <cmath>
#include <iomanip>
#include <sstream>

namespace Quilvane::JuceQuilvaneLib::Debug
{
namespace ui = DeclarativeUI;

namespace
{
constexpr int kRowX = 50;
constexpr int kFirstRowY = 50;
constexpr int kRowHeight = 40;
constexpr int kMinRowWidth = 350;

juce::Colour PanelTextColour()
{
    return AColour::GetInstance()->GetColour("popupmenu-text");
}

/** A left-justified label in the panels' text colour. */
void SetupLabel(ui::SmartComponent& label)
{
    label.GetTextPart().SetJustification(juce::Justification::left);
    label.SetTextColour(PanelTextColour());
}

/** The limits a component moves in: its parent's size, or the monitor's
    without a parent. */
juce::Point<int> MoveLimits(const juce::Component& component)
{
    if (const juce::Component* parent = component.getParentComponent())
        return {parent->getWidth(), parent->getHeight()};
    const juce::Rectangle<int> monitor = component.getParentMonitorArea();
    return {monitor.getWidth(), monitor.getHeight()};
}

/** Keeps a position inside [0, limit - size] (0 when the size exceeds it). */
int ClampInside(int position, int size, int limit)
{
    if (position > limit - size)
        position = limit - size;
    return position < 0 ? 0 : position;
}
} // namespace

void SetupTitleLabel(ui::SmartComponent& title, juce::Component& parent, const std::string& text)
{
    SetupLabel(title);
    title.GetTextPart().SetFontSize(16.0f);
    title.SetText(text);
    title.setVisible(true);
    parent.addAndMakeVisible(title);
}

// ---------------------------------------------------------------- row

ComponentAttributeEditor::ComponentAttributeEditor(const std::string& name)
    : SmartComponent(name), mLabel(name + "_label"), mErrorLabel(name + "_error")
{
    SetupLabel(mLabel);
    mLabel.setBounds(0, 0, 100, 40);
    mLabel.SetText(name);
    addAndMakeVisible(mLabel);
    mTextEditor.setBounds(100, 10, 250, 20);
    addAndMakeVisible(mTextEditor);
    mErrorLabel.GetTextPart().SetJustification(juce::Justification::left);
    mErrorLabel.GetTextPart().SetFontSize(10.0f);
    mErrorLabel.SetTextColour(juce::Colour(0xFFFF5050));
    mErrorLabel.setBounds(100, 30, 250, 10);
    mErrorLabel.setInterceptsMouseClicks(false, false);
    addChildComponent(mErrorLabel);
}

ComponentAttributeEditor::~ComponentAttributeEditor() = default;

void ComponentAttributeEditor::SetError(const std::string& message)
{
    mError = message;
    // The evaluator's message spans lines (expression and caret): the first one shows.
    mErrorLabel.SetText(message.substr(0, message.find('\n')));
    mErrorLabel.setVisible(!message.empty());
    mErrorLabel.GetTooltip().SetText(message);
}

// ---------------------------------------------------------------- panel base

DebugComponentEditor::DebugComponentEditor(const std::string& name)
    : ISmartComponentListener(name), SmartComponent(name)
{
}

DebugComponentEditor::~DebugComponentEditor()
{
    if (mWatchedComponent != nullptr)
        mWatchedComponent->RemoveListener(this);
    mWatchedComponent = nullptr;
    while (!mRows.empty())
        mRows.pop_back();
}

ComponentAttributeEditor& DebugComponentEditor::AddRow(const std::string& name)
{
    mRows.push_back(std::make_unique<ComponentAttributeEditor>(name));
    return *mRows.back();
}

ComponentAttributeEditor* DebugComponentEditor::FindRow(const std::string& name) const
{
    for (const auto& row : mRows)
        if (row->GetName() == name)
            return row.get();
    return nullptr;
}

void DebugComponentEditor::SetRowText(const std::string& name, const std::string& text)
{
    if (ComponentAttributeEditor* row = FindRow(name))
        row->GetTextEditor().setText(juce::String(text), true);
}

std::string DebugComponentEditor::GetRowText(const std::string& name) const
{
    const ComponentAttributeEditor* row = FindRow(name);
    return row != nullptr ? row->GetTextEditor().getText().toStdString() : std::string();
}

int DebugComponentEditor::GetRowInt(const std::string& name) const
{
    const std::string text = GetRowText(name);
    if (text.empty())
        return 0;
    static const std::map<std::string, double> kNoConstants;
    ArithmeticExpression::View view{text, 0};
    return static_cast<int>(std::trunc(ArithmeticExpression::Evaluate(view, kNoConstants)));
}

void DebugComponentEditor::Watch(ui::SmartComponent* component)
{
    if (mWatchedComponent != nullptr && mWatchedComponent != component)
    {
        mWatchedComponent->RemoveListener(this);
        GetComponents().erase(mWatchedComponent);
    }
    mWatchedComponent = component;
    if (component != nullptr)
    {
        component->AddListener(this);
        GetComponents().insert(component);
    }
    UpdateFromComponent();
}

void DebugComponentEditor::OnComponentDeleted(ui::SmartComponent* component)
{
    ISmartComponentListener::OnComponentDeleted(component);
    if (component == mWatchedComponent)
        mWatchedComponent = nullptr;
}

void DebugComponentEditor::resized()
{
    SmartComponent::resized();
    LayoutChildren();
}

void DebugComponentEditor::LayoutTitleAndRows(ui::SmartComponent& title)
{
    title.setBounds(25, 0, getWidth(), 50);
    int y = kFirstRowY;
    for (const auto& row : mRows)
    {
        row->setBounds(kRowX, y, std::max(row->getWidth(), kMinRowWidth), kRowHeight);
        y += kRowHeight;
    }
}

// ---------------------------------------------------------------- mover

SmartComponentMover::SmartComponentMover(const std::string& name) : DebugComponentEditor(name), mTitle(name + "_title")
{
    for (const char* row : {kTitleRow, "x", "y", "w", "h"})
    {
        ComponentAttributeEditor& added = AddRow(row);
        addAndMakeVisible(added);
        added.GetTextEditor().addListener(this);
    }
    SetupTitleLabel(mTitle, *this, "Component Mover");
}

SmartComponentMover::~SmartComponentMover()
{
    for (const auto& row : mRows)
        row->GetTextEditor().removeListener(this);
}

void SmartComponentMover::UpdateFromComponent()
{
    if (mWatchedComponent == nullptr)
    {
        for (const char* row : {kTitleRow, "x", "y", "w", "h"})
            SetRowText(row, "");
        return;
    }
    const juce::Rectangle<int> bounds = mWatchedComponent->getBounds();
    SetRowText(kTitleRow, mWatchedComponent->GetName());
    SetRowText("x", std::to_string(bounds.getX()));
    SetRowText("y", std::to_string(bounds.getY()));
    SetRowText("w", std::to_string(bounds.getWidth()));
    SetRowText("h", std::to_string(bounds.getHeight()));
}

void SmartComponentMover::OnMouseDown(ui::SmartComponent* /*component*/, const juce::MouseEvent& event)
{
    if (mWatchedComponent != nullptr)
    {
        const bool shift = event.mods.isShiftDown();
        setWantsKeyboardFocus(shift);
        grabKeyboardFocus();
        if (shift)
            mDragOrigin = mWatchedComponent->getPosition();
    }
    UpdateFromComponent();
}

void SmartComponentMover::OnMouseDrag(ui::SmartComponent* component, const juce::MouseEvent& event)
{
    if (!event.mods.isShiftDown() || component == nullptr)
        return;
    auto* parent = dynamic_cast<ui::SmartComponent*>(component->getParentComponent());
    if (parent == nullptr)
    {
        UpdateFromComponent();
        return;
    }
    // Both positions are in the component's coordinates of this event: their
    // difference is the pointer's movement since the press.
    const juce::Point<float> moved = event.position - event.mouseDownPosition;
    const int x = ClampInside(mDragOrigin.x + static_cast<int>(std::nearbyint(moved.x)), component->getWidth(),
                              parent->getWidth());
    const int y = ClampInside(mDragOrigin.y + static_cast<int>(std::nearbyint(moved.y)), component->getHeight(),
                              parent->getHeight());
    PlaceInParent(*component, {x, y, component->getWidth(), component->getHeight()});
    UpdateFromComponent();
}

bool SmartComponentMover::keyPressed(const juce::KeyPress& key)
{
    if (mWatchedComponent == nullptr)
        return false;
    const int code = key.getKeyCode();
    const bool up = code == juce::KeyPress::upKey, down = code == juce::KeyPress::downKey;
    const bool left = code == juce::KeyPress::leftKey, right = code == juce::KeyPress::rightKey;
    if (!up && !down && !left && !right)
        return false;
    ui::SmartComponent& component = *mWatchedComponent;
    const juce::Point<int> limits = MoveLimits(component);
    int x = component.getX(), y = component.getY();
    const int w = component.getWidth(), h = component.getHeight();
    if (up || down)
        y = ClampInside(y + (up ? -1 : 1), h, limits.y);
    else
        x = ClampInside(x + (left ? -1 : 1), w, limits.x);
    PlaceInParent(component, {x, y, w, h});
    return true;
}

void SmartComponentMover::PlaceInParent(juce::Component& component, juce::Rectangle<int> bounds)
{
    component.setBounds(bounds);
    if (auto* parent = dynamic_cast<ui::SmartComponent*>(component.getParentComponent()))
        parent->StoreChildPlacement(&component);
}

void SmartComponentMover::textEditorReturnKeyPressed(juce::TextEditor& editor)
{
    if (mWatchedComponent == nullptr)
        return;
    bool ours = false;
    for (const auto& row : mRows)
        ours = ours || &row->GetTextEditor() == &editor;
    if (!ours)
        return;
    // Every row is read before anything moves: one unreadable text keeps the
    // bounds as they are and is shown in its own row.
    int values[4] = {0, 0, 0, 0};
    const char* const names[4] = {"x", "y", "w", "h"};
    bool readable = true;
    for (int i = 0; i < 4; ++i)
    {
        ComponentAttributeEditor* row = FindRow(names[i]);
        try
        {
            values[i] = GetRowInt(names[i]);
            if (row != nullptr)
                row->SetError("");
        }
        catch (const std::exception& error)
        {
            readable = false;
            if (row != nullptr)
                row->SetError(error.what());
        }
    }
    if (readable)
        mWatchedComponent->setBounds(values[0], values[1], values[2], values[3]);
}

void SmartComponentMover::LayoutChildren()
{
    LayoutTitleAndRows(mTitle);
}

// ---------------------------------------------------------------- parameter editor

SmartComponentParamEditor::SmartComponentParamEditor(const std::string& name)
    : DebugComponentEditor(name), mTitle(name + "_title")
{
    AddRow(kParamRow);
    AddRow(kValueRow);
    AddRow(kDisplayNameRow).GetTextEditor().addListener(this);
    SetupTitleLabel(mTitle, *this, "Param Editor");
}

SmartComponentParamEditor::~SmartComponentParamEditor()
{
    if (ComponentAttributeEditor* row = FindRow(kDisplayNameRow))
        row->GetTextEditor().removeListener(this);
}

void SmartComponentParamEditor::UpdateFromComponent()
{
    std::string name, value, display;
    auto* control = dynamic_cast<ui::IViewControlled*>(mWatchedComponent);
    if (control != nullptr && control->GetParamCount() > 0)
    {
        const std::size_t index = static_cast<std::size_t>(std::max(control->GetCurrentEntry(), 0));
        if (const ui::IParameterController* controller = control->GetParamController(index))
        {
            name = controller->GetName();
            const auto known = mDisplayNames.find(name);
            display = known != mDisplayNames.end() ? known->second : control->GetTitleText();
            std::ostringstream text;
            text << std::fixed << std::setprecision(4) << controller->GetNormalizedValue();
            value = text.str();
            mCurrentParamName = name;
        }
    }
    SetRowText(kParamRow, name);
    SetRowText(kValueRow, value);
    SetRowText(kDisplayNameRow, display);
}

void SmartComponentParamEditor::LayoutChildren()
{
    LayoutTitleAndRows(mTitle);
    for (const auto& row : mRows)
        addAndMakeVisible(*row);
}

void SmartComponentParamEditor::StoreDisplayName(juce::TextEditor& editor)
{
    const ComponentAttributeEditor* row = FindRow(kDisplayNameRow);
    if (row == nullptr || &row->GetTextEditor() != &editor || mWatchedComponent == nullptr || mCurrentParamName.empty())
        return;
    mDisplayNames.emplace(mCurrentParamName, editor.getText().toStdString());
}

void SmartComponentParamEditor::textEditorReturnKeyPressed(juce::TextEditor& editor)
{
    StoreDisplayName(editor);
}

void SmartComponentParamEditor::textEditorFocusLost(juce::TextEditor& editor)
{
    StoreDisplayName(editor);
}
} // namespace Quilvane::JuceQuilvaneLib::Debug
