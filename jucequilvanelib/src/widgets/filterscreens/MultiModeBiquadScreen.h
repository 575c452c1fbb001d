#pragma once
// The multi-mode biquad filter's screen: 17 modes in five families (low-,
// high-, band-pass, notch and all-pass, the last drawn as a phase) with one,
// two or three identical second-order sections, or a first-order low- or
// high-pass. The mode comes from a "Type" parameter, from "Family" and
// "Slope", from the "mode" attribute or from the "SetMode" slot.

#include "widgets/filterscreens/IFilterScreen.h"

#include <map>
#include <memory>

namespace Quilvane::JuceQuilvaneLib
{
class MultiModeBiquadScreen : public IFilterScreen
{
public:
    enum Role : int
    {
        kType = kFirstOwnRole,
        kFamily,
        kSlope
    };
    enum Family : int
    {
        kLowPass = 0,
        kHighPass,
        kBandPass,
        kNotch,
        kAllPass
    };

    MultiModeBiquadScreen(const std::string& name, const DeclarativeUI::ParametersAttributes& declared, bool withQ,
                          bool slotModeOnly);

    /** The creator: "with-q" and "slotModeOnly" (the element's own), the
        "param" roles, the "mode" attribute (CException "Unknown filter mode
        <text>"), then the common attributes. */
    static std::unique_ptr<DeclarativeUI::SmartComponent> Create(const rapidxml::xml_node<>* element,
                                                                 const std::string& name,
                                                                 DeclarativeUI::IUIPresetManager* presets,
                                                                 DeclarativeUI::SShared& shared);

    /** Throws CException "Unknown filter mode <text>" for a name the screen does not know. */
    void SetModeByName(const std::string& text);
    /** The filter's Q for the stored resonance. */
    float GetQ() const;
    int GetMode() const { return mMode.load(); }
    int GetFamily() const { return mFamily.load(); }
    int GetSlope() const { return mSlope.load(); }

    /** The level in dB (or the phase in radians for the all-pass family) of
        the mode at x = f / fc. */
    static float Response(int mode, int family, int slope, float x, float q);

protected:
    void ComputeResponse(const std::vector<float>& frequencies, std::vector<float>& values) override;
    void UpdateSpecificParam(int role, bool& dirty) override;
    bool RegisterSlotImpl(const std::string& name) override;

private:
    void ApplyMode(int mode);

    std::atomic<int> mMode{1};
    std::atomic<int> mFamily{0};
    std::atomic<int> mSlope{0};
    MappingTools::PotardMapping mQMapping;
    const bool mWithQ;
    const bool mSlotModeOnly;
};
} // namespace Quilvane::JuceQuilvaneLib
