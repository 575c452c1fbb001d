// The part pages the hardware shows.

#include "Midi/HardwarePartPages.h"

#include "Midi/HardwareLights.h"
#include "Midi/HardwareScreen.h"
#include "Midi/OutputHWManager.h"
#include "Midi/SysexScreenModel.h"
#include "Params/BaseParameter.h"
#include "Params/ParamValue.h"

#include <algorithm>
#include <string>
#include <vector>

namespace Quilvane::WrapperLib
{
namespace
{
std::string PageByte(int value)
{
    return std::string(1, static_cast<char>(value));
}

std::string PartEditingLine(std::int32_t part)
{
    return BuildIconLine(0, "Editing part " + std::to_string(part));
}
} // namespace

HardwarePartPages::HardwarePartPages(IPartPagesHost& host, HardwareLights& lights, SysexScreenModel& model)
    : mHost(host), mLights(lights), mModel(model)
{
}

void HardwarePartPages::ShowTransposeOctave(std::int32_t part, const std::string& text, bool transpose,
                                            std::int32_t value)
{
    if (mModel.GetSysexBrowser() != nullptr)
    {
        mModel.OfferSysexPartEdit(part, text, transpose, value);
        mLights.UpdateTransposeOctaveLEDColors();
        return;
    }
    mHost.SendDisplayText("Part " + std::to_string(part) + (transpose ? " Transp" : " Oct") + ":\n" + text, true);
}

void HardwarePartPages::ShowPartOctave(std::int32_t part)
{
    if (!mHost.IsTvxe3())
        return;
    BaseParameter* octave = mLights.FindPartParameter(part, "Slot1_TransposeOctave", "Slot2_TransposeOctave");
    const std::string text =
        octave != nullptr ? std::to_string(static_cast<int>(octave->GetValue().GetFloat() * 8.0f) - 4) : "0";
    mHost.ShowPartScreen(BuildTypedPayload(30, {{1, "Octave"}, {2, text}}), PartEditingLine(part));
}

void HardwarePartPages::ShowPartChannel(std::int32_t part)
{
    BaseParameter* channel = mLights.FindPartParameter(part, "Slot1_MidiChannel", "Slot2_MidiChannel");
    std::string text;
    if (channel != nullptr)
    {
        const int index = static_cast<int>(channel->GetValue().GetFloat() * 16.0f);
        const std::vector<std::string>& names = channel->GetItems();
        text = index >= 0 && static_cast<std::size_t>(index) < names.size() ? names[static_cast<std::size_t>(index)]
                                                                            : std::to_string(index);
    }
    ShowPartChannelText(part, text);
}

void HardwarePartPages::ShowPartChannelText(std::int32_t part, const std::string& channelText)
{
    if (mHost.IsTvxe3())
        mHost.ShowPartScreen(BuildTypedPayload(30, {{1, "Midi Ch."}, {2, channelText}}), PartEditingLine(part));
}

void HardwarePartPages::ShowRemovePart2()
{
    if (mHost.IsTvxe3())
        mHost.ShowPartScreen(BuildTypedPayload(26, {{1, "Remove Part 2 ?"}, {3, PageByte(10)}}), "");
}

void HardwarePartPages::ShowPartRanges(std::int32_t item, bool rangeMode)
{
    if (!mHost.IsTvxe3())
        return;
    mHost.EnterBrowseState(OutputHWManager::kEditingPartsState);
    const char* names[4] = {"Slot1_LowNote", "Slot1_HighNote", "Slot2_LowNote", "Slot2_HighNote"};
    int notes[4] = {0, 0, 0, 0};
    bool complete = true;
    for (int index = 0; index < 4; ++index)
    {
        BaseParameter* parameter = mLights.FindLed(names[index]);
        if (parameter == nullptr)
        {
            complete = false;
            continue;
        }
        notes[index] = std::clamp(static_cast<int>(parameter->GetValue().GetFloat() * 128.0f), 0, 127);
    }
    std::string text;
    if (rangeMode)
    {
        static const char* const kLabels[4] = {"Part 1 Start: ", "Part 1 Stop: ", "Part 2 Start: ", "Part 2 Stop: "};
        if (item >= 0 && item < 4)
            text = kLabels[item] + NoteName(notes[item]);
    }
    else if (notes[2] == notes[1] + 1)
        text = "Split Point: " + NoteName(notes[1]);
    else if (notes[3] + 1 == notes[0])
        text = "Split Point: " + NoteName(notes[0]);
    else
        text = "Multi Part";
    std::string main;
    if (complete)
        main = BuildTypedPayload(29, {{1, PageByte(notes[0])},
                                      {2, PageByte(notes[1])},
                                      {3, PageByte(notes[2])},
                                      {4, PageByte(notes[3])},
                                      {5, PageByte(item)},
                                      {6, PageByte(rangeMode ? 1 : 0)}});
    mHost.ShowPartScreen(main, text.empty() ? std::string() : BuildIconLine(0, text));
    mHost.UpdatePartLEDState();
    mPartEditItem = item;
    mPartRangeMode = rangeMode;
}
} // namespace Quilvane::WrapperLib
