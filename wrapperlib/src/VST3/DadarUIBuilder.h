#pragma once
// The plug-in's UI builder: the declarative builder bound to the controller
// of one part slot. It hands every parameter-bound widget a parameter
// controller over the controller's parameter model and resolves the
// parameter names of the GUI XML into parameter ids.

#include "DeclarativeUI/UIBuilder.h"
#include "VST3/SlotData.h"

#include <cstdint>
#include <memory>
#include <unordered_set>
#include <string>

namespace Quilvane::WrapperLib
{
class IControllerFace;
class ParamMappingMgr;
class SamplesManager;

/** The editor's root view as the builder sizes it: drawn at a scale as a whole. */
class IScaledRootView
{
public:
    virtual ~IScaledRootView() = default;
    /** Draws the whole GUI at `scale` and sizes it (width, height before the scale). */
    virtual void SetGuiScale(float scale, int width, int height) = 0;
};

class DadarUIBuilder : public JuceQuilvaneLib::DeclarativeUI::UIBuilder, public ISlotUIBuilder
{
public:
    using UIBuilder::UIBuilder;
    ~DadarUIBuilder() override;

    /** Binds the builder to its controller, the macro mapping manager, the part slot and
        that slot's samples manager (the sample widgets' and the local presets' samples
        folder; null when the slot has none). */
    void SetWrapperMembers(IControllerFace* controller, ParamMappingMgr* mapping, std::int32_t slot,
                           SamplesManager* samples);
    IControllerFace* GetController() const { return mController; }
    ParamMappingMgr* GetMappingManager() const { return mMapping; }
    std::int32_t GetSlot() const override { return UIBuilder::GetSlot(); }

    /** A controller of the parameter (owned by the caller); null without a
        controller or for the invalid id. */
    std::unique_ptr<JuceQuilvaneLib::DeclarativeUI::IParameterController>
    CreateParameterController(unsigned paramId, int flags, void* context) override;
    /** Moves a controller made here to another parameter. */
    void RebindParameterController(JuceQuilvaneLib::DeclarativeUI::IParameterController& controller, unsigned paramId,
                                   int flags, void* context) override;
    /** The ring the controller bound to that stream parameter of one of its
        slots; null without a controller and for any other id. */
    JuceQuilvaneLib::SampleFifo* GetStreamFifo(unsigned streamParamId) override;
    /** The id of a parameter name of this slot's instrument (`found` set).
        A name the instrument does not have gives the invalid id and `found`
        false, or, in a strict build
        (build flag 2, set for every build the controller starts), throws
        CException "Vst Parameter (name:<name>,idx:-1) not defined for
        component <component>" ("Internal" when `found` comes in true). */
    unsigned GetParamIdFromName(const std::string& context, const std::string& name, bool& found) override;
    /** The editor's widgets are laid out for the reference (last) resolution:
        at another one the editor's root is drawn at that size and scaled as a
        whole (its transform), the host's view taking the scaled size, and the
        widgets' own scales (rendering record, default font, menu font) stay
        1, the toolkit's menus following the root's transform themselves. */
    void UpdateRootCompSize() override;
    /** Writes "param.txt" on the user's desktop (truncated): a line for each host parameter
        of the slot's instrument (the per-channel MIDI helpers only with `all`), then for each
        internal one, with its id, its current value and its value texts. Without the file the
        lines go nowhere; the start and the end are logged. */
    void DumpParameters(bool all);
    /** The builder's parameter dump: DumpParameters, every parameter for a kind other than 0. */
    void WriteParameterDump(int kind) override { DumpParameters(kind != 0); }

    /** The plug-in's own widgets that need the controller's mapping manager:
        "param-selector" and "macro-content-panel"; null for any other tag or
        without a mapping manager. */
    JuceQuilvaneLib::DeclarativeUI::SmartComponent* CreateProductWidget(const Node* element, const std::string& name,
                                                                        bool& buildChildren) override;

    static constexpr unsigned kInvalidParamId = 0xFFFFFFFFu;

    /** The parameters of the controllers made for a page built after the
        editor opened are told their values at its end, as the opening told
        the others'. */
    void BeginLatePage() override;
    void EndLatePage() override;

protected:
    IControllerFace* mController = nullptr;
    ParamMappingMgr* mMapping = nullptr;

private:
    /** The parameters of the controllers made while a late page builds (null otherwise). */
    std::unique_ptr<std::unordered_set<std::uint32_t>> mLatePageParams;
    /** How many late pages' builds are open (one may run inside another's). */
    int mLatePageDepth = 0;
};
} // namespace Quilvane::WrapperLib
