#pragma once
// The editor's chooser of a mapping row's destination ("param-selector"): bound
// to a macro by "param" and to one of its rows by "mapping-index", it shows the
// destination's name and opens a popup of the destinations the macro may
// drive, grouped by part slot, with "-" (no destination) and "Assign" (the
// next control clicked). While a part is shown and edited, the selector edits
// that part's macro of the same number, and its popup offers the part's
// destinations (without "Assign"). Without a row it stands for the macro
// itself: a click makes it the edited macro and opens the macro panel.
//
// The selector keeps no mapping of its own: the mapping manager sets its text
// and drives its signals. Message thread only.

#include "DeclarativeUI/SmartComponent.h"

#include <boost/signals2.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
{
class SShared;
}

namespace Quilvane::WrapperLib
{
class ParamMappingMgr;
struct SelectableDestination;

class ParamSelector : public JuceQuilvaneLib::DeclarativeUI::SmartComponent
{
public:
    struct SAttributes
    {
        bool mShowPopup = true;
        std::int32_t mMappingIndex = -1;
        std::int32_t mIndirection = 0;
        bool mShowPrefix = false;
        juce::Colour mArrowColour{0x00FFFFFFu};
        /** The plug-in's root view (the editor's DadarViewComp). */
        JuceQuilvaneLib::DeclarativeUI::SmartComponent* mRootComponent = nullptr;
    };
    /** The five signals the manager emits, in their registration order. */
    enum SignalIndex
    {
        kSetParamDefined,
        kSetAssociatedMacroDefined,
        kSetNbDiscretizationSteps,
        kSetBipolar,
        kEnableClick,
        kSignalCount
    };
    static constexpr const char* kSignalNames[kSignalCount] = {"SetParamDefined", "SetAssociatedMacroDefined",
                                                               "SetNbDiscretizationSteps", "SetBipolar", "EnableClick"};

    /** Reads "param", "show-popup", "mapping-index", "indirection", "show-prefix" and
        "arrow-color" (with the predefined style as fallback). `pluginRoot` is the shared
        root component when it is the plug-in's root view, else null: then CException
        "[ParamSelector] RootComponent should be a DadarViewComp" and no selector. */
    static std::unique_ptr<ParamSelector> CreateFromXML(const rapidxml::xml_node<>* element, const std::string& name,
                                                        ParamMappingMgr& mappings,
                                                        JuceQuilvaneLib::DeclarativeUI::SShared& shared,
                                                        JuceQuilvaneLib::DeclarativeUI::SmartComponent* pluginRoot);

    ParamSelector(const std::string& name, ParamMappingMgr& mappings, const std::string& paramName,
                  const SAttributes& attributes);
    ~ParamSelector() override;

    const std::string& GetParamName() const { return mParamName; }
    std::int32_t GetMappingIndex() const { return mAttributes.mMappingIndex; }
    bool HasDestination() const { return mHasDestination; }
    void SetHasDestination(bool has) { mHasDestination = has; }
    bool IsClickable() const { return mClickable; }
    void EmitSignal(SignalIndex signal, int value) { mSignals[signal](value); }

    /** Shows "-" and leaves the row without destination. */
    void Reset();
    /** What a popup choice does: -1 Reset, -2 Assign, k > 0 the entry k - 1 of `offered`
        (the list the menu showed); 0 nothing. Nothing either when the part shown is no
        longer `shownSlot`, the part shown when the menu opened. */
    void ApplyPopupResult(int result, const std::vector<SelectableDestination>& offered, std::uint32_t shownSlot);

    void mouseDown(const juce::MouseEvent& event) override;
    void UpdateAfterChildrenLoading() override;
    void PaintHighlight(juce::Graphics& g) override;
    void LayoutChildren() override;
    const juce::Path& GetArrowPath() const { return mArrow; }

private:
    /** True when the press ended here (the macro selector or the mode left). */
    bool HandleMacroPress(const juce::MouseEvent& event);
    bool LeaveAssignMode();
    void ShowPopup();
    void Assign();

    boost::signals2::signal<void(int)> mSignals[kSignalCount];
    ParamMappingMgr& mMappings;
    std::string mParamName;
    SAttributes mAttributes;
    bool mHasDestination = true;
    bool mClickable = true;
    juce::Path mArrow;
    std::shared_ptr<bool> mAlive = std::make_shared<bool>(true);
};
} // namespace Quilvane::WrapperLib
