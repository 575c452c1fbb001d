#pragma once
// The widget factory's registry: a process-wide table from the hash of a GUI
// XML tag to the creation function of one widget class. Each widget library
// registers its tags in one registration function; RegisterAllWidgets calls
// them all, once, the first time the table is used.

#include "DeclarativeUI/SmartComponent.h"

#include <rapidxml/rapidxml.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
{
class UIBuilder;
class ISampleMemory;
class IUIPresetManager;
class IMidiAssignmentLayout;

/** What a creation function receives: the element, its tag (the resolved kind
    of a generic "component"), the component's name, the builder and the
    caller's build-children flag (for entries that hand the element on to a
    builder hook). */
struct WidgetRequest
{
    const rapidxml::xml_node<>* mElement;
    const std::string& mTag;
    const std::string& mName;
    UIBuilder& mBuilder;
    bool& mBuildChildren;
};

template <class T>
struct ArgumentTag
{
};
// What a creation function may take from a request (see WidgetRegistry::Adapt).
const rapidxml::xml_node<>* WidgetArgument(const WidgetRequest& request, ArgumentTag<const rapidxml::xml_node<>*>);
const std::string& WidgetArgument(const WidgetRequest& request, ArgumentTag<const std::string&>);
SShared& WidgetArgument(const WidgetRequest& request, ArgumentTag<SShared&>);
IMidiAssignmentLayout* WidgetArgument(const WidgetRequest& request, ArgumentTag<IMidiAssignmentLayout*>);
IUIPresetManager* WidgetArgument(const WidgetRequest& request, ArgumentTag<IUIPresetManager*>);
ISampleMemory* WidgetArgument(const WidgetRequest& request, ArgumentTag<ISampleMemory*>);
UIBuilder& WidgetArgument(const WidgetRequest& request, ArgumentTag<UIBuilder&>);

/** One tag's entry. */
struct WidgetEntry
{
    using Creator = std::function<std::unique_ptr<SmartComponent>(const WidgetRequest&)>;

    Creator mCreate;
    /** The widget reads its child elements itself: they are not built as
        child components. */
    bool mClearsBuildChildren = false;
    /** Only the main slot builds the widget; other slots get a plain
        SmartComponent of the name, whose children are not built. */
    bool mMainSlotOnly = false;
};

class WidgetRegistry
{
public:
    /** The process-wide registry, filled by RegisterAllWidgets on first use. */
    static WidgetRegistry& Get();

    /** Enters a tag; the same tag again replaces its entry. Two different tags
        of the same hash fail with CException (their hash would be ambiguous). */
    void Register(std::string_view tag, WidgetEntry entry);
    /** The entry of a tag hash, or null. */
    const WidgetEntry* Find(std::int64_t hash) const;

    /** Adapts a creation function to the registry's form. Its parameters
        say what it takes, in any order: the element (const node*), the name
        (const std::string&), the SShared (SShared&), the MIDI assignment
        manager (IMidiAssignmentLayout*), the preset manager
        (IUIPresetManager*), the sample memory that "memory-index" selects
        (ISampleMemory*, null when none) or the builder (UIBuilder&). */
    template <class Result, class... Args>
    static WidgetEntry::Creator Adapt(Result (*create)(Args...))
    {
        return [create](const WidgetRequest& request) -> std::unique_ptr<SmartComponent> {
            return create(WidgetArgument(request, ArgumentTag<Args>{})...);
        };
    }

private:
    WidgetRegistry() = default;

    struct Slot
    {
        std::string mTag;
        WidgetEntry mEntry;
    };
    std::unordered_map<std::int64_t, Slot> mEntries;
};

/** The slider views by element name ("softknob", "textslider", ...), each
    created without features; the builder's slider hook asks this table for
    the tags the registry does not know. Null for another name. */
const WidgetEntry::Creator* FindSliderView(std::string_view tag);

/** Calls every widget library's registration function (one place). */
void RegisterAllWidgets(WidgetRegistry& registry);
/** The plain widgets of the declarative core: "label", "smartcomponent",
    "tuto_title", "smartcomponentmousegroup", "smartcomponentover" and
    "dropcomponentmousegroup". */
void RegisterCoreWidgets(WidgetRegistry& registry);
} // namespace Quilvane::JuceQuilvaneLib::DeclarativeUI

