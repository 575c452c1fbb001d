// The widget tags of the factory built from GUI XML elements of their own:
// each creates its widget and logs no error. The tags whose widgets read more
// than their element are built with the least they need beside it: the
// parameters they read by role, of the kinds and data sizes they require,
// pictures written into a scratch resource folder, the components they
// attach to, an undo system; each shows it took its attributes. The preset
// browser's widgets are built over a real browser beside the preset
// toolbar's tests.

#include "ActionsTestSupport.h"
#include "JournalingUndo.h"
#include "KnownWidgetTags.h"
#include "../Images/ImagesTestSupport.h"

#include "Preset/ISamplesManager.h"
#include "widgets/curves/Ribbon.h"
#include "widgets/curves/VelocityCurveEditor.h"
#include "widgets/filterscreens/ParamEQ.h"
#include "widgets/keyboards/EightPositionsKeyboard.h"
#include "widgets/keyboards/Keyboard.h"
#include "widgets/keyboards/KeyboardSelector.h"
#include "widgets/keyboards/RangeSelector.h"
#include "widgets/lists/UndoDisplay.h"
#include "widgets/pianoroll/FreePianoRoll.h"
#include "widgets/samples/DispersionPanel.h"
#include "widgets/sequencers/RhythmicPatternEditor.h"
#include "widgets/sequencers/Scales.h"
#include "widgets/sequencers/StepSequencer.h"
#include "widgets/sequencers/TranceGateSequencerEditor.h"
#include "widgets/sequencers/VelocityRollWithFloatParams.h"
#include "widgets/sliders/HoverableSlider.h"
#include "widgets/text/ComboboxCustom.h"

#include "ScratchFolder.h"

#include "CException.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>

