#!/usr/bin/python3
"""Writes the product's contents XML, orvella/resources/Orvella.xml, from the
engine's own parameter list.

Run from anywhere:  /usr/bin/python3 tools/gen_contents_xml.py [--out PATH]
(plain Python 3, no extra packages; without --out it rewrites the file in the
source tree).

Inputs, both in orvella/contents/ (beside the installed resources, not in
them) and both taken from the built processor library, so that the generator
runs without a build:

* engine_parameters.txt: what `orvella-enginedriver params <lib>` prints, one
  "<id>\\t<name>\\t<range or data size>" line per processor parameter id;
* engine_positions.txt: what `orvella-engine-positions <lib>` prints, one
  "<id>\\t<name>\\t<position>" line per id: where the engine puts each
  parameter when it is constructed.

Refresh both after the engine's parameters change (build/<dir> is any build):
  build/<dir>/tools/enginedriver/orvella-enginedriver params \\
      build/<dir>/processorlib/liborvellaProcessor.so > orvella/contents/engine_parameters.txt
  build/<dir>/tools/enginepositions/orvella-engine-positions \\
      build/<dir>/processorlib/liborvellaProcessor.so > orvella/contents/engine_positions.txt

What the contents describe:

* the host list ("vst"): the host controllers the engine listens to, then
  every engine parameter a user plays with, in engine id order, under its
  engine name, and the effects' and the sequencer's meters as read-only meter
  values, never sent to the engine. Other values the engine reports back (levels, envelope states, LFO
  phases, editor feedback), values the processor derives from other
  parameters (names ending in "Internal", the tuning factors) and the
  parameters the contents reader adds by itself (MPE, "GUI Visible",
  "PolyMaxAllowedCPU") are left out, and so is the layer-part routing. Two
  kinds of host parameter are sent under another engine name: a synth
  part's engine type (the host's "SynthN_Engine_ModuleType" sets the
  engine's "SynthN_Engine_ModuleType_Internal", the value the engine
  switches on) and its sample slots' roots (the host's
  "SynthN_Engine_SampleGranularOsc_SlotK_RootNote" sets the slot's root key
  "..._RootNote_Internal", from which the engine derives the root frequency).
  The last host parameter is the host's bypass switch ("Bypass"), which
  the plug-in handles itself. Each parameter has a display name a musician reads and, where the engine
  gives its position a meaning, the unit, mapping and range (or the list of
  steps) of the engine's own conversion, so that a host shows the value the
  engine uses: the family rules below for the instrument, the rules of
  tools/contents_fx_rules.py (fx_overrides(names)) for the effects.
* the internal list: the modulation matrix (amount, switch and remap curve of
  each source and destination pair), which the editor drives; the host does
  not see its thousands of values. Then the values nothing else sets: the
  sample parts' coarse tuning at its centre; then the files a user chooses
  (sample instruments, sample slots, wavetables, the reverb's impulse
  response) as data parameters of up to 256 bytes, the longest path the
  engine takes, saved in the state and in presets under their engine names.
  Last, what the engine reports for the editor (levels, the displayed
  voice's source states, data blocks), one stream parameter per auxiliary
  output and the editor's frequency list of the scopes, none of them saved,
  undone or marking a preset modified.
* defaults: the engine's construction position, except for the overrides
  below, which make the initial sound playable: both layers' parts audible,
  centred, in tune and key-tracked, the filter open, the amplitude envelopes
  with sustain, every synth engine at 0 dB, the sample slots' roots at key
  60, 16 voices, the controller curves passing their controller as it comes,
  the master below 0 dB with headroom for chords and the
  effects off.
"""

import argparse
import os
import re
import sys

# The effects' rules, which share the note names, rate modes and filter
# responses with the instrument's.
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import contents_fx_rules  # noqa: E402
from contents_fx_rules import RATE_MODES, filter_modes, note_name  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
RESOURCES = os.path.join(ROOT, "orvella", "resources")
ENGINE_LISTS = os.path.join(ROOT, "orvella", "contents")

# The contents format's version, as the bundle has always carried it.
CONTENTS_VERSION = "2.0.2"
# The version of the installed resources: the plug-in checks it against its own
# version text when it builds its editor.
RESOURCES_VERSION = "2.0.2.6369"
PROCESSOR = '<processor instance="Orvella" libname="orvellaProcessor" libpath="."/>'

# Host parameters that stand for MIDI controllers. The contents reader routes
# each one it finds to its controller number; the first two are mandatory.
# The engine knows all of them under their own names except
# "VST3_CtrlAllSoundsOff", which sets the engine's "Panic": the plug-in pulses
# it (1 then 0), the engine cuts its voices and clears its effects' tails.
HOST_CONTROLLERS = [
    "VST3_CtrlAllSoundsOff",
    "VST3_CtrlAllNotesOff",
    "VST3_CtrlModWheel",
    "VST3_PitchBend",
    "VST3_AfterTouch",
    "VST3_CtrlSustainOnOff",
]
CONTROLLER_ENGINE_NAMES = {"VST3_CtrlAllSoundsOff": "Panic"}

# Added by the contents reader itself: describing them again would be a
# duplicate name.
READER_ADDED = re.compile(r"^(MPE_(PitchBend|Aftertouch|Brightness)_\d+|MPE_GlobalBrightness|GUI Visible|"
                          r"PolyMaxAllowedCPU)$")

# Not played with: values the engine reports back or derives, and one-shot
# actions of the processor itself ("PresetLoading" is the plug-in's, written
# into the internal list: bound to the engine's loading flag by name, which the
# plug-in pulses around every state, preset and start-up, and never sends as
# a value; the engine runs its meters and editor feedback only once a load
# has ended).
NOT_PLAYED = re.compile(
    r"(Internal$|_Internal_|Master ?Tune ?Factor$|MasterTuneFactor$|"
    r"OutState$|OutStatePhase$|CurrentPhaseFeedback$|CurrentValueLFeedback$|FeedbackNextPoint$|"
    r"FeedbackPositionInSegment$|RealignFeedback$|GrainsFeedback$|HarmonicsFeedback$|_PlayedZone$|"
    r"^Feedback_BigChunk$|^Visualizers_Feedbacks$|_Vu[LR]_Level$|^MasterVu[LR]_|^VU_Level|"
    r"_IsLoading$|_PlayableNotes$|_HasReleaseSamples$|_RandStartDefined$|_IsStereo$|Defined$|"
    r"^MTS_HasMaster$|^LimitedPolyphonyDisplay$|^Assigned(Sources|Destinations)$|^ToolTip|"
    r"PresetLoading$|^Panic$|CrossModConnected$|"
    # The layer-part routing the plug-in sends with a preset.
    r"^LayerPartsRouting$|"
    # An envelope's times and gate reach its inner generator from the
    # envelope's own parameters on every control pass.
    r"Env_ADSR_(Attack|Decay|Release|DelayTime|ControlRate|DADSRGate)$|"
    # The synth part's tuning, key tracking and scale reach its oscillators
    # from the part's own parameters.
    r"^Synth\d_Engine_(VA3Osc|WTOsc|SampleGranularOsc|HarmonicOsc)_(CoarseTune|Coarse|FineTune|Fine|Scale|KeyTrack)$)")

# Inputs the voices drive themselves at each note-on: every module's gate, the
# oscillators' and sample players' frequency and note, the granular
# oscillator's note, velocity and round-robin counter, and the parts'
# amplifier velocity. The engine applies a value of the host list to every
# voice at once, so applying a stored value would close the gate of each
# sounding voice (or retune it) whenever a state or a preset is loaded: their
# stored values are never applied. They stay host parameters, shown and
# grouped as before.
VOICE_DRIVEN = re.compile(r"(_GateIn|_(VA3Osc|WTOsc|SampleGranularOsc|HarmonicOsc)_Freq|_SFZVoicePlayer_(Freq|MidiNote)|"
                          r"_SampleGranularOsc_(MidiNote|Velocity|RoundRobinCounter))$|"
                          r"^(Synth|MultiSample)\d_Velocity$|"
                          # The layer sets its pan mixers' part stereo switches from
                          # whether each part plays in stereo, only when that answer
                          # changes: a stored value would make every later voice mono.
                          r"^Layer[AB]_Filter_Part[12]Stereo$")
# The sequencer's actions run whenever their value changes (a lane's new
# random deviations, clearing, applying): a stored value would run them again
# over the stored steps. They are the user's: a host or the editor still sends
# them.
SEQUENCER_ACTIONS = re.compile(r"^ArpSeq_(Generate\d|Randomize|Apply|ClearPitch|ClearRandomize|StepOnOffRandom)$")
VOICE_DRIVEN_FLAGS = [("ignoreonload", 1)]
# Values the engine sets itself: the effects switches that "FX_Enable" sets in
# the same call (both layers' and the master bus's), the sequencer's lane
# positions and the current step's trigger, which its clock writes at every
# step; and, with every parameter whose stored value is never applied because
# the engine drives it (the voices' inputs above, the filter models and effect
# parameters below), what a host would write there. A host that automated
# them would turn one part's effects off under a switch that says on, close
# the gate of every sounding voice, retune it, or undo what the driving
# parameter just made the engine set. Their host parameters keep their place
# (and so every host parameter its id) but are not sent to the engine.
ENGINE_SET = re.compile(r"^(Layer[AB]|MasterFX)_FX_Enable$|^ArpSeq_(CurrentStep\d|CurrentStepIsOn)$")
# The effect parameters the engine drives from another one (each effect's mix
# from its slot's mix, the effects switches from "FX_Enable", ...,
# contents_fx_rules.fx_not_played) get the same flag: a state or a preset
# applies its values in name order, so a stored value would undo, after it,
# what the driving value just made the engine set (an effect type chosen later
# would then play at the mix of 0 its own stored mix holds). The layer
# filter's own controls drive its models' the same way: its cutoff, resonance
# and stereo (which the layer sets from its parts) the models' frequency,
# resonance and stereo, its internal comb, formant and width values those of
# the comb, formant and surgeon models, and the multimode model its inner
# filter.
FILTER_DRIVEN = re.compile(r"^Layer[AB]_Filter_(Stereo|SemMultiModeFilter_(Cutoff|Resonance|Stereo)|"
                           r"MultiModeBiquad_(Freq|Q|Stereo)|MultiModeBiquad_MultiModeFilter_(Stereo|Mode|Freq|Q|Gain|"
                           r"FMAmount)|SurgeonFilter_(Freq|Width|WidthBP|Stereo)|CombFilter_(Freq|Stereo)|"
                           r"PhaserFilter_(Freq|Stereo)|FormantFilter_(FreqShift|Stereo))$")


# The layer hands its tuning ("Layer A Tuning", the layer's transpose) to its
# parts in every control pass: each part's and engine's "LayerTuning" is that
# value as the part received it. A host or a preset that wrote one would see
# it undone by the next hand-over (or by the layer's next change), the knob
# showing a transpose the part does not play.
LAYER_HANDED = re.compile(r"^(Synth|MultiSample)\d_LayerTuning$|^Synth\d_Engine_LayerTuning$|"
                          r"^MultiSample\d_Engine_SFZVoicePlayer_LayerTuning$")


def engine_driven(name):
    """True for a host parameter whose value the engine sets or derives
    itself: it is neither sent to the engine nor applied from a state or a
    preset."""
    return bool(ENGINE_SET.match(name) or VOICE_DRIVEN.search(name) or FILTER_DRIVEN.match(name) or
                LAYER_HANDED.match(name) or contents_fx_rules.fx_not_played(name))


# What a host may automate. A value the engine sets or derives itself (every
# parameter above whose stored value is not applied) is shown to hosts
# read-only: a host that wrote it would find its value gone after the next
# state restore. The sequencer's actions (the user's buttons, applied to the
# steps and not stored), the breakpoints of the function generators and the
# modulation curves (their coordinates, tensions, randomness and point
# counts) and the internal switches (the modules' control rates, the
# engine's threading, the sequencer's loading flag) stay the editor's: a host
# lists them after every automatable parameter and does not automate them.
# Either way each keeps its place in the list, and so every host parameter
# its id.
BREAKPOINTS = re.compile(r"_(MultiPointEnvelope|Curve)_(PointX|PointY|RandomX|RandomY|Tension)\d+$|"
                         r"_(MultiPointEnvelope|Curve)_LastActivePointIndex$")
INTERNAL_SWITCHES = re.compile(r"_(ControlRate|CtrlRate)$|^Multicore$|"
                               r"^ArpSeq_SequenceLoading$")
# What a musician does not automate, though the editor sets it: the
# sequencer's step lanes and tables (one value per step, drawn in the editor),
# the chord memory's keys, the sample slots of the sample engine (file, root,
# trims and loops), and each module's set-up values: its switching behaviour,
# its sync, retrigger, keyboard and velocity scaling options, its stereo and
# routing modes, its configuration switches, the engines' selector and
# modulation-oscillator tuning values and the effects' secondary values. What
# stays automatable is what shapes a sound while it plays: levels, pans,
# mixes, cutoffs and resonances, envelope times, rates and amounts, each
# engine's and effect's main values. A host that lists every automatable value
# as a control of its own pays for each of them whenever its transport moves
# (Ardour's command-line export loses the track's first read when there are
# thousands), so the automatable list is kept short.
SEQUENCER_TABLES = re.compile(
    r"^ArpSeq_(Pitch|PitchDev|Octave|OctaveDev|Velocity|VelocityDev|TrigProba|TrigProbaDev|GateLength|"
    r"GateLengthDev|Slide|SlideDev|ColumnLocked|Chord|OnOff|PitchGen|UserScaleWeight|SeqLength|ClockDivider)\d+$|"
    r"^ArpSeq_Random\d+_Amount$|^ChordGenerator_ChordKey\d+$|_SampleGranularOsc_Slot\d+_")
