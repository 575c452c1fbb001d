#!/usr/bin/env python3
"""Writes the factory MIDI configurations, orvella/resources/plugin.prefmidi.xml.

One configuration per controller layout ("Generic", "Pocora 3", "Talvex"), each
assigning the layout's controllers on channel 1 to the product's playable
parameters. A parameter is named here and written by its host id: its place
among the <vst> parameters of orvella/resources/Orvella.xml, so the file follows
that list when it changes. With --check the file is compared, not written.
"""
import re
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
PRODUCT = ROOT / "orvella" / "resources" / "Orvella.xml"
TARGET = ROOT / "orvella" / "resources" / "plugin.prefmidi.xml"

# Controller number -> parameter name. No layout uses CC 0 or 32 (song
# selection) or 120 and above (program changes).
LAYOUTS = {
    "Generic": [
        (7, "MasterVolume"),
        (71, "LayerA_Filter_Resonance"),
        (72, "Synth1_VCAEnv_Release"),
        (73, "Synth1_VCAEnv_Attack"),
        (74, "LayerA_Filter_Cutoff"),
        (75, "LayerA_Filter_Env_Decay"),
        (76, "LFO1_LFO_RateUnSynced"),
        (91, "MasterFX_Reverb_SendLevel"),
        (93, "MasterFX_Delay_SendLevel"),
    ],
    # The eight knobs of the performance page.
    "Pocora 3": [
        (16, "MasterFX_Reverb_SendLevel"),
        (18, "LayerA_Filter_Env_Decay"),
        (19, "LayerA_Filter_Env_Release"),
        (71, "LayerA_Filter_Resonance"),
        (74, "LayerA_Filter_Cutoff"),
        (76, "LFO1_LFO_RateUnSynced"),
        (77, "LayerA_Filter_Env_Attack"),
        (93, "MasterFX_Delay_SendLevel"),
    ],
    "Talvex": [
        (7, "MasterVolume"),
        (21, "LayerA_Filter_Cutoff"),
        (22, "LayerA_Filter_Resonance"),
        (23, "LayerA_Filter_Env_Attack"),
        (24, "LayerA_Filter_Env_Decay"),
        (25, "LayerA_Filter_Env_Release"),
        (26, "Synth1_VCAEnv_Attack"),
        (27, "Synth1_VCAEnv_Release"),
        (28, "MasterFX_Reverb_SendLevel"),
    ],
}


def host_ids(text):
    """Parameter name -> host id (its place in the <vst> list)."""
    start = text.index("<vst>")
    end = text.index("</vst>")
    names = re.findall(r'<param name="([^"]+)"', text[start:end])
    return {name: index for index, name in enumerate(names)}


def render(ids):
    lines = ['<?xml version="1.0" encoding="utf-8"?>', "<rootnode>"]
    for layout, cells in LAYOUTS.items():
        lines.append(f'\t<midiconfig name="{layout}" factory="1">')
        for controller, name in sorted(cells):
            if name not in ids:
                raise SystemExit(f"{PRODUCT}: no host parameter {name} (layout {layout})")
            lines.append(f'\t\t<assignment controller="{controller}" paramid="{ids[name]}" channel="0"/>')
        lines.append("\t</midiconfig>")
    lines.append("</rootnode>")
    return "\n".join(lines) + "\n"


def main():
    text = render(host_ids(PRODUCT.read_text(encoding="utf-8")))
    if "--check" in sys.argv[1:]:
        if not TARGET.exists() or TARGET.read_text(encoding="utf-8") != text:
            print(f"{TARGET} is not what {Path(__file__).name} writes", file=sys.stderr)
            return 1
        return 0
    TARGET.write_text(text, encoding="utf-8")
    return 0


if __name__ == "__main__":
    sys.exit(main())
