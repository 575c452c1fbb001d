#!/usr/bin/python3
"""Writes the product's editor GUI from the contents' host parameters.

Run from anywhere:  /usr/bin/python3 tools/gen_gui_xml.py
(Debian's Python 3 with its fontTools, which measures the texts in the
editor's Inter font). It reads orvella/resources/Orvella.xml
(written by tools/gen_contents_xml.py) and writes, under orvella/resources:

* Orvella_gui.xml: the editor's entry file (the preset database's
  instruments and the name of the real GUI file);
* gui_xml/Orvella_main.xml: the editor itself;
* bitmap/background_bmp/<set>/Placeholders/*.png: the nine pictures behind
  the four part places, one per layer kind pair, in each image set;
* bitmap/background_bmp/<set>/Browser/*.png and Banks/<pack>.png: the preset
  browser's icons and the factory packs' pictures.

The editor is one window of 1200 x 780: a header, a row of page tabs, the
pages and a keyboard strip under them; every host parameter of the contents
has a control on one page. A page's areas are made
of titled sections, one per module, on a grid of 8 px; an area whose sections
do not fit goes on in sub-pages named for what they hold, and the areas that
follow a type parameter (a synth part's engine, an insert slot's effect) show
the controls of the type that parameter selects. Continuous parameters are
soft knobs with their value text and unit under them, on/off switches show
their state's text, other lists are comboboxes; each control has its label,
in musicians' whole words, above it. Every text is measured in the editor's
font: one that does not fit stops the generator with its control's name.
"""

import os
import sys

# The generator's modules are in the package guixml beside this file; every
# name they define is reached from here too (tests and tools import this file).
from guixml import metrics  # noqa: F401  (the resources' folder, set by tests)
from guixml.metrics import *  # noqa: F401,F403
from guixml.params import *  # noqa: F401,F403
from guixml.modulation import *  # noqa: F401,F403
from guixml.widgets import *  # noqa: F401,F403
from guixml.layout import *  # noqa: F401,F403
from guixml.writer import *  # noqa: F401,F403
from guixml.screens import *  # noqa: F401,F403
from guixml.browser import *  # noqa: F401,F403
from guixml.macros import *  # noqa: F401,F403
from guixml.pictures import *  # noqa: F401,F403
from guixml.tutorial import *  # noqa: F401,F403
from guixml.frames import *  # noqa: F401,F403
from guixml.editor import *  # noqa: F401,F403


def main():
    params = read_params()
    text, _ = generate(params)
    os.makedirs(os.path.join(metrics.RESOURCES, "gui_xml"), exist_ok=True)
    with open(os.path.join(metrics.RESOURCES, MAIN_FILE), "w", encoding="utf-8", newline="\n") as f:
        f.write(text)
    with open(os.path.join(metrics.RESOURCES, "Orvella_gui.xml"), "w", encoding="utf-8", newline="\n") as f:
        f.write(ENTRY)
    with open(os.path.join(metrics.RESOURCES, TUTO_FILE), "w", encoding="utf-8", newline="\n") as f:
        f.write(tutorial_gui())
    for folder, scale in IMAGE_SETS.items():
        out = os.path.join(metrics.RESOURCES, "bitmap", "background_bmp", folder, "Placeholders")
        os.makedirs(out, exist_ok=True)
        for file, a, b in PICTURES:
            with open(os.path.join(out, file), "wb") as f:
                f.write(background(scale, a, b))
        write_browser_pictures(os.path.dirname(out), scale)
        thumb = os.path.join(metrics.RESOURCES, *[folder if part == "__SET__" else part for part in RIBBON_THUMB])
        os.makedirs(os.path.dirname(thumb), exist_ok=True)
        with open(thumb, "wb") as f:
            f.write(ribbon_thumb(scale))
        shot = os.path.join(metrics.RESOURCES, *[folder if part == "__SET__" else part for part in BEAUTY_SHOT])
        os.makedirs(os.path.dirname(shot), exist_ok=True)
        with open(shot, "wb") as f:
            f.write(beauty_shot(scale))
    # The widget editor's templates are taken from the written GUI: they follow it.
    import gen_widget_templates

    return gen_widget_templates.main([])


if __name__ == "__main__":
    sys.exit(main())
