"""Display names, units, value mappings and item lists of the effect parameters
for the contents generator (tools/gen_contents_xml.py).

Plain Python 3, no packages. The generator calls

    fx_overrides(names) -> {engine name: override}

with the list of every engine parameter name and gets one override per effect
parameter it knows: "display" (the name a musician reads) and, where the value
has a physical meaning, "unit", "mapping", "min" and "max" (the mapping range
in the unit shown) or "items" (the texts of a discrete parameter, in position
order). No override carries a default: the engine's construction position
stays the default.

Covered: the two insert slots of each layer with all seventeen effect types
(and the layers' effect switches), the master bus's delay slot (delay,
octaver delay, tape echo) and reverb slot (plate and convolution reverb) with
their routing, send level and mix, and the master effects switch. The master
slots' output gains are described by the generator itself.

Every mapping reproduces the value the engine's module computes from the
position, only scaled where the unit shown differs from the engine's own (a
0..1 amount shown in per cent, seconds shown in milliseconds). The engine's
curve and range of each parameter are those its module builds (the insert
slot's and the master slots' presets included); the value tables below are
copied from them. fx_not_played(name) tells which of these parameters the
engine drives from another one or reports back, so that a host list can leave
them out.
"""

import re

__all__ = ["fx_overrides", "fx_not_played"]

OFF_ON = ["Off", "On"]
RATE_TYPES = ["Straight", "Triplet", "Dotted"]
# An insert slot's or a master delay's rate mode: free, or synced with one of
# the three note types.
RATE_MODES = ["Free", "Straight", "Triplet", "Dotted"]
LFO_WAVES = ["Sine", "Triangle", "Saw Down", "Saw Up", "Square", "Sample & Hold"]
SLOPES = ["12 dB/oct", "24 dB/oct", "36 dB/oct"]

# Note lengths in whole notes.
ECHO_NOTES = [1 / 32, 1 / 16, 1 / 8, 1 / 4, 1 / 2, 1, 2, 4, 8]            # delays, ascending
LFO_NOTES = [8, 4, 2, 1, 1 / 2, 1 / 4, 1 / 8, 1 / 16, 1 / 32]             # modulators, descending
# The bucket-brigade flanger's and the ensemble's oscillator table.
BBD_NOTES = [8, 6, 16 / 3, 4, 3, 8 / 3, 2, 1.5, 4 / 3, 1, 0.75, 2 / 3, 0.5, 0.375, 1 / 3, 0.25, 0.1875, 1 / 6,
             0.125, 0.09375, 1 / 12, 0.0625, 0.046875, 1 / 24, 0.03125, 0.0234375, 1 / 48, 0.015625]


def note_name(whole_notes):
    """'1/4', '2/1', '1/8 T' (triplet), '1/4 D' (dotted) for a length in whole notes."""
    for factor, suffix in ((1.0, ""), (2.0 / 3.0, " T"), (1.5, " D")):
        base = whole_notes / factor
        for power in range(-8, 5):
            if abs(base - 2.0 ** power) < 1e-6 * base:
                text = "%d/1" % 2 ** power if power >= 0 else "1/%d" % 2 ** -power
                return text + suffix
    raise ValueError("no note name for %r" % whole_notes)


def notes(lengths):
    return [note_name(length) for length in lengths]


# The engine's multi-mode filter responses by mode id.
FILTER_MODE_NAMES = [
    "Low Pass 6 dB", "Low Pass 12 dB", "Low Pass 24 dB", "Low Pass 36 dB",
    "High Pass 6 dB", "High Pass 12 dB", "High Pass 24 dB", "High Pass 36 dB",
    "Band Pass 6 dB", "Band Pass 12 dB", "Band Pass 24 dB", "Band Pass 36 dB",
    "All Pass 12 dB", "All Pass 24 dB", "All Pass 36 dB",
    "Notch 12 dB", "Notch 24 dB", "Notch 36 dB", "Bell", "Comb", "Comb Negative"]


def filter_modes(ids):
    return [FILTER_MODE_NAMES[i] for i in ids]


# The distortion's "Type": the overdrive, the waveshaper, the wavefolder and the
# thirteen curves of the multi distortion, in the engine's order of its type
# values (0 the overdrive, 3 the waveshaper, 9 the wave folder, the curves in
# their own order around them).
MULTI_CURVES = ["Soft Clip", "Soft Knee", "Hard Clip", "Exponential", "Asymmetric", "Asymmetric Knee", "Staircase",
                "Scallop Fold", "Quantiser", "Dead Zone", "Tube", "Step Knee", "Spiky"]
DISTO_TYPES = ["Overdrive", MULTI_CURVES[0], MULTI_CURVES[1], "Waveshaper"] + MULTI_CURVES[2:7] + \
    ["Wavefolder"] + MULTI_CURVES[7:]

INSERT_TYPES = ["None", "Filter", "EQ", "Compressor", "Distortion", "Bit Crusher", "Chorus", "Ensemble", "Auto Pan",
                "Phaser", "Vintage Flanger", "Reverb", "Delay", "Octaver", "Tape Echo", "Flanger", "Unison"]


