#include "widgets/samples/DispersionPanel.h"

#include "DeclarativeUI/ParameterNodes.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "DeclarativeUI/WidgetFactory.h"
#include "NumberText.h"
#include "Utils/FileChoosers.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"
#include "widgets/buttons/Button.h"
#include "widgets/controls/Led.h"
#include "widgets/text/Combobox.h"

#include "CException.h"
#include "CLog.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
constexpr juce::uint32 kDispersionBlack = 0xFF000000u;
constexpr juce::uint32 kDispersionWhite = 0xFFFFFFFFu;
const std::string kDispersionNameSeparator = " : ";
const std::string kDispersionValueSeparator = ", ";

/** The float of a whole field of text (surrounding blanks allowed); nothing
    for any other text. */
bool ParseDispersionValue(const std::string& field, float& value)
{
    const std::size_t first = field.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return false;
    const std::size_t last = field.find_last_not_of(" \t\r");
    const std::string text = field.substr(first, last - first + 1);
    errno = 0;
    char* end = nullptr;
    const float read = Quilvane::ParseFloat(text.c_str(), &end);
    if (end != text.c_str() + text.size() || errno == ERANGE || !std::isfinite(read))
        return false;
    value = read;
    return true;
}

std::vector<std::string> SplitDispersionValues(const std::string& text)
{
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;)
    {
        const std::size_t found = text.find(kDispersionValueSeparator, start);
        if (found == std::string::npos)
        {
            fields.push_back(text.substr(start));
            return fields;
        }
        fields.push_back(text.substr(start, found - start));
        start = found + kDispersionValueSeparator.size();
    }
}

void RefuseDispersionFile(const std::string& path, std::size_t line, const std::string& why)
{
    CLog::LogParts("gui", CLog::kError, "Dispersion import refused ", path, ":", line, ": ", why,
                   "; nothing was applied");
}
} // namespace

// ---------------------------------------------------------------- slider

DispersionSlider::DispersionSlider(const std::string& name, DispersionPanel* panel)
    : IUncontrolledSlider(name), mPanel(panel)
{
    mColour = juce::Colour(0xFF555555u);
    mBipolar = true;
    mVertical = true;
}

void DispersionSlider::SetValue(float value)
{
    mValue = value;
    SetText(Quilvane::FormatFixed(value));
    repaint();
    if (mPanel != nullptr)
        mPanel->OnSliderChanged();
}

void DispersionSlider::mouseDoubleClick(const juce::MouseEvent& /*event*/)
{
    SetValue(0.0f);
}

// ---------------------------------------------------------------- panel

DispersionPanel::DispersionPanel(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                                 const std::vector<unsigned>& ids, std::vector<std::string> names, int voices)
    : SmartComponent(name), IViewControlled(generator, ids, nullptr, 0), ISmartComponentListener(name + "_Listener"),
      mParamIds(ids), mParamNames(std::move(names))
{
    mParamNames.resize(mParamIds.size());
    // The selection is checked before the combobox binds it, so that a wrong
    // declaration fails with the panel's own message.
    const auto selection = std::find(mParamNames.begin(), mParamNames.end(), kSelectionName);
    const DeclarativeUI::IParameterController* selectionController =
        selection != mParamNames.end() ? GetParamController(static_cast<std::size_t>(selection - mParamNames.begin()))
                                       : nullptr;
    if (selectionController == nullptr || selectionController->GetNbDiscreteValues() <= 0)
        throw CException("[DispersionPanel] Dispersion panel must define a discrete parameter named "
                         "Dispersion_ParameterSelection",
                         "DispersionPanel", 31);
    // The targets' blocks are the entries after the selection.
    if (selection != mParamNames.begin())
        throw CException("[DispersionPanel] Dispersion_ParameterSelection must be the first parameter of the list",
                         "DispersionPanel", 31);
    mTargetCount = selectionController->GetNbDiscreteValues();
    const std::size_t n = static_cast<std::size_t>(mTargetCount);
    const std::size_t voiceCount = static_cast<std::size_t>(std::max(0, voices));
    if (ids.size() != n + 1 && ids.size() != n + voiceCount + 1)
        throw CException("[DispersionPanel] Dispersion panel must define as many parameter as the number of discrete "
                         "value of Dispersion_ParameterSelection + 1. It can also defines nb-voices extra parameters "
                         "for voice led feedbacks",
                         "DispersionPanel", 37);
    const bool withLeds = voiceCount > 0 && ids.size() == n + voiceCount + 1;

    mSelectionCombobox =
        std::make_unique<Combobox>(name + "_ParameterSelection", generator, std::vector<unsigned>{ids.front()});
    mSelectionCombobox->setBounds(0, 0, 300, 75);
    mSelectionCombobox->GetTextPart().SetFontSize(30.0f);
    mSelectionCombobox->SetTextColour(juce::Colour(kDispersionWhite));
    mSelectionCombobox->setVisible(true);

    const auto makeButton = [this, &name](const std::string& suffix, const char* text, int x) {
        auto button = std::make_unique<Button>(name + suffix, false);
        button->setBounds(x, 120, 100, 70);
        button->SetText(text);
        button->SetBackgroundColour(juce::Colour(kDispersionBlack));
        button->SetTextColour(juce::Colour(kDispersionWhite));
        button->GetTextPart().SetFontSize(30.0f);
        button->setEnabled(true);
        button->setVisible(true);
        button->AddListener(this);
        return button;
    };
    mResetButton = makeButton("_ResetButton", "RST", 0);
    mExportButton = makeButton("_ExportButton", "EXP", 100);
    mImportButton = makeButton("_ImportButton", "IMP", 200);

    for (std::size_t v = 0; v < voiceCount; ++v)
    {
        const int x = 320 + 90 * static_cast<int>(v);
        if (withLeds)
        {
            auto led =
                std::make_unique<Led>(name + "_VoiceLed_" + std::to_string(v), generator,
                                      std::vector<unsigned>{ids[static_cast<std::size_t>(mTargetCount) + 1 + v]});
            led->setBounds(x, 120, 70, 70);
            led->SetBackgroundColour(juce::Colour(kDispersionBlack));
            led->GetForeground().SetColour(juce::Colour(0xFFFF0000u));
            led->setVisible(true);
            mLeds.push_back(std::move(led));
        }
        auto slider = std::make_unique<DispersionSlider>("Dispersion_Voice_" + std::to_string(v), this);
        slider->SetBackgroundColour(juce::Colour(kDispersionBlack));
        slider->setMouseCursor(juce::MouseCursor::UpDownResizeCursor);
        slider->SetTextColour(juce::Colour(kDispersionWhite));
        slider->GetTextPart().SetFontSize(25.0f);
        slider->setBounds(x, 0, 70, 100);
        slider->setVisible(true);
        mSliders.push_back(std::move(slider));
    }
    // The sliders start at 0 without writing anything.
    mLoading = true;
    for (auto& slider : mSliders)
        slider->SetValue(0.0f);
    mLoading = false;
}

