// The explorer: a Leaflet map over the server's tile pyramid filling the
// window, the dialog's fields in a panel beside or over it, and the address
// holding both. This module joins the parts and starts the page.
import { BuildFields, CheckTexts, ListenForApply } from "./fields_panel.js";
import { CheckGreyLevel } from "./grey_note.js";
import { StartHelp } from "./help.js";
import { RecordView, ShowAddress } from "./history.js";
import { ShowMenuAt, StartJuliaMenu, UpdateJuliaHint } from "./julia_menu.js";
import { StartLongPress } from "./long_press.js";
import { StartMapFocus } from "./map_focus.js";
import { StartPageKeys } from "./page_keys.js";
import { StartPanel } from "./panel.js";
import { FollowPointer, ShowReadouts } from "./readout.js";
import { StartSaving, UpdateSaveExtent } from "./saving.js";
import { StartTileLoading } from "./tile_loading.js";
import { ShowPosition, ShowTexts, tiles } from "./tile_map.js";
import { ShadeView, StartViewShade } from "./view_shade.js";

// Checks the texts with the server and, when it takes them, draws them at
// `position` (or the whole view, always so when the view was made square).
// False when refused.
async function ApplyTexts(texts, position, shade) {
    const checked = await CheckTexts(texts);
    if (!checked)
        return false;
    ShowTexts(checked.texts, checked.view, checked.intensity, shade);
    ShowPosition(checked.squared ? null : position);
    UpdateJuliaHint();
    UpdateSaveExtent();
    ShowReadouts();
    return true;
}

// A change the user made (Apply, the Julia set) gets its own history entry.
async function ApplyChange(texts) {
    if (await ApplyTexts(texts, null)) {
        await ShadeView();
        RecordView();
    }
}

BuildFields();
StartPanel();
ShowPosition(null);

StartViewShade(() => {
    RecordView();
    UpdateSaveExtent();
    ShowReadouts();
});
StartMapFocus();
FollowPointer();
StartJuliaMenu(ApplyChange);
StartLongPress(ShowMenuAt);
StartPageKeys();
StartHelp();
StartTileLoading();
tiles.on("load", CheckGreyLevel);
tiles.on("reshaded", CheckGreyLevel);
ListenForApply(ApplyChange);
StartSaving();
window.addEventListener("popstate", () => ShowAddress(ApplyTexts));

ShowAddress(ApplyTexts);