# Table entries: a label, then either nothing, an item list, or a value
# description (unit, mapping, minimum, maximum; minimum and maximum in the
# unit shown).
def label(text):
    return (text, None)


def items(text, texts):
    return (text, list(texts))


def value(text, unit, mapping, minimum, maximum):
    return (text, dict(unit=unit, mapping=mapping, min=minimum, max=maximum))


def percent(text, mapping="linear", maximum=100):
    """A 0..1 engine amount shown in per cent (0..maximum/100 when given)."""
    return value(text, "%", mapping, 0, maximum)


def hz(text, mapping, minimum, maximum):
    return value(text, "Hz", mapping, minimum, maximum)


def db(text, minimum, maximum, mapping="linear"):
    return value(text, "dB", mapping, minimum, maximum)


def ms(text, mapping, minimum, maximum):
    return value(text, "ms", mapping, minimum, maximum)


def switch(text):
    return items(text, OFF_ON)


def variant_switches(kind):
    """The switches of an effect holder with several alternatives."""
    return {
        "Bypass": switch("Bypass"),
        "CopyOnBypass": switch("Pass Through When Bypassed"),
        "CrossfadeOnBypass": switch("Crossfade On Bypass"),
        "FadeOnModuleChange": switch("Fade On %s Change" % kind),
    }


def multimode_filter(modes, freq_min=20, freq_max=20000):
    """The engine's multi-mode filter inside an effect; `modes` its mode ids."""
    return {
        "Stereo": switch("Stereo"),
        "Mode": items("Mode", filter_modes(modes)),
        "Freq": hz("Frequency", "Exp(6)", freq_min, freq_max),
        "CombFreq": hz("Comb Frequency", "Exp(6)", 20, 2000),
        "Q": value("Resonance", None, "Exp(5)", 0.5, 15),
        "Gain": db("Gain", -15, 15),
        "FMAmount": percent("FM Amount"),
        "ConfBypassOnOpen": switch("Bypass When Open"),
        "ConfFadeOnModeChange": switch("Fade On Mode Change"),
        "ConfGainCompensationOn": switch("Gain Compensation"),
        "BassComp": switch("Bass Compensation"),
        "ConfFMAudioRate": switch("Audio Rate FM"),
    }


def lfo(rate, synced_notes, all_rates=None):
    """An effect's modulation oscillator: `rate` its free-rate description,
    `synced_notes` its synced lengths in whole notes."""
    return {
        "Mode": label("LFO Mode"),
        "MidiSync": switch("LFO Tempo Sync"),
        "RateUnSynced": (("LFO " + rate[0]), rate[1]),
        "RateSynced": items("LFO Synced Rate", notes(synced_notes)),
        "AllRateSynced": label("LFO Synced Rate (All)"),
        "RateSyncedType": items("LFO Sync Type", RATE_TYPES),
        "PhaseInit": value("LFO Start Phase", "deg", "linear", 0, 360),
        "KbTracking": switch("LFO Key Tracking"),
        "KbTrackingAmount": label("LFO Key Tracking Amount"),
        "KbTrackingFreq": hz("LFO Key Tracking Frequency", "linear", 1, 40000),
        "GateIn": label("LFO Gate"),
        "ControlRate": label("LFO Control Rate"),
        "SppHardFollow": switch("LFO Follow Song Position"),
        "Swing": value("LFO Swing", "%", "linear", 50, 75),
        "Waveform": items("LFO Waveform", LFO_WAVES),
        "Amp": percent("LFO Amount"),
        "Smooth": label("LFO Smooth"),
        "SmoothRateLinked": switch("LFO Smooth Follows Rate"),
        "Fade": label("LFO Fade"),
        "Stereo": switch("LFO Stereo"),
        "StereoSpread": value("LFO Stereo Spread", "deg", "linear", 0, 360),
        "SnHStereoMode": switch("LFO Stereo Sample & Hold"),
        "Unipolar": switch("LFO Unipolar"),
        "CurrentPhaseFeedback": label("LFO Phase"),
        "CurrentValueLFeedback": label("LFO Value"),
    }


def prefixed(prefix, table, label_prefix):
    return {prefix + key: (label_prefix + " " + entry[0], entry[1]) for key, entry in table.items()}


def chorus(delay, freq, feedback, voices, lpf, hpf):
    return {
        "DryWet": percent("Mix"),
        "Delay": delay,
        "Depth": ms("Depth", "linear", 0, 10),
        "Freq": freq,
        "Feedback": feedback,
        "FBPolarity": items("Feedback Polarity", ["Positive", "Negative"]),
        "StereoMode": items("Stereo Mode", ["Mono", "Stereo"]),
        "Voices": voices,
        "LFOShape": items("LFO Shape", ["Sine", "Triangle"]),
        "MidiSync": switch("Tempo Sync"),
        "RateSyncedType": items("Sync Type", RATE_TYPES),
        "RateSynced": items("Synced Rate", notes(LFO_NOTES)),
        "LPFfc": lpf,
        "HPFfc": hpf,
        "LPFOn": switch("Low Pass"),
        "HPFOn": switch("High Pass"),
    }


