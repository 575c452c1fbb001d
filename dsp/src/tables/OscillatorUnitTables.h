#pragma once
// Read-only lists that the oscillator modules read when they are built and
// while they run: parameter names in parameter order and the value sets of
// the sample/granular oscillator's stepped parameters. Constants of the
// program image: nothing changes them after load, and every instance shares
// them.

#include <array>
#include <cstdint>
#include <string_view>

namespace Quilvane::dsp::OscillatorUnitTables
{
/** Characters allowed in file names: letters, digits, the space and
    "._-(){}[]&'". */
inline constexpr std::string_view kFileNameCharacters =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._-(){}[]&' ";

/** Parameter names of the random-sequence generator, in parameter order. */
inline constexpr std::array<std::string_view, 3> kTuringParameterNames = {"Flip", "Bits", "GateOut"};

/** The virtual-analog oscillator's own parameter names, in parameter order. */
inline constexpr std::array<std::string_view, 41> kVA3OscParameterNames = {"Freq",
                                                                           "CoarseTune",
                                                                           "Quantize",
                                                                           "Scale",
                                                                           "FineTune",
                                                                           "ModMix",
                                                                           "FMGain",
                                                                           "HardSync",
                                                                           "Osc1Range",
                                                                           "Osc2Range",
                                                                           "Osc3Range",
                                                                           "Osc1Wave",
                                                                           "Osc2Wave",
                                                                           "Osc3Wave",
                                                                           "Osc1PulseWidth",
                                                                           "Osc2PulseWidth",
                                                                           "Osc3PulseWidth",
                                                                           "Osc1Volume",
                                                                           "Osc2Volume",
                                                                           "Osc3Volume",
                                                                           "Osc1Detune",
                                                                           "Osc2Detune",
                                                                           "Osc3Detune",
                                                                           "Osc2FreqOffset",
                                                                           "Osc3FreqOffset",
                                                                           "Osc2FreqOffsetMode",
                                                                           "Osc3FreqOffsetMode",
                                                                           "Osc1Key",
                                                                           "Osc2Key",
                                                                           "Osc3Key",
                                                                           "Osc1FM",
                                                                           "Osc2FM",
                                                                           "Osc3FM",
                                                                           "NoiseGain",
                                                                           "NoiseType",
                                                                           "ModOscOn",
                                                                           "PitchDriftST",
                                                                           "MasterTuneFactor",
                                                                           "KeyTrack",
                                                                           "IsStereo",
                                                                           "CrossModConnected"};

/** Sample/granular oscillator ratio list A (7 steps). */
inline constexpr std::array<float, 7> kRatioListA = {1.0f / 64, 1.0f / 32, 1.0f / 16, 1.0f / 8, 0.25f, 0.5f, 1.0f};
/** Ratio list B (7 steps). */
inline constexpr std::array<float, 7> kRatioListB = {1.0f / 16, 1.0f / 8, 0.25f, 0.5f, 1.0f, 2.0f, 4.0f};
/** Ratio list C (10 entries; the table of one of the container's generators). */
inline constexpr std::array<float, 10> kRatioListC = {2.0f,      1.0f,      0.5f,      0.25f,      0.125f,
                                                      1.0f / 16, 1.0f / 32, 1.0f / 64, 1.0f / 128, 1.0f / 256};
/** Count list (10 steps). */
inline constexpr std::array<std::int32_t, 10> kCountList = {3, 4, 6, 8, 12, 16, 32, 64, 128, 256};
/** Per-slot offsets, read by slot index (sign inverted while the
    oscillator's flag is set). */
inline constexpr std::array<float, 8> kSlotOffsets = {0.0f, 790.0f, 636.0f, 580.0f, 452.0f, 306.0f, 202.0f, 105.0f};
} // namespace Quilvane::dsp::OscillatorUnitTables
