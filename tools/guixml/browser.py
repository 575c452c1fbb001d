"""The preset browser's pages, lists, popups and fields."""

import math
import os
import re

from .metrics import (
    COLOURS, FONT, GRID, HEIGHT, ICON_FONT, LABEL_SIZE, METRICS, PAGE_H, PAGE_Y, ROOT, TITLE_SIZE, WIDTH, fits,
    opaque_box,
)
from .params import attrs, controller_choice_params
from .modulation import TOOLBAR_BUTTONS, TOOLBAR_W, TOOLBAR_X, TOOLBAR_Y
from .screens import backed_group, overlay_group


# The browser's pictures: its icons, and one picture per factory pack (the
# pack pictures of tools/gen_pack_images.py) for the banks grid.
ICON_FOLDER = "bitmap/background_bmp/__SIZE__/Browser/"
BANK_IMAGES = "bitmap/background_bmp/__SIZE__/Banks/"
# The browser's result list and header share one look.
BROWSER_STYLES = [
    "  <predefined-styles>",
    '    <predefined-style%s/>' % attrs([
        ("title", "Browser Rows"), ("font", FONT), ("fontsize-title", 12), ("fontsize", 12),
        ("scrollbar-width", 8), ("row-height", 20), ("padding-x", 0.02), ("title-color", COLOURS["text"]),
        ("header-color", COLOURS["text_dim"]), ("bar-color", COLOURS["tab"]), ("bg-hover-color", COLOURS["tab"]),
        ("bg-active-color", COLOURS["tab_on"]), ("text-hover-color", COLOURS["text"]),
        ("text-active-color", "FFFFFFFF"), ("text-color-grey", COLOURS["text_dim"]), ("text-color", COLOURS["text"]),
        ("bg-color", COLOURS["panel_dark"])]),
    "  </predefined-styles>"]
# A grid of filter values: its items' look.
GRID_LOOK = [("padding", 3), ("item-rounded-corners-size", 3), ("item-bg-color", COLOURS["track"]),
             ("item-active-color", COLOURS["tab_on"]), ("item-hover-color", COLOURS["tab"]),
             ("text-color", COLOURS["text_dim"]), ("text-color-active", COLOURS["text"]),
             ("text-color-hover", COLOURS["text"]), ("text-font", FONT), ("text-fontsize", 10)]
# The browser's text buttons.
BUTTON_LOOK = [("text-font", FONT), ("text-fontsize", 10), ("text-color", COLOURS["text_dim"]),
               ("text-color-active", COLOURS["text"]), ("bg-color", COLOURS["tab"]),
               ("bg-active-color", COLOURS["tab_on"]), ("rounded-corners-size", 3)]
# The search suggestions' sections, in the dialog's order.
SUGGESTION_SECTIONS = ["Instrument", "Type", "Subtype", "Style", "Banks", "Designer", "Artist"]


# The browser's list and fields take the width the editor has beyond 1000 px.
BROWSER_DX = WIDTH - 1000
# The browser's page in the tab order.
BROWSER_PAGE = 9


# The banks' pictures and names, as many a row; the names' two rows; the
# styles under them.
PACKS_PER_ROW, PACK_NAMES_H = 4, 50
# The banks' pictures' grid's height, and the names' place under it.
PACKS_H = 74
PACK_NAMES_Y = 102 + PACKS_H + 4
STYLES_Y = PACK_NAMES_Y + PACK_NAMES_H + 24