def delay_table():
    return {
        "DelayTimeMs": ms("Time", "Exp(3)", 2, 2000),
        "Feedback": percent("Feedback"),
        "Wet": percent("Mix"),
        "HPFreq": hz("High Pass Frequency", "Exp(6)", 20, 10000),
        "LPFreq": hz("Low Pass Frequency", "Exp(6)", 250, 20000),
        "StereoWidth": percent("Stereo Width", maximum=20),
        "StereoWidthPP": percent("Ping-Pong Width"),
        "StereoMode": items("Stereo Mode", ["Stereo", "Ping-Pong"]),
        "MidiSync": switch("Tempo Sync"),
        "RateSyncedType": items("Sync Type", RATE_TYPES),
        "DelayTimeSynced": items("Synced Time", notes(ECHO_NOTES)),
        "DelayFineMs": ms("Fine Time", "BipolarX(3)", -50, 50),
        "VibratoMaxAmount": ms("Vibrato Depth", "linear", 0, 100),
    }


def pitch_shift_delay(shift_range):
    return {
        "Stereo": switch("Stereo"),
        "DelayTimeMs": ms("Time", "linear", 1, 2000),
        "DelayTimeSynced": items("Synced Time", notes(ECHO_NOTES)),
        "Feedback": percent("Feedback"),
        "PitchShift": value("Pitch Shift", "st", "linear", -shift_range, shift_range),
        "Window": items("Window", ["Raised Cosine", "Quarter Sine", "Linear"]),
        "Spray": ms("Spray", "Exp(3)", 0, 500),
        "HPFreq": hz("High Pass Frequency", "Exp(6)", 20, 10000),
        "LPFreq": hz("Low Pass Frequency", "Exp(6)", 250, 20000),
        "MidiSync": switch("Tempo Sync"),
        "RateSyncedType": items("Sync Type", RATE_TYPES),
        "DelayOffset": ms("Stereo Offset", "linear", -20, 20),
        "Detune": value("Detune", "ct", "linear", -100, 100),
        "ModDelayConnected": label("Time Modulated"),
        "ModOffsetConnected": label("Offset Modulated"),
        "ModPitchShiftConnected": label("Pitch Shift Modulated"),
    }


def octaver_table():
    # The octaver's own controls are its shifters' (which it drives), with a
    # mode, a mix and a time law of its own.
    table = pitch_shift_delay(24)
    for flag in ("ModDelayConnected", "ModOffsetConnected", "ModPitchShiftConnected"):
        del table[flag]
    table.update({
        "Mode": items("Mode", ["Single", "Octave Up", "Octave Down"]),
        "DryWet": percent("Mix"),
        "DelayTimeMs": ms("Time", "Exp(3)", 16, 2000),
    })
    # The two shifters the octaver drives; the second one spans three octaves.
    table.update(prefixed("PitchShiftDelay1_", pitch_shift_delay(24), "Shifter 1"))
    table.update(prefixed("PitchShiftDelay2_", pitch_shift_delay(36), "Shifter 2"))
    return table


def tape_echo_table():
    return {
        "InputVolume": db("Input Volume", -12, 12),
        "DelayTime": ms("Time", "X(3)", 10, 1000),
        "DelayTimeFine": ms("Fine Time", "BipolarX(3)", -50, 50),
        "Intensity": percent("Intensity", maximum=120),
        "DryWet": percent("Mix", mapping="BipolarExp(-2)"),
        "DelayTimeType": items("Time Mode", RATE_MODES),
        "DelayTimeSynced": items("Synced Time", notes(ECHO_NOTES)),
        "DelayType": items("Stereo Mode", ["Stereo", "Ping-Pong"]),
        "StereoWidth": percent("Stereo Width"),
        "StereoWidthPP": percent("Ping-Pong Width"),
        "LPFreq": hz("Low Pass Frequency", "Exp(6)", 250, 20000),
        "HPFreq": hz("High Pass Frequency", "Exp(6)", 20, 10000),
        "PeakMeter": label("Peak Meter"),
        "ConfInGainCompensated": db("Input Compensation", -36, 36),
    }


def reverb_table():
    return {
        "Predelay": ms("Predelay", "Exp(3)", 0, 200),
        "E_Id1": percent("Input Diffusion 1"),
        "E_Id2": percent("Input Diffusion 2"),
        "Decay": percent("Decay", maximum=92.5),
        "E_Dd1": percent("Decay Diffusion 1"),
        "E_Dd2": percent("Decay Diffusion 2"),
        "Damping": percent("Damping"),
        "E_Excursion": ms("Modulation Depth", "linear", 0, 1),
        "E_MKFosc": hz("Modulation Rate", "linear", 0, 1),
        "E_MDFosc": percent("Modulation Spread"),
        "E_Size": value("Size", "%", "linear", 10, 190),
        "SmoothTimeDelay": value("Size Smoothing", "s", "linear", 0, 1),
        "Freeze": switch("Freeze"),
        "LPBandWith": hz("Low Pass Frequency", "Exp(6)", 100, 20000),
        "HPBandWith": hz("High Pass Frequency", "Exp(6)", 30, 10000),
        "Wet": percent("Mix", mapping="BipolarExp(-3)"),
        "OutputGain": db("Output Gain", -20, 20),
        # The engine's mid/side amount m (0..0.5) mixes each side's reverb into
        # the other by 1 - 2m: 0 sums both (mono), 0.5 keeps them apart. The
        # width shown is 2m.
        "MSMix": value("Width", "%", "linear", 0, 100),
    }