SET_UP_VALUES = re.compile(
    r"_(CopyOnBypass|CrossfadeOnBypass|FadeOnModuleChange|SmoothRateLinked|SppHardFollow|AllRateSynced|"
    r"RateSyncedType|RateType|KbTracking|KbTrackingAmount|KbTrackingFreq|MidiSync|PhaseInit|MinAttackWithDelay|"
    r"TimeMultiplier|NaturalRelease|ReleaseMode|ReleaseLink|ADRMode|HardRetrig|KeyboardOn|KeyboardNote|"
    r"KeyboardTimeAmount|VelocityOn|VelocityValue|VelocityTimeAmount|VelocityScaleAmount|AttackCurve|DecayCurve|"
    r"ReleaseCurve|TensionMode|CntrlSrc|GateOut|SnHStereoMode|StereoMode|PanMode|Poly|TrigMode|Bipolar|Unipolar|"
    r"Scale|RandomAmount|Conf[A-Za-z]*|_?InGainCompensated|LevelMeasure[A-Za-z]*|Lookahead[A-Za-z]*|"
    r"GRLimit[A-Za-z]*|RatioInfinite|SideChain|Impulse[A-Za-z]*|EngineCrossfadeDuration|LengthFactor|"
    r"BehaviorOnNewSample|MaxGrains|SmoothTimeDelay|SmoothOn|RoutingMode|Monoize|Stereo|Invert|LoMono|"
    r"LoMonoCutoff|JitterMode|Jitter|JitterRate|Aliasing|StereoBC|FBPolarity|LFOShape|LPFOn|HPFOn|LPFfc|HPFfc|"
    r"Voices|ResetLFO|StereoWidthPP|VibratoMaxAmount|DelayFineMs|DelayTimeFine|DelayTimeType|DelayType|"
    r"[A-Za-z]*Window|Spray|DelayOffset|NPoles|LFOWaveform|ReverseMod|Stereo Input Mix|Slope|CombFreq|"
    r"Disto_Filter_[A-Za-z]+|E_[A-Za-z]+\d*|MSMix|Mode\d*|On\d+|Cutoff\d+|Q\d+|Freeze|LPBandWith|HPBandWith|"
    r"Bypass|ModOsc(Wf|TuningMode|Coarse|Freq|Fine|Ratio)|Unison_(Chord|PhaseControl|On)|Quantize|Osc\dRange|"
    r"Osc\dWave|Osc\dKey|Osc\dFreqOffsetMode|NoiseType|ModOscOn|PitchDriftST|HardSync|FreqCoeff|ModType|Phase|"
    r"PhaseTransform|FoldSourceIndex|Sync|GranularPhaseHelper_[A-Za-z]+|SampleMode|RoundRobinRandomPerKey|"
    r"SinglePick|KeyMap|KVKeyMap|KVVeloMap|SamplePick|DensityType|[A-Za-z]+Arrow|RandomDirection|SizeMode|"
    r"GrainSizeRatio|GrainSizeRatioContinuous|Envelope|EnvelopeParam|FXType|FXOn|GranularOn|BitCrushMode|"
    r"BitCrushPitchFollow|Limit|AmpSmoother|FormSection|SelEffect|ClusterSelect|PartialSelect|ShepSelect|"
    r"SelStereo|HiPassOn|LoPassOn|RandPhaseOn|EnableEffect|StereoPeriods|NbActiveLayers|ReleaseSamplesOnOff|"
    r"LayerMixOn|FilterVelTrack|InputGain|KneeWidth|ManLFOPhase|NoiseGaindB|WetMixKnobOn|DistA|DistB|"
    r"OutputGainLin|MultibandSplitter_[A-Za-z]+|Destination|SustainPoint|LoopStartPoint|EnvMode|LoopOn|"
    r"BandPassSwitch|FilterType|Singer|BassComp|Stretch|LPFFreq|HPFFreq|Filter)$|"
    r"^(Layer[AB]_VoiceKiller_|Humanise_|MPE_|MTS_)|"
    r"^(OutRangeVoices_Mode|Glider_(Quantize|Continuous_Tuning|StartFromLastTarget|Mode|Speed)|PolyMode|"
    r"Layer[AB]VCFPoly|Morph_Mode|Layer[AB]_Morph_Mode|VeloAmpCurveOn|ArpSeq_(AllowDuplicatedNotes|Realign|"
    r"GateClockOut|GateStartOut|PlaybackMode|RandomizeMode|RandomizeRate|RepeatCycles|PolyRhythm|ArpSeqMode|"
    r"PlayMode|UserScale|OctaveRepeat)|ChordGenerator_RecordMode)$")
# The switches that turn a part, an engine, a filter or an effect slot on and
# off are played: they stay automatable although set-up values of the same
# suffix are not.
PLAYED_SWITCHES = re.compile(r"^(Layer[AB]_Filter_Bypass|Layer[AB]_InsertFx\d_Bypass|MasterFX_(Delay|Reverb)_Bypass|"
                             r"(Synth|MultiSample)\d_Bypass|Synth\d_Engine_Bypass|Layer[AB]_InsertFx\d_ParamEq_Gain\d|"
                             r"MasterFX_(Delay|Reverb)_SendLevel)$")

# Each model of an effect slot, of a synth part's engine and of the sample
# player holds its own values, the models that are not chosen as well: of
# each, the main values a musician moves while it plays stay automatable (an
# insert's or a bus's level, mix and type are the slot's own), the rest is the
# editor's. Ardour's command-line export was silent in one of ten runs pinned
# to one CPU with some 880 automatable parameters, and sounds with about 480.
MODEL_VALUE = re.compile(r"^(?:Layer[AB]_InsertFx\d|MasterFX_(?:Delay|Reverb))_([A-Za-z0-9]+?)_(.+)$|"
                         r"^Synth\d_Engine_(VA\dOsc|WTOsc|SampleGranularOsc|HarmonicOsc)_(.+)$|"
                         r"^MultiSample\d_Engine_(SFZVoicePlayer)_(.+)$")
MODEL_MAIN_VALUES = {
    "Compressor": {"Threshold", "Makeup"},
    "Disto": {"Drive"},
    "BitCrusher": {"Bitdepth", "Downsample"},
    "Chorus": {"Depth", "Freq"},
    "Juno6Chorus": {"RateHz", "DepthMs"},
    "StereoPan": {"Pan"},
    "Phaser": {"Freq", "Feedback"},
    "FlangerBelLite": {"Regen", "AutoDepth"},
    "Reverb": {"Decay", "Damping"},
    "Delay": {"DelayTimeMs", "Feedback"},
    "OctaverDelay": {"Feedback", "PitchShift"},
    "TapeEcho": {"DelayTime", "Intensity"},
    "Flanger": {"DepthFlanger", "Chorus_Feedback"},
    "SuperUnison": {"Detune"},
    "MultiModeFilter": {"Freq", "Q"},
    "ConvoReverb": {"Decay"},
    "ParamEq": set(),
    "VA3Osc": {"Osc1Volume", "Osc2Volume", "Osc3Volume", "NoiseGain", "Unison_Detune", "FMGain"},
    "WTOsc": {"FrameIndex", "Morph", "FoldAmount", "PDAmount", "FMAmount", "MainVolume", "Unison_Detune"},
    "SampleGranularOsc": {"Start", "Speed", "GrainSizeAbsolute", "RandomPitch", "RandomStart", "RandomDensity",
                          "MainVolume", "ResonatorDryWet", "Unison_Detune"},
    "HarmonicOsc": {"HarmNb", "Tilt", "OddEven", "FormDepth", "FormAB", "Ratio", "FM", "Volume"},
    "SFZVoicePlayer": {"FilterCutoff", "FilterRes", "AmpAttack", "AmpDecay", "AmpSustain", "AmpRelease",
                       "EnvFilterAmount", "LayerMix", "Coarse", "Fine", "SampleStartRandAmount"},
}


def secondary_model_value(name):
    """True for a value of an effect, engine or player model that is not one
    of the model's main values."""
    match = MODEL_VALUE.match(name)
    if not match:
        return False
    model, value = [group for group in match.groups() if group is not None]
    return model in MODEL_MAIN_VALUES and value not in MODEL_MAIN_VALUES[model]


def not_automated(name):
    """True for a value the editor sets and a musician does not automate."""
    if name in HOST_FIRST_NAMES:
        return False
    if secondary_model_value(name):
        return True
    if PLAYED_SWITCHES.match(name):
        return False
    return bool(SEQUENCER_ACTIONS.match(name) or BREAKPOINTS.search(name) or INTERNAL_SWITCHES.search(name) or
                SEQUENCER_TABLES.search(name) or SET_UP_VALUES.search(name))


def automation_flags(name):
    """The host flag attribute of a host parameter: read-only for a value the
    engine sets, no flag for one a host does not automate, nothing (the
    automatable default) for the others."""
    if engine_driven(name) or contents_fx_rules.fx_not_played(name):
        return [("automatable", 0)]
    if not_automated(name):
        return [("vstnoflag", 1)]
    return []


def host_first():
    """The host parameters a musician automates, in the order a host lists
    them first (a host that offers only the first few hundred parameters for
    automation offers these): the macros, the master, layer and part levels
    and the parts' pans, the layer filters, the envelopes' times, the effect
    mixes and sends, then the main playing values. Every other automatable
    parameter follows in id order, then those a host does not automate."""
    names = ["Morph", "Colour", "Time", "Movement", "FXA", "FXB", "Delay", "Reverb", "Modwheel", "MasterVolume"]
    names += [layer + "_Volume" for layer in LAYERS]
    for layer in LAYERS:
        names += [layer + "_Part1Volume", layer + "_Part2Volume", layer + "_Filter_Part1Pan",
                  layer + "_Filter_Part2Pan"]
    names += [part + "_Volume" for part in PARTS]
    for layer in LAYERS:
        names += [layer + "_Filter_" + value for value in ("Cutoff", "Resonance", "EnvelopeAmount", "FilterMode",
                                                            "ModuleType", "Volume")]
    for owner in [part + "_VCAEnv" for part in PARTS] + [layer + "_Filter_Env" for layer in LAYERS]:
        names += [owner + "_" + value for value in ("Attack", "Decay", "ADSR_Sustain", "Release", "DelayTime")]
    for layer in LAYERS:
        for slot in (1, 2):
            names += ["%s_InsertFx%d_%s" % (layer, slot, value) for value in ("Dry_Wet", "ModuleType", "Bypass")]
    for bus in ("Delay", "Reverb"):
        names += ["MasterFX_%s_%s" % (bus, value) for value in ("Wet", "SendLevel", "OutputGain", "ModuleType",
                                                                 "Bypass")]
    names += ["Glider_On", "Glider_Time", "Master Tune", "PitchBendRange", "Polyphony", "ArpSeq_On",
              "ChordGenerator_ChordOn"]
    names += [layer + "_Tuning" for layer in LAYERS]
    names += [synth + "_Engine_ModuleType" for synth in SYNTHS]
    return names


# The host's bypass switch (the contents format's "bypass" flag).
BYPASS = "Bypass"

# The four macros: host parameters of their own ("__Macro1" ...), listed in the
# "vstappended" node, which the contents reader places after every host
# parameter it adds itself, so that no earlier host id moves. Each drives up to
# MACRO_ROWS destinations; a row is a selector (the destination's id) with its
# amount, base, current value and range, all internal. The display names are
# data parameters the macro panel and the header show.
MACRO_COUNT = 4
MACRO_ROWS = 32
MACRO_NAME_SIZE = 32
MACRO_ROW_ROLES = (("Amount", "is_mapping_amount_param", 0.5), ("Base", "is_mapping_basevalue_param", 0),
                   ("Current", "is_mapping_totalvalue_param", 0), ("RangeStart", "is_mapping_minvalue_param", 0),
                   ("RangeEnd", "is_mapping_maxvalue_param", 1))


def macro_host_params():
    # A macro reads as a share of its travel ("35 %"); nothing but the editor and
    # the host reads its value this way (it is not sent, its rows use the 0..1 value).
    return ['    <param%s/>' % attributes([
        ("name", "__Macro%d" % n), ("display_name", "Macro %d" % n), ("unit", "%"), ("mapping", "linear"),
        ("mapping-min", 0), ("mapping-max", 100), ("defaultvalnorm", 0),
        ("transmittedtoprocessor", 0), ("mappable", 1), ("nb_mapping", MACRO_ROWS),
        ("mapping_param", "Macro%d_Mapped" % n)]) for n in range(1, MACRO_COUNT + 1)]


def macro_internal_params():
    out = []
    for n in range(1, MACRO_COUNT + 1):
        macro = "__Macro%d" % n
        out.append('    <param%s/>' % attributes([
            ("name", macro + "_Name"), ("display_name", "Macro %d Name" % n), ("datasize", MACRO_NAME_SIZE),
            ("transmittedtoprocessor", 0), ("is_macro_name_param", 1)]))
        for k in range(1, MACRO_ROWS + 1):
            row = "Macro%d_Mapped%d" % (n, k)
            out.append('    <param%s/>' % attributes([
                ("name", row), ("transmittedtoprocessor", 0), ("is_mapping_param", 1), ("mappable_param", macro)]))
            for suffix, role, default in MACRO_ROW_ROLES:
                shown = suffix in ("Base", "Current")
                out.append('    <param%s/>' % attributes([
                    ("name", "%s_%s" % (row, suffix)), ("defaultvalnorm", default), ("transmittedtoprocessor", 0),
                    (role, 1), ("mappable_param", macro), ("mapping_index", k - 1)] +
                    ([("savedinpreset", 0), ("notsetmodified", 1), ("historyignorefromUI", 1)] if shown else [])))
    return out

# Each row's curve: what the macro's position becomes before the row's amount
# scales it. A step count (its item is the number of active segments) and the
# points' x and y, in that order; a new row's curve is the one segment from
# (0, 0) to (1, 1). Listed after every other internal parameter, so that none
# of those moves.
MACRO_CURVE_POINTS = 8


def macro_curve_params():
    out = []
    for n in range(1, MACRO_COUNT + 1):
        macro = "__Macro%d" % n
        for k in range(1, MACRO_ROWS + 1):
            row = "Macro%d_Mapped%d_Curve" % (n, k)
            common = [("transmittedtoprocessor", 0), ("is_mapping_amount_env_param", 1), ("mappable_param", macro),
                      ("mapping_index", k - 1)]
            out.append('    <param%s>' % attributes([("name", row + "Steps"), ("default_item", 1)] + common))
            out += ['      <item text="%d"/>' % i for i in range(MACRO_CURVE_POINTS)]
            out.append("    </param>")
            for axis in ("X", "Y"):
                out += ['    <param%s/>' % attributes([("name", "%s%s%d" % (row, axis, i + 1)),
                                                       ("defaultvalnorm", 0 if i == 0 else 1)] + common)
                        for i in range(MACRO_CURVE_POINTS)]
    return out


# The hardware controls: the knobs of the maker's controllers. Control k drives
# the destination of row k - 1 of the hardware family ("__HW_Mapped__" + row, a
# selector the contents reader adds) with its own value, which the macros' rows
# on that destination add to; a preset keeps the row's destination and range.
# The row's current value shows what the destination reached.
HW_CONTROL_COUNT = 9
HW_CONTROL = "HW Control %d"
HW_ROW_ROLES = (("Current", "is_mapping_totalvalue_param", 0), ("RangeStart", "is_mapping_minvalue_param", 0),
                ("RangeEnd", "is_mapping_maxvalue_param", 1))


