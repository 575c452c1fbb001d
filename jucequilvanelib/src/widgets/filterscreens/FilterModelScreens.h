#pragma once
// The screens of the voice filter's other models, each on the filter screen
// base: the state-variable filter that morphs from low-pass through notch to
// high-pass (with its band-pass switch), the surgeon filter's steep low-,
// high-, band-pass and notch, the comb (feedback or feed-forward), the phaser
// (one notch per two stages), the formant filter (four formants morphing
// through five vowels), the MS20-style two-pole low- or high-pass and the
// cluster bank (up to five peak, band-pass or notch filters spread round the
// cutoff, or a low-pass and high-pass pair).

#include "widgets/filterscreens/IFilterScreen.h"

#include <array>
#include <memory>

namespace Quilvane::JuceQuilvaneLib
{
class SemFilterScreen : public IFilterScreen
{
public:
    /** "Mode": the morph (band-pass below 0.175 unless "BandPass" is bound,
        then the whole range) and the band-pass switch. */
    enum Role : int
    {
        kMode = kFirstOwnRole,
        kBandPass
    };
    SemFilterScreen(const std::string& name, const DeclarativeUI::ParametersAttributes& declared);
    static std::unique_ptr<DeclarativeUI::SmartComponent> Create(const rapidxml::xml_node<>* element,
                                                                 const std::string& name,
                                                                 DeclarativeUI::IUIPresetManager* presets,
                                                                 DeclarativeUI::SShared& shared);
    bool IsBandPass() const { return mBandPass.load(); }
    float GetMorph() const { return mMorph.load(); }

protected:
    void ComputeResponse(const std::vector<float>& frequencies, std::vector<float>& values) override;
    void UpdateSpecificParam(int role, bool& dirty) override;
    bool RegisterSlotImpl(const std::string& name) override;

private:
    std::atomic<bool> mBandPass{false};
    std::atomic<float> mMorph{0.0f};
};

class SurgeonFilterScreen : public IFilterScreen
{
public:
    enum Role : int
    {
        kMode = kFirstOwnRole,
        kWidth,
        kWidthCont
    };
    SurgeonFilterScreen(const std::string& name, const DeclarativeUI::ParametersAttributes& declared);
    static std::unique_ptr<DeclarativeUI::SmartComponent> Create(const rapidxml::xml_node<>* element,
                                                                 const std::string& name,
                                                                 DeclarativeUI::IUIPresetManager* presets,
                                                                 DeclarativeUI::SShared& shared);
    /** The width's twin in the notch and band-pass modes, none in the others. */
    int GetVerticalDragParam() const override;
    int GetMode() const { return mMode.load(); }
    float GetWidth() const { return mWidth.load(); }

protected:
    void ComputeResponse(const std::vector<float>& frequencies, std::vector<float>& values) override;
    void UpdateSpecificParam(int role, bool& dirty) override;
    bool RegisterSlotImpl(const std::string& name) override;

private:
    std::atomic<int> mMode{0};
    std::atomic<float> mWidth{0.5f};
};

class MS20FilterScreen : public IFilterScreen
{
public:
    enum Role : int
    {
        kType = kFirstOwnRole
    };
    MS20FilterScreen(const std::string& name, const DeclarativeUI::ParametersAttributes& declared);
    static std::unique_ptr<DeclarativeUI::SmartComponent> Create(const rapidxml::xml_node<>* element,
                                                                 const std::string& name,
                                                                 DeclarativeUI::IUIPresetManager* presets,
                                                                 DeclarativeUI::SShared& shared);
    /** 0 the high-pass, 1 the low-pass. */
    int GetType() const { return mType.load(); }

protected:
    void ComputeResponse(const std::vector<float>& frequencies, std::vector<float>& values) override;
    void UpdateSpecificParam(int role, bool& dirty) override;

private:
    std::atomic<int> mType{1};
    const MappingTools::PotardMapping mResonanceAmount;
};

class ClusterFilterScreen : public IFilterScreen
{
public:
    enum Role : int
    {
        kMode = kFirstOwnRole,
        kSpread,
        kNbFilters
    };
    /** The bank's rows: a bank of N filters takes the offsets of row N - 1. */
    static constexpr int kMaxFilters = 5;
    ClusterFilterScreen(const std::string& name, const DeclarativeUI::ParametersAttributes& declared);
    static std::unique_ptr<DeclarativeUI::SmartComponent> Create(const rapidxml::xml_node<>* element,
                                                                 const std::string& name,
                                                                 DeclarativeUI::IUIPresetManager* presets,
                                                                 DeclarativeUI::SShared& shared);
    int GetMode() const { return mMode.load(); }
    float GetSpread() const { return mSpread.load(); }
    int GetFilterCount() const { return mFilterCount.load(); }
    /** The offset of filter j of a bank of n (1 to kMaxFilters). */
    static float Offset(int n, int j);

protected:
    void ComputeResponse(const std::vector<float>& frequencies, std::vector<float>& values) override;
    void UpdateSpecificParam(int role, bool& dirty) override;
    bool RegisterSlotImpl(const std::string& name) override;

private:
    std::atomic<int> mMode{6};
    std::atomic<float> mSpread{0.0f};
    std::atomic<int> mFilterCount{1};
    const MappingTools::PotardMapping mQBandPass, mQLowHigh, mQPeak, mQNotch;
};

class CombFilterScreen : public IFilterScreen
{
public:
    enum Role : int
    {
        kFreq = kFirstOwnRole,
        kFreqCont,
        kGain,
        kGainCont,
        kFeedForward
    };
    CombFilterScreen(const std::string& name, const DeclarativeUI::ParametersAttributes& declared, bool withQ);
    /** "with-q" (the element's own) makes the gain 0.99 times the normalised value. */
    static std::unique_ptr<DeclarativeUI::SmartComponent> Create(const rapidxml::xml_node<>* element,
                                                                 const std::string& name,
                                                                 DeclarativeUI::IUIPresetManager* presets,
                                                                 DeclarativeUI::SShared& shared);
    /** The frequency's twin; the cutoff's when the comb has no frequency of its own. */
    int GetHorizontalDragParam() const override;
    int GetVerticalDragParam() const override { return Bound(kGainCont); }
    float GetCombFrequency() const;
    float GetGain() const { return mGain.load(); }
    bool IsFeedForward() const { return mFeedForward.load(); }

protected:
    void ComputeResponse(const std::vector<float>& frequencies, std::vector<float>& values) override;
    void UpdateSpecificParam(int role, bool& dirty) override;

private:
    MappingTools::PotardMapping mFreqMapping;
    std::atomic<float> mCombFreq{0.0f};
    MappingTools::PotardMapping mGainMapping;
    std::atomic<float> mGain{0.0f};
    const bool mWithQ;
    std::atomic<bool> mFeedForward{false};
};

class PhaserFilterScreen : public IFilterScreen
{
public:
    enum Role : int
    {
        kOrder = kFirstOwnRole
    };
    PhaserFilterScreen(const std::string& name, const DeclarativeUI::ParametersAttributes& declared);
    static std::unique_ptr<DeclarativeUI::SmartComponent> Create(const rapidxml::xml_node<>* element,
                                                                 const std::string& name,
                                                                 DeclarativeUI::IUIPresetManager* presets,
                                                                 DeclarativeUI::SShared& shared);
    int GetVerticalDragParam() const override { return Bound(kOrder); }
    int GetStages() const { return mStages.load(); }

protected:
    void ComputeResponse(const std::vector<float>& frequencies, std::vector<float>& values) override;
    void UpdateSpecificParam(int role, bool& dirty) override;
    bool RegisterSlotImpl(const std::string& name) override;

private:
    std::atomic<int> mStages{0};
};

class FormantFilterScreen : public IFilterScreen
{
public:
    enum Role : int
    {
        kFreqShift = kFirstOwnRole,
        kFreqShiftCont,
        kQ,
        kQCont,
        kVowel
    };
    FormantFilterScreen(const std::string& name, const DeclarativeUI::ParametersAttributes& declared);
    static std::unique_ptr<DeclarativeUI::SmartComponent> Create(const rapidxml::xml_node<>* element,
                                                                 const std::string& name,
                                                                 DeclarativeUI::IUIPresetManager* presets,
                                                                 DeclarativeUI::SShared& shared);
    int GetHorizontalDragParam() const override { return Bound(kFreqShiftCont); }
    int GetVerticalDragParam() const override { return Bound(kQCont); }
    float GetVowel() const { return mVowel.load(); }
    /** The centres of the four formants as last computed. */
    const std::array<float, 4>& GetFormantFrequencies() const { return mFormantFreq; }

protected:
    void ComputeResponse(const std::vector<float>& frequencies, std::vector<float>& values) override;
    void UpdateSpecificParam(int role, bool& dirty) override;

private:
    std::atomic<float> mFreqShift;
    std::atomic<float> mQ;
    std::atomic<float> mVowel{0.0f};
    std::array<float, 4> mFormantFreq{};
    std::array<float, 4> mFormantQ{};
    std::array<float, 4> mFormantGain{};
};
} // namespace Quilvane::JuceQuilvaneLib