# The convolution reverb's input filters (driven by its own filter controls).
CONVO_FILTER_MODES = [0, 1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 15, 16, 17, 18, 8]


def convo_input_filter(freq_min, freq_max):
    table = {
        "Mode": items("Mode", filter_modes(CONVO_FILTER_MODES)),
        "Freq": hz("Frequency", "Exp(6)", freq_min, freq_max),
        "Q": value("Resonance", None, "Exp(5)", 0.5, 15),
        "GaindB": db("Gain", -15, 15),
        "Stereo": percent("Stereo"),
        "FMAmount": percent("FM Amount"),
    }
    inner = multimode_filter([0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 15, 16, 17, 18], freq_min, freq_max)
    inner["Stereo"] = label("Stereo")
    table.update(prefixed("MultiModeFilter_", inner, "Inner"))
    return table


def convolution_table():
    table = {
        "Wet": percent("Wet"),
        "IRGain": db("Impulse Gain", -40, 40),
        "PreDelayMs": ms("Predelay", "linear", 0, 1000),
        "Decay": percent("Decay"),
        "Stretch": value("Stretch", "x", "linear", 0.5, 2),
        "LengthFactor": percent("Length"),
        "EngineCrossfadeDuration": value("Impulse Crossfade", "s", "linear", 0, 1),
        "ImpulseUpdateBehaviour": items("Impulse Update", ["Immediate", "Polled"]),
        "ImpulseUpdatePollingTime": ms("Impulse Polling Time", "linear", 100, 1000),
        "ImpulseFadeBehaviour": items("Impulse Change", ["Crossfade", "Fade Out Then In"]),
        "Bypass": switch("Bypass"),
        "Monoize": switch("Mono Input"),
        "InputGain": db("Input Gain", -24, 24),
        "OutputGain": db("Output Gain", -24, 24),
        "LPFOn": switch("Low Pass"),
        "HPFOn": switch("High Pass"),
        "LPFFreq": hz("Low Pass Frequency", "Exp(6)", 100, 20000),
        "HPFFreq": hz("High Pass Frequency", "Exp(6)", 30, 10000),
        "Impulse": label("Impulse"),
    }
    table.update(prefixed("InputLPF_", convo_input_filter(100, 20000), "Input Low Pass"))
    table.update(prefixed("InputHPF_", convo_input_filter(30, 10000), "Input High Pass"))
    return table


