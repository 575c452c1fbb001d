#pragma once
// Screens that edit a few parameters of a few controls, and the edit-preset
// page: the part or master section being edited, then a parameter's value
// text over its name.

#include "Midi/Controllers/Talvex3/Screens/Tvx3Screen2L.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace Quilvane::WrapperLib
{
class Tvx3ParamControlScreen : public Tvx3Screen2L
{
public:
    Tvx3ParamControlScreen(std::string_view name, OutputHWManager& manager);

    /** Keeps the description's line colours as the title and parameter colours. */
    void OnBuildFinished(SysexShared& shared) override;
    /** At a control's top page turns and clicks are swallowed; the back button returns to browsing. */
    bool HandleEvent(const HardwareEvent& event) override;

    virtual std::uint32_t GetActiveControl() const = 0;
    virtual std::uint32_t GetControlCount() const = 0;
    virtual void SetActiveControl(std::uint32_t control) = 0;
    virtual std::uint32_t GetControlActiveParam(std::uint32_t control) const = 0;
    virtual std::uint32_t GetParamCount() const = 0;
    virtual void SetControlActiveParam(std::uint32_t control, std::uint32_t param) = 0;
    virtual bool IsControlAtTop(std::uint32_t control) const = 0;
    virtual std::string GetControlName(std::uint32_t control) const = 0;
    virtual void SetControlName(std::uint32_t control, const std::string& text) = 0;
    virtual std::string GetParamName(std::uint32_t control, std::uint32_t param) const = 0;

protected:
    Tvx3Format::TextLine mTitleColor;
    Tvx3Format::TextLine mParamColor;
    bool mBackReturnsToBrowse = true;
};

/** The controls' chosen parameters and texts kept by the screen itself; a control's top page
    is the subclass's, a parameter page shows the control text over the parameter's name. */
class Tvx3StoredControlsScreen : public Tvx3ParamControlScreen
{
public:
    static constexpr std::uint32_t kParams = 5;

    Tvx3StoredControlsScreen(std::string_view name, OutputHWManager& manager, std::uint32_t controls);

    void UpdateScreenContent(bool display) override;
    std::uint32_t GetActiveControl() const override { return mActiveControl; }
    std::uint32_t GetControlCount() const override { return static_cast<std::uint32_t>(mActiveParam.size()); }
    void SetActiveControl(std::uint32_t control) override;
    std::uint32_t GetControlActiveParam(std::uint32_t control) const override;
    std::uint32_t GetParamCount() const override { return kParams; }
    void SetControlActiveParam(std::uint32_t control, std::uint32_t param) override;
    bool IsControlAtTop(std::uint32_t control) const override;
    std::string GetControlName(std::uint32_t control) const override;
    void SetControlName(std::uint32_t control, const std::string& text) override;

protected:
    /** The top page of the active control: icon and both lines. */
    virtual void FillTopPage(std::uint32_t control) = 0;

private:
    std::uint32_t mActiveControl = 0;
    std::vector<std::uint32_t> mActiveParam;
    std::vector<std::string> mControlText;
};

/** The edit-preset page: part 1, part 2 and the master section. */
class Tvx3EditPresetScreen : public Tvx3StoredControlsScreen
{
public:
    static constexpr std::uint32_t kControls = 3;

    Tvx3EditPresetScreen(std::string_view name, OutputHWManager& manager)
        : Tvx3StoredControlsScreen(name, manager, kControls)
    {
    }
    std::string GetParamName(std::uint32_t control, std::uint32_t param) const override;

protected:
    void FillTopPage(std::uint32_t control) override;
};

/** The keyboard settings of the two parts: key range, transpose and octave. */
class Tvx3KeyboardSettingsScreen : public Tvx3StoredControlsScreen
{
public:
    static constexpr std::uint32_t kControls = 2;

    Tvx3KeyboardSettingsScreen(std::string_view name, OutputHWManager& manager);
    std::string GetParamName(std::uint32_t control, std::uint32_t param) const override;

protected:
    void FillTopPage(std::uint32_t control) override;

private:
    OutputHWManager& mManager;
};
} // namespace Quilvane::WrapperLib
