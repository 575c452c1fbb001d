#pragma once
// The controller's editor: the root view of the GUI built from the product's
// description, the editor view handed to the host, the operations that wait for
// the next editor, the views of the part slots, the slots' GUI marks (being
// built, on screen) and the editor's closing at terminate. It is the editor
// view's host (IEditorViewHost) and what the test hosts' probes read
// (IEditorProbeHost); what it asks of its controller goes through IEditorHost.
//
// Its code is GUI/ControllerEditor.cpp. Everything runs on the toolkit's
// message thread; the host's request for a view is carried there when it
// arrives on another thread.

#include "VST3/EditorProbeHost.h"
#include "VST3/IEditorViewHost.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace Steinberg
{
class IPlugView;
namespace Vst
{
class EditController;
class EditorView;
} // namespace Vst
} // namespace Steinberg

namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
{
class IMidiAssignmentLayout;
class SmartComponent;
class UIBuilder;
} // namespace Quilvane::JuceQuilvaneLib::DeclarativeUI

namespace Quilvane::WrapperLib
{
class BaseControllerMessageListener;
class ControllerLifecycle;
class ControllerPerformanceManager;
class ControllerProcessorHosting;
class ControllerSlotEngines;
class DadarBaseView;
class DadarUIBuilder;
class DadarViewComp;
class HardwareControllerLink;
class IControllerFace;
class NKSKeyColours;
class ParamMappingMgr;
class ProcessDataManager;
class SampleRateSupport;
struct EditorState;

/** What the editor asks of the controller that owns it, beyond the controller's face. */
class IEditorHost
{
public:
    /** The product's hook: a builder for the slot over the given root, installed as the
        slot's builder (the previous one is deleted). */
    virtual void CreateUIBuilder(std::int32_t slot, const std::string& name,
                                 JuceQuilvaneLib::DeclarativeUI::SmartComponent* root) = 0;
    /** Shows the notice of an unsupported sample rate. */
    virtual void NotifySamplerateUnsupported() = 0;
    /** The macro mapping manager; null before initialisation. */
    virtual ParamMappingMgr* FindParamMappingMgr() const = 0;
    /** The plug-ins and process-data managers (the editor's frames wake the latter). */
    virtual ControllerProcessorHosting& ProcessorHosting() = 0;
    virtual bool IsEffect() const = 0;
    /** The hardware controller's link (a reload of the editor builds its screens again). */
    virtual HardwareControllerLink& Hardware() = 0;

protected:
    ~IEditorHost() = default;
};

class ControllerEditor final : public IEditorViewHost, public IEditorProbeHost
{
public:
    /** What the editor works with: all owned by the controller, which owns the editor. */
    struct Parts
    {
        /** The edit controller the editor views belong to. */
        Steinberg::Vst::EditController& mOwner;
        IControllerFace& mFace;
        IEditorHost& mHost;
        /** What the builders' MIDI assignment widgets read. */
        JuceQuilvaneLib::DeclarativeUI::IMidiAssignmentLayout& mMidiAssignments;
        ControllerSlotEngines& mSlots;
        const ControllerLifecycle& mLifecycle;
        ControllerPerformanceManager& mPerformance;
        NKSKeyColours& mKeyColours;
        /** Per slot: whether its editor is on screen; set here. */
        std::array<std::atomic<bool>, 3>& mSlotGuiVisible;
        /** Whether the host's sample rate is one the engine runs at. */
        const SampleRateSupport& mSampleRates;
    };

    explicit ControllerEditor(Parts parts);
    ~ControllerEditor();
    ControllerEditor(const ControllerEditor&) = delete;
    ControllerEditor& operator=(const ControllerEditor&) = delete;

    // ---- The editor view
    /** The host's request for the editor view, carried to the message thread; null when
        no view could be made (or the message thread did not answer in time). */
    Steinberg::IPlugView* CreateViewForHost();
    /** Builds the GUI when needed, creates the editor view and runs the operations that
        waited for it; null when no view could be made. Message thread. */
    DadarBaseView* CreateView();
    /** The editor view currently handed out, as the plug-in's view class. */
    DadarBaseView* GetEditorView() const;
    /** The editor view created and not yet seen destroyed. */
    Steinberg::Vst::EditorView* GetPlugView() const { return mPlugView; }
    /** Takes a view as the one handed out (what createView does with the view it made). */
    void AdoptPlugView(Steinberg::Vst::EditorView* view) { mPlugView = view; }
    /** The SDK's notice that an editor view was destroyed: the current one is forgotten. */
    void ViewDestroyed(Steinberg::Vst::EditorView* view);
    /** Closes the editor: the view lets go of the GUI, the parts' views are unloaded and
        the builders and the root view are deleted (terminate). */
    void CloseEditor();