def insert_table():
    """Every parameter of one insert slot, by its name inside the slot."""
    t = {"EmptyModule_Dummy": label("Empty")}

    # Filter.
    t.update(prefixed("MultiModeFilter_", {
        "Wet": percent("Mix"),
        "Mode": items("Type", ["Low Pass", "High Pass", "Band Pass"]),
        "Freq": hz("Frequency", "Exp(6)", 20, 20000),
        "Q": value("Resonance", None, "Exp(5)", 0.5, 15),
        "Slope": items("Slope", SLOPES),
        "CombFreq": hz("Comb Frequency", "Exp(6)", 20, 2000),
    }, "Filter"))
    t.update(prefixed("MultiModeFilter_MultiModeFilter_", multimode_filter([1, 2, 3, 5, 6, 7, 9, 10, 11, 19, 20]),
                      "Filter Inner"))

    # EQ: five bands; the first and last are shelves by default.
    eq = {
        "Stereo": switch("Stereo"),
        "Scale": percent("Gain Scale"),
        "SmoothOn": switch("Smoothing"),
    }
    cutoffs = [("Exp(6)", 50, 500), ("Exp(6)", 40, 20000), ("Exp(6)", 40, 20000), ("Exp(6)", 40, 20000),
               ("Exp(6)", 1000, 10000)]
    qs = [("linear", 0.1, 2), ("Exp(5)", 0.1, 15), ("Exp(5)", 0.1, 15), ("Exp(5)", 0.1, 15), ("linear", 0.1, 2)]
    for b in range(1, 6):
        band = "Band %d " % b
        eq["On%d" % b] = switch(band + "On")
        eq["Mode%d" % b] = items(band + "Type", ["Low Pass", "Band Pass", "High Pass", "Low Shelf", "Bell",
                                                 "High Shelf"])
        eq["Gain%d" % b] = db(band + "Gain", -15, 15)
        eq["Cutoff%d" % b] = hz(band + "Frequency", *cutoffs[b - 1])
        eq["Q%d" % b] = value(band + "Q", None, *qs[b - 1])
    t.update(prefixed("ParamEq_", eq, "EQ"))

    # Compressor.
    t.update(prefixed("Compressor_", {
        "ConfOnlyComputeGain": switch("Gain Computer Only"),
        "Wet": percent("Mix"),
        "InGainCompensated": db("Input Compensation", -36, 36),
        "InputGain": db("Input Gain", -18, 18),
        "OutputGain": db("Output Gain", -36, 36, mapping="BipolarExp(2)"),
        "Attack": ms("Attack", "Exp(10)", 0.01, 1000),
        "Release": ms("Release", "Exp(3)", 1, 2000),
        "Threshold": db("Threshold", -60, 20),
        "Ratio": value("Ratio", ":1", "Exp(9)", 1, 100),
        "RatioInfinite": switch("Infinite Ratio"),
        "KneeWidth": db("Knee", 0, 20),
        "Makeup": switch("Auto Makeup"),
        "StereoMode": items("Stereo Mode", ["Unlinked", "Linked"]),
        "OutGainReduction": label("Gain Reduction"),
        "LevelMeasureSmoothAR": switch("Level Smoothing"),
        "LevelMeasureAtMs": ms("Level Attack", "linear", 0.01, 1000),
        "LevelMeasureReMs": ms("Level Release", "linear", 0.01, 1000),
        "LookaheadEnable": switch("Lookahead"),
        "LookaheadTimeMs": ms("Lookahead Time", "Exp(3)", 0.01, 10),
        "ConfStereo": switch("Stereo"),
        "SideChain": switch("Side Chain"),
        "GRLimitEnable": switch("Gain Reduction Limit"),
        "GRLimit": db("Gain Reduction Limit Level", -140, 0),
    }, "Compressor"))

    # Distortion: the container, its filter and its four algorithms.
    disto = {
        "Waveshaper_Drive": db("Waveshaper Drive", 0, 48),
        "Waveshaper_OutGain": db("Waveshaper Output Gain", -24, 3),
        "Waveshaper_Wet": percent("Waveshaper Mix"),
        "Waveshaper_Overload": label("Waveshaper Overload"),
        "Waveshaper_Stereo": switch("Waveshaper Stereo"),
        "Waveshaper_AutoComp": switch("Waveshaper Auto Gain"),
        "TS808_DryWet": percent("Overdrive Mix"),
        "TS808_Drive": percent("Overdrive Drive"),
        "TS808_Tone": percent("Overdrive Tone"),
        "TS808_Level": percent("Overdrive Level"),
        "TS808_Stereo": switch("Overdrive Stereo"),
        "TS808_InGainCompensated": db("Overdrive Input Compensation", -40, 40),
        "TS808_ClippingLED": label("Overdrive Clipping"),
        "Wavefolder_Type": label("Wavefolder Type"),
        "Wavefolder_Wet": percent("Wavefolder Mix"),
        "Wavefolder_Drive": db("Wavefolder Drive", 0, 48),
        "Wavefolder_OutputGain": db("Wavefolder Output Gain", -24, 3),
        "Wavefolder_Overload": label("Wavefolder Overload"),
        "Wavefolder_Stereo": switch("Wavefolder Stereo"),
        "Wavefolder_Upsmp": switch("Wavefolder Oversampling"),
        "Wavefolder_AntiAl": switch("Wavefolder Anti-Aliasing"),
        "Wavefolder_AutoComp": switch("Wavefolder Auto Gain"),
        "Wavefolder_eConfFeedbackOn": switch("Wavefolder Feedback"),
        "Wavefolder_ConfGainStagingIn": db("Wavefolder Input Staging", -60, 60),
        "Wavefolder_ConfGainStagingOut": db("Wavefolder Output Staging", -60, 60),
        "MultiDist_Stereo": switch("Multi Stereo"),
        "MultiDist_DistType": items("Multi Curve", MULTI_CURVES),
        "MultiDist_Drive": db("Multi Drive", 0, 48),
        "MultiDist_OutputGain": db("Multi Output Gain", -24, 3),
        "MultiDist_AutoComp": switch("Multi Auto Gain"),
        "MultiDist_ConfFeedbackOn": switch("Multi Feedback"),
        "MultiDist_ConfGainStagingIn": db("Multi Input Staging", -60, 60),
        "MultiDist_ConfGainStagingOut": db("Multi Output Staging", -60, 60),
        "MultiDist_ConfAntiAl": switch("Multi Anti-Aliasing"),
        "MultiDist_ConfUpsamp": switch("Multi Oversampling"),
        "ModuleType": items("Algorithm", ["Waveshaper", "Overdrive", "Wavefolder", "Multi"]),
        **variant_switches("Algorithm"),
        "InternalDistoType": items("Algorithm Type", DISTO_TYPES),
        "Drive": percent("Drive"),
        "AutoGain": switch("Auto Gain"),
        "OutputGain": db("Output Gain", -24, 3),
        "DryWet": percent("Mix"),
        "Type": items("Type", DISTO_TYPES),
        "Filter_Routing": items("Filter Position", ["Before", "After"]),
        "Filter_OnOff": switch("Filter"),
        "Filter_Type": items("Filter Type", ["Low Pass", "High Pass", "Band Pass"]),
        "Filter_Slope": items("Filter Slope", SLOPES),
        "Filter_DarkOn": switch("Dark"),
        "__InGainCompensated": db("Input Compensation", -40, 40),
    }
    disto.update(prefixed("Filter_", multimode_filter([1, 2, 3, 5, 6, 7, 9, 10, 11, 12, 13, 14, 15, 16, 17]),
                          "Filter"))
    t.update(prefixed("Disto_", disto, "Distortion"))

    # Bit crusher. Its depth runs backwards: position 0 keeps 16 bits.
    t.update(prefixed("BitCrusher_", {
        "Wet": percent("Mix"),
        "Bitdepth": value("Bit Depth", "bits", "linear", 16, 1.5),
        "Downsample": value("Downsample", "x", "Exp(3)", 1, 80),
        "Frequency": hz("Sample Rate", "Exp(5.4)", 200, 44100),
        "StereoBC": switch("Stereo"),
        "Aliasing": percent("Aliasing", mapping="Exp(3)"),
        "Jitter": value("Jitter", "%", "linear", 0, 100),
        "JitterRate": hz("Jitter Rate", "linear", 20, 3000),
        "JitterMode": items("Jitter Mode", ["Rate", "Period"]),
        "Mode": items("Hold Mode", ["Ramped", "Plain"]),
        "Scale": value("Companding", None, "linear", 0.1, 255),
        "ConfDownSample": items("Rate Control", ["Downsample", "Sample Rate"]),
        "ConfAliasing": switch("Anti-Aliasing"),
        "ConfScale": switch("Companding On"),
        "ConfFeedbackOn": switch("Feedback"),
        "InGainCompensated": db("Input Compensation", -40, 40),
    }, "Bit Crusher"))

    t.update(prefixed("Chorus_", chorus(
        delay=ms("Delay", "linear", 0.6, 20), freq=hz("Rate", "Exp(1)", 0.1, 5),
        feedback=percent("Feedback", maximum=90), voices=items("Voices", ["1", "2", "3"]),
        lpf=hz("Low Pass Frequency", "linear", 20, 20000), hpf=hz("High Pass Frequency", "linear", 20, 10000)),
        "Chorus"))

    # Ensemble.
    ensemble = prefixed("LFO_", lfo(hz("Rate", "linear", 0, 100), BBD_NOTES), "")
    ensemble.update({
        "ModeSelector": items("Mode", ["Preset 1", "Preset 2", "Preset 3", "Manual"]),
        "WetMix": percent("Mix"),
        "RateHz": hz("Rate", "Exp(4)", 0.05, 15),
        "MidiSync": switch("Tempo Sync"),
        "RateSync": items("Synced Rate", notes(BBD_NOTES)),
        "DepthMs": ms("Depth", "Exp(3)", 0, 10),
        "ManLFOPhase": value("Stereo Phase", "deg", "Exp(2.2)", 0, 180),
        "NoiseGaindB": db("Noise", -60, 60),
        "WetMixKnobOn": switch("Mix Control"),
        "DistA": percent("Drive A"),
        "DistB": percent("Drive B"),
        "OutputGainLin": value("Output Gain", "x", "linear", 1, 10),
    })
    t.update(prefixed("Juno6Chorus_", ensemble, "Ensemble"))

    # Auto pan.
    pan = prefixed("LFO_", lfo(hz("Rate", "Exp(6)", 0.1, 20), LFO_NOTES), "")
    pan.update({
        "MultibandSplitter_LowMidCrossover": hz("Low Crossover", "linear", 30, 3000),
        "MultibandSplitter_MidHighCrossover": hz("High Crossover", "linear", 300, 15000),
        "MultibandSplitter_LowOnOff": switch("Low Band"),
        "MultibandSplitter_HighOnOff": switch("High Band"),
        "MultibandSplitter_Stereo": switch("Band Split Stereo"),
        "Amount": percent("Amount"),
        "LoMono": switch("Mono Bass"),
        "LoMonoCutoff": hz("Mono Bass Frequency", "linear", 50, 200),
        "Pan": value("Pan", "%", "linear", -100, 100),
        "PanMode": items("Pan Law", ["Linear", "Equal Power"]),
        "Invert": switch("Invert"),
    })
    t.update(prefixed("StereoPan_", pan, "Auto Pan"))

    # Phaser.
    phaser = prefixed("LFO_", lfo(hz("Rate", "Exp(6)", 0.1, 10), LFO_NOTES), "")
    phaser.update({
        "Gain": percent("Mix"),
        "Freq": hz("Frequency", "Exp(6)", 30, 15000),
        "NPoles": items("Poles", ["2", "4", "6", "8", "10", "12"]),
        "Feedback": percent("Feedback", maximum=99),
        "LFOAmount": percent("Depth"),
        "Stereo": value("Stereo Phase", "deg", "linear", 0, 180),
        "LFOWaveform": items("Waveform", LFO_WAVES),
    })
    t.update(prefixed("Phaser_", phaser, "Phaser"))

    # Vintage (bucket-brigade) flanger: the slot offers the first nine synced rates.
    flanger_lite = prefixed("LFO_", lfo(hz("Rate", "linear", 0, 10), BBD_NOTES[:9]), "")
    flanger_lite.update({
        "MixWet": percent("Mix", mapping="Exp(-1.87)"),
        "Regen": percent("Feedback", mapping="Exp(2)"),
        "AutoRateUnSync": hz("Rate", "Exp(6)", 0.016835, 5),
        "AutoRateSync": items("Synced Rate", notes(BBD_NOTES[:9])),
        "AutoSync": switch("Tempo Sync"),
        # The sweep's depth and the manual offset move the delay line's clock
        # voltage, in volts.
        "AutoDepth": value("Depth", "V", "linear", 0, 5.45),
        "ManualRange": value("Manual", "V", "linear", 0, 5.264),
        "ReverseMod": switch("Reverse Modulation"),
        "Stereo Input Mix": switch("Mono Input"),
    })
    t.update(prefixed("FlangerBelLite_", flanger_lite, "Vintage Flanger"))

    t.update(prefixed("Reverb_", reverb_table(), "Reverb"))
    t.update(prefixed("Delay_", delay_table(), "Delay"))
    t.update(prefixed("OctaverDelay_", octaver_table(), "Octaver"))
    t.update(prefixed("TapeEcho_", tape_echo_table(), "Tape Echo"))

    flanger = prefixed("Chorus_", chorus(
        delay=ms("Delay", "linear", 0, 30), freq=hz("Rate", "Exp(3)", 0.005, 10),
        feedback=percent("Feedback", mapping="Exp(-1)", maximum=99),
        voices=items("Voices", [str(n) for n in range(1, 9)]),
        lpf=hz("Low Pass Frequency", "Exp(4)", 1000, 20000), hpf=hz("High Pass Frequency", "Exp(4)", 30, 800)), "")
    # The chorus's delay and depth follow the flanger's own two.
    flanger["Chorus_Delay"] = ms("Inner Delay", "linear", 0, 30)
    flanger["Chorus_Depth"] = ms("Inner Depth", "linear", 0, 10)
    flanger.update({
        "MinDelay": ms("Minimum Delay", "linear", 0.001, 10),
        "DepthFlanger": ms("Depth", "linear", 0, 10),
    })
    t.update(prefixed("Flanger_", flanger, "Flanger"))

    t.update(prefixed("SuperUnison_", {
        "MidSideMixer_MidSideMix": percent("Stereo Width"),
        "MidSideMixer_ConfGainComp": switch("Width Gain Compensation"),
        "Voices": items("Voices", [str(n) for n in range(1, 9)]),
        "Detune": ms("Detune", "linear", 2, 30),
        "Rate": hz("Rate", "Exp(2.15)", 0, 1),
        "Wet": percent("Mix"),
        "HPFCutoff": hz("High Pass Frequency", "Exp(3)", 10, 2000),
        "LPFCutoff": hz("Low Pass Frequency", "Exp(3)", 250, 20000),
        "ResetLFO": switch("Reset Modulation"),
    }, "Unison"))

    # The slot's own controls.
    t.update({
        "ModuleType": items("Type", INSERT_TYPES),
        **variant_switches("Type"),
        "Dry_Wet": percent("Mix"),
    })
    for effect, text in (("Delay", "Delay Time Mode"), ("OctaverDelay", "Octaver Time Mode"),
                         ("StereoPan", "Auto Pan Rate Mode"), ("Chorus", "Chorus Rate Mode"),
                         ("Juno6Chorus", "Ensemble Rate Mode"), ("Phaser", "Phaser Rate Mode"),
                         ("FlangerBelLite", "Vintage Flanger Rate Mode"), ("Flanger", "Flanger Rate Mode")):
        t[effect + "_RateType"] = items(text, RATE_MODES)
    return t