namespace
{
using namespace buildertest;

/** The element each tag needs beyond its bare "<tag/>": its attributes and
    children ("<%" and "</%>" stand for the tag's). Some are the elements the
    widgets' own fixtures build, as they write them. */
const std::map<std::string, std::string> kTagElements =
    {
        {"led", R"(<% param="P1"/>)"},
        {"liveclock", R"(<% param="P1"/>)"},
        {"param-label", R"(<% param="P1" min-val="0" max-val="1"/>)"},
        {"glower", R"(<% glow-thickness="2" glow-color="FF000000"/>)"},
        {"opengl_knob", R"(<% param="P1"/>)"},
        {"buttoncontrolled", R"(<% param="P1"/>)"},
        {"icon-buttoncontrolled", R"(<% param="P1"/>)"},
        {"combobox", R"(<% param="S1"/>)"},
        {"confirmationbutton", R"(<% param="P1"/>)"},
        {"copyblockcomp", R"(<% block-name="Block"/>)"},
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
        // As Functions/data/adsr.xml writes it.
        {"adsrenvelope",
         R"xml(<% title="Env" x="0" y="0" w="300" h="100" point-size="10" allow-curve-edition="1" index="1" fg-color="FFFF0000" bg-color="FF000000" draw-glow="0" fill-below="0"> <multiple_params param="Param0" title="attack"/> <multiple_params param="Param1" title="decay"/> <multiple_params param="Param2" title="sustain"/> <multiple_params param="Param3" title="release"/> <multiple_params param="Param4" title="delay"/> <multiple_params param="Param5" title="att_curve"/> <multiple_params param="Param6" title="dec_curve"/> <multiple_params param="Param7" title="rel_curve"/> <multiple_params param="Param20" title="feedback_current_phase"/> <multiple_params param="Param8" title="feedback_phase_position"/> <multiple_params param="Param9" title="edited_point"/> </%>)xml"},
        // As SampleViews/data/organdrawer.xml writes it.
        {"brindlo-wavedrawer",
         R"xml(<% title="Organ" x="0" y="0" w="200" h="100" image="organbar.png" nb-sliders="4"> <multiple_params param="Param50" title="Harmonic 1"/> <multiple_params param="Param51" title="Harmonic 2"/> <multiple_params param="Param52" title="Harmonic 3"/> <multiple_params param="Param53" title="Harmonic 4"/> </%>)xml"},
        // As Toolbar/data/toolbar-real-save-popup.xml writes it.
        {"browsercombobox",
         R"xml(<% title="PresetSavePopup Save Pack Selector" item-type="Packs" y="110" w="300" h="24"> <textbox title="Save pack text" editable="1" w="270" h="24"/> <button title="Save pack button" x="270" w="30" h="24"/> </%>)xml"},
        // As Cables/data/bay-output-past-count.xml writes it.
        {"cablemanager",
         R"xml(<% title="Bay" x="0" y="0" w="400" h="300" nb-inputs="1" nb-outputs="2" none-index="0"> <multiple_params param="Param0"/> <cableinput title="Bay In 1" x="20" y="40" w="20" h="20" param="Param0"/> <cableoutput title="Bay Out 1" x="340" y="10" w="20" h="20" out-target="None"/> <cableoutput title="Bay Out 2" x="340" y="80" w="20" h="20" out-target="LFO"/> </%>)xml"},
        // As GL/data/shapes.xml writes it.
        {"custom-shaped-component",
         R"xml(<% title="triangle" x="0" y="0" w="100" h="50" bg-color="FFFF0000"> <point x="0" y="0"/> <point x="100" y="0"/> <point x="0" y="50"/> </%>)xml"},
        // As Modulation/data/slots.xml writes it.
        {"destination-editor-with-slots",
         R"xml(<% title="Slot Targets" x="200" y="200" w="120" h="60" nb-src="3" src-limit="3" nb-dest="2" dest-names="Cutoff,Drive"> <multiple_params param="Param40" title="src0-activated"/> <multiple_params param="Param41" title="src1-activated"/> <multiple_params param="Param42" title="src2-activated"/> <multiple_params param="Param0" title="dest0-amount-first"/> <multiple_params param="Param10" title="dest0-src-first"/> <multiple_params param="Param50" title="dest0-activated-first"/> <multiple_params param="Param20" title="dest1-amount-first"/> <multiple_params param="Param30" title="dest1-src-first"/> <multiple_params param="Param60" title="dest1-activated-first"/> </%>)xml"},
        // As Cables/data/pedals.xml writes it.
        {"effect-pedals",
         R"xml(<% title="Board" x="0" y="0" w="400" h="200" nb-slots="3" slot-width="100" cable-in-img-path="pedal-cables/in" cable-out-img-path="pedal-cables/out" cable-direct-out-img-path="pedal-cables/direct" cable-link-img-path="pedal-cables/link" cable-nostomp-img-path="pedal-cables/nostomp" cable-nostomp-direct-img-path="pedal-cables/nostompdirect"> <multiple_params param="Param30"/> <multiple_params param="Param31"/> <multiple_params param="Param32"/> <multiple_params param="Param33"/> <smartcomponent title="Pedal Off" x="20" y="80" w="60" h="60"/> <smartcomponent title="Pedal Fuzz" x="20" y="80" w="60" h="60"/> <smartcomponent title="Pedal Wah" x="20" y="80" w="60" h="60"/> <smartcomponent title="Effect None" x="0" y="80" w="60" h="60"/> <smartcomponent title="Effect Delay" x="0" y="80" w="60" h="60"/> <smartcomponent title="Effect Chorus" x="0" y="80" w="60" h="60"/> <smartcomponent title="Effect Reverb" x="0" y="80" w="60" h="60"/> </%>)xml"},
        // As Curves/data/editors.xml writes it.
        {"envelopeeditor",
         R"xml(<% title="Envelope" x="0" y="0" w="430" h="107" line-color="FF00FF00" param="Param20"> <multiple_params param="Param21"/> <multiple_params param="Param22"/> <multiple_params param="Param23"/> <multiple_params param="Param24"/> <multiple_params param="Param25"/> <multiple_params param="Param26"/> <multiple_params param="Param27"/> <multiple_params param="Param28"/> <multiple_params param="Param29"/> <multiple_params param="Param30"/> </%>)xml"},
        // As Curves/data/editors.xml writes it.
        {"envelopemixer",
         R"xml(<% title="Mixer" x="440" y="0" w="117" h="117" line-color="FF0000FF" hl-line-color="FFFF0000" compute-coeff="true" param="Param40"> <multiple_params param="Param41"/> <multiple_params param="Param42"/> <multiple_params param="Param43"/> <multiple_params param="Param44"/> <multiple_params param="Param45"/> <multiple_params param="Param46"/> <multiple_params param="Param47"/> <multiple_params param="Param48"/> <multiple_params param="Param49"/> <multiple_params param="Param50"/> <multiple_params param="Param51"/> <multiple_params param="Param52"/> <multiple_params param="Param53"/> </%>)xml"},
        // As Widgets/data/highlights-knob-not-highlightable.xml writes it.
        {"highlightcontainer",
         R"xml(<% title="Cut bg" w="100" h="60"> <multiple_params param="Param1" title="highlight-on"/> <multiple_params param="Param2" title="highlight-edit"/> <multiple_params param="Param3" title="highlight-hover"/> <multiple_params param="Data1" title="highlighted-region"/> <button title="Cut" w="40" h="40"/> </%>)xml"},
        // As Widgets/data/highlightmenu.xml writes it.
        {"highlightmenu",
         R"xml(<% title="Tips" x="100" y="200" w="60" h="30" button="Watched"> <multiple_params param="Param1" title="highlight-on"/> <multiple_params param="Param2" title="highlight-edit"/> <multiple_params param="Param3" title="highlight-hover"/> </%>)xml"},
        // As GL/data/tracers.xml writes it.
        {"histogram",
         R"xml(<% title="Harmonics" x="0" y="200" w="200" h="100" bars-count="8" param="Param40" fg-color="FFFFFF00" bg-color="FF000000"> <multiple_params param="Param41"/> <multiple_params param="Param42"/> <multiple_params param="Param43"/> <multiple_params param="Param44"/> <multiple_params param="Param45"/> <multiple_params param="Param46"/> <multiple_params param="Param47"/> </%>)xml"},
        // As SampleViews/data/joystick.xml writes it.
        {"joystick-path",
         R"xml(<% title="Path" x="0" y="0" w="400" h="300" nb-points="4" min-points="2" segment-color="FF358ABE"> <multiple_params param="Param60" title="Path First Point X"/> <multiple_params param="Param64" title="Path First Point Y"/> <multiple_params param="Param68" title="Path First Point Rate Synced"/> <multiple_params param="Param72" title="Path First Point Rate UnSynced"/> <multiple_params param="Param80" title="Path Last Active Point Index"/> <multiple_params param="Param81" title="Path Feedback Next Point"/> <multiple_params param="Param82" title="Path Feedback Position In Segment"/> <multiple_params param="Param83" title="Path Edited Point"/> <multiple_params param="Param84" title="Path Edited X"/> <multiple_params param="Param85" title="Path Edited Y"/> <multiple_params param="Param86" title="Path Edited Rate Synced"/> <multiple_params param="Param87" title="Path Edited Rate UnSynced"/> </%>)xml"},
        // As Curves/data/editors.xml writes it.
        {"modulation-curve",
         R"xml(<% title="ModCurve" x="560" y="0" w="111" h="121" line-color="FFFFFFFF" arrow-color="FF808080" background-color="FF000000" param="Param60"> <multiple_params param="Param61"/> <multiple_params param="Param62"/> <multiple_params param="Param63"/> </%>)xml"},
        // As Cables/data/racks.xml writes it.
        {"modulemanager",
         R"xml(<% title="Rack" x="0" y="0" w="400" h="100"> <multiple_params param="Param10"/> <multiple_params param="Param11"/> <smartcomponent title="Module A" x="0" y="0" w="200" h="100"/> <smartcomponent title="Module B" x="0" y="0" w="200" h="100"/> <smartcomponent title="Module C" x="0" y="0" w="200" h="100"/> </%>)xml"},
        // As SampleViews/data/samples.xml writes it.
        {"samplemarker",
         R"xml(<% title="Marker" x="0" y="100" w="400" h="100" min-loop-w="441"> <multiple_params param="Param10" title="Sample Start"/> <multiple_params param="Param11" title="Sample End"/> <multiple_params param="Param12" title="Loop Start"/> <multiple_params param="Param13" title="Loop End"/> <multiple_params param="Param14" title="Loop Active"/> </%>)xml"},
        // As Modulation/data/layout.xml writes it.
        {"source-editor-with-matrix",
         R"xml(<% title="Routes" x="0" y="0" w="100" h="100" nb-src="6" nb-dest="2" src-displayed="0,1,2,3,4" src-colors="ffff0000,ff00ff00,ff0000ff,ffffff00,ff00ffff,ffff00ff"> <multiple_params param="Param0" title="first-amount"/> <smartcomponent title="Routes Background" x="0" y="0" w="100" h="100"> <softknob title="Routes Amount 1" x="0" y="0" w="60" h="60" param="Param81"/> <softknob title="Routes Amount 2" x="0" y="0" w="60" h="60" param="Param82"/> <softknob title="Routes Amount 3" x="0" y="0" w="60" h="60" param="Param83"/> <softknob title="Routes Amount 4" x="0" y="0" w="60" h="60" param="Param84"/> <softknob title="Routes Amount 5" x="0" y="0" w="60" h="60" param="Param85"/> <softknob title="Routes Amount 6" x="0" y="0" w="60" h="60" param="Param86"/> </smartcomponent> </%>)xml"},
        // As Modulation/data/slots.xml writes it.
        {"source-editor-with-slots",
         R"xml(<% title="Slot Sources" x="0" y="200" w="100" h="80" nb-src="3" src-limit="3" nb-dest="2" src-colors="ffff0000,ff00ff00,ff0000ff"> <multiple_params param="Param0" title="dest0-amount-first"/> <multiple_params param="Param10" title="dest0-src-first"/> <multiple_params param="Param20" title="dest1-amount-first"/> <multiple_params param="Param30" title="dest1-src-first"/> <softknob title="Slot Sources Amount 1" x="0" y="0" w="30" h="30" param="Param0" visible="false"/> <softknob title="Slot Sources Amount 2" x="0" y="0" w="30" h="30" param="Param0" visible="false"/> <softknob title="Slot Sources Amount 3" x="0" y="0" w="30" h="30" param="Param0" visible="false"/> </%>)xml"},
        // As Cables/data/stomps.xml writes it.
        {"stomps", R"xml(<% title="Stomps" x="0" y="0" w="400" h="100" nb-effects="3" empty-index="0"> <multiple_params param="Param40"/> <multiple_params param="Param41"/> <multiple_params param="Param42"/> <multiple_params param="Param43" title="Start Loading Stomps"/> <multiple_params param="Param44" title="Stop Loading Stomps"/> <smartcomponent title="Effect 0 Slot1" x="100" y="0" w="90" h="90"><softknob title="Knob 01" x="0" y="0" w="20" h="20" param="Param50"/></smartcomponent> <smartcomponent title="Effect 1 Slot1" x="100" y="0" w="90" h="90"><softknob title="Knob 11" x="0" y="0" w="20" h="20" param="Param51"/></smartcomponent> <smartcomponent title="Effect 2 Slot1" x="100" y="0" w="90" h="90"><softknob title="Knob 21" x="0" y="0" w="20" h="20" param="Param52"/></smartcomponent> <smartcomponent title="Effect 3 Slot1" x="100" y="0" w="90" h="90"><softknob title="Knob 31" x="0" y="0" w="20" h="20" param="Param53"/></smartcomponent> <smartcomponent title="Effect 0 Slot2" x="200" y="0" w="90" h="90"></smartcomponent> <smartcomponent title="Effect 1 Slot2" x="200" y="0" w="90" h="90"></smartcomponent> <smartcomponent title="Effect 2 Slot2" x="200" y="0" w="90" h="90"><label title="Name 22" x="0" y="0" w="40" h="10"/><button title="On 22" x="0" y="20" w="30" h="20"/></smartcomponent> <smartcomponent title="Effect 3 Slot2" x="200" y="0" w="90" h="90"><button title="On 32" x="0" y="20" w="30" h="20"/></smartcomponent> <smartcomponent title="Effect 0 Slot3" x="300" y="0" w="90" h="90"></smartcomponent> <smartcomponent title="Effect 1 Slot3" x="300" y="0" w="90" h="90"></smartcomponent> <smartcomponent title="Effect 2 Slot3" x="300" y="0" w="90" h="90"></smartcomponent> <smartcomponent title="Effect 3 Slot3" x="300" y="0" w="90" h="90"></smartcomponent> </%>)xml"},
        // As Frame/data/synced-rulers.xml writes it.
        {"syncedtimeruler",
         R"xml(<% title="Bars" x="0" y="0" w="200" h="60" ruler_height="40" length="64" resolution="4" bg-color="FF000000" marker-text-color="FFFF0000" marker-line-color="FF00FF00"/>)xml"},
        // As Frame/data/boundsscroll.xml writes it.
        {"timeruler",
         R"xml(<% title="Ruler" x="0" y="0" w="200" h="20" max_time="10" ruler_height="20" default_zoom="4"/>)xml"},
        // As Curves/data/pads.xml writes it.
        {"xypad",
         R"xml(<% title="Pad" x="0" y="0" w="200" h="100" bg-color="FF000000"> <multiple_params param="Param1" title="XYPad X"/> <multiple_params param="Param2" title="XYPad Y"/> <smartcomponent title="Pad Pin" x="0" y="0" w="20" h="20" bg-color="FFFFFF00"/> </%>)xml"},
        // As Frame/data/slots-missing-index.xml writes it.
        {"draggable_slot_container",
         R"xml(<% title="Slots" x="0" y="0" w="300" h="40" nb-slots="1"> <multiple_params param="Data2"/> <draggable_slot title="SlotA" w="50" h="40"/> </%>)xml"},
        // As GL/data/tracers.xml writes it.
        {"env-follower-visualizer",
         R"xml(<% title="Follower" x="200" y="100" w="200" h="100" AudioStream0-color="FFFF8000" AudioStream0-plain="1" ValStream0-color="FF00FFFF" threshold-color="FFFFFFFF"> <multiple_params param="Param14" title="audio-in"/> <multiple_params param="Param15" title="env-follower-out"/> <multiple_params param="Param30" title="threshold"/> </%>)xml"},
        // As orvella/resources/gui_xml/Orvella_main.xml writes it.
        {"newsamplebrowser",
         R"xml(<% title="Sample 1 Instrument Browser" x="0" y="0" w="1200" h="600" visible="false" default-bank="Keys" default-sample="" default-user-bank="My Samples"> <multiple_params param="MultiSample1_Mic1_FilePath" title="sample-path-1"/> <textbox title="Sample 1 Instrument Browser Back Frame" x="0" y="0" w="1200" h="600" editable="false" bg-color="FF1E2227" border-color="FF1E2227" border-thickness="1" rounded-corners-size="4" disable-color="FF1E2227"/> <button title="Sample 1 Instrument Browser Title" x="16" y="8" w="600" h="20" text="Choose the instrument (factory banks, or your banks and folders)" text-font="Inter-Regular.ttf" text-fontsize="13" text-color="FFE4E7EB" text-justify="l"/> <button title="Sample 1 Instrument Browser Folders" x="16" y="38" w="120" h="20" text="Your folders" toggle="true" text-font="Inter-Regular.ttf" text-fontsize="11" text-color="FFE4E7EB" text-color-active="FFE4E7EB" bg-color="FF353B43" bg-active-color="FF353B43" rounded-corners-size="3"/> <zoomablecomponent title="Sample 1 Instrument Browser_FactoryBankList Scroll" x="16" y="64" w="280" h="496" attached_comp="Sample 1 Instrument Browser_FactoryBankList" zooming="false" show-scrollbar="vertical" scrollbar-width="8" scrollbar-color="FF353B43" button-combos="false" scroll-x-on-drag="false" bg-color="FF202428"> <newsamplebanklist title="Sample 1 Instrument Browser_FactoryBankList" x="0" y="0" w="270" h="496" item-height="24" fontsize="12" text-color="FFE4E7EB" text-color-selected="FFE4E7EB" bg-color="FF202428" bg-color-selected="FF5C7FA3" item-cued-color="FF353B43" ignore-banks="Wavetables"/> </zoomablecomponent> <zoomablecomponent title="Sample 1 Instrument Browser_UserBankList Scroll" x="16" y="64" w="280" h="496" attached_comp="Sample 1 Instrument Browser_UserBankList" zooming="false" show-scrollbar="vertical" scrollbar-width="8" scrollbar-color="FF353B43" button-combos="false" scroll-x-on-drag="false" bg-color="FF202428"> <newsamplebanklist title="Sample 1 Instrument Browser_UserBankList" x="0" y="0" w="270" h="496" item-height="24" fontsize="12" text-color="FFE4E7EB" text-color-selected="FFE4E7EB" bg-color="FF202428" bg-color-selected="FF5C7FA3" item-cued-color="FF353B43"/> </zoomablecomponent> <zoomablecomponent title="Sample 1 Instrument Browser_SampleList Scroll" x="312" y="64" w="872" h="496" attached_comp="Sample 1 Instrument Browser_SampleList" zooming="false" show-scrollbar="vertical" scrollbar-width="8" scrollbar-color="FF353B43" button-combos="false" scroll-x-on-drag="false" bg-color="FF202428"> <samplefolderexplorer title="Sample 1 Instrument Browser_SampleList" x="0" y="0" w="862" h="496" wildcard="*.sfz" sample-type="instrument" folder-item-offsetx="16" item-height="24" fontsize="12" text-color="FFE4E7EB" text-color-selected="FFE4E7EB" bg-color="FF202428" bg-color-selected="FF5C7FA3" item-cued-color="FF353B43" ignore-banks="Wavetables"/> </zoomablecomponent> <button title="Sample 1 Instrument Browser_ImportSample" x="16" y="568" w="96" h="22" text="Import file..." text-font="Inter-Regular.ttf" text-fontsize="11" text-color="FFE4E7EB" bg-color="FF353B43" rounded-corners-size="3"/> <button title="Sample 1 Instrument Browser_ImportFolder" x="144" y="568" w="96" h="22" text="Import folder..." text-font="Inter-Regular.ttf" text-fontsize="11" text-color="FFE4E7EB" bg-color="FF353B43" rounded-corners-size="3"/> <button title="Sample 1 Instrument Browser_Close" x="1088" y="568" w="96" h="22" text="Close" text-font="Inter-Regular.ttf" text-fontsize="11" text-color="FFE4E7EB" bg-color="FF353B43" rounded-corners-size="3"/> </%>)xml"},
        // As Envelopes/data/notecurve.xml writes it.
        {"notecurveeditor", R"xml(<% title="Notes" x="0" y="0" w="381" h="200" max-points="8" widgets-scale="0.5" segment-color="FF40C0FF"> <multiple_params param="Param0"/> <multiple_params param="Param1"/> <multiple_params param="Param2"/> <multiple_params param="Param3"/> <multiple_params param="Param4"/> <multiple_params param="Param5"/> <multiple_params param="Param6"/> <multiple_params param="Param7"/> <multiple_params param="Param8"/> <multiple_params param="Param9"/> <multiple_params param="Param10"/> <multiple_params param="Param11"/> <multiple_params param="Param12"/> <multiple_params param="Param13"/> <multiple_params param="Param14"/> <multiple_params param="Param15"/> <multiple_params param="Param16"/> <multiple_params param="Param17"/> <multiple_params param="Param18"/> <multiple_params param="Param19"/> <multiple_params param="Param20"/> <multiple_params param="Param21"/> <multiple_params param="Param22"/> <multiple_params param="Param23"/> <multiple_params param="Param24"/> <multiple_params param="Param25"/> <multiple_params param="Param26"/> <multiple_params param="Param27"/> <multiple_params param="Param28"/> <multiple_params param="Param29"/> <multiple_params param="Param30"/> <multiple_params param="Param31"/> <multiple_params param="Param32"/> <multiple_params param="Param33"/> <multiple_params param="Param34"/> <multiple_params param="Param35"/> <multiple_params param="Param36"/> <multiple_params param="Param37"/> <multiple_params param="Param38"/> <multiple_params param="Param39"/> <multiple_params param="Param40"/> <multiple_params param="Param41"/> <multiple_params param="Param42"/> <multiple_params param="Param43"/> <multiple_params param="Param44"/> <multiple_params param="Param45"/> <multiple_params param="Param46"/> <multiple_params param="Param47"/> <multiple_params param="Param48"/> <multiple_params param="Param49"/> <multiple_params param="Param50"/> <multiple_params param="Param51"/> <multiple_params param="Param52"/> <multiple_params param="Param53"/> <multiple_params param="Param54"/> <multiple_params param="Param55"/> <multiple_params param="Param56"/> <multiple_params param="Param57"/> <multiple_params param="Param58"/> <multiple_params param="Param59"/> <multiple_params param="Param60"/> <multiple_params param="Param61"/> <multiple_params param="Param62"/> <multiple_params param="Param63"/> <multiple_params param="Param64"/> <multiple_params param="Param65"/> <multiple_params param="Param66"/> <multiple_params param="Param67"/> <multiple_params param="Param68"/> <multiple_params param="Param69"/> <multiple_params param="Param70"/> <multiple_params param="Param71"/> <multiple_params param="Param72"/> <multiple_params param="Param73"/> <multiple_params param="Param74"/> <multiple_params param="Param75"/> <multiple_params param="Param76"/> <multiple_params param="Param77"/> <multiple_params param="Param78"/> <multiple_params param="Param79"/> <multiple_params param="Param80"/> <multiple_params param="Param81"/> <multiple_params param="Param82"/> <multiple_params param="Param83"/> <multiple_params param="Param84"/> <multiple_params param="Param85"/> <multiple_params param="Param86"/> <multiple_params param="Param87"/> <multiple_params param="Param88"/> <multiple_params param="Param89"/> <multiple_params param="Param90"/> <multiple_params param="Param91"/> <multiple_params param="Param92"/> <multiple_params param="Param93"/> <multiple_params param="Param94"/> <multiple_params param="Param95"/> <multiple_params param="Param96"/> <multiple_params param="Param97"/> <multiple_params param="Param98"/> <multiple_params param="Param99"/> <multiple_params param="Internal0"/> <multiple_params param="Internal1"/> <multiple_params param="Internal2"/> <multiple_params param="Internal3"/> <multiple_params param="Internal4"/> <multiple_params param="Internal5"/> <multiple_params param="Internal6"/> <multiple_params param="Internal7"/> <multiple_params param="Internal8"/> <multiple_params param="Internal9"/> <multiple_params param="Internal10"/> <multiple_params param="Internal11"/> <multiple_params param="Internal12"/> <multiple_params param="Internal13"/> <multiple_params param="Internal14"/> <multiple_params param="Internal15"/> <multiple_params param="Internal16"/> <multiple_params param="Internal17"/> <multiple_params param="Internal18"/> <multiple_params param="Internal19"/> <multiple_params param="Internal20"/> <multiple_params param="Internal21"/> <multiple_params param="Internal22"/> <multiple_params param="Internal23"/> <multiple_params param="Internal24"/> <multiple_params param="Internal25"/> <multiple_params param="Internal26"/> <multiple_params param="Internal27"/> <multiple_params param="Data0"/> <multiple_params param="Data1"/> </%>)xml"},
        // As orvella/resources/gui_xml/Orvella_main.xml writes it.
        {"opengl_oscilloscope",
         R"xml(<% title="Parts Synth 1 Oscillator Page Display Harmonic Section Left Scope" x="4" y="116" w="136" h="64" param="Stream_Synth1DisplayL" bg-color="FF202428"> <multiple_params param="Editor_ScopeFrequencies"/> </%>)xml"},
        // As orvella/resources/gui_xml/Orvella_main.xml writes it.
        {"oscilloscope",
         R"xml(<% title="Output Scope View" x="4" y="16" w="576" h="212" param="Stream_MasterOutL"> <multiple_params param="Editor_ScopeFrequencies"/> </%>)xml"},
        // As SampleBrowser/Widgets/data/browser.xml writes it.
        {"samplebrowser",
         R"xml(<% title="Old" y="300" w="600" h="100" default-bank="Keys" default-sample="" default-user-bank="My Samples"> <multiple_params param="OldPath" title="sample-path"/> <zoomablecomponent title="Old_BankList Box" w="200" h="80" attached_comp="Old_BankList" zooming="false" show-scrollbar="vertical" button-combos="false"> <samplebanklist title="Old_BankList" w="190" h="80"/> </zoomablecomponent> <zoomablecomponent title="Old_SampleList Box" x="200" w="400" h="80" attached_comp="Old_SampleList" zooming="false" show-scrollbar="vertical" button-combos="false"> <samplelist title="Old_SampleList" w="390" h="80"/> </zoomablecomponent> <button title="Old_Close" y="80" w="60" h="20"/> <button title="Old_ImportFolder" x="70" y="80" w="60" h="20"/> <button title="Old_ImportSample" x="140" y="80" w="60" h="20"/> </%>)xml"},
        // As orvella/resources/gui_xml/Orvella_main.xml writes it.
        {"sampleloader",
         R"xml(<% title="Synth 1 Sample Browser Slot 1 Editor Clear" x="0" y="116" w="160" h="20" param="Synth1_Engine_SampleFilePath1" min-duration="1" max-duration="60000" text="Empty the slot" text-font="Inter-Regular.ttf" text-fontsize="11" text-color="FFE4E7EB" bg-color="FF353B43" rounded-corners-size="3"/>)xml"},
        // As GL/data/tracers.xml writes it.
        {"streamfeedbacktracer",
         R"xml(<% title="Streams" x="0" y="100" w="200" h="100" nb-seconds-shown="1" nb-audio-streams="1" nb-val-streams="1" AudioStream0-color="FFFF8000" AudioStream0-plain="1" ValStream0-color="FF00FFFF" ValStream0-line-thickness="2" fg-color="FF808080"> <multiple_params param="Param10" title="AudioStream0"/> <multiple_params param="Param13" title="ValStream0"/> </%>)xml"},
        // As FilterScreens/EffectScreensTest.cpp writes it.
        {"distortion-screen",
         R"xml(<% title="Drive" x="0" y="0" w="120" h="63" param="Param2" bg-color="FF404040" fg-color="FFFFC000"/>)xml"},
        // As FilterScreens/FilterScreenDragTest.cpp writes it.
        {"filterscreen_lofi",
         R"xml(<% title="LoFi" x="0" y="0" w="200" h="100" display-spectrum="0" display-vertical-lines="0" display-amplitude-labels="0" filter-curve-color="FF0000FF"> <multiple_params param="Param20" title="audio-input"/><multiple_params param="Param21" title="audio-output"/> <multiple_params param="Param4" title="freq"/><multiple_params param="Param2" title="freq-cont"/> <multiple_params param="Param12" title="jitter"/><multiple_params param="Param6" title="pre-filter-on"/> <multiple_params param="Param15" title="pre-filter-freq"/><multiple_params param="Param13" title="post-filter-on"/> <multiple_params param="Param16" title="post-filter-freq"/></%>)xml"},
        // As FilterScreens/EffectScreensTest.cpp writes it.
        {"reverb-screen",
         R"xml(<% title="Room" x="0" y="0" w="100" h="80" color="FF20A0FF"> <multiple_params param="Param15" title="Size"/><multiple_params param="Param16" title="Fill"/> </%>)xml"},
        {"presetbrowserresultlistheader",
         R"xml(<% title-color="FFFFFFFF" header-color="FF000000" bar-color="FF202020" font="Inter-Regular.ttf" fontsize-title="12" fontsize="11" scrollbar-width="8" row-height="20" bg-hover-color="FF303030" bg-active-color="FF404040" text-hover-color="FFFFFFFF" text-active-color="FFFFFFFF" text-color-grey="FF808080"/>)xml"},
        {"midiassignmentresultlist",
         R"xml(<% title-color="FFFFFFFF" header-color="FF000000" bar-color="FF202020" font="Inter-Regular.ttf" fontsize-title="12" fontsize="11" scrollbar-width="8" row-height="20" bg-hover-color="FF303030" bg-active-color="FF404040" text-hover-color="FFFFFFFF" text-active-color="FFFFFFFF" text-color-grey="FF808080"/>)xml"},
        {"midiassignmentresultlistheader",
         R"xml(<% title-color="FFFFFFFF" header-color="FF000000" bar-color="FF202020" font="Inter-Regular.ttf" fontsize-title="12" fontsize="11" scrollbar-width="8" row-height="20" bg-hover-color="FF303030" bg-active-color="FF404040" text-hover-color="FFFFFFFF" text-active-color="FFFFFFFF" text-color-grey="FF808080"/>)xml"},
        {"undosystemdisplaylist",
         R"xml(<% title-color="FFFFFFFF" header-color="FF000000" bar-color="FF202020" font="Inter-Regular.ttf" fontsize-title="12" fontsize="11" scrollbar-width="8" row-height="20" bg-hover-color="FF303030" bg-active-color="FF404040" text-hover-color="FFFFFFFF" text-active-color="FFFFFFFF" text-color-grey="FF808080"/>)xml"},
        {"pianoroll",
         R"xml(<%><multiple_params param="IsRunning" title="IsRunning"/><multiple_params param="PositionPointerCurrentStep" title="PositionPointerCurrentStep"/><multiple_params param="PositionPointerInStep" title="PositionPointerInStep"/><multiple_params param="SequencerState" title="SequencerState"/><multiple_params param="SequencerParam1State" title="SequencerParam1State"/><multiple_params param="SequencerParam2State" title="SequencerParam2State"/><multiple_params param="TrackLength" title="TrackLength"/><multiple_params param="OnOff" title="OnOff"/></%>)xml"},
};

/** The names a tag's widget must have. */
const std::map<std::string, std::string> kTagNames = {{"sample-missing-popup", "SampleMissingPopup"},
                                                      {"highlight_overlay", "Highlight Overlay"}};

/** A model in which every parameter name exists: an unknown name becomes a
    new parameter of two steps that holds a data block. */
class AnyNameBuilder : public ParamBuilder
{
public:
    using ParamBuilder::ParamBuilder;