def hardware_control_params():
    out = []
    for k in range(1, HW_CONTROL_COUNT + 1):
        control = HW_CONTROL % k
        out.append('    <param%s/>' % attributes([
            ("name", control), ("display_name", "Hardware Control %d" % k), ("defaultvalnorm", 0),
            ("transmittedtoprocessor", 0), ("savedinpreset", 0), ("notsetmodified", 1), ("mappable", 1),
            ("nb_mapping", 1), ("mapping_param", "__HW_Mapped__%d" % (k - 1))]))
        for suffix, role, default in HW_ROW_ROLES:
            shown = suffix == "Current"
            out.append('    <param%s/>' % attributes([
                ("name", "%s_%s" % (control, suffix)), ("defaultvalnorm", default), ("transmittedtoprocessor", 0),
                (role, 1), ("mappable_param", control), ("mapping_index", 0)] +
                ([("savedinpreset", 0), ("notsetmodified", 1), ("historyignorefromUI", 1)] if shown else [])))
    return out


# The macro assignment the editor drives: the mode (the add-destination button
# on, the next control clicked becomes a destination), the macro it fills and the
# destination shown as its target (a parameter id, -1 for none). The editor's
# own: neither sent, saved nor undone.
ASSIGN_MODE = "MapAssignModeOn"
MACRO_EDITED = "Macro Edited"
ASSIGN_TARGET = "CurrentMapAssignTargetParamId"
# Which destinations the edited macro drives, one at a time (8 bytes: the
# parameter id and 1 for mapped; -1 first clears every mark): the controls in
# assign mode tint the ones it names.
MAPPED_DESTINATION = "MacroAssignedParamIdChanged"
EDITOR_ONLY = [("transmittedtoprocessor", 0), ("savedinstate", 0), ("savedinpreset", 0), ("notsetmodified", 1),
               ("historyignorefromUI", 1)]


def assignment_params():
    out = ['    <param%s/>' % attributes([("name", ASSIGN_MODE), ("display_name", "Map Assign Mode"),
                                          ("defaultvalnorm", 0)] + EDITOR_ONLY)]
    out += ['    <param%s>' % attributes([("name", MACRO_EDITED), ("display_name", MACRO_EDITED),
                                          ("default_item", 0)] + EDITOR_ONLY)]
    out += ['      <item text="Macro %d"/>' % n for n in range(1, MACRO_COUNT + 1)]
    out += ["    </param>"]
    out += ['    <param%s/>' % attributes([("name", ASSIGN_TARGET), ("display_name", "Map Assign Target"),
                                          ("defaultvalnorm", -1)] + EDITOR_ONLY)]
    out += ['    <param%s/>' % attributes([("name", MAPPED_DESTINATION), ("display_name", "Macro Mapped Destination"),
                                          ("datasize", 8)] + EDITOR_ONLY)]
    return out


# The part the editor and the hardware edit, read x 3 (0 the main part, 1 and 2
# the two parts of a Multi), the hardware's three part buttons (pressed 1, let go
# 0) and the keyboard's split-point mode held while one is pressed. The
# program's own, like the assignment's: neither sent, saved nor undone.
EDITED_PART = "MapControllerTab"
PART_BUTTONS = ["ControllerTabSelect%d" % n for n in (1, 2, 3)]
SPLIT_POINT_MODE = "SplitPointMode"


def edited_part_params():
    names = [(EDITED_PART, "Edited Part")] + [(name, "Part Button %d" % n) for n, name in enumerate(PART_BUTTONS, 1)]
    names += [(SPLIT_POINT_MODE, "Split Point Mode")]
    return ['    <param%s/>' % attributes([("name", name), ("display_name", shown), ("defaultvalnorm", 0)] +
                                         EDITOR_ONLY) for name, shown in names]


MATRIX = re.compile(r"^Modulations_Dst\d+_Src\d+_")

# The files a user chooses: the sample parts' instruments (one per
# microphone), the synth parts' wavetables and sample slots, and the master
# reverb's impulse response. They are data parameters of the internal list,
# kept in the state and in presets, so that a restored state or a loaded
# preset brings the same files back to the engine.
FILE_PATHS = re.compile(r"^(MultiSample\d_Mic\d_FilePath|Synth\d_Engine_WavetableFilePath|"
                        r"Synth\d_Engine_SampleFilePath\d|MasterFX_Reverb_ConvoReverb_ImpulseResponseFilePath)$")
# The samples manager finds these parameters by their "is_sample_file" mark.
# The longest path the engine takes, in bytes: a longer one is refused.
FILE_PATH_SIZE = 256

# What the engine sends the editor as data: each sample part's playable notes
# (one byte per MIDI note, non-zero where a loaded instrument has a region),
# whenever the editor opens and after an instrument has loaded. The editor's
# keyboard ranges read them. They live in the internal list, neither saved in
# the state nor in presets, and leave a preset unmodified.
ENGINE_DATA = {"MultiSample1_PlayableNotes": 128, "MultiSample2_PlayableNotes": 128}

# The levels of the engine's stereo output, which the editor's meters show.
# The engine stores them while the editor is open; the plug-in polls them
# from the engine (enginelistener) and sets them here. Neither the state nor
# presets keep them, they leave a preset unmodified and stay out of the undo
# history.
ENGINE_METERS = ["VU_LevelLeft", "VU_LevelRight"]
# The layers' and the master's output levels, polled the same way; listed
# after every other internal parameter, so that those keep their ids.
LEVEL_METERS = {"LayerA_VuL_Level": "Layer A Level Left", "LayerA_VuR_Level": "Layer A Level Right",
                "LayerB_VuL_Level": "Layer B Level Left", "LayerB_VuR_Level": "Layer B Level Right",
                "MasterVuL_Level": "Master Level Left", "MasterVuR_Level": "Master Level Right"}

# Host parameters that are the effects' and the sequencer's meters: the
# compressors' gain reduction, the tape echoes' peak lights, the overdrive's
# clipping light, the sequencer lanes' current steps, the arpeggiator's pulse
# and start gates and the Turing sources' gates; and what the engine
# makes of a distortion's type, the algorithm it runs and the multi
# distortion's curve, which the editor's distortion screens follow. The
# engine writes them at every block (or step, or type change); they stay
# where they are in the host list, as read-only meter values of the host,
# which leave a preset unmodified, are neither saved nor applied from a state
# or a preset, and are never sent to the engine (a host's write to one stays
# in the plug-in).
METER_VALUES = re.compile(r"(_Compressor_OutGainReduction|_TapeEcho_PeakMeter|_Disto_TS808_ClippingLED|"
                          r"_Disto_ModuleType|_Disto_MultiDist_DistType)$|^ArpSeq_CurrentStep\d$|"
                          r"^ArpSeq_Gate(Clock|Start)Out$|^Random\d_Turing_GateOut$")

# The editor's streams, in the plug-in's order: the engine's auxiliary outputs
# (synth part 1's and 2's harmonic display signals, left and right), then the
# engine's own output (left, right), which the plug-in passes on after the
# auxiliary ones. Each stream parameter names its stream ("stream"); the
# editor's readers ask the controller for the ring by the parameter's id.
STREAMS = ["Stream_Synth1DisplayL", "Stream_Synth1DisplayR", "Stream_Synth2DisplayL", "Stream_Synth2DisplayR",
           "Stream_MasterOutL", "Stream_MasterOutR"]

# The editor's own list of the frequency each synth part's harmonic engine
# plays (its first partial, 0 while silent): one float per synth part, which
# the plug-in fills from the parts' harmonic feedback, for the scopes' window.
SCOPE_FREQUENCIES = "Editor_ScopeFrequencies"
SCOPE_FREQUENCY_COUNT = 2

# What the modulation sources report back while they run (their phase,
# current value, envelope state and position), which the engine sends to the
# plug-in for the editor's displays. Like the meters, neither the state nor
# presets keep them, they leave a preset unmodified and stay out of the undo
# history.
# Out of the state, presets and the undo history; leaving a preset unmodified.
FEEDBACK_FLAGS = [("savedinstate", 0), ("savedinpreset", 0), ("notsetmodified", 1), ("ignoreonload", 1),
                  ("historyignorefromprocessor", 1)]
# The editor's displays that the engine fills as blocks of bytes (sizes of
# the engine's records): the sample engines' playheads, the harmonic
# engines' spectra, the modulation snapshot, the visualized destinations'
# values, the assigned sources and destinations and the zone each sample part
# played last (its sample's path, bounds, loop and keys). Kept as the meters are;
# the next block's record replaces one the plug-in had no room for.
FEEDBACK_DATA = {"Synth1_Engine_SampleGranularOsc_GrainsFeedback": 164,
                 "Synth2_Engine_SampleGranularOsc_GrainsFeedback": 164,
                 "Synth1_Engine_HarmonicOsc_HarmonicsFeedback": 6144,
                 "Synth2_Engine_HarmonicOsc_HarmonicsFeedback": 6144,
                 "Feedback_BigChunk": 1576, "Visualizers_Feedbacks": 136,
                 "AssignedSources": 25, "AssignedDestinations": 172,
                 "MultiSample1_PlayedZone": 320, "MultiSample2_PlayedZone": 320}
# Only what the engine sends: the displayed voice's envelope stages and
# phases (the parts' amplifier envelopes and the layers' filter envelopes),
# the functions' next point and position, the controller curves' next point
# and position (where the value they last shaped fell) and the two LFOs'
# phase and value.
# The stages an envelope reports, in the engine's order.
ENVELOPE_STAGES = ["Idle", "Attack", "Decay", "Sustain", "Release"]
SOURCE_FEEDBACK = re.compile(r"^((Synth|MultiSample)\d_VCAEnv|Layer[AB]_Filter_Env)_(OutState|OutStatePhase)$|"
                             r"^(Function\d_MultiPointEnvelope|(Velo|AT|MW|KBD|MPE)_Curve)_"
                             r"(FeedbackNextPoint|FeedbackPositionInSegment)$|"
                             r"^LFO\d_LFO_(CurrentPhaseFeedback|CurrentValueLFeedback)$")

# The editor's choice of the modulation source whose routes its destination
# controls show and edit (the modulation manager's current source: "None",
# then the matrix's 30 sources in their order). The editor's own: not sent to
# the engine, neither in the state nor in presets.
MODULATION_SOURCE = "Modulation_CurrentSource"
# The names the editor's modulation lists give the matrix's destinations, in
# their order, as the value names of one discrete parameter (the editor's
# own: not sent, not saved, never undone): each the display name of the
# control the editor gives it (tools/gen_gui_xml.py, MOD_DESTINATION_OF; of
# the first where several values share it), an insert slot's or a synth
# engine's by its place among the values the running type puts forward.
MODULATION_DESTINATIONS = "Modulation_DestinationNames"
# The functions' editors' drawing and regeneration tools (the editor's own):
# regeneration on, its amount, the shape a drag paints (none, flat at the
# pointer, rising to it, falling from it, flat at the bottom) and the grid
# that points snap to and drawing paints into.
FUNCTION_TOOLS = ["Function1_Editor", "Function2_Editor"]
DRAWING_TOOLS = ["None", "Flat", "Rise", "Fall", "Floor"]
# The editor's sample slot of a synth part (its part number in it).
SAMPLE_SLOT = "Synth%d_SampleSlot"
# The editor's zero-crossing snap of a synth part's sample markers.
ZC_SNAP = "Synth%d_ZCSnap"
# The chord generator's chord choice and its lock, the editor's own (never
# sent to the engine, which reads the chord's notes): saved with the state and
# presets. The choice is one of the chord table's rows or the user's chord.
CHORD_SELECTED = "ChordSelected"
CHORD_NAMES = ["Octave", "Fifth", "Sus4", "Minor", "Minor 7", "Minor 9", "Minor 11", "Major", "Major 7", "Major 9",
               "Major 7 #11", "User"]
CHORD_LOCKED = "ChordPresetLocked"
# The sequencer lanes' second length choice, which this instrument does not
# have: the lanes' selector, left at its first length (not sent, not saved).
SEQ_LENGTH_SELECTOR = "ArpSeq_SeqLengthSelector"
# The editor's sizes, smallest first (the GUI's resolutions have these names).
GUI_SIZE = "GUI Size"
GUI_SIZES = ["75%", "90%", "100%", "125%", "150%", "200%"]
MODULATION_SOURCES = ["Mod Wheel", "Keyboard", "Aftertouch", "Velocity", "MPE", "LFO 1", "LFO 2", "Random 1",
                      "Random 2", "Function 1", "Function 2", "Synth 1 Env", "Synth 2 Env", "Sample 1 Env",
                      "Sample 2 Env", "Layer A Filter Env", "Layer B Filter Env", "Morph", "Colour", "Time",
                      "Movement", "FX A", "FX B", "Delay", "Reverb", "Vibrato", "Tremolo", "Inverted Velocity",
                      "Layer A Humanise", "Layer B Humanise"]

# The keys that sound, one parameter per MIDI note ("KeyboardNote1" is note
# 0): the plug-in sets them from the notes the host plays (velocity / 127 at a
# note-on, 0 at its note-off), and the editor's keyboard ranges fill those
# keys. A value the editor sets plays that note. Not sent to the engine as a
# value, neither in the state nor in presets; they leave a preset unmodified
# and stay out of the undo history.
KEYBOARD_NOTES = ["KeyboardNote%d" % n for n in range(1, 129)]

# Processor values that nothing in the engine derives, kept in the internal
# list at a playable position: a sample part's coarse tuning spans -24..+24
# semitones and starts at -24 in the engine; the centre plays in tune. A synth
# part's sample slot takes its root frequency from its root key, set from the
# host list (below).
INTERNAL_SETTINGS = {
    "MultiSample1_CoarseInternal": 0.5,
    "MultiSample2_CoarseInternal": 0.5,
}
ROOT_KEY = 60

LAYERS = ["LayerA", "LayerB"]
PARTS = ["MultiSample1", "MultiSample2", "Synth1", "Synth2"]
SYNTHS = ["Synth1", "Synth2"]
CONTROLLER_CURVES = ["Velo", "AT", "MW", "KBD", "MPE"]
# The names host_first lists (a host offers them for automation).
HOST_FIRST_NAMES = frozenset(host_first())


KEY_CLASSES = ["C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"]