def master_slot_controls():
    return {
        **variant_switches("Type"),
        "RoutingMode": items("Routing", ["Insert", "Send"]),
        "SendLevel": db("Send Level", -70, 0, mapping="Exp(-1.5)"),
        "Wet": percent("Mix"),
    }


def master_delay_table():
    t = {"ModuleType": items("Type", ["Delay", "Octaver Delay", "Tape Echo"])}
    t.update(master_slot_controls())
    delay = delay_table()
    # The slot's own mix is "Mix"; the delay's, which the slot drives, is named apart.
    delay["Wet"] = percent("Delay Mix")
    t.update(prefixed("Delay_", delay, ""))
    t.update(prefixed("OctaverDelay_", octaver_table(), "Octaver"))
    t.update(prefixed("TapeEcho_", tape_echo_table(), "Tape Echo"))
    t["Delay_RateType"] = items("Time Mode", RATE_MODES)
    t["OctaverDelay_RateType"] = items("Octaver Time Mode", RATE_MODES)
    return t


def master_reverb_table():
    t = {"ModuleType": items("Type", ["Reverb", "Convolution"])}
    t.update(master_slot_controls())
    reverb = reverb_table()
    # Named apart from the slot's own mix and output gain.
    reverb["Wet"] = percent("Reverb Mix", mapping="BipolarExp(-3)")
    reverb["OutputGain"] = db("Reverb Output Gain", -20, 20)
    t.update(prefixed("Reverb_", reverb, ""))
    t.update(prefixed("ConvoReverb_", convolution_table(), "Convolution"))
    return t


