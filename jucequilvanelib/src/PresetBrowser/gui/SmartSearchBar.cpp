#include "PresetBrowser/gui/SmartSearchBar.h"

#include "PresetBrowser/gui/SmartSearchBarCharacters.h"

#include "DeclarativeUI/UIBuilderUtils.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"

#include <limits>

namespace Quilvane::JuceQuilvaneLib
{
SmartSearchBar::SmartSearchBar(const std::string& name, const STextBoxAttribute& attributes) : TextBox(name, attributes)
{
    using namespace DeclarativeUI;
    mSearchChanged = std::make_unique<SignalOf<void()>>();
    mSearchChangedString = std::make_unique<SignalOf<void(const std::string&)>>();
    mIsEmpty = std::make_unique<SignalOf<void(int)>>();
    RegisterSignal("SearchChanged", e_void_void, mSearchChanged.get());
    RegisterSignal("SearchChangedString", e_void_string, mSearchChangedString.get());
    RegisterSignal("IsEmpty", e_void_int, mIsEmpty.get());
    // A search is plain text: the data type of the box does not apply.
    mDataType = String;
    AddEditorKeyListener(this);
    // Whatever the box's own data type or maximum length said, a search takes names only.
    SetInputRestriction(kNameMaxLength, kNameCharacters);
}

SmartSearchBar::~SmartSearchBar()
{
    stopTimer(kRefreshTimer);
    stopTimer(kValidationTimer);
    RemoveEditorKeyListener(this);
}

std::unique_ptr<DeclarativeUI::SmartComponent> SmartSearchBar::CreateFromXML(const rapidxml::xml_node<>* element,
                                                                             const std::string& name,
                                                                             DeclarativeUI::SShared& shared)
{
    STextBoxAttribute attributes = GetTextBoxAttribute(element, shared);
    attributes.mEditable = true;
    auto bar = std::make_unique<SmartSearchBar>(name, attributes);
    bar->ReadRefreshDelay(element, shared);
    return bar;
}

void SmartSearchBar::ReadRefreshDelay(const rapidxml::xml_node<>* element, DeclarativeUI::SShared& shared)
{
    const rapidxml::xml_node<>* style =
        DeclarativeUI::UIBuilderUtils::GetStyleNode(shared, element->first_attribute("predefined-style"));
    mRefreshDelay = XMLUtils::GetIntAttributeMax("refresh-delay", element, style, shared, kDefaultRefreshDelay,
                                                 std::numeric_limits<int>::max());
}

bool SmartSearchBar::RegisterSlotImpl(const std::string& name)
{
    using namespace DeclarativeUI;
    if (name != "ClearSearchBar")
        return TextBox::RegisterSlotImpl(name);
    RegisterSlot(name, e_void_void, SlotFunction<void()>([this] { ClearSearchBar(); }));
    return true;
}

void SmartSearchBar::ClearSearchBar()
{
    SetTextBoxText("");
    EmitIsEmpty(true);
    RestartTimer(kRefreshTimer, mRefreshDelay);
}

void SmartSearchBar::EmitIsEmpty(bool empty)
{
    (*mIsEmpty)(empty ? 1 : 0);
}

void SmartSearchBar::RestartTimer(int timerId, int interval)
{
    // The toolkit's timers run at 1 ms at the least.
    stopTimer(timerId);
    startTimer(timerId, std::max(1, interval));
}

void SmartSearchBar::EncodeText()
{
    RestartTimer(kRefreshTimer, mRefreshDelay);
    EmitIsEmpty(ADrawable::GetText().empty());
}

bool SmartSearchBar::keyPressed(const juce::KeyPress& key, juce::Component* /*origin*/)
{
    const bool handled = HandleKeyPress(key);
    mOfferedKey = handled ? std::nullopt : std::optional<juce::KeyPress>(key);
    return handled;
}

bool SmartSearchBar::keyPressed(const juce::KeyPress& key)
{
    // The editor passes Return and Escape on to its parent, this bar, which has seen them.
    const bool offered = mOfferedKey.has_value() && *mOfferedKey == key && IsEditorFocused();
    mOfferedKey.reset();
    return offered ? false : HandleKeyPress(key);
}

bool SmartSearchBar::HandleKeyPress(const juce::KeyPress& key)
{
    return TextBox::keyPressed(key);
}

void SmartSearchBar::timerCallback(int timerId)
{
    if (timerId == kRefreshTimer)
    {
        stopTimer(kRefreshTimer);
        OnSearchRefreshed();
        (*mSearchChanged)();
        (*mSearchChangedString)(ADrawable::GetText());
    }
    else if (timerId == kValidationTimer)
    {
        stopTimer(kValidationTimer);
        OnSearchValidated();
    }
}

void SmartSearchBar::LayoutChildren()
{
    TextBox::LayoutChildren();
}

void SmartSearchBar::textEditorReturnKeyPressed(juce::TextEditor& editor)
{
    RestartTimer(kValidationTimer, mRefreshDelay + kValidationExtraDelay);
    TextBox::textEditorReturnKeyPressed(editor);
}
} // namespace Quilvane::JuceQuilvaneLib