def key_name(key):
    """A MIDI key as the keyboards and note displays name it: its pitch class
    with sharps, then its octave, key 60 "C3"."""
    return "%s%d" % (KEY_CLASSES[key % 12], key // 12 - 2)


def volume_db(default_db):
    """A gain in dB on the engine's exponential -70..12 dB volume law."""
    return dict(unit="dB", mapping="Exp(-2)", min=-70, max=12, mapped=default_db)


def linear(minimum, maximum, mapped, unit=None):
    return dict(unit=unit, mapping="linear", min=minimum, max=maximum, mapped=mapped)


def percent(mapped):
    """A 0..1 engine value shown in per cent."""
    return linear(0, 100, mapped, unit="%")


def build_overrides():
    """Per-parameter display names, units, mappings and defaults, where the
    engine's own construction state is not a playable sound or a plain 0..1
    is not what the value means."""
    o = {}

    def put(name, display, **fields):
        o[name] = dict(display=display if display is not None else display_name(name), **fields)

    for layer in LAYERS:
        letter = layer[-1]
        put(layer + "_Volume", "Layer %s Volume" % letter, **volume_db(0))
        for part in ("1", "2"):
            put("%s_Part%sVolume" % (layer, part), "Layer %s Part %s Volume" % (letter, part), **percent(80))
            # The pan is the engine's 0..1 position, 0.5 in the centre.
            put("%s_Filter_Part%sPan" % (layer, part), "Layer %s Part %s Pan" % (letter, part),
                **linear(-100, 100, 0, unit="%"))
        put(layer + "_Tuning", "Layer %s Tuning" % letter, **linear(-24, 24, 0, unit="st"))
        put(layer + "_Filter_Cutoff", "Layer %s Filter Cutoff" % letter,
            unit="Hz", mapping="Exp(7.1)", min=20, max=20000, mapped=20000)
        put(layer + "_Filter_Resonance", "Layer %s Filter Resonance" % letter, **percent(0))
        put(layer + "_Filter_EnvelopeAmount", "Layer %s Filter Envelope Amount" % letter,
            **linear(-100, 100, 0, unit="%"))
        put(layer + "_Filter_Volume", "Layer %s Filter Volume" % letter, **volume_db(0))
        # An insert slot's mix drives the mix of every effect type; at the
        # engine's 0 a type the user chooses is not heard at all.
        for slot in ("1", "2"):
            put("%s_InsertFx%s_Dry_Wet" % (layer, slot), "Layer %s Insert %s Mix" % (letter, slot), **percent(100))

    for part in PARTS:
        # Two parts of a layer play the same note in phase: -12 dB each
        # leaves a chord of several notes headroom below full scale.
        put(part + "_Volume", None, **volume_db(-12))
        put(part + "_LayerTuning", None, **linear(-24, 24, 0, unit="st"))
        if part.startswith("MultiSample"):
            # What its voices hold of the layer's tuning, 0 st as long as the layer's is.
            put(part + "_Engine_SFZVoicePlayer_LayerTuning", None, **linear(-24, 24, 0, unit="st"))
        put(part + "_VCAEnv_ADSR_Sustain", None, **percent(100))

    # The envelopes' times: the engine's fourth-order law over 0..20 s.
    envelopes = [part + "_VCAEnv" for part in PARTS] + [layer + "_Filter_Env" for layer in LAYERS]
    for envelope in envelopes:
        put(envelope + "_Attack", None, unit="s", mapping="X(4)", min=0, max=20, mapped=0.005)
        put(envelope + "_Decay", None, unit="s", mapping="X(4)", min=0.001, max=20, mapped=0.5)
        put(envelope + "_Release", None, unit="s", mapping="X(4)", min=0.001, max=20, mapped=0.3)

    for synth in SYNTHS:
        engine = synth + "_Engine_"
        put(engine + "Coarse", None, **linear(-24, 24, 0, unit="st"))
        put(engine + "LayerTuning", None, **linear(-24, 24, 0, unit="st"))
        put(engine + "Fine", None, **linear(-100, 100, 0, unit="ct"))
        put(engine + "KeyTrack", None, **percent(100))
        # The engine type the user chooses drives the engine's
        # "ModuleType_Internal", which sets the engine switch "ModuleType" and
        # the sample engine's grain mode from it (the fifth item is the sample
        # engine with grains off). The switch set on its own does not hold: a
        # voice that starts for the first time takes it from
        # "ModuleType_Internal" again.
        put(engine + "ModuleType", display_name(synth) + " Engine Type", processor=engine + "ModuleType_Internal",
            items=["Virtual Analog", "Wavetable", "Granular", "Harmonic", "Simpler"], default_item=0)
        # The other engines' output levels (the engine's -70..0 dB law, curve
        # -1.5) start at -70 dB in the engine, out of hearing once chosen:
        # 0 dB, as the virtual-analog oscillator's.
        for volume in ("WTOsc_MainVolume", "SampleGranularOsc_MainVolume", "HarmonicOsc_Volume"):
            put(engine + volume, None, unit="dB", mapping="Exp(-1.5)", min=-70, max=0, mapped=0)
        # The harmonic engine pans its odd and even partials from -100 % to
        # +100 %; at the engine's position 0 both sit hard on one side: they
        # start in the centre.
        for stereo in ("StereoOdd", "StereoEven"):
            put(engine + "HarmonicOsc_" + stereo, None, **linear(-100, 100, 0, unit="%"))
        # The virtual-analog oscillators' octave: seven steps from -3 to +3.
        for osc in ("1", "2", "3"):
            put("%sVA3Osc_Osc%sRange" % (engine, osc), "%s VA Osc %s Octave" % (display_name(synth), osc),
                items=["%+d" % octave if octave else "0" for octave in range(-3, 4)], default_item=3)
        # The second and third oscillators' detunes (-1..+1 semitone) start
        # a semitone flat in the engine: in tune once they are turned up.
        for osc in ("2", "3"):
            put("%sVA3Osc_Osc%sDetune" % (engine, osc), None, **linear(-100, 100, 0, unit="ct"))
        # A sample slot's root: the engine derives the slot's root frequency
        # ("RootNote", Hz) from its root key ("RootNote_Internal", 128 steps)
        # whenever the key changes, and sets the frequency from the key again
        # at every start of processing, so the frequency set on its own has no
        # effect. The host's root sets the key; the engine's key 0 (8.2 Hz)
        # would play a sample more than five octaves too high, key 60 is the
        # root the slot's own frequency starts at (261.6 Hz).
        for slot in range(1, 7):
            root = "%sSampleGranularOsc_Slot%d_RootNote" % (engine, slot)
            put(root, "%s Sample Slot %d Root Key" % (display_name(synth), slot), processor=root + "_Internal",
                items=[key_name(key) for key in range(128)], default_item=ROOT_KEY)

    # The master delay and reverb slots' output gains (-24..+24 dB): unity,
    # so an effect switched on is heard at its own level.
    for slot in ("Delay", "Reverb"):
        put("MasterFX_%s_OutputGain" % slot, "Master %s Output Gain" % slot, **linear(-24, 24, 0, unit="dB"))
    put("MasterVolume", "Master Volume", **volume_db(-8))
    put("Synth_Master_Volume", "Synth Master Volume", unit="dB", mapping="Exp(-3)", min=-60, max=0, mapped=0)
    # A frequency ratio in the engine (400/440 to 480/440), the A4 pitch here.
    put("Master Tune", "Master Tune", **linear(400, 480, 440, unit="Hz"))
    put("VST3_PitchBend", "Pitch Bend", **linear(-100, 100, 0, unit="%"))
    put("MPE_PitchRange", "MPE Pitch Range", **linear(2, 96, 48, unit="st"))
    put("Polyphony", "Polyphony",
        items=["Mono", "Legato", "2", "3", "4", "5", "6", "7", "8", "12", "16"], default_item=10)
    # The bend's range in whole semitones, each step with its unit.
    put("PitchBendRange", "Pitch Bend Range", items=["%d st" % n for n in range(1, 37)], default_item=1)
    # The controller curves (velocity, aftertouch, mod wheel, keyboard, MPE)
    # shape their controller before it becomes a modulation source; the
    # engine starts them flat at 0 with every segment jumping to its end
    # (tension -1000), which silences every note once the velocity curve
    # drives the level. They start as straight rising lines through their
    # three points (tension 0): the controller passes through as it comes.
    for curve in CONTROLLER_CURVES:
        for name, position in (("PointX2", 0.5), ("PointY2", 0.5), ("PointY3", 1.0)):
            put("%s_Curve_%s" % (curve, name), None, position=position)
        for segment in ("1", "2", "3"):
            put("%s_Curve_Tension%s" % (curve, segment), None, **linear(-1000, 1000, 0))
    # The functions' segments start straight too (tension 0): at the
    # engine's -1000 every segment jumps to its end, so a point added into a
    # segment left the part before it a step, drawn and played.
    for function in ("Function1", "Function2"):
        for segment in range(1, 64):
            put("%s_MultiPointEnvelope_Tension%d" % (function, segment), None, **linear(-1000, 1000, 0))
    return o


def read_table(path, columns):
    rows = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if not line:
                continue
            fields = line.split("\t")
            if len(fields) != columns:
                raise SystemExit("%s: malformed line %r" % (path, line))
            rows.append(fields)
    return rows


def number(value):
    """Shortest text that reads back as the same 32-bit float, without an
    exponent (the contents reader's expressions take plain decimals)."""
    if float(value).is_integer():
        return str(int(value))
    text = "%.9g" % value
    if "e" in text:
        text = ("%.15f" % float(text)).rstrip("0")
    return text


def escape(text):
    return (text.replace("&", "&amp;").replace('"', "&quot;").replace("<", "&lt;").replace(">", "&gt;"))


def attributes(pairs):
    return "".join(' %s="%s"' % (key, escape(str(value))) for key, value in pairs if value is not None)


# ---------------------------------------------------------------------------
# Engine conversions, family by family
#
# Each rule names the engine parameters it covers by a pattern and says how
# the engine turns their position into the value the module works with: a
# potard mapping over a range (the same kind, order and range the module
# gives the parameter), or one item per step of a stepped parameter. A host
# then shows the value the engine uses at every position. Parameters of the
# effects (insert and master effects) are described by contents_fx_rules.

def mapping(kind, minimum, maximum, unit=None):
    return dict(unit=unit, mapping=kind, min=minimum, max=maximum)


def share(minimum, maximum):
    """An engine fraction (0..1 or -1..1) shown in per cent."""
    return mapping("linear", minimum * 100, maximum * 100, unit="%")


def steps(first, count, step=1):
    """A stepped parameter whose steps are plain numbers."""
    return dict(items=[number(first + k * step) for k in range(count)])


def choice(*texts):
    return dict(items=list(texts))


SWITCH = choice("Off", "On")
SECONDS_X4 = "X(4)"


def synced_rates(durations):
    """A generator's synced rates: one note length (in whole notes) per step."""
    return choice(*[note_name(duration) for duration in durations])


def all_synced_rates(durations):
    """A generator's table of every length dotted, straight and as a
    triplet, longest first, as the generator builds it."""
    return synced_rates(sorted([duration * factor for duration in durations for factor in (1.5, 1, 2.0 / 3)],
                               reverse=True))


# The synced durations of the modulation generators, of the grain clock and of
# the arpeggiator's clock, in whole notes.
SYNCED_DURATIONS = [8, 4, 2, 1, 0.5, 0.25, 0.125, 0.0625, 0.03125]
GRAIN_DURATIONS = [2.0 ** -k for k in range(-1, 9)]
ARP_DURATIONS = [2.0 ** -k for k in range(1, 7)]
SYNCED_RATES = synced_rates(SYNCED_DURATIONS)
# A generator's synced lengths: straight, as triplets or dotted; and the
# five steps of the rate types that also choose the rate a modulation
# destination is (free, every length, synced).
SYNC_TYPES = choice("Straight", "Triplet", "Dotted")
RATE_TYPES = choice("Free", "All Rates", "Triplet", "Dotted", "Dotted 2")
ALL_SYNCED_RATES = all_synced_rates(SYNCED_DURATIONS)
# The trigger modes of a generator: one cycle per gate, free running and
# restarted by the gate, or following the host's transport.
TRIGGER_MODES = choice("One Cycle", "Retrigger", "Transport")
LFO_WAVES = ["Sine", "Triangle", "Falling Saw", "Rising Saw", "Square", "Sample & Hold"]
# The per-voice multi-mode filter's responses, by its mode list, and the mode
# ids its own "Mode" steps select (the layer filter keeps the first 14).
BIQUAD_FILTER_MODES = [0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 15, 16, 17, 18]
BIQUAD_MODES = [0, 1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 15, 16, 17]
# The arpeggiator's scales (the chromatic scale, 25 built-in scales, the
# user's own).
ARP_SCALES = ["Chromatic", "Major", "Natural Minor", "Harmonic Minor", "Melodic Minor", "Contrasting Minor", "Lydian",
              "Mixolydian", "Dorian", "Phrygian", "Locrian", "Major Pentatonic", "Minor Pentatonic", "Blues", "Fifth",
              "Acid Trap Style", "Pentacidic", "All About The Bass", "Fifth Cruiser",
              "Diminished", "Desert", "Oriental", "Asian Penta", "Japanese Thriller", "BlueAcid", "Swinggity",
              "Custom"]


def bars(counts):
    """Periods in bars, 0 for off."""
    return choice(*["Off" if count == 0 else "%s Bar%s" % (number(count) if count >= 1 else "1/%d" % round(1 / count),
                                                            "s" if count > 1 else "") for count in counts])


GENERATOR = r"(_LFO|_Turing|_RandSnH|_MultiPointEnvelope)"
# The generators, the grain clock and the arpeggiator's clock.
CLOCKED = r"(_LFO|_Turing|_RandSnH|_MultiPointEnvelope|_GranularPhaseHelper|^ArpSeq)"
ADSR_OWNER = r"(_VCAEnv|_Filter_Env)"
OSCILLATOR = r"_(VA3Osc|WTOsc|SampleGranularOsc|HarmonicOsc)"
SAMPLE_PLAYER = r"^MultiSample\d_Engine_SFZVoicePlayer_"

# Where a function's editor takes its control from and what it would drive:
# stored values the generator does not read, named for the matrix's sources
# and destinations (below), "None" first. A stored position reads as the
# name of its step.
FUNCTION_SOURCE = re.compile(r"^Function\d_MultiPointEnvelope_CntrlSrc$")
FUNCTION_DESTINATION = re.compile(r"^Function\d_MultiPointEnvelope_Destination$")

FAMILY_RULES = [
    (FUNCTION_SOURCE.pattern, choice("None", *MODULATION_SOURCES)),
    # The SEM filter's response morphs from low pass through a notch (the
    # middle) to high pass: read as the side it leans to and how far.
    (r"^Layer[AB]_Filter_SemMultiModeFilter_MultiMode$", mapping("linear", 0, 1, "LP-HP")),
    # Amounts and mixes the engine takes as a share of their range: read in per cent.
    (r"^Layer[AB]_Filter_MultiModeBiquad_MultiModeFilter_BassComp$|"
     r"^(Synth|MultiSample)\d_VCAEnv_Velocity$|^Layer[AB]_Filter_Env_Velocity$|^VeloAmpAmount$|"
     r"_VCAEnv_ADSR_Scale$|^Layer[AB]_Filter_Env_ADSR_Scale$|^(Vibrato|Tremolo)_LFO_Smooth$|"
     r"^(AT|KBD|MPE|MW|Velo)_Curve_Random(Amount|X\d|Y\d)$|^Function\d_MultiPointEnvelope_RandomAmount$|"
     r"_VA3Osc_(Osc1Detune|Osc3FM|Unison_PhaseControl)$|^Modwheel$|^Glider_Speed$|"
     r"_SampleGranularOsc_(SamplePick|EnvelopeParam)$", share(0, 1)),
    (r"_VA3Osc_(FMGain|ModMix)$|_(WTOsc|SampleGranularOsc)_FMAmount$", mapping("Exp(4)", 0, 100, "%")),
    (r"_SampleGranularOsc_Width$", mapping("X(3)", 0, 100, "%")),
    (r"_WTOsc_RMAmount$", mapping("Exp(1)", 0, 100, "%")),
    (r"^Layer[AB]_Filter_PhaserFilter_Feedback$", mapping("linear", 0, 97.5, "%")),
    (r"^Layer[AB]_Filter_CombFilter_Gain$", mapping("linear", 0, 99, "%")),
    (r"^Layer[AB]_Filter_CombFilter_KbdAmount$", mapping("linear", 0, 50, "%")),
    # Switches the engine reads as on above the middle.
    (r"^Layer[AB]_Filter_MultiModeBiquad_MultiModeFilter_Conf(BypassOnOpen|FadeOnModeChange|GainCompensationOn)$|"
     r"^Function\d_MultiPointEnvelope_(ConfResetToLastAfterOneIsFinished|GateOut)$", SWITCH),
    # Modulation generators: LFOs, vibrato, tremolo, random sources, functions.
    (GENERATOR + r"_RateUnSynced$|^Random\d_RateUnSynced$", mapping("Exp(8)", 0.01, 200, "Hz")),
    (r"_GranularPhaseHelper_RateUnSynced$", mapping("Exp(6)", 0.05, 250, "Hz")),
    (r"^ArpSeq_RateUnSynced$", mapping("Exp(2)", 0.4666, 40, "Hz")),
    (GENERATOR + r"_RateSynced$", SYNCED_RATES),
    (r"_GranularPhaseHelper_RateSynced$", synced_rates(GRAIN_DURATIONS)),
    (r"_GranularPhaseHelper_AllRateSynced$", all_synced_rates(GRAIN_DURATIONS)),
    (r"^Vibrato_LFO_RateSyncedType$|_GranularPhaseHelper_RateSyncedType$", SYNC_TYPES),
    # The other generators' sync type has the five steps of a random slot's
    # rate type, which reaches it (below).
    (GENERATOR + r"_RateSyncedType$|^ArpSeq_RateSyncedType$", RATE_TYPES),
    (GENERATOR + r"_AllRateSynced$", ALL_SYNCED_RATES),
    # A random slot's rate type reaches both its sources' sync type and names
    # the rate its modulation destination is: the free rate at 0, the table
    # of every length at 1, the synced rate above. Its synced rates are
    # positions it hands its two sources, whose synced rates (the generators'
    # tables) turn them into note lengths: the host shows those lengths.
    (r"^Random\d_RateType$", RATE_TYPES),
    (r"^Random\d_RateSynced$", SYNCED_RATES),
    (r"^Random\d_AllRateSynced$", ALL_SYNCED_RATES),
    (GENERATOR + r"_Mode$|_GranularPhaseHelper_Mode$|^ArpSeq_Mode$", TRIGGER_MODES),
    # The modulation system's own settings: a slot's trigger mode goes to its
    # generator's "Mode"; the LFO shape's last step is the sample-and-hold
    # wave smoothed.
    (r"^(LFO|Random|Function)\d_TrigMode$", TRIGGER_MODES),
    (r"^LFO\d_Shape$", choice(*(LFO_WAVES + ["Smooth Sample & Hold"]))),
    (r"^Random\d_ModuleType$", choice("Turing", "Sample & Hold")),
    (r"_Curve_LastActivePointIndex$", steps(0, 4)),
    # A stereo sample-and-hold's right channel: the left's values a phase
    # later, or the left's inverted.
    (r"_SnHStereoMode$", choice("Delayed", "Inverted")),
    (r"_(MultiPointEnvelope|Curve)_TensionMode$", choice("Curve", "S-Curve")),
    (r"_MultiPointEnvelope_EnvMode$", SWITCH),
    (r"^Layer[AB]VCFPoly$|^Glider_Quantize$", SWITCH),
    (CLOCKED + r"_(MidiSync|KbTracking|SppHardFollow|ControlRate)$|"
     r"_(LFO|RandSnH)_(Unipolar|Stereo)$", SWITCH),
    (GENERATOR + r"_SmoothRateLinked$", SWITCH),
    (CLOCKED + r"_KbTrackingAmount$|^(LFO\d_LFO|Random\d_Turing|Random\d_RandSnH|Random\d)_Amp$|"
     r"^(Layer[AB]_)?Humanise(_\w+)?$", share(0, 1)),
    (r"_PhaseInit$|_StereoSpread$", mapping("linear", 0, 360, "deg")),
    (r"_KbTrackingFreq$", mapping("linear", 1, 40000, "Hz")),
    (r"_Swing$", mapping("linear", 50, 75, "%")),
    (r"_(LFO|RandSnH)_Waveform$", choice(*LFO_WAVES)),
    (r"_LFO_Fade$", mapping(SECONDS_X4, 0, 10, "s")),
    (r"^LFO\d_LFO_Smooth$", mapping("linear", 0, 5)),
    (r"^(Vibrato|Tremolo)_LFO_Amp$", mapping("linear", 0, 0.4)),
    # The sample and hold's rise time (which the LFO's smoothing follows) in
    # seconds; its fade-in in seconds; the Turing loop's flip a probability; its
    # gate output on or off.
    (r"_RandSnH_(Smooth|RiseTime)$", mapping("Exp(3)", 0, 4, "s")),
    (r"_RandSnH_Fade$", mapping("linear", 0, 1, "s")),
    (r"_Turing_Flip$", share(0, 1)),
    (r"_Turing_GateOut$", SWITCH),
    (r"_Turing_Bits$", steps(1, 32)),
    (r"_MultiPointEnvelope_(Scale|OutputValue|Amount)$|_Curve_Scale$", share(-1, 1)),
    (r"_(MultiPointEnvelope|Curve)_Tension\d+$", mapping("linear", -1000, 1000)),
    (r"_MultiPointEnvelope_Smooth$", mapping("linear", 0.00001, 1)),
    (r"_MultiPointEnvelope_(SustainPoint|LoopStartPoint)$", steps(1, 64)),
    (r"_MultiPointEnvelope_LastActivePointIndex$", steps(0, 64)),
    (r"_(MultiPointEnvelope|Curve)_(Bipolar|LoopOn)$", SWITCH),
    (r"^(Vibrato|Tremolo)_(Poly|Retrig)$|^(LFO|Random|Function)\d_Poly$", SWITCH),
    # The engine's macro inputs (the header's macros drive them): shares, as the macros read.
    (r"^(Morph|Colour|Time|Movement|FXA|FXB|Delay|Reverb)$", share(0, 1)),
    (r"^Glider_Time$", mapping("Exp(4.4)", 0, 10, "s")),
    (r"^Glider_(On|Continuous_Tuning|StartFromLastTarget)$", SWITCH),
    # A new note glides from the last one only while a key is held, or always.
    (r"^Glider_Mode$", choice("Legato", "Always")),
    # Envelopes: the parts' amplitude envelopes and the layers' filter
    # envelopes. Times on the engine's fourth-order law.
    (ADSR_OWNER + r"_Attack$", mapping(SECONDS_X4, 0, 20, "s")),
    (ADSR_OWNER + r"_(Decay|Release|NaturalRelease)$", mapping(SECONDS_X4, 0.001, 20, "s")),
    (ADSR_OWNER + r"_MinAttackWithDelay$", mapping(SECONDS_X4, 0, 0.01, "s")),
    # The delay reaches the envelope's generator as a position, which takes
    # it as 0..4 s on an exponential law.
    (ADSR_OWNER + r"_DelayTime$", mapping("Exp(4)", 0, 4, "s")),
    (r"_ADSR_(KeyboardOn|VelocityOn)$", SWITCH),
    (ADSR_OWNER + r"_TimeMultiplier$", mapping("Harmonic(10)", 0.1, 10, "x")),
    (ADSR_OWNER + r"_(ReleaseMode|CtrlRate|GateIn)$", SWITCH),
    # A segment's curvature either way of straight (0): its sign in the text.
    (r"_ADSR_(Attack|Decay|Release)Curve$", mapping("linear", -20, 20, "+/-")),
    (r"_ADSR_Sustain$", share(0, 1)),
    # The key the keyboard's time scaling centres on, by its note name.
    (r"_ADSR_KeyboardNote$", mapping("linear", 0, 127, "key")),
    (r"_ADSR_(KeyboardTimeAmount|VelocityTimeAmount|VelocityScaleAmount)$", share(-1, 1)),
    (r"_ADSR_VelocityValue$", steps(0, 128)),
    (r"_ADSR_(ReleaseLink|ConfRetrigBehavior|ADRMode|HardRetrig)$", SWITCH),
    # The layers' filters.
    (r"^Layer[AB]_Filter_ModuleType$", choice("SEM", "Multimode", "Surgeon", "Comb", "Phaser", "Formant")),
    # The response every type takes from the layer's filter mode.
    (r"^Layer[AB]_Filter_FilterMode$", choice("Low Pass", "Notch", "Band Pass", "High Pass")),
    (r"^Layer[AB]_Filter_SurgeonFilter_Mode$", choice("Low Pass", "High Pass", "Band Reject", "Band Pass")),
    # The multi-mode filter's response: its own choice and its inner
    # filter's, which the own one sets.
    (r"^Layer[AB]_Filter_MultiModeBiquad_MultiModeFilter_Mode$",
     dict(choice(*filter_modes(BIQUAD_FILTER_MODES)), display="{layer} Filter Multimode Biquad Type")),
    (r"^Layer[AB]_Filter_MultiModeBiquad_Mode$",
     dict(choice(*filter_modes(BIQUAD_MODES)), display="{layer} Filter Multimode Type")),
    # The formant table's voice types: the first five are the textbook
    # soprano, alto, countertenor, tenor and bass rows; the last two mix rows
    # of their own.
    (r"^Layer[AB]_Filter_FormantFilter_Singer$",
     choice("Soprano", "Alto", "Countertenor", "Tenor", "Bass", "Voice 6", "Voice 7")),
    (r"^Layer[AB]_Filter_CombFilter_FilterType$",
     choice("Feedback", "Feed Forward", "Low Pass Damped", "Band Pass Damped", "High Pass Damped")),
    (r"^Layer[AB]_Filter_(SemMultiModeFilter_Cutoff|MultiModeBiquad_MultiModeFilter_Freq|MultiModeBiquad_Freq|"
     r"SurgeonFilter_Freq|PhaserFilter_Freq)$", mapping("Exp(7.1)", 20, 20000, "Hz")),
    (r"^Layer[AB]_Filter_(MultiModeBiquad_MultiModeFilter_CombFreq|CombFilter_Freq)$",
     mapping("Exp(6)", 20, 2000, "Hz")),
    (r"^Layer[AB]_Filter_CombFilter_DampingFreq$", mapping("Exp(6)", 10, 22000, "Hz")),
    (r"^Layer[AB]_Filter_MultiModeBiquad(_MultiModeFilter)?_Q$", mapping("Exp(5)", 0.5, 15)),
    (r"^Layer[AB]_Filter_MultiModeBiquad_(MultiModeFilter_Gain|GaindB)$", mapping("linear", -15, 15, "dB")),
    (r"^Layer[AB]_Filter_MultiModeBiquad_(Stereo|FMAmount)$", share(0, 1)),
    (r"^Layer[AB]_Filter_SurgeonFilter_Width$", mapping("linear", 5, 50)),
    (r"^Layer[AB]_Filter_SurgeonFilter_WidthBP$", mapping("linear", 70, 200)),
    (r"^Layer[AB]_Filter_CombFilter_Gain$", mapping("linear", 0, 0.99)),
    (r"^Layer[AB]_Filter_CombFilter_KbdAmount$", mapping("linear", 0, 0.5)),
    (r"^Layer[AB]_Filter_CombFilter_AllPassFreq$", share(0, 1)),
    (r"^Layer[AB]_Filter_PhaserFilter_Feedback$", mapping("linear", 0, 0.975)),
    (r"^Layer[AB]_Filter_PhaserFilter_NPoles$", steps(4, 3, 2)),
    (r"^Layer[AB]_Filter_FormantFilter_(FreqShift|Q)$", mapping("Harmonic(4)", 0.25, 4, "x")),
    # The vowel the formants stand on, morphing through A, E, I, O and U.
    (r"^Layer[AB]_Filter_FormantFilter_Vowel$", mapping("linear", 0, 4, "vowel")),
    # The dry signal's level mixed under the formants.
    (r"^Layer[AB]_Filter_FormantFilter_Blend$", mapping("Exp(-6)", -120, 0, "dB")),
    (r"^Layer[AB]_Filter_(SemMultiModeFilter_(Resonance|FMAmount)|MultiModeBiquad_MultiModeFilter_FMAmount)$",
     share(0, 1)),
    (r"^Layer[AB]_Filter_(\w+_)?Stereo$|^Layer[AB]_Filter_(Bypass|PanLink|Part\dStereo)$", SWITCH),
    (r"^Layer[AB]_Filter_SemMultiModeFilter_BandPassSwitch$", SWITCH),
    (r"^Layer[AB]_(FilterOn\d|FX_Enable|Filter_Env_Poly)$|"
     r"^Layer[AB]_Filter_MultiModeBiquad_MultiModeFilter_ConfFMAudioRate$", SWITCH),
    # The law of the layer's part volumes (the first two are the same sine
    # law), and its voices' fade-out gates, which the voice manager sets.
    (r"^(Layer[AB]_)?Morph_Mode$", choice("Sine", "Sine 2", "Decibels")),
    (r"^Layer[AB]_VoiceKiller_State$", choice("Playing", "Fading", "Faded")),
    (r"^Layer[AB]_VoiceKiller_Stereo$", choice("Mono", "Stereo")),
    # The synth parts' engines.
    (OSCILLATOR + r"_Freq$|^MultiSample\d_Engine_SFZVoicePlayer_Freq$", mapping("linear", 0.01, 40000, "Hz")),
    (OSCILLATOR + r"_Unison_Mode$", choice("Classic", "Chord", "Super")),
    # The stacked voices' count, a named step per count (the engine's 1..8 at its steps).
    (OSCILLATOR + r"_Unison_Voices$", steps(1, 8)),
    # The chords the stacked voices take in chord mode (the first stacks
    # octaves of the root).
    (OSCILLATOR + r"_Unison_Chord$", choice("Octaves", "Fifth", "Minor", "Minor 7", "Minor add 9", "Major",
                                            "Dominant 7", "Major 7", "Major add 9", "6/9", "Sus 2", "Sus 4")),
    # The modulation oscillators' base frequency: the played pitch, the key
    # alone, "ModOscFreq" or "ModOscRatio" times the pitch.
    (r"_(WTOsc|SampleGranularOsc|HarmonicOsc)_ModOscTuningMode$", choice("Pitch", "Key", "Fixed", "Ratio")),
    (r"_WTOsc_ModType$", choice("Linear FM", "Exponential FM", "Ring Modulation")),
    (r"_WTOsc_Sync$", choice("Free", "Mod Osc", "Base Pitch", "Random Start")),
    (r"_WTOsc_FoldSourceIndex$", choice("Sine", "Triangle", "Harmonics")),
    # What "PhaseDist" drives: the built-in phase distortion or one of six
    # phase-transform tables.
    (r"_WTOsc_PhaseTransform$", choice("Phase Distortion", *["Transform %d" % table for table in range(1, 7)])),
    (r"_WTOsc_Morph$|_(WTOsc|SampleGranularOsc)_Quantize$", SWITCH),
    (r"_WTOsc_(FrameIndex|PMAmount|PhaseDist|PDAmount|FoldAmount)$", share(0, 1)),
    # The sample/granular engine: how a note picks its slot, the grain
    # clock, sizes, spreads (down, up or both ways), windows and effect.
    (r"_SampleGranularOsc_Slot\d_LoopType$", choice("Forward", "Ping-Pong")),
    (r"_SampleGranularOsc_Slot\d_Pan$", mapping("linear", -100, 100, "%")),
    (r"_SampleGranularOsc_SampleMode$", choice("Single", "Key Map", "Key/Velocity Map", "Pick", "Round Robin",
                                               "Random")),
    (r"_SampleGranularOsc_SinglePick$", choice(*["Slot %d" % slot for slot in range(1, 7)])),
    (r"_SampleGranularOsc_KeyMap$", choice(*["From Key %d" % (12 * octave) for octave in range(5)])),
    (r"_SampleGranularOsc_KVKeyMap$", choice(*["From Key %d" % (12 * octave) for octave in range(8)])),
    (r"_SampleGranularOsc_RoundRobinCounter$", steps(0, 6)),
    (r"_SampleGranularOsc_DensityType$", choice(*RATE_MODES)),
    (r"_SampleGranularOsc_Random(Start|Pitch|Size)Arrow$", choice("Down", "Up", "Both")),
    (r"_SampleGranularOsc_SizeMode$", choice("Absolute", "Synced", "Synced Triplet", "Synced Dotted", "Ratio",
                                             "Ratio Continuous")),
    (r"_SampleGranularOsc_GrainSizeSynced$", synced_rates([2.0 ** -k for k in range(6, -1, -1)])),
    (r"_SampleGranularOsc_GrainSizeRatio$", choice(*["x" + number(2.0 ** k) for k in range(-4, 3)])),
    (r"_SampleGranularOsc_PanMode$", choice("Random", "Stereo Pairs")),
    (r"_SampleGranularOsc_Envelope$", choice("Triangle", "Trapezoid", "Cosine", "Gaussian", "Sinc",
                                             "Exponential Rise", "Exponential Fall", "Linear Attack")),
    (r"_SampleGranularOsc_MaxGrains$", choice(*["%d Grains" % n for n in (3, 4, 6, 8, 12, 16, 32, 64, 128, 256)])),
    (r"_SampleGranularOsc_FXType$", choice("None", "Unison", "Resonator", "Bit Crusher", "Ring & FM")),
    (r"_SampleGranularOsc_BitCrushMode$", choice("Smooth", "Hold")),
    (r"_SampleGranularOsc_BehaviorOnNewSample$", choice("Continue", "Restart", "Stop")),
    # The stacked voices' detune, its share of the widest spread (whose
    # width in cents differs between the classic and the super mode).
    (OSCILLATOR + r"_Unison_Detune$", mapping("Exp(4.39)", 0, 100, "%")),
    (OSCILLATOR + r"_Unison_(Stereo|Mix)$", share(0, 1)),
    (r"_(VA3Osc_Osc\dVolume|VA3Osc_NoiseGain|WTOsc_MainVolume|SampleGranularOsc_MainVolume|HarmonicOsc_Volume|"
     r"ModOscVolume)$", mapping("Exp(-1.5)", -70, 0, "dB")),
    (r"_VA3Osc_(ModMix|FMGain)$|_(WTOsc|SampleGranularOsc)_FMAmount$", mapping("Exp(4)", 0, 1)),
    (r"_VA3Osc_Osc\dWave$", choice("Sine", "Triangle", "Falling Saw", "Rising Saw", "Pulse")),
    (r"_VA3Osc_Osc\dPulseWidth$", share(0.5, 0.975)),
    # (The first oscillator's key switch and the third's FM switch do nothing.)
    (r"_VA3Osc_(Osc[12]FM|Osc[23]Key|Osc\dFreqOffsetMode|HardSync|Quantize)$", SWITCH),
    # The noise's colour, a morph from brown (0) through pink (a quarter) and
    # white (the middle) to violet (1).
    (r"_VA3Osc_NoiseType$", share(0, 1)),
    (r"_VA3Osc_Osc[23]Detune$", mapping("linear", -100, 100, "ct")),
    # In offset mode the second and third oscillators' frequencies move by a
    # number of hertz, the same at every key.
    (r"_VA3Osc_Osc\dFreqOffset$", mapping("linear", -3.5, 3.5, "Hz")),
    (r"_VA3Osc_PitchDriftST$", mapping("Exp(3)", 0, 1, "st")),
    (r"_(WTOsc|HarmonicOsc)_ModOscFreq$", mapping("Exp(4.85547)", 20, 20000, "Hz")),
    (r"_SampleGranularOsc_ModOscFreq$", mapping("Exp(8)", 0.1, 20000, "Hz")),
    (r"_ModOscFine$", mapping("linear", -1, 1)),
    # The modulation oscillators' waves (the last five are noises) and
    # frequency ratios.
    (r"_ModOscWf$", choice("Sine", "Triangle", "Falling Saw", "Rising Saw", "Square", "Violet Noise", "White Noise",
                           "Pink Noise", "Brown Noise", "Integrated Pink Noise")),
    (r"_ModOscRatio$", choice(*["x" + number(ratio) for ratio in [0.25, 0.5] + list(range(1, 49))])),
    (r"_WTOsc_FreqCoeff$", mapping("Harmonic(64)", 0.015625, 64, "x")),
    (r"_WTOsc_RMAmount$", mapping("Exp(1)", 0, 1)),
    (r"_WTOsc_Phase$", mapping("linear", 0, 2048)),
    (r"_WTOsc_Fold$", mapping("linear", 0, 6)),
    (r"_SampleGranularOsc_Speed$", mapping("linear", -2, 2, "x")),
    (r"_SampleGranularOsc_(Filter|ResonatorInharmonicity)$", share(-1, 1)),
    (r"_SampleGranularOsc_Slot\d_Transpose$|_SampleGranularOsc_ResonatorFcCoarse$",
     mapping("linear", -36, 36, "st")),
    (r"_SampleGranularOsc_Slot\d_Fine$", mapping("linear", -1, 1)),
    (r"_SampleGranularOsc_Slot\d_Gain$", mapping("linear", -20, 20, "dB")),
    (r"_SampleGranularOsc_RandomDensity$", mapping("X(1.5)", 0, 1)),
    (r"_SampleGranularOsc_RandomStart$", mapping("X(2)", 0, 1)),
    (r"_SampleGranularOsc_RandomPitch$", mapping("X(2.6)", 0, 1)),
    (r"_SampleGranularOsc_RandomSize$", mapping("Exp(1.5)", 0, 1)),
    (r"_SampleGranularOsc_GrainSizeAbsolute$", mapping("Exp(4.4145)", 1, 1000, "ms")),
    (r"_SampleGranularOsc_GrainSizeRatioContinuous$", mapping("Exp(4.15)", 0.0625, 4, "x")),
    (r"_SampleGranularOsc_ResonatorQ$", mapping("Exp(5)", 1, 1000)),
    (r"_SampleGranularOsc_BitCrushDecimate$", mapping("Exp(3)", 1, 80)),
    (r"_SampleGranularOsc_BitCrushBitDepth$", mapping("reverse", 1.5, 16, "bits")),
    (r"_SampleGranularOsc_Width$", mapping("X(3)", 0, 1)),
    (r"_SampleGranularOsc_(MidiNote|Velocity|KVVeloMap)$|^MultiSample\d_Engine_SFZVoicePlayer_MidiNote$",
     steps(0, 128)),
    (r"_SampleGranularOsc_(RoundRobinRandomPerKey|RandomDensityArrow|GateOut|FXOn|GranularOn|"
     r"BitCrushPitchFollow)$", SWITCH),
    (r"_SampleGranularOsc_Slot\d_(LoopOn|Reverse)$|" + OSCILLATOR + r"_Unison_On$|_VA3Osc_ModOscOn$", SWITCH),
    (r"_SampleGranularOsc_Slot\d_(TrimStart|TrimStop|LoopStart|LoopStop|CrossFade)$|"
     r"_SampleGranularOsc_(Start|RandomPan|RandomVolume|ResonatorDryWet|RingModAmount)$", share(0, 1)),
    (r"_HarmonicOsc_(HarmNb|TiltOffset|PartialSelect|ShepSelect)$", mapping("Exp(8)", 1, 512)),
    (r"_HarmonicOsc_(PartialWindow|ShepWindow)$", mapping("Exp(8)", 1, 1024)),
    (r"_HarmonicOsc_(Tilt|OddEven|FormSection|FormAB|ParSeFM|StereoOdd|StereoEven)$", share(-1, 1)),
    (r"_HarmonicOsc_(FM|ShepPhi|StereoRndDepth|StereoRndRate|StereoPerDepth|StereoPeriods)$", share(0, 1)),
    (r"_HarmonicOsc_FormDepth$", mapping("linear", 0, 2)),
    # The partials' spacing in multiples of the fundamental (1 the harmonic
    # series, 0 every partial on the fundamental).
    (r"_HarmonicOsc_Ratio$", mapping("linear", -1, 5, "x")),
    (r"_HarmonicOsc_ClusterSize$", mapping("linear", 1, 20)),
    (r"_HarmonicOsc_ClusterDW$", mapping("Exp(-5)", 0, 100, "%")),
    (r"_HarmonicOsc_(ParSeGain|ShepGain)$", mapping("BipolarExp(5)", -60, 60, "dB")),
    (r"_HarmonicOsc_(AmpSmoother|HiPassOn|LoPassOn|Quantize|RandPhaseOn|EnableEffect)$", SWITCH),
    (r"^Synth\d_Engine_(Quantize|Scale)$", share(0, 1)),
    (r"^Synth\d_LayerTuning$|^MultiSample\d_Engine_SFZVoicePlayer_(LayerTuning|Coarse)$",
     mapping("linear", -24, 24, "st")),
    (r"^(Synth|MultiSample)\d_(Bypass|Solo)$|^Synth\d_Engine_(Bypass|CopyOnBypass|CrossfadeOnBypass|"
     r"FadeOnModuleChange)$|^Layer[AB]_Filter_(CopyOnBypass|CrossfadeOnBypass|FadeOnModuleChange)$", SWITCH),
    (r"_HarmonicOsc_Cluster(Select|Window)$", steps(1, 512)),
    (r"_HarmonicOsc_Limit$", choice(*["%d Partials" % (8 << k) for k in range(7)])),
    (r"_HarmonicOsc_Form[AB]$", choice("Notch", "Vowel A", "Vowel E", "Fundamental", "Comb", "Falling Slope",
                                       "Low Pass", "Band Stop", "Soft Dip", "Double Dip", "Vowel O",
                                       "Steep Low Pass")),
    (r"_HarmonicOsc_SelEffect$", choice("Selection", "Cluster", "Shepard")),
    (r"_HarmonicOsc_SelStereo$", choice("Odd/Even", "Random", "Periodic")),
    (r"_HarmonicOsc_ModType$", choice("Frequency", "Phase")),
    # The sample parts' players.
    (SAMPLE_PLAYER + r"Layer\d_Volume$", mapping("Exp(-2)", -70, 12, "dB")),
    (SAMPLE_PLAYER + r"Layer\d_MidSideMix$", share(0, 1)),
    (SAMPLE_PLAYER + r"(Layer\d_ConfGainComp|Layer\d_Bypass|BipolarFilter_Stereo)$", SWITCH),
    (SAMPLE_PLAYER + r"BipolarFilter_Position$", share(-1, 1)),
    (SAMPLE_PLAYER + r"BipolarFilter_Q$", mapping("linear", 0.1, 2)),
    # The fine tune is a semitone either way in the engine: shown in cents.
    (SAMPLE_PLAYER + r"Fine$", mapping("linear", -100, 100, "ct")),
    (SAMPLE_PLAYER + r"FilterCutoff$", mapping("Exp(7.1)", 20, 20000, "Hz")),
    # The player's envelope times and EQ frequencies are controllers 263 to
    # 274 too (the engine sends the value on its curve, 0..1): seconds and
    # hertz are what the instrument file's opcodes make of them (an
    # "ampeg_attack_oncc263=0.1" adds 0.1 s at the full controller), so they
    # show the share of the controller's range, on the engine's curve.
    (SAMPLE_PLAYER + r"(Amp|Filter)(Attack|Decay|Release)$", mapping(SECONDS_X4, 0.005, 100, "%")),
    (SAMPLE_PLAYER + r"EQ\d_Freq$", mapping("Exp(6)", 0, 100, "%")),
    (SAMPLE_PLAYER + r"NbActiveLayers$", steps(1, 2)),
    (SAMPLE_PLAYER + r"(LayerMixOn|ReleaseSamplesOnOff)$", SWITCH),
    (SAMPLE_PLAYER + r"(FilterRes|AmpSustain|FilterSustain|SampleStartRandAmount|LayerMix|MidSideMix)$", share(0, 1)),
    # Values the player hands to the instrument as controllers 260 to 282:
    # what they do in dB, hertz or cents is the instrument file's own
    # mapping, so they show the share of the controller's range.
    (SAMPLE_PLAYER + r"(Dynamics|EnvFilterAmount|Tremolo Amount|Tremolo Rate|EQ\d_Gain|PitchRandom|FilterVelTrack|"
     r"LayerTremoloRate|LayerTremoloDepth)$", share(0, 1)),
    # Which tuning the part applies: its coarse tuning or its keyboard offset.
    (r"^MultiSample\d_TuningMode$", choice("Coarse", "Keyboard Offset")),
    (r"^MultiSample\d_KeyboardOffset$", steps(0, 13)),
    # The arpeggiator and the chord generator.
    (r"^ArpSeq_GateLength\d+$", mapping("Exp(2.2998)", 0.05, 4)),
    (r"^ArpSeq_RateSynced$", synced_rates(ARP_DURATIONS)),
    (r"^ArpSeq_AllRateSynced$", all_synced_rates(ARP_DURATIONS)),
    (r"^ArpSeq_ArpSeqMode$", choice("Off", "Arpeggiator", "Sequencer")),
    # The order of the held notes; the two up/down orders leave out or
    # repeat the turning notes.
    (r"^ArpSeq_ArpMode$", choice("As Played", "Reverse Played", "Up", "Down", "Up/Down", "Up/Down Repeat", "Random")),
    # A new note releases the held ones, or runs past a sounding note
    # (extending or retriggering it).
    (r"^ArpSeq_PlayMode$", choice("Release", "Extend", "Retrigger")),
    (r"^ArpSeq_PlaybackMode$", choice("Forward", "Backward", "Ping-Pong", "Random")),
    (r"^ArpSeq_PitchScale$", choice(*ARP_SCALES)),
    (r"^ArpSeq_Realign$", bars([0, 0.5, 1, 2, 4, 8])),
    (r"^ArpSeq_RandomizeRate$", bars([0, 0.0625, 0.125, 0.25, 0.5, 1, 2, 4, 8])),
    # A lane's random deviations: two draws multiplied (most near none), or
    # a move toward a random point.
    (r"^ArpSeq_RandomizeMode$", choice("Centred", "Toward Point")),
    # How much a part's level follows the played velocity.
    (r"^(Synth|MultiSample)\d_VeloModAmount$", share(0, 1)),
    # How much of the played velocity a step keeps against its own.
    (r"^ArpSeq_VelocityAmount$", share(0, 1)),
    (r"^ArpSeq_RepeatCycles$",
     choice("Unlimited", *["%d Cycle%s" % (n, "s" if n > 1 else "") for n in (1, 2, 3, 4, 6, 8)])),
    (r"^ArpSeq_(Pitch|Octave|Velocity|TrigProba|GateLength|Slide)Dev\d+$", share(-1, 1)),
    (r"^ArpSeq_Octave\d+$", mapping("linear", -1, 1)),
    # How far the pitch lane strays from its step's note: the weight of the
    # scale's other notes, up to 60 % of their own weights.
    (r"^ArpSeq_Spread$", mapping("linear", 0, 60, "%")),
    (r"^ArpSeq_(SeqLength|ClockDivider)\d$", steps(1, 16)),
    (r"^ArpSeq_CurrentStep\d$", steps(0, 16)),
    (r"^ArpSeq_OctaveRepeat$", steps(1, 4)),
    (r"^ArpSeq_Velocity\d+$", steps(1, 127)),
    (r"^ArpSeq_UserScaleWeight\d+$", steps(1, 6)),
    # The user's scale is a 12-bit pitch-class mask (bit i: i semitones above
    # C), which the engine reads as the step index: one step per mask.
    (r"^ArpSeq_UserScale$", dict(range=(0, 4095))),
    (r"^ArpSeq_(Hold|PolyRhythm|AllowDuplicatedNotes|CurrentStepIsOn|ScaleLock|OnOff\d+|ColumnLocked\d+|"
     r"Randomize|Apply|ClearPitch|ClearRandomize|Generate\d|SequenceLoading|GateClockOut|GateStartOut)$", SWITCH),
    # A lane's share of random deviation, and the share of steps whose
    # trigger a coin decides.
    (r"^ArpSeq_(Random\d_Amount|StepOnOffRandom)$", share(0, 1)),
    (r"^ArpSeq_Pitch(Gen)?\d+$", steps(0, 12)),
    (r"^ArpSeq_TrigProba\d+$", share(0, 1)),
    (r"^ChordGenerator_(ChordOn|RecordMode|ChordKey\d+)$", SWITCH),
    # The processor's own switches.
    (r"^(Vibrato|Tremolo)_On[AB]\d$|^(MPE_Enabled|VeloAmpCurveOn|ArpSeq_On|FX_Enable|Multicore|PolyMode|"
     r"MTS_Retuning_Mode|OutRangeVoices_Mode)$", SWITCH),
    # The MPE slide's three modes, which nothing names.
    (r"^MPE_SlideMode$", steps(0, 3)),
    # Which of its two release times a sample part's envelope takes.
    (r"^MultiSample\d_ReleaseMode$", choice("Release", "Natural Release")),
]
FAMILY_PATTERNS = [(re.compile(pattern), rule) for pattern, rule in FAMILY_RULES]
# The effects are described by their own rules.
EFFECTS = re.compile(r"^Layer[AB]_InsertFx\d|^MasterFX_")


def family_rule(name):
    if EFFECTS.search(name):
        return None
    for pattern, rule in FAMILY_PATTERNS:
        if pattern.search(name):
            return rule
    return None


# ---------------------------------------------------------------------------
# Display names a musician reads

# Whole name parts, replaced or dropped ("").
DISPLAY_PARTS = {
    "Engine": "", "SFZVoicePlayer": "", "ADSR": "", "MultiPointEnvelope": "", "MultiModeFilter": "",
    "VA3Osc": "VA", "WTOsc": "Wavetable", "SampleGranularOsc": "Sample", "HarmonicOsc": "Harmonic",
    "VCAEnv": "Amp Env", "GranularPhaseHelper": "Grain", "RandSnH": "S&H", "ArpSeq": "Arp",
    "ChordGenerator": "Chord", "SemMultiModeFilter": "SEM", "MultiModeBiquad": "Multimode",
    "SurgeonFilter": "Surgeon", "CombFilter": "Comb", "PhaserFilter": "Phaser", "FormantFilter": "Formant",
    "Velo": "Velocity", "AT": "Aftertouch", "MW": "Mod Wheel", "KBD": "Keyboard", "MasterFX": "Master FX",
    "FX": "FX", "MPE": "MPE", "MTS": "MTS", "VST3": "", "BipolarFilter": "Filter",
    "RateUnSynced": "Rate", "RateSynced": "Sync Rate", "AllRateSynced": "Sync Rate All",
    "RateSyncedType": "Sync Type", "MidiSync": "Tempo Sync", "PhaseInit": "Start Phase",
    "KbTracking": "Key Tracking", "KbTrackingAmount": "Key Tracking Amount",
    "KbTrackingFreq": "Key Tracking Freq", "SppHardFollow": "Transport Follow", "SnHStereoMode": "S&H Stereo Mode",
    "ModuleType": "Type", "GaindB": "Gain", "Amp": "Amount", "Res": "Resonance",
    "LayerAVCFPoly": "Layer A Filter Poly", "LayerBVCFPoly": "Layer B Filter Poly",
}
# Whole words, after the name parts were split into words.
DISPLAY_WORDS = {"Kbd": "Key", "Velo": "Velocity", "Ctrl": "Control", "Conf": "", "Proba": "Probability", "Dev": "Deviation",
                 "Wf": "Wave", "Nb": "Count", "Rnd": "Random", "Par": "Partial", "Se": "Select"}
# Numbered parts ("LayerA", "Synth1", "Osc2", "InsertFx1"): name and number.
NUMBERED_PART = re.compile(r"^(Layer)([AB])$|^(MultiSample|Synth|LFO|Random|Function|Osc|Slot|InsertFx|Layer|Part|"
                           r"PointX|PointY|RandomX|RandomY|EQ|Mic|Band|Filter|FilterOn|Chord|ChordKey|Tension)(\d+)$")
NUMBERED_LABELS = {"MultiSample": "Sample", "InsertFx": "Insert FX", "PointX": "Point X", "PointY": "Point Y",
                   "RandomX": "Random X", "RandomY": "Random Y", "FilterOn": "Filter On", "ChordKey": "Chord Key"}
CAMEL = re.compile(r"[A-Z]+(?=[A-Z][a-z])|[A-Z]?[a-z]+|[A-Z]+|\d+|[^A-Za-z\d]+")


def display_words(part):
    """The words of one name part: numbered parts keep their number apart,
    CamelCase is split ("PulseWidth" -> "Pulse Width", "FMGain" -> "FM Gain")."""
    if part in DISPLAY_PARTS:
        return DISPLAY_PARTS[part].split()
    numbered = NUMBERED_PART.match(part)
    if numbered:
        groups = [g for g in numbered.groups() if g is not None]
        return [NUMBERED_LABELS.get(groups[0], groups[0]), groups[1]]
    words = []
    for word in CAMEL.findall(part):
        word = word.strip()
        if not word:
            continue
        word = DISPLAY_WORDS.get(word, word)
        if word:
            words.append(word)
    return words


# Name parts the short display names leave out, named where two parameters
# would otherwise show the same name.
LEFT_OUT_PARTS = {"Engine": "Engine", "SFZVoicePlayer": "Player", "ADSR": "Generator", "MultiModeFilter": "Biquad",
                  "Mode": "Trigger Mode"}


def display_name(name, full=False):
    """"LayerA_Filter_SemMultiModeFilter_Cutoff" -> "Layer A Filter SEM Cutoff";
    "LFO1_LFO_RateUnSynced" -> "LFO 1 Rate"; a word repeated right after
    itself, or the owner's kind repeated after its number, is dropped."""
    words = []
    for part in name.replace(" ", "_").split("_"):
        for word in (LEFT_OUT_PARTS[part].split() if full and part in LEFT_OUT_PARTS else display_words(part)):
            if words and word == words[-1]:
                continue
            if len(words) >= 2 and words[-1].isdigit() and word == words[-2]:
                continue
            words.append(word)
    return " ".join(words) if words else name


OVERRIDES = build_overrides()


def effect_rules():
    """The effects' descriptions (tools/contents_fx_rules.py):
    fx_overrides(names) -> {name: description}."""
    return contents_fx_rules.fx_overrides


def describe(name, effects):
    """What the host list says about a parameter: the overrides above, then
    the family rules, then the effects' rules; a clean name otherwise."""
    if name in OVERRIDES:
        return OVERRIDES[name]
    rule = family_rule(name)
    if rule is not None:
        # A rule's own display name, "{layer}" standing for "Layer A" or "Layer B".
        display = rule.get("display", display_name(name)).replace("{layer}", display_name(name.split("_")[0]))
        return dict(rule, display=display)
    if name in effects:
        return effects[name]
    return dict(display=display_name(name))


def distinct_names(host):
    """The host list with distinct display names: where the short names of
    several parameters meet, each of them whose name is the generated one
    shows the parts the short name leaves out."""
    count = {}
    for name, description, position in host:
        count[description["display"]] = count.get(description["display"], 0) + 1
    distinct = []
    for name, description, position in host:
        if count[description["display"]] > 1 and description["display"] == display_name(name):
            description = dict(description, display=display_name(name, full=True))
        distinct.append((name, description, position))
    return distinct


def destination_names(display_of):
    """The matrix's destinations by name (see MODULATION_DESTINATIONS)."""
    import gen_gui_xml
    controls = {}
    for name, destination in gen_gui_xml.MOD_DESTINATION_OF.items():
        controls.setdefault(destination, []).append(name)
    names = []
    for destination in range(gen_gui_xml.MOD_DESTINATIONS):
        found = controls.get(destination, [])
        insert = re.match(r"^Layer([AB])_InsertFx(\d)_", found[0]) if found else None
        engine = re.match(r"^Synth(\d)_Engine_", found[0]) if len(found) > 1 else None
        if insert:
            first = 123 + 17 * "AB".index(insert.group(1)) + 8 * (int(insert.group(2)) - 1)
            names.append("Layer %s Insert %s Value %d" % (insert.group(1), insert.group(2), destination - first + 1))
        elif engine:
            first = 29 if engine.group(1) == "1" else 37
            names.append("Synth %s Engine Value %d" % (engine.group(1), destination - first - 1))
        elif found:
            names.append(display_of.get(found[0], display_name(found[0])))
        else:
            names.append("Unused Destination %d" % (destination + 1))
    if len(set(names)) != len(names):
        raise SystemExit("destination names repeat: " + ", ".join(sorted({n for n in names if names.count(n) > 1})))
    return names


def default_item(position, count):
    """The item of the step the engine takes at a position: floor(position x
    steps), the last step for position 1."""
    return min(int(position * count), count - 1)


def param_element(name, description, position, indent="    "):
    """One <param> line (or block, for an item list) of the host list. The
    default is the one the description gives (an item, a mapped value), else
    the engine's own position."""
    pairs = [("name", name), ("display_name", description["display"]),
             ("processor_paramname", description.get("processor"))]
    if METER_VALUES.search(name):
        pairs += [("transmittedtoprocessor", 0), ("ignoreonload", 1), ("ismetervalue", 1),
                  ("historyignorefromprocessor", 1)]
    else:
        if engine_driven(name):
            pairs.append(("transmittedtoprocessor", 0))
        if engine_driven(name) or SEQUENCER_ACTIONS.match(name) or contents_fx_rules.fx_not_played(name):
            pairs += VOICE_DRIVEN_FLAGS
        pairs += automation_flags(name)
    if description.get("range"):
        first, last = description["range"]
        pairs.append(("default_item", description.get("default_item", default_item(position, last - first + 1))))
        return "\n".join([indent + "<param%s>" % attributes(pairs),
                          indent + '  <item from="%d" to="%d"/>' % (first, last), indent + "</param>"])
    if description.get("items"):
        items = description["items"]
        pairs.append(("default_item", description.get("default_item", default_item(position, len(items)))))
        lines = [indent + "<param%s>" % attributes(pairs)]
        lines += [indent + '  <item text="%s"/>' % escape(text) for text in items]
        lines.append(indent + "</param>")
        return "\n".join(lines)
    if "min" in description and "max" in description:
        pairs += [("unit", description.get("unit")), ("mapping", description.get("mapping") or "linear"),
                  ("mapping-min", number(description["min"])), ("mapping-max", number(description["max"]))]
        if description.get("mapped") is not None:
            pairs.append(("defaultvalmapped", number(description["mapped"])))
            return indent + "<param%s/>" % attributes(pairs)
    pairs.append(("defaultvalnorm", number(description.get("position", position))))
    return indent + "<param%s/>" % attributes(pairs)


# The editor's layer parts organiser: the part order (byte k the part shown in
# place k of A1, A2, B1, B2), which the engine takes as the layer-part
# routing, and one place parameter per part that the organiser writes beside
# it (the engine reads the order only).
LAYER_PARTS_ROUTING = "LayerPartsRouting"
PART_PLACES = ["MultiSample1_LayerPlace", "MultiSample2_LayerPlace", "Synth1_LayerPlace", "Synth2_LayerPlace"]


def layer_part_places():
    # The order starts as the identity (each part in its own place): the engine
    # refuses an order that names a part twice, as four zero bytes would.
    lines = ['    <param%s/>' % attributes([
        ("name", LAYER_PARTS_ROUTING), ("display_name", "Layer Parts Order"), ("datasize", 4),
        ("datainittype", "bytes"), ("datainitval", ",".join(str(part) for part in range(len(PART_PLACES)))),
        ("savedinstate", 1), ("savedinpreset", 1)])]
    for part, name in enumerate(PART_PLACES):
        lines.append('    <param%s>' % attributes([
            ("name", name), ("display_name", display_name(name)), ("transmittedtoprocessor", 0),
            ("default_item", part)]))
        lines += ['      <item text="%s"/>' % place for place in ("A1", "A2", "B1", "B2")]
        lines.append("    </param>")
    return lines


def generate(parameters, positions):
    names = [row[1] for row in parameters]
    position_of = {}
    for row_id, name, position in positions:
        position_of[name] = position
    missing = [name for name in list(OVERRIDES) + list(INTERNAL_SETTINGS) + list(ENGINE_DATA) + ENGINE_METERS +
               list(LEVEL_METERS) + list(FEEDBACK_DATA)
               if name not in set(names)]
    if missing:
        raise SystemExit("settings for parameters the engine does not have: " + ", ".join(sorted(missing)))

    fx_overrides = effect_rules()
    effects = fx_overrides(list(names))
    host, internal, settings, paths = [], [], [], []
    controllers = set(HOST_CONTROLLERS)
    engine_data = []
    meters = []
    feedback = []
    levels = []
    for row_id, name, kind in parameters:
        if name in FEEDBACK_DATA:
            feedback.append('    <param%s/>' % attributes([
                ("name", name), ("display_name", display_name(name)), ("datasize", FEEDBACK_DATA[name])] +
                FEEDBACK_FLAGS + [("can-lose-message-from-processor", 1)]))
            continue
        if SOURCE_FEEDBACK.search(name) and name.endswith("_OutState"):
            # The envelope's stage is a step (its editor's marker reads it as one).
            feedback.append('    <param%s>' % attributes([
                ("name", name), ("display_name", display_name(name)), ("default_item", 0)] + FEEDBACK_FLAGS))
            feedback += ['      <item text="%s"/>' % stage for stage in ENVELOPE_STAGES]
            feedback.append('    </param>')
            continue
        if SOURCE_FEEDBACK.search(name):
            feedback.append('    <param%s/>' % attributes([
                ("name", name), ("display_name", display_name(name)), ("defaultvalnorm", 0)] + FEEDBACK_FLAGS))
            continue
        if name in ENGINE_METERS or name in LEVEL_METERS:
            (meters if name in ENGINE_METERS else levels).append('    <param%s/>' % attributes([
                ("name", name), ("display_name", LEVEL_METERS.get(name) or display_name(name)), ("defaultvalnorm", 0),
                ("enginelistener", 1)] +
                FEEDBACK_FLAGS))
            continue
        if name in ENGINE_DATA:
            engine_data.append('    <param%s/>' % attributes([
                ("name", name), ("display_name", display_name(name)), ("datasize", ENGINE_DATA[name]),
                ("savedinstate", 0), ("savedinpreset", 0), ("notsetmodified", 1), ("ignoreonload", 1)]))
            continue
        if name in INTERNAL_SETTINGS:
            settings.append('    <param%s/>' % attributes([
                ("name", name), ("defaultvalnorm", number(INTERNAL_SETTINGS[name]))]))
            continue
        if FILE_PATHS.match(name):
            paths.append('    <param%s/>' % attributes([
                ("name", name), ("display_name", display_name(name)), ("datasize", FILE_PATH_SIZE),
                ("savedinstate", 1), ("savedinpreset", 1), ("is_sample_file", 1)]))
            continue
        if name in controllers or READER_ADDED.match(name) or NOT_PLAYED.search(name) or kind.startswith("data"):
            continue
        if name not in position_of or position_of[name] == "data":
            raise SystemExit("no construction position for " + name)
        position = min(max(float(position_of[name]), 0.0), 1.0)
        if MATRIX.match(name):
            internal.append('    <param%s/>' % attributes([("name", name), ("defaultvalnorm", number(position))]))
        else:
            host.append((name, describe(name, effects), position))

    out = ['<?xml version="1.0" encoding="utf-8"?>',
           "<!-- Generated by tools/gen_contents_xml.py from the engine's parameter list: edit the",
           "     generator, not this file. -->",
           '<rootnode version="%s" instrument_version_generated="%s">' % (CONTENTS_VERSION, RESOURCES_VERSION),
           "  " + PROCESSOR,
           "  <vst>"]
    engine_names = set(names)
    for name in HOST_CONTROLLERS:
        if CONTROLLER_ENGINE_NAMES.get(name) in engine_names:
            out.append('    <param name="%s" processor_paramname="%s" defaultvalnorm="0"/>' %
                       (name, CONTROLLER_ENGINE_NAMES[name]))
        elif name not in engine_names:
            # The plug-in handles it; the engine has no parameter for it.
            out.append('    <param name="%s" transmittedtoprocessor="0"/>' % name)
        elif name in OVERRIDES:
            out.append(param_element(name, OVERRIDES[name], 0.0))
        else:
            # Controllers start released; pitch bend starts centred.
            out.append('    <param name="%s" defaultvalnorm="0"/>' % name)
    # A function's destination lists the matrix's destinations by the names
    # the editor gives them, which come from the host list's display names.
    destinations = ["None"] + destination_names({name: description["display"]
                                                 for name, description, position in distinct_names(host)})
    host = [(name, dict(description, items=destinations) if FUNCTION_DESTINATION.match(name) else description,
             position) for name, description, position in host]
    out += [param_element(name, description, position) for name, description, position in distinct_names(host)]
    # The host's bypass switch, last so that the other host parameters keep
    # their ids. The plug-in fades its outputs out and in; the engine has no
    # part in it. Neither presets nor the state carry it: the audio side's
    # switch then always agrees with the parameter, and a host that keeps its
    # switch with the project sends it again.
    out += ['    <param%s>' % attributes([("name", BYPASS), ("bypass", 1), ("transmittedtoprocessor", 0),
                                          ("savedinstate", 0), ("savedinpreset", 0), ("default_item", 0)]),
            '      <item text="Off"/>', '      <item text="On"/>', "    </param>"]
    out += ["  </vst>"]
    out += ["  <vstappended>"] + macro_host_params() + ["  </vstappended>"]
    host_names = [name for name, description, position in distinct_names(host)]
    unknown = [name for name in host_first() if name not in set(host_names)]
    if unknown:
        raise SystemExit("host order names parameters the host list does not have: " + ", ".join(unknown))
    # A host lists these first, in this order (the ids stay those of the list above).
    out += ["  <hostorder>"] + ['    <param name="__Macro%d"/>' % n for n in range(1, MACRO_COUNT + 1)] + ['    <param name="%s"/>' % escape(name) for name in host_first()
                                  if not automation_flags(name)] + ["  </hostorder>"]
    out += ["  <internal>",
            '    <param name="PresetLoading"/>']
    out += internal
    out += settings
    out += paths
    out += layer_part_places()
    # Last, so that the internal parameters before them keep their ids.
    out += engine_data
    out += meters
    out += ['    <param%s>' % attributes([
        ("name", MODULATION_SOURCE), ("display_name", "Modulation Source"), ("transmittedtoprocessor", 0),
        ("savedinstate", 0), ("savedinpreset", 0), ("notsetmodified", 1), ("default_item", 0)])]
    out += ['      <item text="%s"/>' % escape(text) for text in ["None"] + MODULATION_SOURCES]
    out += ["    </param>"]
    # After the parameters above, which keep their ids.
    out += ['    <param%s/>' % attributes([
        ("name", name), ("defaultvalnorm", 0), ("transmittedtoprocessor", 0), ("savedinstate", 0),
        ("savedinpreset", 0), ("notsetmodified", 1), ("ignoreonload", 1), ("historyignorefromUI", 1),
        ("historyignorefromprocessor", 1)]) for name in KEYBOARD_NOTES]
    # The editor's size: the host's state keeps it (presets do not), and the
    # editor opens again at it; the preference file keeps the last one chosen,
    # at which a new instance's editor opens. Its steps are the editor's
    # resolutions.
    out += ['    <param%s>' % attributes([
        ("name", GUI_SIZE), ("display_name", GUI_SIZE), ("transmittedtoprocessor", 0), ("savedinstate", 1),
        ("savedinpreset", 0), ("savedinpreffile", 1), ("notsetmodified", 1), ("historyignorefromUI", 1),
        ("default_item", GUI_SIZES.index("100%"))])]
    out += ['      <item text="%s"/>' % escape(text) for text in GUI_SIZES]
    out += ["    </param>"]
    # Last, so that every internal parameter before them keeps its id.
    out += feedback
    # After the feedback: the layers' and the master's levels, the streams and
    # the scopes' frequencies, which only the plug-in and the editor set.
    out += levels
    out += ['    <param%s/>' % attributes([
        ("name", name), ("display_name", display_name(name)), ("datasize", 8), ("stream", stream),
        ("transmittedtoprocessor", 0)] + FEEDBACK_FLAGS + [("historyignorefromUI", 1)])
        for stream, name in enumerate(STREAMS)]
    out += ['    <param%s/>' % attributes([
        ("name", SCOPE_FREQUENCIES), ("display_name", "Scope Frequencies"), ("datasize", 4 * SCOPE_FREQUENCY_COUNT),
        ("transmittedtoprocessor", 0)] + FEEDBACK_FLAGS + [("historyignorefromUI", 1)])]
    # The sample slot each synth part's editor shows: the editor's own, like
    # the modulation source (not sent to the engine, not saved); after every
    # other parameter, which keeps its id.
    for part in (1, 2):
        out += ['    <param%s>' % attributes([
            ("name", SAMPLE_SLOT % part), ("display_name", "Synth %d Sample Slot" % part),
            ("transmittedtoprocessor", 0), ("savedinstate", 0), ("savedinpreset", 0), ("notsetmodified", 1),
            ("default_item", 0)])]
        out += ['      <item text="Slot %d"/>' % slot for slot in range(1, 7)]
        out += ["    </param>"]
    # The functions' drawing tools: the editor's own, like the modulation
    # source (not sent, not saved); after every other parameter.
    for function in FUNCTION_TOOLS:
        for name, texts in ((function + "_RegenOn", ["Off", "On"]), (function + "_DrawingTool", DRAWING_TOOLS),
                            (function + "_SnapToGrid", ["Off", "On"])):
            out += ['    <param%s>' % attributes([
                ("name", name), ("display_name", display_name(name)), ("transmittedtoprocessor", 0),
                ("savedinstate", 0), ("savedinpreset", 0), ("notsetmodified", 1), ("default_item", 0)])]
            out += ['      <item text="%s"/>' % escape(text) for text in texts]
            out += ["    </param>"]
        out += ['    <param%s/>' % attributes([
            ("name", function + "_RegenAmount"), ("display_name", display_name(function + "_RegenAmount")),
            ("defaultvalnorm", 0), ("transmittedtoprocessor", 0), ("savedinstate", 0), ("savedinpreset", 0),
            ("notsetmodified", 1)])]
    # The editor's chord choice and lock, and the lanes' length selector; after
    # every other parameter, which keeps its id.
    for name, display, texts, default, saved in (
            (CHORD_SELECTED, "Chord Selected", CHORD_NAMES, len(CHORD_NAMES) - 1, 1),
            (CHORD_LOCKED, "Chord Preset Locked", ["Off", "On"], 0, 1),
            (SEQ_LENGTH_SELECTOR, "Arp Seq Length Selector", ["First", "Second"], 0, 0)):
        out += ['    <param%s>' % attributes([
            ("name", name), ("display_name", display), ("transmittedtoprocessor", 0), ("savedinstate", saved),
            ("savedinpreset", saved), ("default_item", default)] +
            ([] if saved else [("notsetmodified", 1), ("historyignorefromUI", 1)]))]
        out += ['      <item text="%s"/>' % escape(text) for text in texts]
        out += ["    </param>"]
    # After the parameters above, which keep their ids.
    display_of = {name: description["display"] for name, description, position in distinct_names(host)}
    out += ['    <param%s>' % attributes([
        ("name", MODULATION_DESTINATIONS), ("display_name", "Modulation Destinations"), ("transmittedtoprocessor", 0),
        ("savedinstate", 0), ("savedinpreset", 0), ("notsetmodified", 1), ("historyignorefromUI", 1),
        ("default_item", 0)])]
    out += ['      <item text="%s"/>' % escape(text) for text in destination_names(display_of)]
    out += ["    </param>"]
    # The macros' names and rows, after every other internal parameter.
    out += macro_internal_params()
    out += assignment_params()
    # The hardware controller's lock: this instance keeps the controller it
    # chose from other instances. Not saved: the lock is the port's, held while
    # the instance runs. After every other parameter, which keeps its id.
    out += ['    <param%s>' % attributes([
        ("name", "MIDI Controller Lock"), ("display_name", "MIDI Controller Lock"), ("transmittedtoprocessor", 0),
        ("savedinstate", 0), ("savedinpreset", 0), ("notsetmodified", 1), ("historyignorefromUI", 1),
        ("default_item", 0)])]
    out += ['      <item text="%s"/>' % text for text in ("Off", "On")]
    out += ["    </param>"]
    # Whether a dragged marker of a synth part's sample snaps to the nearest
    # zero crossing: the editor's own (not sent, not saved); after every other
    # parameter, which keeps its id.
    for part in (1, 2):
        out += ['    <param%s>' % attributes([
            ("name", ZC_SNAP % part), ("display_name", "Synth %d Zero Crossing Snap" % part)] + EDITOR_ONLY +
            [("default_item", 0)])]
        out += ['      <item text="%s"/>' % text for text in ("Off", "On")]
        out += ["    </param>"]
    out += macro_curve_params()
    # The hardware controls and their rows, after every other parameter, which keeps its id.
    out += hardware_control_params()
    # The edited part and the part buttons, after every other parameter, which keeps its id.
    out += edited_part_params()
    out += ["  </internal>", "</rootnode>", ""]
    return "\n".join(out)


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--out", default=os.path.join(RESOURCES, "Orvella.xml"))
    parser.add_argument("--parameters", default=os.path.join(ENGINE_LISTS, "engine_parameters.txt"))
    parser.add_argument("--positions", default=os.path.join(ENGINE_LISTS, "engine_positions.txt"))
    args = parser.parse_args(argv)
    text = generate(read_table(args.parameters, 3), read_table(args.positions, 3))
    with open(args.out, "w", encoding="utf-8", newline="\n") as f:
        f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