def build_rules():
    """(compiled name pattern, display prefix, table of the rest of the name)."""
    rules = []
    insert = insert_table()
    for layer in "AB":
        for slot in "12":
            rules.append(("Layer%s_InsertFx%s_" % (layer, slot), "Layer %s Insert %s" % (layer, slot), insert))
    rules.append(("MasterFX_Delay_", "Master Delay", master_delay_table()))
    rules.append(("MasterFX_Reverb_", "Master Reverb", master_reverb_table()))
    single = {
        # The processor's effects switch drives the three below.
        "FX_Enable": items("Effects", OFF_ON),
        "MasterFX_FX_Enable": items("Master Effects", OFF_ON),
        "LayerA_FX_Enable": items("Layer A Effects", OFF_ON),
        "LayerB_FX_Enable": items("Layer B Effects", OFF_ON),
    }
    return rules, single


RULES, SINGLE = build_rules()

# The master slots' output gains are described by the generator itself.
DESCRIBED_ELSEWHERE = {"MasterFX_Delay_OutputGain", "MasterFX_Reverb_OutputGain"}


def describe(name):
    """The override of one engine name, or None when it is no effect parameter
    this module knows."""
    if name in DESCRIBED_ELSEWHERE:
        return None
    entry = SINGLE.get(name)
    text = None
    if entry is not None:
        text = entry[0]
    else:
        for prefix, shown, table in RULES:
            if name.startswith(prefix):
                entry = table.get(name[len(prefix):])
                if entry is not None:
                    text = " ".join((shown + " " + entry[0]).split())
                break
    if entry is None:
        return None
    override = dict(display=text)
    if isinstance(entry[1], list):
        override["items"] = list(entry[1])
    elif isinstance(entry[1], dict):
        override.update({key: v for key, v in entry[1].items() if v is not None})
    return override


