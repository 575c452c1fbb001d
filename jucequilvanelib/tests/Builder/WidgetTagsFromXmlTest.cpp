// The widget tags of the factory built from GUI XML elements of their own:
// each creates its widget and logs no error. The tags left out need more than
// an element: the parameter roles of their engine (named parameters of their
// own kinds and sizes), a preset browser or a samples manager, images, or the
// components around them; their own libraries' fixtures build them.

#include "ActionsTestSupport.h"
#include "KnownWidgetTags.h"

#include "CException.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace
{
using namespace buildertest;

/** The element each tag needs beyond its bare "<tag/>": its attributes and
    children ("%" stands for the tag). */
const std::map<std::string, std::string> kTagElements = {
    {"glower", R"(<% glow-thickness="2" glow-color="FF000000"/>)"},
    {"opengl_knob", R"(<% param="P1"/>)"},
    {"buttoncontrolled", R"(<% param="P1"/>)"},
    {"icon-buttoncontrolled", R"(<% param="P1"/>)"},
    {"combobox", R"(<% param="S1"/>)"},
    {"confirmationbutton", R"(<% param="P1"/>)"},
    {"copyblockcomp", R"(<% block-name="Block"/>)"},
    {"param-label", R"(<% min-val="0" max-val="1"/>)"},
    {"spinner", R"(<% period="1"/>)"},
    {"double_fader", R"(<%><multiple_params param="P1"/><multiple_params param="P2"/></%>)"},
    {"double_knob", R"(<%><multiple_params param="P1"/><multiple_params param="P2"/></%>)"},
    {"fader", R"(<% param="P1"/>)"},
    {"knob", R"(<% param="P1"/>)"},
    {"joystick", R"(<%><multiple_params param="P1"/><multiple_params param="P2"/></%>)"},
    {"circularstatusbar", R"(<% radius="10" thickness="2"/>)"},
    {"paramtext", R"(<% param="P1"/>)"},
    {"window", R"(<% window-title="Window"/>)"},
    {"windowresizerbuttoncontrolled", R"(<% param="P1"/>)"},
    {"dynalist", R"(<% template-comp="Other"/>)"},
    {"zoomablecomponent", R"(<% attached_comp="Other"/>)"},
    {"zoomableheader", R"(<% fixed-edge="top"/>)"},
    {"dialog", R"(<% window-title="Dialog"/>)"},
    {"okcanceldialog", R"(<% window-title="Dialog"/>)"},
    {"activefilterscomponent", R"(<% item-h="20" item-w="60"/>)"},
    {"editablesmartfilledcomponent", R"(<% item-h="20" item-w="60"/>)"},
    {"simplefilledcomponent", R"(<% item-h="20" item-w="60"/>)"},
    {"smartfilledcomponent", R"(<% item-h="20" item-w="60"/>)"},
    {"smartfilledicon", R"(<% item-h="20" item-w="60"/>)"},
    {"smartfilledtypes", R"(<% item-h="20" item-w="60"/>)"},
    {"smartfilledwithimage", R"(<% item-h="20" item-w="60"/>)"},
    {"smartfilledbankimage", R"(<% item-h="20" item-w="60"/>)"},
    {"smartfilledbanklist", R"(<% item-h="20" item-w="60"/>)"},
    {"eq_spectrum",
     R"(<% nb-spectrum-streams="1" filter-curve-type="simple-hp-lp"><multiple_params param="P1" title="Spectrum Stream 1"/><multiple_params param="P2" title="High Pass Frequency"/><multiple_params param="P3" title="Low Pass Frequency"/></%>)"},
    {"feedbacktracer", R"(<% param="D1" feedback-history-size="16"/>)"},
    {"spectrum", R"(<% param="P1"/>)"},
    {"matrixline", R"(<% param="P1"/>)"},
    {"cursor", R"(<% param="P1"/>)"},
    {"draggable_slot", R"(<% slot-index="0"/>)"},
    {"loopablemultisegment", R"(<% segment-color="FFFFFFFF" max-points="8"/>)"},
    {"multisegment", R"(<% segment-color="FFFFFFFF" max-points="8"/>)"},
    {"regen-drawing_loopablemultisegment", R"(<% segment-color="FFFFFFFF" max-points="8"/>)"},
    {"regen-drawing_multisegment", R"(<% segment-color="FFFFFFFF" max-points="8"/>)"},
    {"discretesampleviewer", R"(<% listen-slot="0"/>)"},
    {"sampleviewer", R"(<% listen-slot="0"/>)"},
    {"soft-keyboard", R"(<% param="P1" nb-keys="12"/>)"},
    {"modulation_drag_dest", R"(<% source-editor-name="Other"/>)"},
    {"modulation_drag_source", R"(<% source-index="0"/>)"},
    {"destination-editor-with-matrix", R"(<% nb-src="2" nb-dest="2"/>)"},
    {"cableoutput", R"(<% out-target="Other"/>)"},
    {"stackable_cableoutput", R"(<% out-target="Other"/>)"},
    {"stomp-cable", R"(<% from-slot="0" to-slot="1"/>)"},
    {"MCBFileBrowser", R"(<% root-folder="."/>)"},
    {"circular-bands-view", R"(<% nb-bands="4"/>)"},
    {"xyparameterpin", R"(<%><multiple_params param="P1" title="X"/><multiple_params param="P2" title="Y"/></%>)"},
    {"vocalfilter", R"(<%><multiple_params param="P1" title="X"/><multiple_params param="P2" title="Y"/></%>)"},
    {"matrixhighlight", R"(<% columns="2" rows="2"/>)"},
    {"circularbutton", R"(<% param="S1"/>)"},
    {"modbutton", R"(<%><multiple_params param="P1"/><multiple_params param="B1"/></%>)"},
    {"localpresetcombobrowser_controlled", R"(<% param="S1"/>)"},
    {"msegpresetbrowser", R"(<% param="D1"/>)"},
};

/** The names a tag's widget must have. */
const std::map<std::string, std::string> kTagNames = {{"sample-missing-popup", "SampleMissingPopup"},
                                                      {"highlight_overlay", "Highlight Overlay"}};

/** A model in which every parameter name exists: an unknown name becomes a
    new parameter of two steps. */
class AnyNameBuilder : public ParamBuilder
{
public:
    using ParamBuilder::ParamBuilder;

    unsigned GetParamIdFromName(const std::string& context, const std::string& name, bool& found) override
    {
        if (mIds.count(name) == 0 && !name.empty())
            AddParameter(name, 1000 + static_cast<unsigned>(mIds.size()), {"off", "on"});
        return ParamBuilder::GetParamIdFromName(context, name, found);
    }
};

/** The tags an element alone does not build (see the top of the file). */
const std::set<std::string> kTagsNeedingMore = {"custom-shaped-component",
                                                "combobox-custom",
                                                "hoverable_knob",
                                                "highlightcontainer",
                                                "highlightmenu",
                                                "undosystemdisplaylist",
                                                "draggable_slot_container",
                                                "presetloader",
                                                "presetmultiloader",
                                                "browsercombobox",
                                                "preset-save-popup",
                                                "preset-viewer",
                                                "presetbrowser",
                                                "presetbrowserresultlist",
                                                "presetbrowserresultlistheader",
                                                "search-result-dialog",
                                                "smartsearchbarpresetbrowser",
                                                "browser_toolbar_preset",
                                                "simple_browser_toolbar_preset",
                                                "env-follower-visualizer",
                                                "histogram",
                                                "opengl_oscilloscope",
                                                "oscilloscope",
                                                "streamfeedbacktracer",
                                                "adsrenvelope",
                                                "envelopeeditor",
                                                "envelopemixer",
                                                "modulation-curve",
                                                "notecurveeditor",
                                                "ribbon",
                                                "step-sequencer",
                                                "velocitycurveeditor",
                                                "xypad",
                                                "rhythmic-pattern-editor",
                                                "scales",
                                                "trance-gate-sequencer-editor",
                                                "dispersion_panel",
                                                "distortion-screen",
                                                "filterscreen_lofi",
                                                "joystick-path",
                                                "param-eq",
                                                "reverb-screen",
                                                "brindlo-wavedrawer",
                                                "sampleloader",
                                                "samplemarker",
                                                "syncedtimeruler",
                                                "timeruler",
                                                "pianoroll",
                                                "velocityroll",
                                                "eight-positions-keyboard",
                                                "keyboard",
                                                "keyboardselector",
                                                "rangeselector",
                                                "freepianoroll",
                                                "destination-editor-with-slots",
                                                "source-editor-with-matrix",
                                                "source-editor-with-slots",
                                                "cablemanager",
                                                "effect-pedals",
                                                "modulemanager",
                                                "stomps",
                                                "midiassignmentresultlist",
                                                "midiassignmentresultlistheader",
                                                "liveplaylistpanel",
                                                "newplaylistbutton",
                                                "playlistcomponent",
                                                "playlistsmenu",
                                                "tagslistcomponent",
                                                "newsamplebrowser",
                                                "samplebrowser"};

class WidgetTagsFromXml : public ActionsFixture
{
protected:
    WidgetTagsFromXml()
    {
        mBuilder = std::make_unique<AnyNameBuilder>(&mPresets, &mMidi, mRoot.get(), 0);
        ParamBuilder& params = Builder();
        for (unsigned id = 1; id <= 40; ++id)
            params.AddParameter("P" + std::to_string(id), id, {});
        for (unsigned id = 1; id <= 5; ++id)
            params.AddParameter("D" + std::to_string(id), 100 + id, {}).mHoldsData = true;
        params.AddParameter("S1", 200, {"one", "two", "three"});
        params.AddParameter("B1", 201, {"off", "on"});
    }

    /** The element of the tag: its row of the table, else a bare one. */
    static std::string ElementOf(const std::string& tag)
    {
        const auto found = kTagElements.find(tag);
        if (found == kTagElements.end())
            return "<" + tag + "/>";
        std::string xml;
        for (const char c : found->second)
            xml += c == '%' ? tag : std::string(1, c);
        return xml;
    }

    /** The log's error lines so far. */
    std::size_t ErrorLines() const
    {
        std::size_t count = 0;
        for (const char* level : {"  error |", " except |", " assert |"})
            count += mLog.LinesWith(level).size();
        return count + mLog.LinesWith("Node not existing").size();
    }
};

TEST_F(WidgetTagsFromXml, EachTagCreatesItsWidgetFromItsElementWithoutAnError)
{
    for (const char* tag : kKnownTags)
    {
        if (kTagsNeedingMore.count(tag) != 0)
            continue;
        std::string xml = ElementOf(tag);
        const auto named = kTagNames.find(tag);
        const std::string name = named != kTagNames.end() ? named->second : std::string("W_") + tag;
        rapidxml::xml_document<> document;
        document.parse<0>(xml.data());
        const std::size_t errorsBefore = ErrorLines();
        bool children = true;
        std::unique_ptr<ui::SmartComponent> widget;
        try
        {
            widget.reset(mBuilder->WidgetFactory(document.first_node(), tag, name, children));
        }
        catch (const std::exception& error)
        {
            ADD_FAILURE() << tag << ": " << error.what();
            continue;
        }
        ASSERT_NE(widget, nullptr) << tag;
        EXPECT_EQ(widget->GetName(), name) << tag;
        EXPECT_EQ(ErrorLines(), errorsBefore) << tag << " logged an error";
    }
}

TEST_F(WidgetTagsFromXml, TheTablesNameKnownTagsOnly)
{
    const std::set<std::string> known(std::begin(kKnownTags), std::end(kKnownTags));
    for (const auto& [tag, element] : kTagElements)
    {
        EXPECT_EQ(known.count(tag), 1u) << tag;
        EXPECT_EQ(kTagsNeedingMore.count(tag), 0u) << tag << " has its element";
    }
    for (const std::string& tag : kTagsNeedingMore)
        EXPECT_EQ(known.count(tag), 1u) << tag;
}
} // namespace
