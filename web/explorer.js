// The explorer: a Leaflet map over the server's tile pyramid filling the
// window, the dialog's fields in a panel beside or over it, and the address
// holding both. This module joins the parts and starts the page.
import { LimitZoom, Rebased, Rebasing, StartDeepZoom } from "./deep_zoom.js";
import { BuildFields, CheckTexts, ListenForApply, ShowSettledFields } from "./fields_panel.js";
import { CheckGreyLevel } from "./grey_note.js";
import { StartHelp } from "./help.js";
import { NoteMoveStart, RecordNextAsChange, RecordView, ShowAddress } from "./history.js";
import { ShowMenuAt, StartJuliaMenu, UpdateJuliaHint } from "./julia_menu.js";
import { StartLongPress } from "./long_press.js";
import { StartMapFocus } from "./map_focus.js";
import { StartPageKeys } from "./page_keys.js";
import { ShowPalette, StartPaletteMenu } from "./palette_menu.js";
import { StartPanel } from "./panel.js";
import { FollowPointer, ShowReadouts } from "./readout.js";
import { StartSaving, UpdateSaveExtent } from "./saving.js";
import { StartTileLoading } from "./tile_loading.js";
import { ShowPosition, ShowTexts, map, shown, tiles } from "./tile_map.js";
import { DrawnShade, ShadeView, ShownView, StartViewShade } from "./view_shade.js";

// Checks the texts with the server and, when it takes them, draws them at
// `position` (or the whole view, always so when the view was made square);
// in place, the map stays where it is and keeps its tiles until the new
// ones come. False when refused.
async function ApplyTexts(texts, position, shade, inPlace = false) {
    const checked = await CheckTexts(texts);
    if (!checked)
        return false;
    inPlace &&= !checked.squared;
    ShowTexts(checked.texts, checked.view, checked.intensity, shade, inPlace);
    if (!inPlace)
        ShowPosition(checked.squared ? null : position);
    UpdateJuliaHint();
    UpdateSaveExtent();
    ShowReadouts();
    return true;
}

// A change the user made (Apply, the Julia set) gets its own history entry;
// one that does not move the map keeps its place.
async function ApplyChange(texts, moves = true) {
    RecordNextAsChange();
    if (await ApplyTexts(texts, null, moves ? undefined : DrawnShade(), !moves) && (await ShadeView()))
        Settled();
}

// Once the map has settled and its tiles have their Intensity.
function Settled() {
    ShowPalette();
    ShowSettledFields(ShownView(), { intensity: DrawnShade(), maxiter: shown.iterationLimit });
    RecordView();
    LimitZoom();
    UpdateSaveExtent();
    ShowReadouts();
}

BuildFields();
StartPanel();
ShowPosition(null);

StartViewShade(Settled, Rebased);
StartDeepZoom();
// A move to a new base is part of the user's move that called for it.
map.on("movestart", () => {
    if (!Rebasing())
        NoteMoveStart();
});
StartMapFocus();
FollowPointer();
StartJuliaMenu(ApplyChange);
StartLongPress(ShowMenuAt);
StartPageKeys();
StartHelp();
StartTileLoading();
tiles.on("load", CheckGreyLevel);
// A re-shade that swapped nothing leaves the screen as it was; its new
// tiles say so when they load.
tiles.on("reshaded", (event) => event.swapped && CheckGreyLevel());
ListenForApply(ApplyChange, () => shown.texts);
StartSaving();
StartPaletteMenu(() => {
    RecordNextAsChange();
    RecordView();
});
window.addEventListener("popstate", () => ShowAddress(ApplyTexts, Settled));

ShowAddress(ApplyTexts, Settled);