def browser_page(w, depth):
    """The preset browser: the filter grids on the left (types with their
    subtypes, banks, designers), the search bar with its suggestions and the
    strip of active filters above the result list and its header, the mode
    buttons, the preset toolbar, the preset information with the save button,
    and the save popup."""
    panel = "Browser"
    w.names.add(panel)
    # Its selector (the entries its shortcuts choose) is the group of its modes.
    w.add(depth, "<presetbrowser%s>" % attrs([("title", panel), ("x", 0), ("y", 0), ("w", WIDTH), ("h", PAGE_H),
                                               ("selector", "Browser Modes Group")]))
    d = depth + 1
    w.panel(d, "Browser Filters", 6, 2, 310, PAGE_H - 6, "panel_dark")
    # The product's picture at the head of the filters; the button that opens
    # the types with their subtypes over the list.
    w.add(d, "<preset-info-background%s/>" % attrs([("title", "Info Beauty Shot"), ("x", 12), ("y", 8), ("w", 298),
                                                    ("h", BEAUTY_SHOT_H)]))
    w.names.add("Info Beauty Shot")
    w.add(d, "<button%s/>" % attrs([("title", "Types Filter Button"), ("x", 12), ("y", 52), ("w", 298), ("h", 24),
                                    ("text", "Types and subtypes"), ("toggle", "true")] + BUTTON_LOOK))
    w.names.add("Types Filter Button")
    # The banks as pictures and as names (both bound to the banks list; a
    # right-click on a bank opens its menu), the styles.
    # Each bank's name lies under its picture (as many a row); the names have
    # room for a second row before the styles.
    # A bank's picture is a square as wide as its cell less its side paddings: the cell is
    # as tall as the picture under its top padding, so that the grid shows it whole.
    grids = [("smartfilledbankimage", "Grid Packs Filter", 102, PACKS_H, PACKS_PER_ROW, PACKS_H - 4, "Packs",
              [("image-horizontal-padding", 3), ("image-top-padding", 3), ("image-corner", 3),
               ("image-path", BANK_IMAGES)]),
             ("smartfilledbanklist", "List Packs Filter", PACK_NAMES_Y, PACK_NAMES_H, PACKS_PER_ROW, 22, None, []),
             ("smartfilledcomponent", "List Characteristics Styles Filter", STYLES_Y, 184, 3, 20, "Styles", [])]
    for tag, title, y, h, columns, item_h, heading, extra in grids:
        if heading is not None:
            w.label(d, "Browser " + heading + " Title", 12, y - 18, 200, 16, heading, 11, "text")
        w.names.add(title)
        # The styles leave the column's right part to the colour tags.
        width = 298 - TAGS_LIST_W - 8 if heading == "Styles" else 298
        w.add(d, "<%s%s/>" % (tag, attrs([("title", title), ("x", 12), ("y", y), ("w", width), ("h", h),
                                          ("elem-by-row", columns), ("item-h", item_h)] + GRID_LOOK + extra)))
    tags_list(w, d, 310 - TAGS_LIST_W, STYLES_Y)
    midi_controller_row(w, d, 12, PAGE_H - 52, 298)
    # The modes: all presets or the liked ones, and the user's presets only.
    modes = w.tab_buttons(d, "Browser Modes", ["All", "Liked", "Playlists"], 326, 4, 180, 22)
    w.names.update(["All Sounds Button", "Liked Sounds Button", "Playlists Button"])
    w.lines[-3] = w.lines[-3].replace('"%s"' % modes[0], '"All Sounds Button"')
    w.lines[-2] = w.lines[-2].replace('"%s"' % modes[1], '"Liked Sounds Button"')
    w.lines[-1] = w.lines[-1].replace('"%s"' % modes[2], '"Playlists Button"')
    w.add(d, "<button%s/>" % attrs([
        ("title", "User Filter Button"), ("x", 508), ("y", 4), ("w", 50), ("h", 22), ("text", "User"),
        ("toggle", "true"), ("text-font", FONT), ("text-fontsize", 10), ("text-color", COLOURS["text_dim"]),
        ("text-color-active", COLOURS["text"]), ("bg-color", COLOURS["tab"]), ("bg-active-color", COLOURS["tab_on"]),
        ("rounded-corners-size", 3)]))
    w.names.add("User Filter Button")
    for name in ("Browser All Mode", "Browser Liked Mode"):
        w.names.add(name)
        w.add(d, "<smartcomponent%s/>" % attrs([("title", name), ("x", 0), ("y", 0), ("w", 0), ("h", 0)]))
    w.add(d, "<smartsearchbarpresetbrowser%s/>" % attrs([
        ("title", "searchbar"), ("x", 562), ("y", 4), ("w", 208 + BROWSER_DX), ("h", 22), ("text-font", FONT),
        ("text-fontsize", 12), ("text-color", COLOURS["text"]), ("bg-color", COLOURS["track"]),
        ("border-color", COLOURS["tab"]), ("border-thickness", 1), ("rounded-corners-size", 3),
        ("placeholder", "Search")]))
    w.names.add("searchbar")
    w.add(d, "<button%s/>" % attrs([
        ("title", "clear_searchbar_button"), ("x", 774 + BROWSER_DX), ("y", 4), ("w", 22), ("h", 22),
        ("img-off", ICON_FOLDER + "delete.png"), ("img-on", ICON_FOLDER + "delete.png"),
        ("tooltip", "Clear the search")]))
    w.names.add("clear_searchbar_button")
    w.add(d, "<activefilterscomponent%s/>" % attrs([
        ("title", "Active Filters"), ("x", 326), ("y", 30), ("w", 470 + BROWSER_DX), ("h", 24), ("item-h", 20), ("cross", 1),
        ("last-element", 1), ("last-element-name", "Clear all")] + GRID_LOOK))
    w.names.add("Active Filters")
    # The number of presets found (and selected), from the header.
    w.add(d, "<textbox%s/>" % attrs([
        ("title", "Browser Count"), ("x", 802 + BROWSER_DX), ("y", 2), ("w", 190), ("h", 24), ("editable", "false"),
        ("text-font", FONT), ("text-fontsize", 12), ("text-color", COLOURS["text"]), ("bg-color", COLOURS["panel"]),
        ("border-thickness", 0)]))
    w.names.add("Browser Count")
    header = "PRL Header"
    w.add(d, "<presetbrowserresultlistheader%s>" % attrs([
        ("title", header), ("x", 326), ("y", 58), ("w", 470 + BROWSER_DX), ("h", 24),
        ("predefined-style", "Browser Rows")]))
    # Liked first and Featured first take their places over the first column's
    # icon zones; Shuffle sits at the right end.
    for suffix, icon, tooltip in ((" Favorites Button", "like", "Liked presets first"),
                                  (" Featured Button", "featured", "Featured presets first")):
        w.add(d + 1, "<button%s/>" % attrs([
            ("title", header + suffix), ("x", 0), ("y", 3), ("w", 18), ("h", 18), ("toggle", "true"),
            ("img-off", ICON_FOLDER + icon + ".png"), ("img-on", ICON_FOLDER + icon + "_on.png"),
            ("tooltip", tooltip)]))
        w.names.add(header + suffix)
    w.add(d + 1, "<button%s/>" % attrs([
        ("title", header + " Random"), ("x", 410 + BROWSER_DX), ("y", 2), ("w", 56), ("h", 20), ("text", "Shuffle"),
        ("toggle", "true"), ("text-font", FONT), ("text-fontsize", 10), ("text-color", COLOURS["text_dim"]),
        ("text-color-active", COLOURS["text"]), ("bg-color", COLOURS["tab"]), ("bg-active-color", COLOURS["tab_on"]),
        ("rounded-corners-size", 3)]))
    w.names.add(header + " Random")
    # Shuffle puts the rows in a random order while it is on.
    w.actions.append('<connect signal="ToggleStateChanged" src="%s Random" slot="SetRandomPresetMode" dest="Browser"/>'
                     % header)
    w.add(d, "</presetbrowserresultlistheader>")
    w.names.add(header)
    w.add(d, "<presetbrowserresultlist%s/>" % attrs([
        ("title", "PRL Body"), ("x", 326), ("y", 84), ("w", 470 + BROWSER_DX), ("h", PAGE_H - 90),
        ("predefined-style", "Browser Rows")]))
    w.names.add("PRL Body")
    # The playlists take the filters' place while their tab is on, beside the
    # list their presets are dragged from.
    # (The group comes first: the playlists' connections name it.)
    w.tabbed_group("Browser Modes", ["All Sounds Button", "Liked Sounds Button", "Playlists Button"],
                   ["Browser All Mode", "Browser Liked Mode", PLAYLISTS_MODE])
    playlists_mode(w, d, 6, 2, 310, PAGE_H - 6)
    # The preset information beside the list (the header's save button saves
    # the current sound under a new name).
    w.add(d, "<smartcomponent%s>" % attrs([("title", "Browser Info Place"), ("x", 802 + BROWSER_DX), ("y", 30), ("w", 190),
                                           ("h", 366)]))
    w.names.add("Browser Info Place")
    # Behind the information: the picture of the current preset's type, which
    # the preset toolbar sets.
    w.add(d + 1, "<preset-info-background%s/>" % attrs([
        ("title", "preset info viewer image background"), ("x", 0), ("y", 0), ("w", 190), ("h", 366)]))
    w.names.add("preset info viewer image background")
    info_viewer(w, d + 1, 190, 366)
    w.add(d, "</smartcomponent>")
    types_filter_panel(w, d, 6, 82, 988 + BROWSER_DX, PAGE_H - 86)
    # The suggestions open under the search bar, over the list.
    w.add(d, "<search-result-dialog%s>" % attrs([
        ("title", "SearchResultDialog"), ("x", 514), ("y", 28), ("w", 420), ("h", 300),
        ("item-bg-color", COLOURS["track"]), ("item-text-color", COLOURS["text_dim"]),
        ("item-text-color-active", COLOURS["text"]), ("hover-color", COLOURS["tab"]),
        ("bg-color", COLOURS["panel"])]))
    w.add(d + 1, "<flex-vertical%s>" % attrs([("title", "SearchResultDialog Sections"), ("x", 0), ("y", 0),
                                               ("w", 420), ("h", 300)]))
    for section in SUGGESTION_SECTIONS:
        w.add(d + 2, "<smartcomponent%s>" % attrs([("title", section + " Filter Result"), ("w", 420), ("h", 40)]))
        w.add(d + 3, "<flex-horizontal%s/>" % attrs([("title", section + " Filter Zone"), ("x", 0), ("y", 0),
                                                      ("w", 420), ("h", 40)]))
        w.add(d + 2, "</smartcomponent>")
    w.add(d + 1, "</flex-vertical>")
    w.add(d, "</search-result-dialog>")
    w.names.add("SearchResultDialog")
    # The save popup, over the list when it opens.
    # The popup opens in the middle of the page.
    save_h = save_popup_height()
    save_popup(w, d, (WIDTH - SAVE_POPUP_W) // 2, (PAGE_H - save_h) // 2, SAVE_POPUP_W, save_h)
    w.add(depth, "</presetbrowser>")
    # The search runs on the text the bar settled on; the mode buttons switch the list.
    w.actions += [
        '<connect signal="SearchChanged" src="searchbar" slot="UpdateSearchBar" dest="Browser"/>',
        '<connect signal="NumSelectedText" src="PRL Header" slot="SetTextBoxText" dest="Browser Count"/>',
        '<connect signal="ToggleOn" src="All Sounds Button" slot="SetExploreMode" dest="Browser"/>',
        '<connect signal="ToggleOn" src="Liked Sounds Button" slot="SetLikedMode" dest="Browser"/>',
        '<connect signal="ToggleStateChanged" src="User Filter Button" slot="ToggleUserMode" dest="Browser"/>',
        # The strip's last chip, "Clear all", removes every filter.
        '<connect signal="LastAdditionalElementClicked" src="Active Filters" slot="ClearAllFilters" dest="Browser"/>',
        # The information panel follows the rows chosen in the list.
        '<connect signal="ResultListSelectionChanged" src="Browser" slot="UpdateInfo" dest="Browser Info Viewer"/>']


# One type of the types panel: its name at the top, its subtypes' grid below,
# their names at the size of the list's.
TYPE_ITEM_H, TYPE_PADDING = 82, 6
SUBTYPES_FONT_SIZE = 13
# Room for every instrument type of the taxonomy.
TYPES_SHOWN = 16


PLAYLISTS_MODE = "Browser Playlists Mode"
PLAYLIST_EDITOR = "Playlist Editor"
STAGE_VIEW = "Stage View"
# The playlists' column and the rows of the menu and of the editor.
PLAYLIST_ROW_H, PLAYLIST_EDITOR_ROW_H = 24, 26
# The playlists the menu shows without scrolling.
PLAYLISTS_SHOWN = 5
# What the playlists' information line and the stage view's now-playing line
# say while no playlist is open.
PLAYLISTS_HINT = "Open or make a playlist, then drag presets into it"
STAGE_HINT = "No playlist open: choose one with Playlists"


def playlists_mode(w, depth, x, y, width, height):
    """The playlists in the filters' column, beside the result list (the
    presets are dragged from the list into them): the new-playlist button (a
    click names a playlist, presets dropped on it make one) above the
    playlists' menu, then the open playlist's name and information, the
    buttons that add a song, open the playlist's menu and open the stage
    view, and the playlist's editor (its songs and their presets)."""
    w.names.add(PLAYLISTS_MODE)
    backed_group(w, depth, PLAYLISTS_MODE, x, y, width, height, opaque=True)
    d = depth + 1
    inner = width - 12
    new = "New Playlist Button"
    w.names.add(new)
    w.add(d, "<newplaylistbutton%s/>" % attrs([
        ("title", new), ("x", 6), ("y", 6), ("w", inner), ("h", 24), ("text", "+ New Playlist"),
        ("text-color-hover", COLOURS["text"]), ("tooltip", "Drop presets here to make a playlist of them")]
        + [kv for kv in BUTTON_LOOK if kv[0] != "text-color-active"]))
    menu, scroll = "Playlists Menu", "Playlists Menu Zoomable"
    w.names.update([menu, scroll])
    menu_h = PLAYLISTS_SHOWN * (PLAYLIST_ROW_H + 2)
    w.add(d, "<zoomablecomponent%s>" % attrs([
        ("title", scroll), ("x", 6), ("y", 36), ("w", inner), ("h", menu_h),
        ("attached_comp", menu), ("zooming", "false"), ("show-scrollbar", "vertical"), ("scrollbar-width", 6),
        ("scrollbar-color", COLOURS["tab"]), ("button-combos", "false")]))
    w.add(d + 1, "<playlistsmenu%s/>" % attrs([
        ("title", menu), ("x", 0), ("y", 0), ("w", inner - 8), ("h", PLAYLIST_ROW_H),
        ("item-h", PLAYLIST_ROW_H), ("item-spacing", 2), ("item-active-color", COLOURS["tab_on"]),
        ("item-hover-color", COLOURS["tab"]), ("text-color", COLOURS["text_dim"]),
        ("text-color-hover", COLOURS["text"]), ("text-color-active", COLOURS["text"]),
        ("item-rounded-corners-size", 3), ("text-font", FONT), ("text-fontsize", 12), ("text-x", 8),
        ("text-justify", "l")]))
    w.add(d, "</zoomablecomponent>")
    top = 36 + menu_h + 6
    w.label(d, PLAYLIST_EDITOR + " Current Playlist Name", 6, top, inner, 22, "", 14, "text")
    # The information line tells what to do while no playlist is open.
    info = PLAYLIST_EDITOR + " Current Playlist Info"
    w.names.add(info)
    fits(PLAYLISTS_HINT, 10, inner - 8, info)
    w.add(d, "<textbox%s/>" % attrs([
        ("title", info), ("x", 6), ("y", top + 24), ("w", inner), ("h", 16), ("editable", "false"),
        ("text-font", FONT), ("text-fontsize", 10), ("text-color", COLOURS["text_dim"]),
        ("bg-color", COLOURS["panel_dark"]), ("border-thickness", 0), ("empty-text", PLAYLISTS_HINT)]
        + opaque_box("panel_dark")))
    buttons = [("Playlist Add Song Button", "+ Song", "Adds a song to the playlist"),
               ("Playlist Menu Button", "Playlist", "Renames, saves as, exports or deletes the playlist"),
               ("Playlist Stage Button", "Stage", "Plays the playlist from the stage view")]
    button_w = (inner - 4 * (len(buttons) - 1)) // len(buttons)
    for i, (title, text, tooltip) in enumerate(buttons):
        w.names.add(title)
        # Each click flips a button: both of its signals are one click.
        w.add(d, "<button%s/>" % attrs([("title", title), ("x", 6 + (button_w + 4) * i), ("y", top + 44),
                                        ("w", button_w), ("h", 22), ("text", text), ("tooltip", tooltip),
                                        ("toggle", "true")] + BUTTON_LOOK))
    scroll = PLAYLIST_EDITOR + " Zoomable"
    w.names.update([scroll, PLAYLIST_EDITOR])
    editor_y = top + 72
    w.add(d, "<zoomablecomponent%s>" % attrs([
        ("title", scroll), ("x", 6), ("y", editor_y), ("w", inner), ("h", height - editor_y - 6),
        ("attached_comp", PLAYLIST_EDITOR), ("zooming", "false"), ("show-scrollbar", "vertical"),
        ("scrollbar-width", 6), ("scrollbar-color", COLOURS["tab"]), ("button-combos", "false")]))
    w.add(d + 1, "<playlistcomponent%s/>" % attrs([
        ("title", PLAYLIST_EDITOR), ("x", 0), ("y", 0), ("w", inner - 8), ("h", 10),
        ("item-h", PLAYLIST_EDITOR_ROW_H), ("item-active-color", COLOURS["tab_on"]),
        ("item-hover-color", COLOURS["tab"]), ("text-color", COLOURS["text"]), ("text-color-hover", COLOURS["text"]),
        ("text-color-active", COLOURS["text"]), ("text-color-grey", COLOURS["text_dim"]),
        ("dragging-line-color", COLOURS["modulation"]), ("text-font", FONT), ("text-fontsize", 11),
        ("text-x", 10), ("text-justify", "l")]))
    w.add(d, "</zoomablecomponent>")
    w.add(depth, "</smartcomponent>")
    w.actions += [
        # The menu opens the playlists' tab when it opens a playlist and goes back
        # to all sounds when the open playlist is deleted.
        '<connect signal="OpenPlaylistsView" src="%s" slot="ShowPage2" dest="Browser Modes Group"/>' % menu,
        '<connect signal="OpenAllSoundsView" src="%s" slot="ShowPage0" dest="Browser Modes Group"/>' % menu,
        # The settings menu's and the list's "+ New Playlist" name a playlist of the chosen presets.
        '<connect signal="CreateNewPlaylist" src="%s" slot="NewPlaylistFromToolbar" dest="%s"/>' % (TOOLBAR, new),
        '<connect signal="CreateNewPlaylist" src="PRL Body" slot="NewPlaylistFromToolbar" dest="%s"/>' % new,
        '<connect signal="RenamePlaylist" src="%s" slot="RenameCurrentPlaylist" dest="%s"/>' % (PLAYLIST_EDITOR, menu),
        '<connect signal="DeletePlaylist" src="%s" slot="DeleteCurrentPlaylist" dest="%s"/>' % (PLAYLIST_EDITOR, menu),
        '<connect signal="ExportPlaylist" src="%s" slot="ExportCurrentPlaylist" dest="%s"/>' % (PLAYLIST_EDITOR, menu)]
    w.actions += ['<connect signal="%s" src="%s" slot="%s" dest="%s"/>' % (signal, button, slot, PLAYLIST_EDITOR)
                  for button, slot in (("Playlist Add Song Button", "CreateNewSong"),
                                       ("Playlist Menu Button", "PlaylistMenuClicked"))
                  for signal in ("ToggleOn", "ToggleOff")]


def stage_overlay(w, depth):
    """The stage view over the pages (the header and the keyboard strip stay):
    the open playlist's songs in large rows on the left, the displayed song's
    presets on the right, the song and preset playing above them, the button
    that chooses another playlist and the one that closes the view. The arrows
    step through the presets."""
    w.names.add(STAGE_VIEW)
    backed_group(w, depth, STAGE_VIEW, 0, PAGE_Y, WIDTH, PAGE_H, opaque=True)
    d = depth + 1
    now = "Stage Now Playing"
    w.names.add(now)
    fits(STAGE_HINT, 26, WIDTH - 360 - 8, now)
    w.add(d, "<textbox%s/>" % attrs([
        ("title", now), ("x", GRID * 2), ("y", GRID), ("w", WIDTH - 360), ("h", 40), ("editable", "false"),
        ("text-font", FONT), ("text-fontsize", 26), ("text-color", COLOURS["text"]), ("bg-color", COLOURS["panel_dark"]),
        ("border-thickness", 0), ("empty-text", STAGE_HINT)] + opaque_box("panel_dark")))
    for i, (title, text) in enumerate((("Stage Choose Playlist Menu Button", "Playlists"),
                                       ("Stage Close Button", "Close"))):
        w.names.add(title)
        w.add(d, "<button%s/>" % attrs([
            ("title", title), ("x", WIDTH - 320 + i * 156), ("y", GRID + 4), ("w", 148), ("h", 32), ("text", text),
            ("toggle", "true")]
            + [kv if kv[0] != "text-fontsize" else ("text-fontsize", 14) for kv in BUTTON_LOOK]))
    rows_y, rows_h = 64, PAGE_H - 64 - GRID * 2
    songs_w = 440
    lists = [("Playlist Live Viewport", "liveplaylistpanel", "Live Playlist Panel", GRID * 2, songs_w, 64,
              COLOURS["tab_on"]),
             ("Playlist Content Viewport", "liveplaylistcomponent", "Live Playlist Component",
              GRID * 4 + songs_w, WIDTH - songs_w - GRID * 6, 72, COLOURS["modulation"])]
    for scroll, tag, title, x, width, item_h, active in lists:
        w.names.update([scroll, title])
        w.add(d, "<zoomablecomponent%s>" % attrs([
            ("title", scroll), ("x", x), ("y", rows_y), ("w", width), ("h", rows_h), ("attached_comp", title),
            ("zooming", "false"), ("show-scrollbar", "vertical"), ("scrollbar-width", 8),
            ("scrollbar-color", COLOURS["tab"]), ("button-combos", "false")]))
        w.add(d + 1, "<%s%s/>" % (tag, attrs([
            ("title", title), ("x", 0), ("y", 0), ("w", width - 12), ("h", item_h), ("item-height", item_h),
            ("item-text-x-pos", 16), ("item-text-color-active", COLOURS["panel_dark"]),
            ("item-text-color-inactive", COLOURS["text"]), ("item-bg-color-active", active),
            ("item-hover-color", COLOURS["tab"]), ("text-font", FONT), ("text-fontsize", 20)])))
        w.add(d, "</zoomablecomponent>")
    w.add(depth, "</smartcomponent>")
    group = overlay_group(w, STAGE_VIEW)
    w.actions += [
        # The editor's button opens the view (the view's own closes it).
        '<connect signal="ToggleStateChanged" src="Playlist Stage Button" slot="SetActivePage" dest="%s"/>' % group,
        '<connect signal="ToggleOn" src="Stage Close Button" slot="SwitchOff" dest="Playlist Stage Button"/>',
        '<connect signal="ToggleOff" src="Stage Close Button" slot="SwitchOff" dest="Playlist Stage Button"/>',
        '<connect signal="song-preset-name-changed" src="Live Playlist Panel" slot="SetTextBoxText" dest="%s"/>' % now]


def text_input_popup():
    """The popup that asks for a name (a playlist's, a song's): its title, the
    text entry and the two buttons, over the whole editor."""
    popup_w, popup_h = 360, 170
    x, y = (WIDTH - popup_w) // 2, (HEIGHT - popup_h) // 2
    look = [("text-font", FONT), ("text-fontsize", 12), ("text-color", COLOURS["text"])]
    return [
        '    <text-input-popup%s>' % attrs([("title", "TextInputPopup"), ("x", x), ("y", y), ("w", popup_w),
                                             ("h", popup_h), ("visible", "false"), ("bg-color", COLOURS["panel"]),
                                             ("rounded-corners-size", 6)]),
        '      <button%s/>' % attrs([("title", "TextInputPopup Title"), ("x", 16), ("y", 10), ("w", popup_w - 64),
                                     ("h", 28), ("text-justify", "l")] + look),
        # The title's glyph (the rename pencil) is the icon font's.
        '      <button%s/>' % attrs([("title", "TextInputPopup Title Icon"), ("x", popup_w - 44), ("y", 10),
                                     ("w", 28), ("h", 28), ("text-font", ICON_FONT), ("text-fontsize", 16),
                                     ("text-color", COLOURS["text"])]),
        '      <button%s/>' % attrs([("title", "TextInputPopup Message"), ("x", 16), ("y", 40), ("w", popup_w - 32),
                                     ("h", 20), ("text-justify", "l")] + look),
        '      <textbox%s/>' % attrs([("title", "TextInputPopup Text Entry"), ("x", 16), ("y", 66),
                                      ("w", popup_w - 32), ("h", 30), ("bg-color", COLOURS["track"]),
                                      ("border-color", COLOURS["tab"]), ("border-thickness", 1),
                                      ("rounded-corners-size", 3)] + look),
        '      <button%s/>' % attrs([("title", "TextInputPopup Buttons 1"), ("x", popup_w - 232), ("y", 120),
                                     ("w", 100), ("h", 32), ("bg-color", COLOURS["tab_on"]),
                                     ("rounded-corners-size", 3)] + look),
        '      <button%s/>' % attrs([("title", "TextInputPopup Buttons 2"), ("x", popup_w - 116), ("y", 120),
                                     ("w", 100), ("h", 32), ("bg-color", COLOURS["tab"]),
                                     ("rounded-corners-size", 3)] + look),
        '    </text-input-popup>']


# The colour tags' list beside the styles: its width and its rows' height.
TAGS_LIST_W, TAGS_ROW_H = 92, 20


def tags_list(w, depth, x, y):
    """The colour tags, one row per tag shown (its dot and name), under their
    heading: a click on a row lists that tag's presets; the liked button stands
    for the liked ones. The list takes the height of its rows. The edit button
    beside the heading lists every tag with its switch (a click shows or hides
    the tag) until it is clicked again."""
    w.label(depth, "Browser Tags Title", x, y - 18, TAGS_LIST_W - 44, 16, "Tags", 11, "text")
    edit = "Tags Edit Button"
    w.names.add(edit)
    w.add(depth, "<button%s/>" % attrs([("title", edit), ("x", x + TAGS_LIST_W - 40), ("y", y - 19), ("w", 40),
                                        ("h", 16), ("text", "Edit"), ("toggle", "true")] + BUTTON_LOOK))
    # The list names the button's caption ("Done" while editing, "Edit" after).
    w.actions += ['<connect signal="%s" src="%s" slot="ToggleEditMode" dest="Tags List"/>' % (signal, edit)
                  for signal in ("ToggleOn", "ToggleOff")]
    w.actions += ['<connect signal="SetEditButtonText" src="Tags List" slot="%s" dest="%s"/>' % (slot, edit)
                  for slot in ("SetTextActive", "SetTextInactive")]
    w.names.add("Tags List")
    w.add(depth, "<tagslistcomponent%s/>" % attrs([
        ("title", "Tags List"), ("x", x), ("y", y), ("w", TAGS_LIST_W), ("h", 7 * (TAGS_ROW_H + 2)),
        ("item-h", TAGS_ROW_H), ("item-spacing", 2), ("tag-icon-x", 6), ("switch-color", COLOURS["tab_on"]),
        ("item-active-color", COLOURS["tab_on"]), ("item-hover-color", COLOURS["tab"]),
        ("text-color", COLOURS["text_dim"]), ("text-color-hover", COLOURS["text"]),
        ("text-color-active", COLOURS["text"]),
        ("item-rounded-corners-size", 3)]))


def types_filter_panel(w, depth, x, y, width, height):
    """The types with their subtypes, over the list while the types button is
    on: each type a wide item whose subtypes' grid (the width the grid gives
    it) lies in its lower half, in a scrolling column. A click on a type or a
    subtype leaves the panel open; the button, Escape or another panel's
    opening closes it."""
    panel = "Grid Filter Panel"
    w.names.add(panel)
    backed_group(w, depth, panel, x, y, width, height, colour="panel", opaque=True)
    d = depth + 1
    scroll = "Grid Types Filter Scroll"
    w.names.update([scroll, "Grid Types Filter"])
    w.add(d, "<zoomablecomponent%s>" % attrs([
        ("title", scroll), ("x", 8), ("y", 8), ("w", width - 16), ("h", height - 16),
        ("attached_comp", "Grid Types Filter"), ("zooming", "false"), ("show-scrollbar", "vertical"),
        ("scrollbar-width", 8), ("scrollbar-color", COLOURS["tab"]), ("button-combos", "false")]))
    # The titles are the places the subtypes' grids hang from; the items draw
    # the names.
    w.add(d + 1, "<smartfilledtypes%s/>" % attrs([
        ("title", "Grid Types Filter"), ("x", 0), ("y", 0), ("w", width - 32),
        ("h", TYPES_SHOWN * (TYPE_ITEM_H + TYPE_PADDING)), ("elem-by-row", 1), ("item-h", TYPE_ITEM_H),
        ("display-title-out-of-element", 1), ("title-bounds", "10,4,300,18"), ("close-on-click", 0),
        ("subtypes-font-size", SUBTYPES_FONT_SIZE),
        ("text-justify", "tl")] + [kv for kv in GRID_LOOK if kv[0] != "padding"] + [("padding", TYPE_PADDING)]))
    w.add(d, "</zoomablecomponent>")
    w.add(depth, "</smartcomponent>")
    group = "Types Filter Panel Group"
    w.names.add(group)
    w.actions += [
        '<tabbed_group title="%s">' % group,
        '  <controller component="%s"/>' % panel,
        '  <default idx="0"/>',
        '</tabbed_group>',
        # The button shows and hides the panel, and tells the browser the
        # types list is the one to follow the matching presets.
        '<connect signal="ToggleStateChanged" src="Types Filter Button" slot="SetActivePage" dest="%s"/>' % group,
        '<connect signal="ToggleStateChanged" src="Types Filter Button" slot="SetTypesFilterVisible" dest="Browser"/>',
        # The browser closes its filter panels (Escape, a mode or a bank chosen).
        '<connect signal="CloseFilterPanels" src="Browser" slot="SwitchOff" dest="Types Filter Button"/>']


def midi_controller_row(w, depth, x, y, width):
    """The MIDI controller the browser follows: its name, the link button (shown
    while the browser offers the link) and the focus state."""
    w.label(depth, "Browser MIDI Title", x, y, 200, 16, "MIDI controller", 11, "text")
    row = y + 18
    w.names.update(["MIDI Controller Name", "MIDI Link Button", "MIDI Focus Button"])
    w.add(depth, "<textbox%s/>" % attrs([
        ("title", "MIDI Controller Name"), ("x", x), ("y", row), ("w", width - 124), ("h", 22), ("editable", "false"),
        ("text", "No controller"), ("text-font", FONT), ("text-fontsize", 10), ("text-color", COLOURS["text"]),
        ("bg-color", COLOURS["track"]), ("border-thickness", 0), ("rounded-corners-size", 3)]))
    w.add(depth, "<button%s/>" % attrs([("title", "MIDI Link Button"), ("x", x + width - 118), ("y", row), ("w", 56),
                                        ("h", 22), ("text", "Link")] + BUTTON_LOOK))
    # The focus state is a hardware controller's: without one it has nothing to
    # show, and a click on it would change nothing.
    w.add(depth, "<button%s/>" % attrs([("title", "MIDI Focus Button"), ("x", x + width - 58), ("y", row), ("w", 58),
                                        ("h", 22), ("text", "Focus"), ("visible", "false")] + BUTTON_LOOK))
    group = "MIDI Link Button Group"
    w.names.add(group)
    w.actions += [
        '<tabbed_group title="%s">' % group,
        '  <controller component="MIDI Link Button"/>',
        '  <default idx="0"/>',
        '</tabbed_group>',
        '<connect signal="ChangeMidiController" src="Browser" slot="SetTextBoxText" dest="MIDI Controller Name"/>',
        '<connect signal="ShowLinkMidiControllerBtn" src="Browser" slot="SetActivePage" dest="%s"/>' % group,
        '<connect signal="ChangeMidiFocusBtnState" src="Browser" slot="ChangeToggleState" dest="MIDI Focus Button"/>']


# The MIDI page: the configuration toolbar, learn, and the assignment list with
# its row editors (channel, controller, range) under its column header.
MIDI_LIST_W = WIDTH - 4 * GRID
# The assignment rows the page shows before the list scrolls (the rows' style's
# height), and what the page says under them of making and changing rows.
MIDI_ROWS_SHOWN, MIDI_ROW_H = 16, 20
MIDI_HINTS = [
    "Learn: press Learn, click a control on any page, then move a knob, fader or key of your controller.",
    "Assign from list: choose the control from the menu, then move your controller.",
    "Ch and CC: choose a row's channel, or type another controller number in its CC cell.",
    "Min and Max: drag up or down to set the range the controller sweeps.",
    "Right-click a row for Absolute or Relative (endless encoders), Delete or Change Parameter; "
    "a row's \u00d7 or the Delete key removes rows.",
]
MIDI_SAVE_W, MIDI_SAVE_H = 360, 150


def midi_page(w, depth):
    d = depth
    x, width = 2 * GRID, MIDI_LIST_W
    w.panel(d, "MIDI Assignments", GRID, GRID, width + 2 * GRID, PAGE_H - 2 * GRID, "panel_dark")
    w.label(d, "MIDI Config Title", x, 2 * GRID, 200, 16, "MIDI configuration", TITLE_SIZE, "text")
    midi_config_toolbar(w, d, x, 2 * GRID + 20, 420)
    # The second learn button, and the parameter menu that starts learn without a click on a control.
    w.add(d, "<buttoncontrolled%s/>" % attrs([
        ("title", w.unique("MIDI Page Learn")), ("x", x + 440), ("y", 2 * GRID + 20), ("w", 80), ("h", 24),
        ("param", "MIDI Assign"), ("text", "Learn"), ("text-active", "Learn"), ("text-font", FONT),
        ("text-fontsize", 11), ("text-color", COLOURS["text_dim"]), ("text-color-active", COLOURS["text"]),
        ("bg-color", COLOURS["track"]), ("bg-active-color", COLOURS["tab_on"]), ("rounded-corners-size", 3),
        ("tooltip", "MIDI learn: click a control, then move a controller")]))
    w.names.add("Midi Assign From List")
    w.add(d, "<button%s/>" % attrs([
        ("title", "Midi Assign From List"), ("x", x + 528), ("y", 2 * GRID + 20), ("w", 132), ("h", 24),
        ("text", "Assign from list"), ("tooltip", "Choose the parameter to learn from a menu")] + BUTTON_LOOK))
    midi_controller_choice(w, d, x + 700, 2 * GRID)
    top = 2 * GRID + 56
    header = w.unique("MIDI Assignments Header")
    w.add(d, "<midiassignmentresultlistheader%s/>" % attrs([
        ("title", header), ("x", x), ("y", top), ("w", width), ("h", 24), ("predefined-style", "Browser Rows")]))
    list_h = MIDI_ROWS_SHOWN * MIDI_ROW_H
    w.add(d, "<midiassignmentresultlist%s/>" % attrs([
        ("title", w.unique("MIDI Assignments List")), ("x", x), ("y", top + 24), ("w", width),
        ("h", list_h), ("predefined-style", "Browser Rows"), ("slider-margin", 2),
        ("slider-text-color", COLOURS["text"])]))
    # Under the rows, how rows are made and changed.
    hints_y = top + 24 + list_h + GRID
    w.label(d, "MIDI Hints Title", x, hints_y, 300, 16, "Assigning controllers", TITLE_SIZE, "text")
    for n, hint in enumerate(MIDI_HINTS):
        fits(hint, LABEL_SIZE, width, "the MIDI page's hints")
        w.label(d, "MIDI Hint %d" % (n + 1), x, hints_y + 20 + n * 18, width, 16, hint, LABEL_SIZE, "text_dim")
    midi_save_popup(w, d, x + (width - MIDI_SAVE_W) // 2, 2 * GRID + 52)


# The hardware controller's list: the configuration toolbar finds it by this
# name, lists the models the configurations know first and warns of unsaved
# changes before another controller's configuration replaces them.
MIDI_CONTROLLER_CHOOSER = "Midi_Settings_Select_MidiController"


def midi_controller_choice(w, depth, x, y):
    """The hardware MIDI controller the plug-in follows (its configuration
    becomes current) and the lock that keeps it from other instances."""
    choice, lock = controller_choice_params()
    w.label(depth, "MIDI Controller Title", x, y, 200, 16, "MIDI controller", TITLE_SIZE, "text")
    w.names.add(MIDI_CONTROLLER_CHOOSER)
    w.add(depth, "<combobox%s/>" % attrs([
        ("title", MIDI_CONTROLLER_CHOOSER), ("x", x), ("y", y + 20), ("w", 260), ("h", 24), ("param", choice["name"]),
        ("header-name", choice["display"]), ("text-font", FONT), ("text-fontsize", 11),
        ("text-color", COLOURS["text"]), ("bg-color", COLOURS["track"]),
        ("tooltip", "The hardware controller: its MIDI configuration becomes current")]))
    w.add(depth, "<buttoncontrolled%s/>" % attrs([
        ("title", w.unique("MIDI Controller Lock")), ("x", x + 268), ("y", y + 20), ("w", 80), ("h", 24),
        ("param", lock["name"]), ("text", "Lock"), ("text-active", "Locked"), ("text-font", FONT),
        ("text-fontsize", 11), ("text-color", COLOURS["text_dim"]), ("text-color-active", COLOURS["text"]),
        ("bg-color", COLOURS["track"]), ("bg-active-color", COLOURS["tab_on"]), ("rounded-corners-size", 3),
        ("tooltip", "Keep the controller for this instance")]))
    w.bound.update([choice["name"], lock["name"]])


def midi_config_toolbar(w, depth, x, y, width):
    """The current configuration's name (with "*" while it is not saved) and the
    menu of the configurations and their files."""
    w.names.update(["MIDI Config Toolbar", "Toolbar_MidiConfig_MidiMenu", "Toolbar_MidiConfig_ConfigName"])
    w.add(depth, "<toolbar_midiconfig%s>" % attrs([
        ("title", "MIDI Config Toolbar"), ("x", x), ("y", y), ("w", width), ("h", 24), ("extension", "prefmidi")]))
    w.add(depth + 1, "<textbox%s/>" % attrs([
        ("title", "MIDI Config Toolbar Frame"), ("x", 0), ("y", 0), ("w", width), ("h", 24), ("editable", "false"),
        ("bg-color", COLOURS["track"]), ("border-thickness", 0), ("rounded-corners-size", 3)]))
    w.names.add("MIDI Config Toolbar Frame")
    w.add(depth + 1, "<button%s/>" % attrs([
        ("title", "Toolbar_MidiConfig_ConfigName"), ("x", 8), ("y", 0), ("w", width - 84), ("h", 24), ("text", ""),
        ("text-font", FONT), ("text-fontsize", 12), ("text-color", COLOURS["text"]), ("text-justify", "l")]))
    w.add(depth + 1, "<button%s/>" % attrs([
        ("title", "Toolbar_MidiConfig_MidiMenu"), ("x", width - 72), ("y", 2), ("w", 70), ("h", 20),
        ("text", "Configs"), ("tooltip", "Save, choose, import and export MIDI configurations")] + BUTTON_LOOK))
    w.add(depth, "</toolbar_midiconfig>")


def midi_save_popup(w, depth, x, y):
    """The name a configuration is saved under; hidden until the toolbar asks."""
    names = ["MidiSavePopup", "MidiConfig_Save Title", "Save MidiConfig Name Label", "Save MidiConfig Name Editor",
             "MidiConfig Save Buttons Ok", "MidiConfig Save Buttons Cancel", "MidiConfig Save Buttons Discard"]
    w.names.update(names)
    w.add(depth, "<smartcomponent%s>" % attrs([
        ("title", "MidiSavePopup"), ("x", x), ("y", y), ("w", MIDI_SAVE_W), ("h", MIDI_SAVE_H), ("visible", "false")]))
    w.add(depth + 1, "<textbox%s/>" % attrs([
        ("title", "MidiSavePopup Frame"), ("x", 0), ("y", 0), ("w", MIDI_SAVE_W), ("h", MIDI_SAVE_H),
        ("editable", "false"), ("bg-color", COLOURS["panel"]), ("border-color", COLOURS["tab_on"]),
        ("border-thickness", 1), ("rounded-corners-size", 4)] + opaque_box("panel")))
    w.names.add("MidiSavePopup Frame")
    text = [("text-font", FONT), ("text-color", COLOURS["text"]), ("text-justify", "l")]
    w.add(depth + 1, "<button%s/>" % attrs([
        ("title", "MidiConfig_Save Title"), ("x", 12), ("y", 10), ("w", MIDI_SAVE_W - 24), ("h", 18),
        ("text", "Save the MIDI configuration"), ("text-fontsize", 12)] + text))
    w.add(depth + 1, "<button%s/>" % attrs([
        ("title", "Save MidiConfig Name Label"), ("x", 12), ("y", 32), ("w", MIDI_SAVE_W - 24), ("h", 16),
        ("text", "Name"), ("text-fontsize", 10)] + text))
    w.add(depth + 1, "<textbox%s/>" % attrs([
        ("title", "Save MidiConfig Name Editor"), ("x", 12), ("y", 52), ("w", MIDI_SAVE_W - 24), ("h", 24),
        ("editable", "true"), ("text-font", FONT), ("text-fontsize", 12), ("text-color", COLOURS["text"]),
        ("bg-color", COLOURS["track"]), ("border-thickness", 0), ("rounded-corners-size", 3)]))
    for i, (suffix, label) in enumerate((("Discard", "Discard"), ("Cancel", "Cancel"), ("Ok", "Save"))):
        w.add(depth + 1, "<button%s/>" % attrs([
            ("title", "MidiConfig Save Buttons " + suffix), ("x", MIDI_SAVE_W - 12 - (3 - i) * 84 + 4),
            ("y", MIDI_SAVE_H - 36), ("w", 80), ("h", 24), ("text", label)] +
            ([("visible", "false")] if suffix == "Discard" else []) + BUTTON_LOOK))
    w.add(depth, "</smartcomponent>")


# The preset toolbar: the tour's welcome prompt finds it by this name.
TOOLBAR = "ToolbarPreset"
# The browser's text boxes and comboboxes share one look.
FIELD_LOOK = [("text-font", FONT), ("text-fontsize", 11), ("text-color", COLOURS["text"]),
              ("bg-color", COLOURS["track"]), ("border-color", COLOURS["tab"]), ("border-thickness", 1),
              ("rounded-corners-size", 3)]
# The height of one line of a browser field.
FIELD_LINE_H = 24
# A field label's height: a line of the fields' text (the label of a taller field stands at its top).
FIELD_LABEL_H = 22


# The room of the labels before the preset's fields: the information
# panel's, the save popup's.
INFO_LABEL_W, SAVE_LABEL_W = 58, 60


def labelled_fields(w, depth, fields, x, y, width, label_w, gap):
    """The browser's fields (title, label, item type, height) one under the
    other, each with its label before it (a field taller than a line has its
    label at its top); the height reached."""
    for title, label, item_type, h in fields:
        fits(label, LABEL_SIZE, label_w - 4, title)
        w.label(depth, title + " Label", x, y, label_w - 4, min(h, FIELD_LABEL_H), label, LABEL_SIZE, "text_dim")
        browser_field(w, depth, title, x + label_w, y, width - label_w, h, item_type)
        y += h + gap
    return y


def browser_field(w, depth, title, x, y, width, h, item_type=None):
    """A text box of the browser's look, or a combobox of banks or types (its
    text box and its menu button). A box taller than a line (a comment) wraps
    its text over its lines instead of cutting it at its right edge."""
    w.names.add(title)
    if item_type is None:
        wrap = [("multiline", "true")] if h > 2 * FIELD_LINE_H else []
        w.add(depth, "<textbox%s/>" % attrs([("title", title), ("x", x), ("y", y), ("w", width), ("h", h),
                                             ("editable", "true")] + wrap + FIELD_LOOK))
        return
    w.add(depth, "<browsercombobox%s>" % attrs([("title", title), ("x", x), ("y", y), ("w", width), ("h", h),
                                                ("item-type", item_type)]))
    w.add(depth + 1, "<textbox%s/>" % attrs([("title", w.unique(title + " text")), ("x", 0), ("y", 0),
                                             ("w", width - h), ("h", h), ("editable", "true")] + FIELD_LOOK))
    w.add(depth + 1, "<button%s/>" % attrs([
        ("title", w.unique(title + " button")), ("x", width - h), ("y", 0), ("w", h), ("h", h), ("text", "v"),
        ("text-font", FONT), ("text-fontsize", 10), ("text-color", COLOURS["text_dim"]),
        ("bg-color", COLOURS["tab"]), ("rounded-corners-size", 3)]))
    w.add(depth, "</browsercombobox>")


# An information panel's set: its title's height, the rows its area shows and
# the width of the area's scrollbar.
INFO_SET_TITLE_H, INFO_SET_ROWS, INFO_SET_SCROLLBAR_W = 12, 2, 6


def characteristics_grid(w, depth, title, y, width, h, per_row=3, visible=True):
    """A grid of characteristic names (the info viewer's and the save popup's)."""
    w.names.add(title)
    w.add(depth, "<simplefilledcomponent%s/>" % attrs([("title", title), ("x", 0), ("y", y), ("w", width),
                                                      ("h", h), ("elem-by-row", per_row), ("item-h", 16)]
                                                     + GRID_LOOK + ([] if visible else [("visible", "false")])))


# The presets in columns, opened under the preset's name on every page: the
# groups (all presets, the browser's narrowed results, the sound types) and
# the presets of the chosen group. A click beside it or Escape closes it; a
# click or Return on a preset loads it and closes it.
PRESET_COLUMNS = "PresetToolbarPopup Container"
PRESET_GROUP_W, PRESET_NAME_W, PRESET_ROW_H, PRESET_ROWS = 176, 232, 22, 14


def preset_columns(w, depth):
    columns_w = PRESET_GROUP_W + PRESET_NAME_W + GRID
    width, height = columns_w + 2 * GRID, PRESET_ROWS * PRESET_ROW_H + 2 * GRID
    w.names.update([PRESET_COLUMNS, "Preset Columns", "Preset Column Browser", "Preset Columns View",
                    "Preset Columns Row", "Preset Groups", "Preset Names", "Preset Column Template",
                    "Preset Group Item", "Preset Column Item"])
    w.add(depth, "<toplevel%s>" % attrs([
        ("title", PRESET_COLUMNS), ("x", TOOLBAR_X + 24), ("y", TOOLBAR_Y + 24), ("w", width), ("h", height),
        ("close-on-click", "true"), ("close-on-escape", "true"), ("center-on-opening", "false"),
        ("darkening-parent", "false")]))
    d = depth + 1
    w.panel(d, "Preset Columns Back", 0, 0, width, height, "panel_dark", opaque=True)
    w.add(d, "<MCBDispatcher%s>" % attrs([("title", "Preset Columns"), ("x", GRID), ("y", GRID), ("w", columns_w),
                                          ("h", height - 2 * GRID), ("default-browser", "Preset Column Browser")]))
    w.add(d + 1, "<MCBToolbarPresetBrowser%s>" % attrs([
        ("title", "Preset Column Browser"), ("x", 0), ("y", 0), ("w", columns_w), ("h", height - 2 * GRID),
        ("zoomable-component", "Preset Columns View"), ("list-container", "Preset Columns Row"),
        ("list-template", "Preset Column Template"), ("item-template", "Preset Column Item"),
        ("animation-duration-ms", 200), ("easing", "OutCubic")]))
    rows_h = height - 2 * GRID
    w.add(d + 2, "<zoomablecomponent%s>" % attrs([
        ("title", "Preset Columns View"), ("x", 0), ("y", 0), ("w", columns_w), ("h", rows_h),
        ("attached_comp", "Preset Columns Row"), ("zooming", "false"), ("button-combos", "false")]))
    w.add(d + 3, "<smartcomponent%s>" % attrs([("title", "Preset Columns Row"), ("x", 0), ("y", 0), ("w", columns_w),
                                               ("h", rows_h)]))
    w.add(d + 4, "<MCBBrowserlistcontainer%s/>" % attrs([("title", "Preset Groups"), ("x", 0), ("y", 0),
                                                         ("w", PRESET_GROUP_W), ("h", rows_h)]))
    w.add(d + 4, "<MCBBrowserlistcontainer%s/>" % attrs([("title", "Preset Names"), ("x", PRESET_GROUP_W + GRID),
                                                         ("y", 0), ("w", PRESET_NAME_W), ("h", rows_h)]))
    w.add(d + 3, "</smartcomponent>")
    w.add(d + 2, "</zoomablecomponent>")
    w.add(d + 2, "<MCBBrowserlistcontainer%s/>" % attrs([("title", "Preset Column Template"), ("x", 0), ("y", 0),
                                                         ("w", PRESET_NAME_W), ("h", rows_h)]))
    item_look = [("h", PRESET_ROW_H), ("text-font", FONT), ("text-fontsize", 11), ("text-justify", "l"),
                 ("text-color", COLOURS["text"]), ("text-color-active", COLOURS["text"]),
                 ("text-color-pre-selected", COLOURS["text"]), ("bg-color", COLOURS["track"]),
                 ("bg-active-color", COLOURS["tab_on"]), ("bg-color-pre-selected", COLOURS["tab"])]
    w.add(d + 2, "<MCBBrowsertextitem%s/>" % attrs([("title", "Preset Group Item"), ("x", 0), ("y", 0),
                                                     ("w", PRESET_GROUP_W), ("list-names", "Preset Groups")] +
                                                    item_look))
    w.add(d + 2, "<MCBBrowsertextitem%s/>" % attrs([("title", "Preset Column Item"), ("x", 0), ("y", 0),
                                                     ("w", PRESET_NAME_W)] + item_look))
    w.add(d + 1, "</MCBToolbarPresetBrowser>")
    w.add(d, "</MCBDispatcher>")
    w.add(depth, "</toplevel>")


def browser_toolbar(w, depth):
    """The product's preset toolbar: previous, the preset's name (its menu),
    next, like and the settings menu."""
    w.names.add(TOOLBAR)
    # It names the browser, which it builds (with its page) when the browser's
    # controller asks for its view.
    w.add(depth, "<browser_toolbar_preset%s>" % attrs([("title", TOOLBAR), ("x", 0), ("y", 0), ("w", TOOLBAR_W),
                                                       ("h", 22), ("browser", "Browser")]))
    for title, x, width, text, picture in TOOLBAR_BUTTONS:
        w.names.add(title)
        look = [("img-off", ICON_FOLDER + picture + ".png"), ("img-on", ICON_FOLDER + picture + "_on.png"),
                ("toggle", "true")] if picture else [
            ("text", text), ("text-font", FONT), ("text-fontsize", 11), ("text-color", COLOURS["text"]),
            ("bg-color", COLOURS["tab"]), ("rounded-corners-size", 3)]
        w.add(depth + 1, "<button%s/>" % attrs([("title", title), ("x", x), ("y", 0), ("w", width), ("h", 22)] + look))
    w.add(depth, "</browser_toolbar_preset>")


def info_viewer(w, depth, width, height):
    """The selected presets' information: name, type, bank, sound designer,
    artist, comment, and their characteristics with the three sets to pick
    from."""
    w.names.add("Browser Info Viewer")
    w.add(depth, "<preset-viewer%s>" % attrs([("title", "Browser Info Viewer"), ("x", 0), ("y", 0), ("w", width),
                                              ("h", height)]))
    d = depth + 1
    w.label(d, "Browser Info Title", 0, 0, width, 14, "Preset", 10, "text_dim")
    y = labelled_fields(w, d, [("Preset Name Editor", "Name", None, 22), ("Preset Type Selector", "Type", "Types", 22),
                               ("Preset Pack Selector", "Bank", "Packs", 22),
                               ("Preset Sound Designer Editor", "Designer", None, 22),
                               ("Preset Artist Editor", "Artist", None, 22),
                               ("Preset Comments Editor", "Comment", None, 56)], 0, 16, width, INFO_LABEL_W, 4)
    # The preset's own characteristics, which the viewer keeps, stay hidden: the
    # three sets show them lit in their first rows, so a list of them above
    # would show each twice. The sets share the room down to the panel's foot,
    # each under its title in an area of its own that scrolls its words (whole,
    # as wide as each takes).
    characteristics_grid(w, d, "preset_viewer_characteristics", y, width, 60, per_row=2, visible=False)
    groups = ("Styles", "Genres", "Characteristics")
    # Each area shows two whole rows of its words (a row is an item and the
    # padding under it, the last row without it).
    area_h = INFO_SET_ROWS * (SAVE_ITEM_H + SAVE_GRID_PAD) - SAVE_GRID_PAD
    gap = (height - y) // len(groups) - INFO_SET_TITLE_H - area_h
    if gap < 2:
        raise SystemExit("the information panel's sets take more than its height")
    for group in groups:
        w.label(d, "Characteristics Set " + group + " Title", 0, y, width, INFO_SET_TITLE_H, group, 10, "text_dim")
        y += INFO_SET_TITLE_H
        grid, scroll = "Characteristics Set " + group, "Characteristics Set " + group + " Zoomable"
        w.names.update([grid, scroll])
        w.add(d, "<zoomablecomponent%s>" % attrs([
            ("title", scroll), ("x", 0), ("y", y), ("w", width), ("h", area_h), ("attached_comp", grid),
            ("zooming", "false"), ("show-scrollbar", "vertical"), ("scrollbar-width", INFO_SET_SCROLLBAR_W),
            ("scrollbar-color", COLOURS["text_dim"]), ("scrollbar-bg-color", COLOURS["track"]),
            ("button-combos", "false")]))
        w.add(d + 1, "<simplefilledcomponent%s/>" % attrs([
            ("title", grid), ("x", 0), ("y", 0), ("w", width - INFO_SET_SCROLLBAR_W - 2), ("h", area_h),
            ("elem-by-row", 0), ("item-h", SAVE_ITEM_H)] + GRID_LOOK))
        w.add(d, "</zoomablecomponent>")
        y += area_h + gap
    if y > height:
        raise SystemExit("the information panel's characteristics take more than its height")
    w.add(depth, "</preset-viewer>")


# The words an instrument's preset is described by, in each set, as the
# browser offers them (its taxonomy's table): the save popup's grids are as
# tall as their words take.
TAXONOMY_FILE = os.path.join(ROOT, "jucequilvanelib", "src", "InstrumentCatalog", "SoundTaxonomy.cpp")
SAVE_SETS = ("Styles", "Genres", "Characteristics")
SAVE_POPUP_W, SAVE_FIELDS_W, SAVE_GRID_W = 880, 300, 540
SAVE_ITEM_H, SAVE_GRID_PAD = 16, 3


def read_descriptor_words():
    """Each set's words of the instrument descriptors' table."""
    with open(TAXONOMY_FILE, encoding="utf-8") as f:
        text = f.read()
    body = text[text.index("InstrumentDescriptors()"):]
    body = body[:body.index("return descriptors;")]
    words = {}
    for name, items in re.findall(r'\{"(\w+)",\s*\{([^}]*)\}\}', body):
        words[name] = re.findall(r'"([^"]*)"', items)
    for name in SAVE_SETS:
        if not words.get(name):
            raise SystemExit("the taxonomy has no " + name)
    return words


def flow_rows(words, width):
    """The rows a flowing grid of the width takes for the words: each item its
    text's width, 10 pixels and its rounded corner, a padding apart (as the
    grid lays them out)."""
    rows, x = 1, 0
    for word in words:
        item = max(math.ceil(METRICS.width(word, 10)) + 10 + 3, 2 * SAVE_ITEM_H)
        if x + item + SAVE_GRID_PAD > width and x > 0:
            rows, x = rows + 1, 0
        x += item + SAVE_GRID_PAD
    return rows


def flow_height(rows):
    """A flowing grid's height for its rows: each item's height and a pixel,
    and a padding around each row."""
    return rows * (SAVE_ITEM_H + 1) + (rows + 1) * SAVE_GRID_PAD


def save_popup_height():
    """The save popup's height: its fields' column or its grids' (a row more
    each for words a user adds), and its buttons' row."""
    words = read_descriptor_words()
    grids = sum(16 + flow_height(flow_rows(words[name], SAVE_GRID_W) + 1) + 6 for name in SAVE_SETS)
    return 36 + max(6 * 30 + 36, grids) + 48


def save_popup(w, depth, x, y, width, height):
    """The save popup ("PresetSavePopup", its fields named after it): title,
    then on the left name, author, artist, bank, type and comment, on the right
    the styles, genres and characteristics to give the preset, each titled;
    its Cancel and Ok buttons under them."""
    popup = "PresetSavePopup"
    w.names.add(popup)
    w.add(depth, "<preset-save-popup%s>" % attrs([("title", popup), ("x", x), ("y", y), ("w", width),
                                                  ("h", height), ("visible", "false")]))
    d = depth + 1
    w.add(d, "<textbox%s/>" % attrs([
        ("title", w.unique(popup + " Frame")), ("x", 0), ("y", 0), ("w", width), ("h", height), ("editable", "false"),
        ("bg-color", COLOURS["panel"]), ("border-color", COLOURS["tab_on"]), ("border-thickness", 1),
        ("rounded-corners-size", 4)] + opaque_box("panel")))
    w.label(d, popup + " Toolbar_Save Title", 12, 8, width - 24, 20, "Save As", 13, "text")
    labelled_fields(w, d, [(popup + suffix, label, item_type, h) for suffix, label, item_type, h in (
        (" Save Preset Name Editor", "Name", None, 24), (" Save Author Name Editor", "Designer", None, 24),
        (" Save Artist Name Editor", "Artist", None, 24), (" Save Pack Selector", "Bank", "Packs", 24),
        (" Save Type Selector", "Type", "Types", 24), (" Save Comment Name Editor", "Comment", None, 60))],
        12, 36, SAVE_FIELDS_W, SAVE_LABEL_W, 6)
    # The sets to describe the preset by, each as tall as its words flow.
    words = read_descriptor_words()
    gx, gy = width - 12 - SAVE_GRID_W, 36
    for name in SAVE_SETS:
        w.label(d, popup + " Save " + name + " Title", gx, gy, SAVE_GRID_W, 14, name, 10, "text_dim")
        gy += 16
        h = flow_height(flow_rows(words[name], SAVE_GRID_W) + 1)
        title = popup + " Save Viewer Characteristics " + name
        w.names.add(title)
        w.add(d, "<simplefilledcomponent%s/>" % attrs([
            ("title", title), ("x", gx), ("y", gy), ("w", SAVE_GRID_W), ("h", h), ("elem-by-row", 0),
            ("item-h", SAVE_ITEM_H)] + GRID_LOOK))
        gy += h + 6
    for suffix, bx, text, colour in ((" Save Buttons Cancel", 12, "Cancel", "tab"),
                                     (" Save Buttons Ok", width - 112, "Ok", "tab_on")):
        w.names.add(popup + suffix)
        w.add(d, "<button%s/>" % attrs([
            ("title", popup + suffix), ("x", bx), ("y", height - 36), ("w", 100), ("h", 26), ("text", text),
            ("text-font", FONT), ("text-fontsize", 12), ("text-color", COLOURS["text"]),
            ("bg-color", COLOURS[colour]), ("rounded-corners-size", 3)]))
    w.add(depth, "</preset-save-popup>")


# The product's picture ("Info Beauty Shot"), where the browser looks for the
# picture of an instrument: images/qz8_images/bmp/<set>/instruments/<name>.png.
BEAUTY_SHOT_H = 40