namespace Quilvane::JuceQuilvaneLib
{
/** The message popup of the dialogs folder ("message-popup"); defined there. */
void RegisterPopupWidgets(DeclarativeUI::WidgetRegistry& registry);
/** The dialogs folder's popups ("progressbar-popup", "text-input-popup",
    "combobox-popup", "sample-missing-popup", "dialog", "okcanceldialog");
    defined there. */
void RegisterDialogWidgets(DeclarativeUI::WidgetRegistry& registry);

// The widgets folder holds one folder per family (widgets/<family>/), each
// registering its tags in one function of its own, defined in that folder.

/** widgets/sliders: the slider elements ("slider", "softknob", ...), which the
    builder's slider hook finds with FindSliderView, the first-generation sliders
    ("fader", "knob", "double_knob", "double_fader", "hoverable_knob"), the
    OpenGL knob ("opengl_knob") and the joystick ("joystick"). */
void RegisterSliderWidgets(DeclarativeUI::WidgetRegistry& registry);
/** The slider views of widgets/sliders by element name ("slider", "softknob",
    "softbar", "textslider", "imageslider", ...). */
void RegisterSliderViews(std::unordered_map<std::string, DeclarativeUI::WidgetEntry::Creator>& views);
/** widgets/buttons: "button", "icon-button", "buttoncontrolled",
    "icon-buttoncontrolled", "circularbutton", "ibutton", "modbutton",
    "confirmationbutton" and "copyblockcomp". */
void RegisterButtonWidgets(DeclarativeUI::WidgetRegistry& registry);
/** widgets/controls, the small drawn controls: "param-label", "led", "spinner",
    "liveclock" and "copyicon". */
void RegisterControlWidgets(DeclarativeUI::WidgetRegistry& registry);
/** widgets/text: "textbox", "data_message_textbox", "codebox", "combobox",
    "combobox-custom", "browsercombobox", "paramtext" and "logger_output". */
void RegisterTextWidgets(DeclarativeUI::WidgetRegistry& registry);
/** widgets/painting: "opengl-smartcomponent", "blurable-component",
    "shadower", "glower" and "custom-shaped-component". */
void RegisterPaintingWidgets(DeclarativeUI::WidgetRegistry& registry);
/** widgets/frame: "toplevel", "window", "aboutpanel", the corner grips, the
    window resizer buttons and the tooltip panel. */
void RegisterFrameWidgets(DeclarativeUI::WidgetRegistry& registry);
/** widgets/layout: "flex-horizontal", "flex-vertical", the draggable slots and
    the zoomable views. */
void RegisterLayoutWidgets(DeclarativeUI::WidgetRegistry& registry);
/** widgets/lists: "sclist", "partialselector", "dynalist", "undosystemdisplay"
    and "undosystemdisplaylist". */
void RegisterListWidgets(DeclarativeUI::WidgetRegistry& registry);
/** widgets/meters: the status and progress bars. */
void RegisterMeterWidgets(DeclarativeUI::WidgetRegistry& registry);
/** widgets/meters, the visualisers: "softvumeter", "imagevumeter", "vumeter", "vumeterclip", "vumeterpeak",
    "cpumeter", "oscilloscope" and "opengl_oscilloscope". */
void RegisterVisualiserWidgets(DeclarativeUI::WidgetRegistry& registry);
/** widgets/envelopes: "multisegment", "loopablemultisegment",
    "regen-drawing_multisegment", "regen-drawing_loopablemultisegment" and
    "notecurveeditor". */
void RegisterEnvelopeEditorWidgets(DeclarativeUI::WidgetRegistry& registry);
/** widgets/functions: the ADSR envelope editor ("adsrenvelope") and the LFO
    shape screen ("lfoscreen"). */
void RegisterFunctionEditorWidgets(DeclarativeUI::WidgetRegistry& registry);
/** widgets/analysis: "spectrum" and "eq_spectrum". */
void RegisterAnalysisWidgets(DeclarativeUI::WidgetRegistry& registry);
/** widgets/keyboards: "keyboard", "eight-positions-keyboard", "soft-keyboard", "rangeselector" and
    "keyboardselector". */
void RegisterKeyboardWidgets(DeclarativeUI::WidgetRegistry& registry);
/** widgets/rulers: "timeruler", "syncedtimeruler", "zoomruler" and "velocityviewer". */
void RegisterRulerWidgets(DeclarativeUI::WidgetRegistry& registry);
/** widgets/samples: "sampleloader", "sampleviewer", "samplewaveformviewer" and
    "samplemarker".
    The shape screens: "grainshapescreen" and "trancegateshapescreen". */
void RegisterSampleViewWidgets(DeclarativeUI::WidgetRegistry& registry);
/** widgets/files: "filedroptarget", "mini_file_browser", "file_navigator" and
    "webbrowser". */
void RegisterFileWidgets(DeclarativeUI::WidgetRegistry& registry);
/** widgets/highlights: "highlightmenu", "highlightcontainer" and
    "highlight_overlay". */
void RegisterHighlightWidgets(DeclarativeUI::WidgetRegistry& registry);
/** The guided tours' widgets (Tutorials/): the focus mask
    ("tuto_focus_component"), the text display ("tuto_text_display") and the
    tutorial list ("tuto-list"). */
void RegisterTutorialWidgets(DeclarativeUI::WidgetRegistry& registry);
/** widgets/sequencers, the step and pattern widgets: "scales". */
void RegisterStepAndPatternWidgets(DeclarativeUI::WidgetRegistry& registry);
/** widgets/sequencers, the note editors: "pianoroll" and "pianoruler". */
void RegisterNoteEditorWidgets(DeclarativeUI::WidgetRegistry& registry);
/** The preset loader of the preset folder ("presetloader"); defined there. */
void RegisterPresetWidgets(DeclarativeUI::WidgetRegistry& registry);
/** The preset browser's result list and its header, the browser panel
    ("presetbrowser", "presetbrowserresultlist", ...); PresetBrowser/gui. */
void RegisterBrowserListWidgets(DeclarativeUI::WidgetRegistry& registry);
/** The preset info viewer, the save popup and the browser's comboboxes
    ("preset-viewer", "preset-save-popup", ...); PresetBrowser/gui. */
void RegisterBrowserInfoWidgets(DeclarativeUI::WidgetRegistry& registry);
/** The browser's filter grids, their variants and the active-filter strip;
    PresetBrowser/gui. */
void RegisterFilterGridWidgets(DeclarativeUI::WidgetRegistry& registry);
/** The preset browser's tag list ("tagslistcomponent") and its playlist views: the
    playlists menu ("playlistsmenu"), the new-playlist button ("newplaylistbutton"), the
    playlist editor ("playlistcomponent") and the stage view's song and preset lists
    ("liveplaylistpanel", "liveplaylistcomponent"); PresetBrowser/gui. */
void RegisterTagsViewWidgets(DeclarativeUI::WidgetRegistry& registry);
/** The search bars and the search-result dialog; PresetBrowser/gui. */
void RegisterSearchBarWidgets(DeclarativeUI::WidgetRegistry& registry);
/** The preset toolbars ("browser_toolbar_preset", ...); PresetBrowser/gui. */
void RegisterPresetToolbarWidgets(DeclarativeUI::WidgetRegistry& registry);
/** The multi-preset loader and the preset drop target; PresetBrowser/gui. */
void RegisterMultiLoaderWidgets(DeclarativeUI::WidgetRegistry& registry);
/** The local preset manager's browsers of the localpresets folder ("localpresetcombobrowser",
    "localpresetcombobrowser_controlled", "msegpresetbrowser"); defined there. */
void RegisterLocalPresetBrowserWidgets(DeclarativeUI::WidgetRegistry& registry);
/** The sample browsers and their lists ("newsamplebrowser", "samplebrowser",
    "newsamplebanklist", "samplebanklist", "newsamplelist", "samplelist",
    "samplefolderexplorer"); SampleBrowser. */
void RegisterSampleBrowserWidgets(DeclarativeUI::WidgetRegistry& registry);
/** The curve and pad editors: "xypad", "xyparameterpin", "vocalfilter",
    "graduation", "ribbon", "curve-small-view", "curve-editor", "matrixline",
    "matrixhighlight", "envelopeeditor", "envelopemixer", "basiccurveeditor" and
    "modulation-curve" ("velocitycurveeditor" is the note editors'). */
void RegisterCurveEditorWidgets(DeclarativeUI::WidgetRegistry& registry);
/** The filter-response screens: "filterscreen_multimode", "filterscreen_sem",
    "filterscreen_surgeon", "filterscreen_comb", "filterscreen_phaser" and
    "filterscreen_formant"; the distortion's and the reverb's small screens
    "distortion-screen" and "reverb-screen". */
void RegisterFilterScreenWidgets(DeclarativeUI::WidgetRegistry& registry);
/** The MIDI learn family: the assignment list's header
    ("midiassignmentresultlistheader") and the scrolling label
    ("autoscroll-label"); widgets/lists. */
void RegisterMidiLearnWidgets(DeclarativeUI::WidgetRegistry& registry);
/** The modulation editing widgets: "draggable_modulation_container",
    "modulation_drag_source", "modulation_drag_source_display",
    "modulation_drag_dest", "source-editor-with-matrix",
    "destination-editor-with-matrix" and "modulation-drag-target". */
void RegisterModulationEditingWidgets(DeclarativeUI::WidgetRegistry& registry);
/** widgets/cables, the patch bays, racks, activity rows, pedalboards and
    stomps: "cableinput", "cableoutput", "stackable_cableinput",
    "stackable_cableoutput", "cablemanager", "modulemanager",
    "voicemodulator", "effect-pedals", "stomp-cable" and "stomps". */
void RegisterCableAndRackWidgets(DeclarativeUI::WidgetRegistry& registry);
/** widgets/FreePianoRoll: "freepianoroll", "freevelocityroll" and
    "freepianoroll-rangedisplay". */
void RegisterFreePianoRollWidgets(DeclarativeUI::WidgetRegistry& registry);
/** The column browsers' template components: the entry "MCBBrowsertextitem"
    and the separator "MCBItemseparator"; MultiColumnBrowser. */
void RegisterMultiColumnBrowserWidgets(DeclarativeUI::WidgetRegistry& registry);
} // namespace Quilvane::JuceQuilvaneLib
