// The explorer: a Leaflet map over the server's tile pyramid, the dialog's
// fields beside it, and the address holding both. This module joins the
// parts and starts the page.
import { BuildFields, CheckTexts, ListenForApply } from "./fields_panel.js";
import { CheckGreyLevel } from "./grey_note.js";
import { RecordView, ShowAddress } from "./history.js";
import { StartJuliaMenu, UpdateJuliaHint } from "./julia_menu.js";
import { FollowPointer, ShowDepth, ShowPointAgain } from "./readout.js";
import { ShowSaveMessage, StartSaving, UpdateSaveExtent } from "./saving.js";
import { ShowPosition, ShowTexts, map, tiles } from "./tile_map.js";

// Checks the texts with the server and, when it takes them, draws them at
// `position` (or the whole view, always so when the view was made square).
// False when refused.
async function ApplyTexts(texts, position) {
    const checked = await CheckTexts(texts);
    if (!checked)
        return false;
    ShowTexts(checked.texts, checked.view);
    ShowPosition(checked.squared ? null : position);
    UpdateJuliaHint();
    UpdateSaveExtent();
    return true;
}

// A change the user made (Apply, the Julia set) gets its own history entry.
async function ApplyChange(texts) {
    if (await ApplyTexts(texts, null))
        RecordView();
}

BuildFields();
ShowPosition(null);

map.on("moveend", () => {
    RecordView();
    ShowDepth();
    UpdateSaveExtent();
    ShowPointAgain();
});
FollowPointer();
StartJuliaMenu(ApplyChange);
tiles.on("load", CheckGreyLevel);
tiles.on("tileerror", () => ShowSaveMessage("Some tiles could not be drawn."));
ListenForApply(ApplyChange);
StartSaving();
window.addEventListener("popstate", () => ShowAddress(ApplyTexts));

ShowAddress(ApplyTexts);