    // ---- The GUI of slot 0
    /** Builds slot 0's GUI from the product's description (and the light views of the
        parts); true when the main description was built. */
    bool LoadGUI(bool light) override;
    /** Rebuilds the open editor's GUI; false without an editor. */
    bool ReloadGUI();
    /** Marks slot 0's GUI as being built and puts the macro mappings in display mode 1, unless
        a build is marked already (slot 0's or a part's); true when this call marked it. */
    bool BeginGUIBuild() override;
    /** Clears slot 0's mark and returns the macro mappings to display mode 0. */
    void EndGUIBuild() override;
    /** Whether a slot's GUI is being built. */
    bool IsGUIBusy(std::int32_t slot) const;
    /** Creates a new root view (the previous one and what was built in it go). */
    void CreateViewComp();
    /** The root view of the built GUI; null before the first build. */
    DadarViewComp* GetRootView() const;
    /** The same root as the builders' component type. */
    JuceQuilvaneLib::DeclarativeUI::SmartComponent* GetRootViewComponent() const override;
    /** The load-error text of a slot's builder; throws std::runtime_error when the slot has none. */
    std::string GetGUIErrorText(std::int32_t slot) const;
    /** The GUI description path (empty: the module's name followed by "_gui.xml"). */
    void SetGUIDescriptionPath(const std::string& path) { mGUIDescriptionPath = path; }
    /** Whether the parts' light views are built with the main GUI (a product switch). */
    void SetLightViewsEnabled(bool enabled) { mLightViewsEnabled = enabled; }
    /** A GUI setting parameter changed: size, anti-aliasing or frame limit. Only the
        controller's own changes (source 2) act. */
    void OnGUIParameterChanged(std::uint32_t id, float normalized, std::int32_t changeSource);
    /** An open editor's first-start notice takes the keyboard focus when it shows. */
    void FocusFirstStartNotice();

    // ---- Builders
    /** The base's builder of a slot over a root (a DadarUIBuilder bound to the controller's
        face and macro mappings), handed to the caller. */
    std::unique_ptr<DadarUIBuilder> MakeUIBuilder(std::int32_t slot,
                                                  JuceQuilvaneLib::DeclarativeUI::SmartComponent* root) const;

    // ---- Part slot views
    /** Builds the light view of part 1 or 2; true when nothing had to be built or it was. */
    bool BuildLightGUI(std::int32_t part);
    /** Builds the view of an instrument into a part slot's containers; true when the view
        and every toolbar were placed. */
    bool LoadSlotGUI(std::int32_t slot, const std::string& instrumentText, bool light, bool keepCheckedNames);
    /** Gives back what a slot's view lent to the main editor and deletes its builder;
        the slot's previous GUI-visible flag. */
    bool UnloadSlotGUI(std::int32_t slot, bool notify) override;
    /** After a preset load: rebuilds a part's view when its instrument changed. */
    void RefreshPartGUI(std::int32_t part);
    /** The GUI name of a slot: the instrument whose view is loaded. */
    std::string GetSlotGUIName(std::int32_t slot) const;

    // ---- Operations that wait for an editor
    /** Queues an operation until the next editor exists (CreateView runs the queue in order). */
    void AddEditorOperation(std::function<void()> operation);
    std::size_t GetPendingEditorOperationCount() const;

    // ---- Visibility
    /** Records whether the editor is on screen; after initialisation the reserved
        "GUI Visible" parameter follows it (and the edited part's, while its view exists). */
    void SetGUIVisible(bool visible) override;
    bool IsGUIVisible() const { return mSlotGuiVisible[0].load(); }
    bool IsSlotGUIVisible(std::int32_t slot) const;

    // ---- The editor view's host
    Steinberg::Vst::EditController* ViewOwner() override { return &mParts.mOwner; }
    IControllerFace& ViewFace() override { return mParts.mFace; }
    ControllerSlotEngines& SlotEngines() override { return mParts.mSlots; }
    HardwareControllerLink& Hardware() override { return mParts.mHost.Hardware(); }
    bool IsEffect() const override { return mParts.mHost.IsEffect(); }
    /** Each frame of the open editor: the resting process-data drain wakes when something
        waits for it. */
    void OnEditorFrame() override;
    UndoSystem* GetUndoSystem() override;

private:
    /** Destroys the editor's state (root view, slot GUI names, waiting operations) on the
        message thread. */
    struct StateDeleter
    {
        void operator()(EditorState* state) const;
    };
    static constexpr std::size_t kSlots = 3;
    /** The state, made on first use. */
    EditorState& State();

    Parts mParts;
    /** The editor view created for the host (none until an editor exists). */
    Steinberg::Vst::EditorView* mPlugView = nullptr;
    std::unique_ptr<EditorState, StateDeleter> mState;
    std::string mGUIDescriptionPath;
    bool mLightViewsEnabled = false;
    /** Per slot: whether its editor is on screen (the controller's flags, which
        processing-side code reads). */
    std::array<std::atomic<bool>, kSlots>& mSlotGuiVisible;
};
} // namespace Quilvane::WrapperLib
