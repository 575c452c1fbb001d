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
/** The first-generation sliders of the widgets folder ("fader", "knob", "double_knob",
    "double_fader", "hoverable_knob"); defined there. */
void RegisterSliderWidgets(DeclarativeUI::WidgetRegistry& registry);
/** The joystick of the widgets folder ("joystick"); defined in the sliders folder. */
void RegisterSliderViewWidgets(DeclarativeUI::WidgetRegistry& registry);
/** The slider views of the sliders folder by element name ("slider",
    "softknob", "softbar", "textslider", "imageslider", ...); defined there. */
void RegisterSliderViews(std::unordered_map<std::string, DeclarativeUI::WidgetEntry::Creator>& views);
/** The buttons of the widgets folder ("button", "icon-button", "buttoncontrolled",
    "icon-buttoncontrolled"); defined there. */
void RegisterButtonWidgets(DeclarativeUI::WidgetRegistry& registry);
/** The OpenGL-drawn, shadow, glow and custom-shaped widgets of the widgets
    folder ("opengl-smartcomponent", "blurable-component", "shadower",
    "glower", "custom-shaped-component"); defined there. */
void RegisterGraphicsWidgets(DeclarativeUI::WidgetRegistry& registry);
/** The text boxes and comboboxes of the widgets folder ("textbox",
    "data_message_textbox", "codebox", "combobox", "combobox-custom"); defined there. */
void RegisterTextAndComboboxWidgets(DeclarativeUI::WidgetRegistry& registry);
/** The dialogs folder's popups ("progressbar-popup", "text-input-popup",
    "combobox-popup", "sample-missing-popup") and the controls they are made
    of; defined there. */
void RegisterDialogWidgets(DeclarativeUI::WidgetRegistry& registry);
/** The parameter-bound buttons ("ibutton") and the small controls of the
    widgets folder ("param-label", "spinner", "copyicon", "led", "modbutton",
    "liveclock", "confirmationbutton", "copyblockcomp"); defined there. */
void RegisterBasicControlWidgets(DeclarativeUI::WidgetRegistry& registry);
/** The window frame's overlays and the layout containers and lists of the
    widgets folder ("flex-horizontal", "flex-vertical", "logger_output",
    "undosystemdisplay", "undosystemdisplaylist", "filedroptarget",
    "mini_file_browser", ...); defined there. */
void RegisterFrameAndLayoutWidgets(DeclarativeUI::WidgetRegistry& registry);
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
/** The tag list of the preset browser ("tagslistcomponent"); PresetBrowser/gui. */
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
} // namespace Quilvane::JuceQuilvaneLib