DispersionPanel::~DispersionPanel()
{
    for (juce::Component* child : OwnChildren())
        ForgetChildEntry(child);
    for (Button* button : {mResetButton.get(), mExportButton.get(), mImportButton.get()})
        button->RemoveListener(this);
    // The sliders must not call back into a panel being destroyed.
    mSliders.clear();
}

std::unique_ptr<DeclarativeUI::SmartComponent>
DispersionPanel::Create(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared)
{
    const rapidxml::xml_node<>* style =
        DeclarativeUI::UIBuilderUtils::GetStyleNode(shared, element->first_attribute("predefined-style"));
    const DeclarativeUI::ParametersAttributes declared =
        DeclarativeUI::AddMultipleParameterNodes(element, name, shared, "param", style);
    if (XMLUtils::FindAttributeWithFallback("nb-voices", element, style) == nullptr)
        QUILVANE_THROW("Attribute (nb-voices) required not defined");
    const int voices = XMLUtils::GetIntAttributeMax("nb-voices", element, style, shared, 0, 2147483647);
    if (voices < 0)
        QUILVANE_THROW("[DispersionPanel] nb-voices must not be negative");

    std::vector<unsigned> ids;
    for (const int id : declared.mParamIds)
        ids.push_back(static_cast<unsigned>(id));
    return std::make_unique<DispersionPanel>(name, shared.mParamGenerator, ids, declared.mParamTitles, voices);
}

std::vector<juce::Component*> DispersionPanel::OwnChildren() const
{
    std::vector<juce::Component*> children{mSelectionCombobox.get(), mResetButton.get(), mExportButton.get(),
                                           mImportButton.get()};
    for (const auto& slider : mSliders)
        children.push_back(slider.get());
    for (const auto& led : mLeds)
        children.push_back(led.get());
    return children;
}

void DispersionPanel::UpdateAfterChildrenLoading()
{
    for (juce::Component* child : OwnChildren())
    {
        addChildComponent(child);
        AddChildEntry(child);
        if (auto* smart = dynamic_cast<SmartComponent*>(child))
            smart->SetRenderingContext(GetRenderingContext());
    }
    UpdateViewFromModel(0);
}

int DispersionPanel::GetShownTarget() const
{
    // Read from the parameter itself: the combobox may hear of a change
    // after the panel does.
    const DeclarativeUI::IParameterController* selection = GetParamController(0);
    if (selection == nullptr)
        return -1;
    const int target = selection->GetDiscreteIndex();
    return target >= 0 && target < mTargetCount ? target : -1;
}

DispersionSlider* DispersionPanel::GetSlider(std::size_t voice) const
{
    return voice < mSliders.size() ? mSliders[voice].get() : nullptr;
}

Led* DispersionPanel::GetLed(std::size_t voice) const
{
    return voice < mLeds.size() ? mLeds[voice].get() : nullptr;
}

std::vector<float> DispersionPanel::ReadBlock(int target) const
{
    std::vector<float> block;
    if (target < 0 || target >= mTargetCount)
        return block;
    const DeclarativeUI::IParameterController* data = GetParamController(static_cast<std::size_t>(target) + 1);
    if (data == nullptr)
        return block;
    const std::vector<std::uint8_t> bytes = data->GetData();
    block.resize(bytes.size() / sizeof(float));
    if (!block.empty())
        std::memcpy(block.data(), bytes.data(), block.size() * sizeof(float));
    return block;
}

