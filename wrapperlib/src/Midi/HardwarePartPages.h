#pragma once
// The part pages the hardware shows: the essential edition's octave, MIDI channel,
// removal and range pages of a two-part preset, and the transpose page of the
// others. Message thread only.

#include <cstdint>
#include <string>

namespace Quilvane::WrapperLib
{
class HardwareLights;
class SysexScreenModel;

/** What the part pages ask of the manager whose screen they fill. */
class IPartPagesHost
{
public:
    virtual ~IPartPagesHost() = default;
    /** The current controller is the essential edition. */
    virtual bool IsTvxe3() const = 0;
    /** A page: its main payload and icon line, with the screen buttons of the state. */
    virtual void ShowPartScreen(const std::string& main, const std::string& iconLine) = 0;
    /** Writes a payload into the display parameter (`remember`: the text it returns to). */
    virtual void SendDisplayText(const std::string& payload, bool remember) = 0;
    /** Enters a browse state of the essential edition. */
    virtual void EnterBrowseState(std::int32_t id) = 0;
    /** The part light follows the state. */
    virtual void UpdatePartLEDState() = 0;
};

class HardwarePartPages
{
public:
    /** The pages read the parts' parameters through `lights`; a screen `model` shows the
        transpose page itself. */
    HardwarePartPages(IPartPagesHost& host, HardwareLights& lights, SysexScreenModel& model);
    HardwarePartPages(const HardwarePartPages&) = delete;
    HardwarePartPages& operator=(const HardwarePartPages&) = delete;

    /** Without a screen model: "Part <n> Transp:" or " Oct:" and the text. */
    void ShowTransposeOctave(std::int32_t part, const std::string& text, bool transpose, std::int32_t value);
    /** The essential edition's part pages: octave, MIDI channel, removal, ranges. */
    void ShowPartOctave(std::int32_t part);
    void ShowPartChannel(std::int32_t part);
    void ShowPartChannelText(std::int32_t part, const std::string& channelText);
    void ShowRemovePart2();
    void ShowPartRanges(std::int32_t item, bool rangeMode);
    void ShowPartRangesCurrent() { ShowPartRanges(mPartEditItem, mPartRangeMode); }
    /** The item (0..3) and mode of the parts editing page. */
    void SetPartEdit(std::int32_t item, bool rangeMode)
    {
        mPartEditItem = item;
        mPartRangeMode = rangeMode;
    }
    std::int32_t GetPartEditItem() const { return mPartEditItem; }
    bool IsPartRangeMode() const { return mPartRangeMode; }

private:
    IPartPagesHost& mHost;
    HardwareLights& mLights;
    SysexScreenModel& mModel;
    std::int32_t mPartEditItem = 0;
    bool mPartRangeMode = false;
};
} // namespace Quilvane::WrapperLib