def fx_overrides(names):
    """Overrides of the effect parameters among `names`: display name, and
    unit, mapping and range (or items) where the value has a meaning."""
    out = {}
    for name in names:
        override = describe(name)
        if override is not None:
            out[name] = override
    return out


# Effect parameters a user does not play with: those the engine drives from
# another parameter (each effect's own mix from the slot's "Dry_Wet" or the
# master slot's "Wet", the distortion's algorithm parameters from its shared
# drive, gain and type, the octaver's shifters, the flanger's inner chorus
# times, the filters inside effects, the oscillators' sync switches from the
# rate modes), the values they report back (meters, gain reduction) and the
# modulation oscillators' internal settings that each effect sets itself.
_SLOT = r"^(Layer[AB]_InsertFx\d_|MasterFX_(Delay|Reverb)_)"
NOT_PLAYED = re.compile(
    # The effects switches that "FX_Enable" drives.
    r"^(Layer[AB]|MasterFX)_FX_Enable$|" +
    _SLOT + r"(EmptyModule_Dummy$|"
    # Mixes driven by the slot's mix.
    r"(MultiModeFilter_Wet|ParamEq_Scale|Compressor_Wet|Disto_DryWet|BitCrusher_Wet|Chorus_DryWet|"
    r"Juno6Chorus_WetMix|StereoPan_Amount|Phaser_Gain|FlangerBelLite_MixWet|Reverb_Wet|Delay_Wet|"
    r"OctaverDelay_DryWet|TapeEcho_DryWet|Flanger_Chorus_DryWet|SuperUnison_Wet|ConvoReverb_Wet)$|"
    # Sync switches and types driven by the rate modes.
    r"(Delay|OctaverDelay|Chorus|Flanger_Chorus)_(MidiSync|RateSyncedType)$|Juno6Chorus_MidiSync$|"
    r"FlangerBelLite_AutoSync$|(StereoPan|Phaser)_LFO_(?!RateUnSynced$|RateSynced$)\w+$|"
    # Oscillators the ensemble and the vintage flanger drive entirely.
    r"(Juno6Chorus|FlangerBelLite)_LFO_\w+$|"
    # Inner modules driven by their owner.
    r"MultiModeFilter_MultiModeFilter_|Disto_(Waveshaper|TS808|Wavefolder|MultiDist)_|"
    r"Disto_(ModuleType|InternalDistoType|Filter_Mode)$|OctaverDelay_PitchShiftDelay\d_|"
    r"Flanger_Chorus_(Delay|Depth)$|ConvoReverb_Input[LH]PF_|"
    # Values reported back and fixed settings.
    r"Compressor_(OutGainReduction|ConfOnlyComputeGain)$|TapeEcho_PeakMeter$)")


def fx_not_played(name):
    """True for an effect parameter the engine drives or reports back."""
    return bool(NOT_PLAYED.match(name))