void DispersionPanel::WriteBlock(int target, const std::vector<float>& block)
{
    if (target < 0 || target >= mTargetCount)
        return;
    if (DeclarativeUI::IParameterController* data = GetParamController(static_cast<std::size_t>(target) + 1))
        data->SetData(std::string(reinterpret_cast<const char*>(block.data()), block.size() * sizeof(float)), true);
}

void DispersionPanel::UpdateViewFromModel(int /*index*/)
{
    const std::vector<float> block = ReadBlock(GetShownTarget());
    mLoading = true;
    // A longer block than the voices shows its first values only.
    for (std::size_t i = 0; i < block.size() && i < mSliders.size(); ++i)
        mSliders[i]->SetValue(block[i]);
    mLoading = false;
}

void DispersionPanel::OnSliderChanged()
{
    if (mLoading)
        return;
    std::vector<float> block;
    block.reserve(mSliders.size());
    for (const auto& slider : mSliders)
        block.push_back(slider->GetValue());
    WriteBlock(GetShownTarget(), block);
}

void DispersionPanel::OnClick(DeclarativeUI::SmartComponent* component)
{
    if (component == mResetButton.get())
    {
        for (auto& slider : mSliders)
            slider->SetValue(0.0f);
        return;
    }
    const bool exporting = component == mExportButton.get();
    if (!exporting && component != mImportButton.get())
        return;
    FileChoosers::Request request{exporting ? "Export" : "Import", juce::File(), "*"};
    if (exporting)
        request.mFlags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles |
                         juce::FileBrowserComponent::warnAboutOverwriting;
    const juce::Array<juce::File> chosen = FileChoosers::Choose(request);
    if (chosen.isEmpty() || chosen.getFirst().getFullPathName().isEmpty())
        return;
    const std::string path = chosen.getFirst().getFullPathName().toStdString();
    if (exporting)
        ExportTo(path);
    else
        ImportFrom(path);
}

bool DispersionPanel::ExportTo(const std::string& path) const
{
    std::ofstream out(path, std::ios::out | std::ios::trunc);
    if (!out)
        return false;
    for (int k = 0; k < mTargetCount; ++k)
    {
        out << mParamNames[static_cast<std::size_t>(k) + 1] << kDispersionNameSeparator;
        const std::vector<float> block = ReadBlock(k);
        for (std::size_t i = 0; i < block.size(); ++i)
            out << (i > 0 ? kDispersionValueSeparator : std::string()) << Quilvane::FormatFixed(block[i]);
        out << '\n';
        out.flush();
    }
    return static_cast<bool>(out);
}

bool DispersionPanel::ImportFrom(const std::string& path)
{
    std::ifstream in(path);
    if (!in)
    {
        CLog::LogParts("gui", CLog::kError, "Dispersion import: cannot read ", path);
        return false;
    }
    // Every line is read and checked before any block is written.
    std::vector<std::pair<int, std::vector<float>>> blocks;
    std::string line;
    for (std::size_t number = 1; std::getline(in, line); ++number)
    {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const std::size_t split = line.find(kDispersionNameSeparator);
        const std::string name = line.substr(0, split);
        // Only the targets' data parameters take blocks.
        int target = -1;
        for (int k = 0; k < mTargetCount; ++k)
            if (mParamNames[static_cast<std::size_t>(k) + 1] == name)
            {
                target = k;
                break;
            }
        if (target < 0)
            continue;
        const std::string values =
            split == std::string::npos ? std::string() : line.substr(split + kDispersionNameSeparator.size());
        const std::vector<std::string> fields = SplitDispersionValues(values);
        if (fields.size() > mSliders.size())
        {
            RefuseDispersionFile(path, number,
                                 std::to_string(fields.size()) + " values for " + std::to_string(mSliders.size()) +
                                     " voices");
            return false;
        }
        const std::vector<float> current = ReadBlock(target);
        std::vector<float> block;
        for (std::size_t i = 0; i < fields.size(); ++i)
        {
            float value = 0.0f;
            if (!ParseDispersionValue(fields[i], value) || value < -1.0f || value > 1.0f)
            {
                RefuseDispersionFile(path, number, "\"" + fields[i] + "\" is not a number between -1 and 1");
                return false;
            }
            // The six-decimal text of the value held keeps that value exactly.
            if (i < current.size() && Quilvane::FormatFixed(current[i]) == fields[i])
                value = current[i];
            block.push_back(value);
        }
        blocks.emplace_back(target, std::move(block));
    }
    for (const auto& [target, block] : blocks)
        if (block != ReadBlock(target))
            WriteBlock(target, block);
    return true;
}

void RegisterDispersionPanel(DeclarativeUI::WidgetRegistry& registry)
{
    registry.Register("dispersion_panel", {DeclarativeUI::WidgetRegistry::Adapt(&DispersionPanel::Create)});
}
} // namespace Quilvane::JuceQuilvaneLib