    unsigned GetParamIdFromName(const std::string& context, const std::string& name, bool& found) override
    {
        if (mIds.count(name) == 0 && !name.empty())
            AddParameter(name, 1000 + static_cast<unsigned>(mIds.size()), {"off", "on"}).mHoldsData = true;
        return ParamBuilder::GetParamIdFromName(context, name, found);
    }
};

namespace lib = Quilvane::JuceQuilvaneLib;

/** A parameter a widget reads by its role: a discrete parameter of these
    value names, or, with a size, a data parameter of that many bytes. */
struct RoleParameter
{
    std::string mName;
    std::vector<std::string> mValues;
    std::size_t mDataBytes = 0;
};

/** `count` value names: "0", "1", ... */
std::vector<std::string> Steps(std::size_t count)
{
    std::vector<std::string> names;
    for (std::size_t k = 0; k < count; ++k)
        names.push_back(std::to_string(k));
    return names;
}

/** `count` elements from a pattern, "#" standing for 0, 1, ... */
std::string Repeated(const std::string& pattern, std::size_t count, const std::vector<std::string>& marks = {})
{
    std::string text;
    for (std::size_t k = 0; k < count; ++k)
    {
        std::string one = pattern;
        const std::string mark = marks.empty() ? std::to_string(k) : marks[k];
        for (std::size_t at = one.find('#'); at != std::string::npos; at = one.find('#', at + mark.size()))
            one.replace(at, 1, mark);
        text += one;
    }
    return text;
}

/** A widget's check of what it took of its attributes. */
template <class Widget>
std::function<::testing::AssertionResult(ui::SmartComponent&)> Took(std::function<bool(Widget&)> check)
{
    return [check](ui::SmartComponent& component) {
        auto* widget = dynamic_cast<Widget*>(&component);
        if (widget == nullptr)
            return ::testing::AssertionFailure() << "not the tag's class";
        if (!check(*widget))
            return ::testing::AssertionFailure() << "its attributes were not taken";
        return ::testing::AssertionSuccess();
    };
}

/** A tag whose widget needs more than its element: the element ("<%" and
    "</%>" stand for the tag's; its title names the widget), the parameters
    it reads by role, the components built before it (what it attaches to),
    and what the built widget shows of its attributes. The pictures named
    are the fixture's (see WriteResources). */
struct ContextCase
{
    const char* mTag;
    std::string mElement;
    std::vector<RoleParameter> mParameters;
    std::string mBefore;
    std::function<::testing::AssertionResult(ui::SmartComponent&)> mTook;
};

const std::vector<ContextCase>& ContextCases()
{
    static const std::vector<ContextCase> cases = {
        // A picker opens a popup of its own buttons, built before it.
        {"combobox-custom",
         R"(<% title="Picker" param="Mode" custom-comp="Choice MessagePopup" close-on-click="0" x="10" y="150" w="100" h="20"/>)",
         {{"Mode", {"Item1", "Item2", "Item3"}}},
         R"(<message-popup title="Choice MessagePopup" w="120" h="120">)" +
             Repeated(R"(<button title="Choice MessagePopup_Item#" y="0" w="120" h="30"/>)", 3, {"1", "2", "3"}) +
             R"(<button title="Choice MessagePopup_Close" y="90" w="120" h="30"/></message-popup>)",
         Took<lib::ComboboxCustom>([](lib::ComboboxCustom& picker) {
             return picker.GetItems().size() == 3 && picker.GetCloseButton() != nullptr &&
                    picker.GetCustomComp() != nullptr && picker.GetCustomComp()->GetName() == "Choice MessagePopup";
         })},
        // Three targets of four voices: a discrete selection, a block of four floats per target.
        {"dispersion_panel",
         R"(<% title="Spread" w="400" h="200" nb-voices="4"><multiple_params param="Target" title="Dispersion_ParameterSelection"/><multiple_params param="Cutoff" title="Cutoff"/><multiple_params param="Resonance" title="Resonance"/><multiple_params param="Drive" title="Drive"/></%>)",
         {{"Target", {"Cutoff", "Resonance", "Drive"}},
          {"Cutoff", {}, 4 * sizeof(float)},
          {"Resonance", {}, 4 * sizeof(float)},
          {"Drive", {}, 4 * sizeof(float)}},
         "",
         Took<lib::DispersionPanel>(
             [](lib::DispersionPanel& panel) { return panel.GetVoiceCount() == 4 && panel.GetTargetCount() == 3; })},
        // One white key, C3, in eight positions.
        {"eight-positions-keyboard",
         R"(<% title="EightKeys" w="20" h="80" param="Note" img-path="eight" midi-first="60" nb-keys="1"/>)",
         {{"Note", {}}},
         "",
         Took<lib::EightPositionsKeyboard>([](lib::EightPositionsKeyboard& keys) {
             // The key's first position is the picture of the folder named.
             const lib::EightPositionsKeyboardKey* key = keys.GetKey(60);
             return keys.GetKeyCount() == 1 && key != nullptr &&
                    key->GetKeyPositionImagePath(0).find("eight/key_60/pos_1_x_0.png") != std::string::npos;
         })},
        // One white key, C3, released and pressed.
        {"keyboard",
         R"(<% title="ImageKeys" w="20" h="80" param="Note" img-path="keys" midi-first="60" nb-keys="1"/>)",
         {{"Note", {}}},
         "",
         Took<lib::Keyboard>([](lib::Keyboard& keys) {
             // The key spans the bounds its picture's name gives, scaled to the height.
             const lib::KeyboardKey* key = keys.GetKey(60);
             return keys.GetKeyCount() == 1 && key != nullptr && key->getBounds() == juce::Rectangle<int>(0, 0, 20, 80);
         })},
        // An octave, C to C, over a zone of two MIDI notes.
        {"keyboardselector",
         R"(<% title="Zone Keys" w="160" h="100" nb-keys="13" first-key="48" white-inactive="FF808080" white-active="FFF0F0F0" black-inactive="FF202020" black-active="FF000000"><multiple_params title="FirstNote" param="ZoneFirst"/><multiple_params title="LastNote" param="ZoneLast"/></%>)",
         {{"ZoneFirst", Steps(128)}, {"ZoneLast", Steps(128)}},
         "",
         Took<lib::KeyboardSelector>([](lib::KeyboardSelector& keys) {
             // Eight white keys across the width, C3 first.
             return keys.GetKeyRect(48).getX() == 0 && keys.GetKeyRect(60).getX() >= 139 &&
                    keys.GetKeyRect(60).getRight() <= 160;
         })},
        // A thumb picture of 20 x 20.
        {"ribbon",
         R"(<% title="Strip" w="201" h="20" param="Bend" image="thumb.png"/>)",
         {{"Bend", {}}},
         "",
         Took<lib::Ribbon>([](lib::Ribbon& ribbon) {
             int w = 0, h = 0;
             return ribbon.GetImages().GetImageSize("image", w, h) && w == 20 && h == 20;
         })},
        // Two strips of two frames: 40 x 40, 60 x 60 under the pointer.
        {"hoverable_knob",
         R"(<% title="Grows" param="Pan" image="knob_2.qstr" hover-image="knob-hover_2.qstr" hit-radius="0.5"/>)",
         {{"Pan", {}}},
         "",
         Took<lib::HoverableSlider>([](lib::HoverableSlider& knob) {
             return knob.getWidth() == 60 && knob.getHeight() == 60 && knob.GetImages().HasImage("hover-image");
         })},
        // Six roles, the third a block of the whole note list.
        {"freepianoroll",
         R"(<% title="Free Roll" w="320" h="120" rows-count="24" min-midi-note="48" track-max-length="32">)" +
             Repeated(R"(<multiple_params param="Roll#"/>)", 6) + "</%>",
         {{"Roll0", Steps(2)},
          {"Roll1", Steps(2)},
          {"Roll2", {}, lib::kFreePianoRollDataSize<lib::kFreePianoRollNotes>},
          {"Roll3", Steps(33)},
          {"Roll4", Steps(2)},
          {"Roll5", Steps(2)}},
         "",
         Took<lib::FreePianoRoll<lib::kFreePianoRollNotes>>([](lib::FreePianoRoll<lib::kFreePianoRollNotes>& roll) {
             return roll.GetGeometry().mRows == 24 && roll.GetGeometry().mLowest == 48 &&
                    roll.GetGeometry().mTrackMax == 32;
         })},
        // Five bands: frequency, gain, enable and the bells' Q, 18 parameters.
        {"param-eq",
         R"(<% title="Bands" x="5" y="6" w="300" h="150" pin-image="thumb.png">)" +
             Repeated(R"(<multiple_params param="Eq#"/>)", 18) + "</%>",
         {},
         "",
         Took<lib::ParamEQ>([](lib::ParamEQ& eq) {
             return eq.GetImages().HasImage("pin-image") && eq.getBounds() == juce::Rectangle<int>(5, 6, 300, 150);
         })},
        // A zone's start and stop over a drawn keyboard of an octave.
        {"rangeselector",
         R"(<% title="Range" x="3" y="4" w="320" h="60" param-id-start="RangeStart" param-id-stop="RangeStop"><soft-keyboard title="Range_Child" x="20" w="280" h="60" param="RangeNote" nb-keys="12" first-midi-note="60"><ibutton title="Range_Child White Key Template" w="40" h="60"/><ibutton title="Range_Child Black Key Template" w="24" h="36"/></soft-keyboard></%>)",
         {{"RangeStart", {}}, {"RangeStop", {}}, {"RangeNote", Steps(128)}},
         "",
         Took<lib::RangeSelector>(
             [](lib::RangeSelector& range) { return range.getBounds() == juce::Rectangle<int>(3, 4, 320, 60); })},
        // A 17-byte pattern, lengths of whole steps, sixteen step buttons.
        {"rhythmic-pattern-editor",
         R"(<% title="Rhythm" w="640" h="40"><multiple_params param="Pattern" title="pattern"/><multiple_params param="PatternLength" title="length"/>)" +
             Repeated(R"(<button title="Rhythm_Step#" w="40" h="40" toggle="1"/>)", 16) + "</%>",
         {{"Pattern", {}, 17}, {"PatternLength", {"4", "8", "12", "16"}}},
         "",
         Took<lib::RhythmicPatternEditor>(
             [](lib::RhythmicPatternEditor& rhythm) { return rhythm.GetStepButtons().size() == 16; })},
        // The user's scale (a mask of twelve bits), two of the built-in scales, twelve note buttons.
        {"scales",
         R"(<% title="Scale" w="480" h="40" scales-to-use="Major,Natural Minor"><multiple_params param="UserScale" title="user-scale-data"/><multiple_params param="ScalePreset" title="scale-preset"/>)" +
             Repeated(R"(<button title="Scale_#" w="40" h="40"/>)", 12,
                      {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"}) +
             "</%>",
         {{"UserScale", Steps(4096)}, {"ScalePreset", {"Major", "Natural Minor", "Custom"}}},
         "",
         Took<lib::Scales>([](lib::Scales& scales) {
             return scales.GetScaleNames() == std::vector<std::string>{"Major", "Natural Minor"} &&
                    scales.GetNoteButton(11) != nullptr;
         })},
        // Two steps: a count, the playing step and a bar each.
        {"step-sequencer",
         R"(<% title="Seq" w="80" h="200" max-step="2" min-step="0" link="0" accent="0"><multiple_params param="SeqCount"/><multiple_params param="SeqPlay"/>)" +
             Repeated(R"(<softbar title="Seq_Step#" w="36" h="200" param="SeqStep#"/>)", 2) + "</%>",
         {{"SeqCount", Steps(3)}, {"SeqPlay", Steps(2)}, {"SeqStep0", {}}, {"SeqStep1", {}}},
         "",
         Took<lib::StepSequencer>([](lib::StepSequencer& sequencer) {
             return sequencer.GetAttributes().mMaxStep == 2 && sequencer.GetStep(1) != nullptr;
         })},
        // Two 32-byte blocks (steps and ties), a count of 2 to 32 steps.
        {"trance-gate-sequencer-editor",
         R"(<% title="Gate" x="9" y="10" w="200" h="200" step-on-color="FFFF0000"><multiple_params param="GateSteps" title="steps"/><multiple_params param="GateTies" title="ties"/><multiple_params param="GateCount" title="nb-steps"/><multiple_params param="GateCurrent" title="current-step"/></%>)",
         {{"GateSteps", {}, 32}, {"GateTies", {}, 32}, {"GateCount", Steps(31)}, {"GateCurrent", Steps(32)}},
         "",
         Took<lib::TranceGateSequencerEditor>([](lib::TranceGateSequencerEditor& gate) {
             return gate.getBounds() == juce::Rectangle<int>(9, 10, 200, 200) && gate.GetDisplayedSteps() >= 2;
         })},
        // 128 feedback values, the curve's own, then two points of two values.
        {"velocitycurveeditor",
         R"(<% title="Velocity Curve" x="7" y="8" w="128" h="128">)" +
             Repeated(R"(<multiple_params param="Curve#"/>)", 133) + "</%>",
         {},
         "",
         Took<lib::VelocityCurveEditor>([](lib::VelocityCurveEditor& editor) {
             return editor.getBounds() == juce::Rectangle<int>(7, 8, 128, 128);
         })},
        // One step of one slot: its pitch, length and velocity, and a velocity fader.
        {"velocityroll",
         R"(<% title="VelRoll" w="100" h="100" steps-count="1" max-steps-per-column="1">)" +
             Repeated(R"(<multiple_params param="#" title="#"/>)", 9,
                      lib::PianoRollWithFloatParams::ExpectedNames(1, 1)) +
             R"(<slider type="fader" title="VelRoll_Slider_S0_I0" param="Velocity_S0_I0" w="10" h="100" fader-size="10"/></%>)",
         {{"IsRunning", Steps(2)},
          {"PositionPointerCurrentStep", Steps(2)},
          {"PositionPointerInStep", {}},
          {"Pitch_S0_I0", Steps(129)},
          {"Length_S0_I0", {}},
          {"Velocity_S0_I0", {}},
          {"StepState_S0", Steps(2)},
          {"TrackLength", Steps(2)},
          {"OnOff", Steps(2)}},
         "",
         Took<lib::VelocityRollWithFloatParams>([](lib::VelocityRollWithFloatParams& roll) {
             // One step of one slot: the step states follow the three groups of one.
             return roll.GetPositions().firstStepState == 6 && roll.GetSlider(0, 0) != nullptr;
         })},
        // The edit history's buttons, over a history with nothing to undo or redo.
        {"undosystemdisplay",
         R"(<% title="History" w="90" h="30" tooltip-max-length="4"><button title="Undo" w="30" h="30"/><button title="Redo" x="30" w="30" h="30"/><button title="ShowHistory" x="60" w="30" h="30"/></%>)",
         {},
         "",
         Took<lib::UndoSystemDisplay>([](lib::UndoSystemDisplay& display) {
             // Texts of the maximum length or longer are cut to 3 bytes and "...".
             std::map<std::string, const ui::SmartComponent*> buttons;
             for (const ui::SmartComponent::ChildEntry& entry : display.GetChildEntries())
                 buttons[entry.mName] = dynamic_cast<const ui::SmartComponent*>(entry.mComponent);
             return buttons.size() == 3 && buttons["Undo"] != nullptr && buttons["Redo"] != nullptr &&
                    buttons["Undo"]->GetTooltip().GetText() == "Und..." &&
                    buttons["Redo"]->GetTooltip().GetText() == "Red..." && !buttons["Undo"]->isEnabled() &&
                    !buttons["Redo"]->isEnabled();
         })},
    };
    return cases;
}

bool HasContextCase(const std::string& tag)
{
    const auto& cases = ContextCases();
    return std::any_of(cases.begin(), cases.end(), [&tag](const ContextCase& context) { return tag == context.mTag; });
}

/** A samples folder of the test's own. */
class ScratchSamples : public Quilvane::JuceQuilvaneLib::ISamplesManager
{
public:
    std::vector<std::int32_t> GetSampleIds() const override { return {}; }
    std::vector<std::string> GetFileExtensions() const override { return {".wav"}; }
    std::string GetSamplesFolder() const override { return mFolder; }
    std::int32_t SetSamplePath(const std::string&, std::int32_t, bool) override { return 0; }

    std::string mFolder = testsupport::FreshScratchFolder("widget-tags-samples");
};

/** A preset manager whose edit history widgets reach through its getter. */
class HistoryPresets : public FakePresetManager, public lib::IUndoSystemGetter
{
public:
    lib::IUndoSystemGetter* GetUndoSystemGetter() override { return this; }
    void AddUndoSystemListener(lib::IUndoSystem::Listener* listener) override { mListeners.insert(listener); }
    void RemoveUndoSystemListener(lib::IUndoSystem::Listener* listener) override { mListeners.erase(listener); }
    lib::IUndoSystem* GetUndoSystem() override { return &mHistory; }

    JournalingUndo mHistory;
    std::set<lib::IUndoSystem::Listener*> mListeners;
};

class WidgetTagsFromXml : public ActionsFixture
{
protected:
    WidgetTagsFromXml()
    {
        mBuilder = std::make_unique<AnyNameBuilder>(&mHistoryPresets, &mMidi, mRoot.get(), 0);
        ParamBuilder& params = Builder();
        for (unsigned id = 1; id <= 40; ++id)
            params.AddParameter("P" + std::to_string(id), id, {});
        for (unsigned id = 1; id <= 5; ++id)
            params.AddParameter("D" + std::to_string(id), 100 + id, {}).mHoldsData = true;
        params.AddParameter("S1", 200, {"one", "two", "three"});
        params.AddParameter("B1", 201, {"off", "on"});
        // The piano roll's state grids: 4 rows of 32 steps, a float each.
        for (const char* grid : {"SequencerState", "SequencerParam1State", "SequencerParam2State"})
        {
            FakeParameter& state = params.AddParameter(grid, 300 + static_cast<unsigned>(params.mIds.size()), {});
            state.mHoldsData = true;
            state.mData.assign(4 * 32 * sizeof(float), 0);
        }
        Shared().mSamplesManager = &mSamples;
    }
    // The widgets go before the edit history they listen to.
    ~WidgetTagsFromXml() override
    {
        mBuilder.reset();
        mRoot.reset();
    }

    /** The element of the tag: its row of the table, else a bare one. */
    static std::string ElementOf(const std::string& tag)
    {
        const auto found = kTagElements.find(tag);
        return found == kTagElements.end() ? "<" + tag + "/>" : Expanded(tag, found->second);
    }

    /** The element with the tag's name for "<%" and "</%>". */
    static std::string Expanded(const std::string& tag, std::string xml)
    {
        const auto replaceAll = [&xml](const std::string& from, const std::string& to) {
            for (std::size_t at = xml.find(from); at != std::string::npos; at = xml.find(from, at + to.size()))
                xml.replace(at, from.size(), to);
        };
        replaceAll("</%>", "</" + tag + ">");
        replaceAll("<%", "<" + tag);
        return xml;
    }

    /** The log's error lines so far. */
    std::size_t ErrorLines() const
    {
        std::size_t count = 0;
        // The fonts are the resources folder's, which this fixture's has none of.
        for (const char* level : {"| error ", "| except ", "| assert "})
            for (const std::string& line : mLog.LinesWith(level))
                count += line.find("[LoadTypeface]") == std::string::npos ? 1 : 0;
        return count + mLog.LinesWith("Node not existing").size();
    }

    /** The pictures the context cases name, in a resource folder of the
        test's own: "thumb.png" (20 x 20), the strips "knob_2.qstr" (two
        frames of 40 x 40) and "knob-hover_2.qstr" (60 x 60), the key
        pictures of one white key, C3, of 20 x 80: "keys" (released and
        pressed) and "eight" (eight positions). */
    void WriteResources()
    {
        using imagestest::Frame;
        const std::string folder = testsupport::FreshScratchFolder("widget-tags-resources");
        const Frame key{20, 80, 0xFFE4E7EBu};
        ASSERT_TRUE(imagestest::WritePng(folder + "/thumb.png", {20, 20, 0xFF3080C0u}));
        ASSERT_TRUE(imagestest::MakeStrip(folder, "knob", {{40, 40, 0xFF400000u}, {40, 40, 0xFF500000u}},
                                          folder + "/knob_2.qstr"));
        ASSERT_TRUE(imagestest::MakeStrip(folder, "knob-hover", {{60, 60, 0xFF004000u}, {60, 60, 0xFF005000u}},
                                          folder + "/knob-hover_2.qstr"));
        std::filesystem::create_directories(folder + "/keys");
        ASSERT_TRUE(imagestest::WritePng(folder + "/keys/key_up_60_bounds_0_20.png", key));
        ASSERT_TRUE(imagestest::WritePng(folder + "/keys/key_down_60_bounds_0_20.png", {20, 80, 0xFF5C7FA3u}));
        std::filesystem::create_directories(folder + "/eight/key_60");
        std::ofstream(folder + "/eight/info.txt") << "eight-position key pictures\n";
        for (int position = 1; position <= 8; ++position)
            ASSERT_TRUE(
                imagestest::WritePng(folder + "/eight/key_60/pos_" + std::to_string(position) + "_x_0.png", key));
        Quilvane::Resources::GetInstance()->SetResourcesFolder(folder + "/");
    }

    /** Enters the parameters a case reads by role. */
    void AddRoleParameters(const std::vector<RoleParameter>& parameters)
    {
        ParamBuilder& params = Builder();
        for (const RoleParameter& role : parameters)
        {
            FakeParameter& parameter =
                params.AddParameter(role.mName, 5000 + static_cast<unsigned>(params.mIds.size()), role.mValues);
            parameter.mHoldsData = role.mDataBytes > 0;
            parameter.mData.assign(role.mDataBytes, 0);
        }
    }

    HistoryPresets mHistoryPresets;
    ScratchSamples mSamples;
};

TEST_F(WidgetTagsFromXml, EachTagCreatesItsWidgetFromItsElementWithoutAnError)
{
    for (const char* tag : kKnownTags)
    {
        if (HasContextCase(tag) || std::find(std::begin(kPresetBrowserTags), std::end(kPresetBrowserTags),
                                             std::string(tag)) != std::end(kPresetBrowserTags))
            continue;
        std::string xml = ElementOf(tag);
        rapidxml::xml_document<> document;
        document.parse<0>(xml.data());
        // The element's own title, else a name of the tag.
        const auto named = kTagNames.find(tag);
        std::string name = named != kTagNames.end() ? named->second : std::string("W_") + tag;
        if (const rapidxml::xml_attribute<>* title = document.first_node()->first_attribute("title"))
            name = title->value();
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

TEST_F(WidgetTagsFromXml, EachTagThatNeedsMoreThanItsElementCreatesItsWidgetFromItAndTakesItsAttributes)
{
    WriteResources();
    for (const ContextCase& context : ContextCases())
    {
        SCOPED_TRACE(context.mTag);
        AddRoleParameters(context.mParameters);
        const std::string element = Expanded(context.mTag, context.mElement);
        rapidxml::xml_node<>* components = ParseActions("<components>" + context.mBefore + element + "</components>");
        ASSERT_NE(components, nullptr);
        const rapidxml::xml_attribute<>* title = components->last_node()->first_attribute("title");
        ASSERT_NE(title, nullptr);
        const std::size_t errorsBefore = ErrorLines();
        std::set<std::string> built;
        for (const auto& [name, component] : Shared().mComponents)
            built.insert(name);
        // The builder's own path: the factory, the common attributes, the
        // children and the widget's binding of them, then the finishing calls
        // of a whole build to what this case built.
        try
        {
            mBuilder->BuildComponentsNode(components, mRoot.get(), 0);
            std::vector<ui::SmartComponent*> added;
            for (const auto& [name, component] : Shared().mComponents)
                if (built.count(name) == 0)
                    added.push_back(component);
            for (ui::SmartComponent* component : added)
                component->InitAfterAllGUILoaded(Shared());
            for (ui::SmartComponent* component : added)
                component->InitAsynchronouslyAtTheEnd();
        }
        catch (const std::exception& error)
        {
            ADD_FAILURE() << error.what();
            continue;
        }
        ui::SmartComponent* widget = mBuilder->FindComponent(title->value());
        ASSERT_NE(widget, nullptr);
        EXPECT_TRUE(context.mTook(*widget));
        EXPECT_EQ(ErrorLines(), errorsBefore) << "an error was logged";
    }
}

TEST_F(WidgetTagsFromXml, TheTablesNameKnownTagsOnly)
{
    const std::set<std::string> known(std::begin(kKnownTags), std::end(kKnownTags));
    for (const auto& [tag, element] : kTagElements)
    {
        EXPECT_EQ(known.count(tag), 1u) << tag;
        EXPECT_FALSE(HasContextCase(tag)) << tag << " has its element";
    }
    std::set<std::string> contexts;
    for (const ContextCase& context : ContextCases())
    {
        EXPECT_EQ(known.count(context.mTag), 1u) << context.mTag;
        EXPECT_TRUE(contexts.insert(context.mTag).second) << context.mTag << " has two cases";
    }
    for (const char* tag : kPresetBrowserTags)
        EXPECT_EQ(known.count(tag), 1u) << tag;
}
} // namespace
