// The Utilities page: its grid of controls and the jobs they start.

#include "sounddesign/TabUtils.h"

#include "NumberText.h"
#include "sounddesign/SDLookAndFeel.h"
#include "sounddesign/SoundDesignerModeController.h"

#include "InstrumentCatalog/InstrumentCatalog.h"
#include "Preset/PresetData.h"
#include "PresetBrowser/PresetBrowserController.h"

#include "stlutils.h"

#include <boost/filesystem/path.hpp>

#include <set>
#include <stdexcept>
#include <utility>

namespace Quilvane::JuceQuilvaneLib::SoundDesignManager
{
namespace
{
const juce::Colour kGreen(0xff008000);
const juce::Colour kOrange(0xffffa500);
const juce::Colour kGrey(0xff47464d);
const juce::Colour kWhite(0xffffffff);
constexpr const char* kValueCharacters = "0123456789.";
constexpr int kValueLength = 10;

void StyleButton(juce::TextButton& button, juce::Colour background, SDLookAndFeel& lookAndFeel)
{
    button.setColour(juce::TextButton::buttonColourId, background);
    button.setColour(juce::TextButton::textColourOffId, kWhite);
    button.setLookAndFeel(&lookAndFeel);
}

/** The operators that compare, with the comparison code each passes to the filter. */
const std::pair<const char*, std::uint32_t> kComparisons[] = {{"==", 0}, {">=", 2}, {"<=", 1},
                                                              {">", 4},  {"<", 3},  {"!=", 5}};
} // namespace

TabUtils::TabUtils(SoundDesignerModeController* controller)
    : mController(controller), mParameterField(controller), mBackground(juce::Colour::fromString("FF27272d"))
{
    mController->AddObserver(this);

    mAffixLabel.setText("Add/Remove affix", juce::dontSendNotification);
    mPositionList.addItem("Prefix", 1);
    mPositionList.addItem("Suffix", 2);
    mPositionList.setSelectedId(1, juce::sendNotificationAsync);
    mPositionList.setJustificationType(juce::Justification::centred);
    mActionList.addItem("Add", 1);
    mActionList.addItem("Remove", 2);
    mActionList.setSelectedId(1, juce::sendNotificationAsync);
    mActionList.setJustificationType(juce::Justification::centred);
    mAffixButton.setButtonText("OK");
    for (juce::Component* c : std::initializer_list<juce::Component*>{&mAffixLabel, &mAffixField, &mPositionList,
                                                                      &mActionList, &mAffixButton})
        addAndMakeVisible(c);
    mAffixButton.addListener(this);

    mFormatLabel.setText("Format Name", juce::dontSendNotification);
    mCaseButton.setButtonText("AAA -> Aaa");
    addAndMakeVisible(mFormatLabel);
    addAndMakeVisible(mCaseButton);
    mCaseButton.addListener(this);

    mParameterLabel.setText("Get/Set Parameter", juce::dontSendNotification);
    mOperatorList.addSectionHeading("Get");
    std::int32_t id = 1;
    for (const char* op : {"==", ">=", "<=", ">", "<", "!="})
        mOperatorList.addItem(op, id++);
    mOperatorList.addSeparator();
    mOperatorList.addSectionHeading("Set");
    mOperatorList.addItem("=", 7);
    mOperatorList.addItem("New", 8);
    mOperatorList.setSelectedId(1, juce::sendNotificationAsync);
    mOperatorList.setJustificationType(juce::Justification::centred);
    mOperatorList.addListener(this);
    mGetSetButton.setButtonText("GET");
    mValueField.setInputFilter(new juce::TextEditor::LengthAndCharacterRestriction(kValueLength, kValueCharacters),
                               true);
    mParameterField.SetPartSelector(0);
    for (juce::Component* c : std::initializer_list<juce::Component*>{&mParameterLabel, &mParameterField,
                                                                      &mOperatorList, &mValueField, &mGetSetButton})
        addAndMakeVisible(c);
    mGetSetButton.addListener(this);
    mCheckButton.setButtonText("Check");
    addAndMakeVisible(mCheckButton);
    mCheckButton.addListener(this);
    mResetListButton.setButtonText("Reset RL");
    addAndMakeVisible(mResetListButton);
    mResetListButton.addListener(this);

    mInstrumentLabel.setText("Set Instrument ID", juce::dontSendNotification);
    mInstrumentList.setTextWhenNothingSelected("Instrument");
    for (std::uint32_t row = 0; row < InstrumentCatalog::kRowCount; ++row)
        if (const std::string name = InstrumentCatalog::GetName(row); !name.empty())
            mInstrumentList.addItem(juce::String::fromUTF8(name.c_str()), static_cast<int>(row) + 1);
    // No row is named at id 1 (row 0): nothing is selected and the list shows "Instrument".
    mInstrumentList.setSelectedId(1, juce::sendNotificationAsync);
    mInstrumentList.setJustificationType(juce::Justification::centred);
    mInstrumentButton.setButtonText("SET");
    addAndMakeVisible(mInstrumentLabel);
    addAndMakeVisible(mInstrumentList);
    addAndMakeVisible(mInstrumentButton);
    mInstrumentButton.addListener(this);

    mResetMacrosLabel.setText("Reset Macros", juce::dontSendNotification);
    addAndMakeVisible(mResetMacrosLabel);
    for (int index = 0; index < 5; ++index)
        AddMacroButton(mResetMacroButtons[static_cast<std::size_t>(index)], index);
    mRenameMacrosLabel.setText("Rename Macros", juce::dontSendNotification);
    addAndMakeVisible(mRenameMacrosLabel);
    for (int index = 0; index < 5; ++index)
        AddMacroButton(mRenameMacroButtons[static_cast<std::size_t>(index)], index);
    AddMacroButton(mReformatButton, 0);
    mReformatButton.setButtonText("Reformat All");

    for (juce::TextButton* button : {&mAffixButton, &mCaseButton, &mGetSetButton, &mInstrumentButton})
        StyleButton(*button, kGreen, mLookAndFeel);
    StyleButton(mResetListButton, kOrange, mLookAndFeel);
    StyleButton(mCheckButton, kGrey, mLookAndFeel);

    mDesignersLabel.setText("Designers", juce::dontSendNotification);
    FillDesignerList();
    addAndMakeVisible(mDesignersLabel);
    addAndMakeVisible(mDesignerList);
    mDesignerList.addListener(this);
}

TabUtils::~TabUtils()
{
    for (juce::TextButton* button : {&mAffixButton, &mCaseButton, &mGetSetButton, &mInstrumentButton, &mResetListButton,
                                     &mCheckButton, &mReformatButton})
        button->setLookAndFeel(nullptr);
    for (auto* buttons : {&mResetMacroButtons, &mRenameMacroButtons})
        for (juce::TextButton& button : *buttons)
            button.setLookAndFeel(nullptr);
}

void TabUtils::FillDesignerList()
{
    mDesignerList.addItem("ALL", 1);
    mDesignerList.addSeparator();
    std::set<std::string> designers;
    // The listing's own status is not the window's first one: the status bar does not show it.
    const auto [message, kind] = mController->GetStatus();
    BottomInfoBar* bar = mController->GetInfoBar();
    mController->SetInfoBar(nullptr);
    try
    {
        for (const PresetDataId& id : mController->CollectProductPresets())
            designers.insert(id.soundDesigner);
    }
    catch (const std::exception& error)
    {
        // Without a browser there is no preset to list: "ALL" stays alone.
        mController->SetInfoBar(bar);
        mController->SetStatus(error.what(), StatusKind::Error);
        return;
    }
    mController->SetInfoBar(bar);
    mController->SetStatusWithoutDisplay(message, kind);
    int next = 2;
    for (const std::string& designer : designers)
        mDesignerList.addItem(juce::String::fromUTF8(designer.c_str()), next++);
}

void TabUtils::AddMacroButton(juce::TextButton& button, int index)
{
    button.setButtonText(index == 0 ? juce::String("All") : juce::String(index));
    addAndMakeVisible(button);
    button.addListener(this);
    StyleButton(button, kGreen, mLookAndFeel);
}

void TabUtils::paint(juce::Graphics& g)
{
    g.fillAll(mBackground);
    g.setColour(kWhite);
    // The rule parts the name edits from the instrument's row, in the middle of the gap above
    // that row: an eighth of the height down it would run along the top of the row's controls.
    const float y = static_cast<float>(getHeight()) * 0.125f - static_cast<float>(getHeight() / 32) / 2.0f;
    g.drawLine(0.0f, y, static_cast<float>(getWidth()), y, static_cast<float>(mRuleThickness));
}

void TabUtils::resized()
{
    const int width = getWidth();
    const int c = width / 5;
    const int f = width / 10;
    const int q = width / 4;
    const int t = width / 20;
    const int e = (3 * f) / 2;
    const int d = getHeight() / 32;
    juce::Rectangle<int> area = getLocalBounds();
    const auto row = [&area](int height) { return area.removeFromTop(height); };
    const auto gap = [&area, d] { area.removeFromTop(d); };
    /** The control takes `w` from the left of what is left of the row. */
    const auto take = [](juce::Rectangle<int>& line, juce::Component& component, int w) {
        component.setBounds(line.removeFromLeft(w));
    };
    const auto at = [](juce::Rectangle<int> line, juce::Component& component, int x, int w) {
        line.removeFromLeft(x);
        component.setBounds(line.removeFromLeft(w));
    };

    juce::Rectangle<int> line = row(d);
    const int a = std::min(width, c);
    const int b = std::min(width - a, c + f);
    take(line, mAffixLabel, a);
    take(line, mAffixField, b);
    take(line, mPositionList, c);
    take(line, mActionList, c);
    take(line, mAffixButton, f);
    gap();
    line = row(d);
    at(line, mFormatLabel, 0, a);
    at(line, mCaseButton, a + b, f);
    gap();
    line = row(d);
    const int g = std::min(width - a - b, 2 * c);
    at(line, mInstrumentLabel, 0, a);
    at(line, mInstrumentList, a + b, g);
    at(line, mInstrumentButton, a + b + g, f);
    gap();
    row(d);
    gap();
    const int macroX[] = {q, q + t, q + f, q + e, q + 2 * f};
    line = row(d);
    at(line, mResetMacrosLabel, 10, q);
    for (std::size_t n = 0; n < mResetMacroButtons.size(); ++n)
        at(line, mResetMacroButtons[n], macroX[n], t);
    gap();
    line = row(d);
    at(line, mRenameMacrosLabel, 10, q);
    for (std::size_t n = 0; n < mRenameMacroButtons.size(); ++n)
        at(line, mRenameMacroButtons[n], macroX[n], t);
    at(line, mReformatButton, q + 3 * f, e);
    gap();
    line = row(d + 2 * mRuleThickness);
    take(line, mParameterLabel, width);
    line = row(d);
    take(line, mCheckButton, f);
    take(line, mParameterField, c);
    take(line, mOperatorList, c);
    take(line, mValueField, c);
    take(line, mGetSetButton, f);
    take(line, mResetListButton, f);
    for (int empty = 0; empty < 2; ++empty)
    {
        gap();
        row(d);
    }
    gap();
    line = row(d);
    at(line, mDesignersLabel, 0, a);
    at(line, mDesignerList, a, c);
    // A narrow page keeps the row labels whole; the macro rows' labels end before the
    // first macro button they overlap.
    for (juce::Label* label : {&mAffixLabel, &mFormatLabel, &mInstrumentLabel, &mParameterLabel, &mDesignersLabel})
        FitLabelFont(*label);
    for (juce::Label* label : {&mResetMacrosLabel, &mRenameMacrosLabel})
        FitLabelFont(*label, 10);
}

void TabUtils::buttonClicked(juce::Button* button)
{
    SoundDesignerModeController* controller = mController;
    try
    {
        if (button == &mAffixButton)
        {
            const bool prefix = mPositionList.getSelectedId() != 2;
            const bool add = mActionList.getSelectedId() != 2;
            const std::string affix = mAffixField.getText().toStdString();
            controller->RunJob([controller, prefix, add, affix] { controller->AffixChange(prefix, add, affix); }, true);
        }
        else if (button == &mCaseButton)
            controller->RunJob([controller] { controller->NameCaseConversion(); }, true);
        else if (button == &mReformatButton)
            controller->RunJob([controller] { controller->MacroNameReformat(); }, true);
        else if (button == &mInstrumentButton)
        {
            const std::string instrument = mInstrumentList.getText().toStdString();
            controller->RunJob([controller, instrument] { controller->InstrumentIdChange(instrument); }, true);
        }
        else if (button == &mResetListButton)
            controller->RequireBrowserController().RunFilterQuery(false, false);
        else if (button == &mGetSetButton)
            GetOrSetParameter();
        else if (button == &mCheckButton)
            CheckInstruments();
        for (int k = 0; k < 5; ++k)
        {
            const std::int32_t macroIndex = k == 0 ? 0 : k - 1;
            const bool single = k != 0;
            if (button == &mResetMacroButtons[static_cast<std::size_t>(k)])
                controller->RunMacroReset(macroIndex, single);
            if (button == &mRenameMacroButtons[static_cast<std::size_t>(k)])
                controller->RunJob([controller, macroIndex, single] { controller->MacroRenaming(macroIndex, single); },
                                   true);
        }
    }
    catch (const std::exception& error)
    {
        controller->SetStatus(error.what(), StatusKind::Error);
    }
}

void TabUtils::GetOrSetParameter()
{
    SoundDesignerModeController* controller = mController;
    controller->RequireBrowserController().RunFilterQuery(false, false);
    const std::string op = mOperatorList.getText().toStdString();
    const std::string parameter = mParameterField.GetTextField().getText().toStdString();
    const std::string value = mValueField.getText().toStdString();
    if (op == "=" || op == "New")
    {
        controller->RunJob([controller, parameter, value, op] { controller->ParameterSetting(parameter, value, op); },
                           true);
        return;
    }
    if (value.empty() || !stlutils::IsFloat(value))
    {
        controller->SetStatusWithoutDisplay("Wrong value", StatusKind::Error);
        controller->NotifyTaskFinished();
        return;
    }
    const float number = Quilvane::StringToFloat(value);
    for (const auto& [text, comparison] : kComparisons)
        if (op == text)
        {
            const std::uint32_t code = comparison;
            controller->RunJob([controller, parameter, code,
                                number] { controller->FilterPresetsByParameter(parameter, code, number); },
                               true);
            return;
        }
}

void TabUtils::CheckInstruments()
{
    const std::vector<PresetDataId> presets = mController->CollectPresetsToProcess();
    bool passed = true;
    std::int32_t previous = 0;
    for (const PresetDataId& id : presets)
    {
        const std::string path = mController->RequireBrowserController().GetPresetPathByIdentity(id, true);
        PresetData record;
        ReadPresetFile(record, path, 2);
        const std::int32_t instrument = record.id.instrumentIndex;
        if (previous != 0 && previous != instrument)
        {
            passed = false;
            break;
        }
        previous = instrument;
    }
    mController->mInstrumentCheckPassed = passed;
    if (passed && previous == 60)
        mController->mMultiPartPresets = true;
    if (passed)
        mController->SetStatusWithoutDisplay("All presets shared the same instrument", StatusKind::Success);
    else
        mController->SetStatusWithoutDisplay("All presets doesnt share the same instrument", StatusKind::Error);
}

void TabUtils::comboBoxChanged(juce::ComboBox* box)
{
    if (box == &mOperatorList)
    {
        const juce::String op = mOperatorList.getText();
        const bool set = op == "=" || op == "New";
        mGetSetButton.setButtonText(set ? "SET" : "GET");
        mValueField.setInputFilter(
            set ? new juce::TextEditor::LengthAndCharacterRestriction(0, juce::String())
                : new juce::TextEditor::LengthAndCharacterRestriction(kValueLength, kValueCharacters),
            true);
    }
    else if (box == &mDesignerList)
    {
        SoundDesignerModeController* controller = mController;
        const std::string designer = mDesignerList.getText().toStdString();
        controller->RunJob([controller, designer] { controller->SoundDesignerFilter(designer); }, true);
    }
}

void TabUtils::OnSelectionChanged()
{
    try
    {
        mController->CollectPresetsToProcess();
    }
    catch (const std::exception& error)
    {
        mController->SetStatus(error.what(), StatusKind::Error);
    }
}
} // namespace Quilvane::JuceQuilvaneLib::SoundDesignManager
