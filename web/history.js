// The browser's history and address bar: one entry per view the user makes,
// and the view an address holds when the user goes back or forward.
import { ReadAddress, SameTexts, WriteAddress } from "./address.js";
import { KeepBase, ShowsWhole } from "./deep_zoom.js";
import { EdgeOptions, EdgeTexts } from "./fields.js";
import { Position, ShowPosition, shown } from "./tile_map.js";
import { DrawnShade, ShadeView } from "./view_shade.js";

// One history entry per applied change and per run of moves, each starting
// within RunMilliseconds of the settling of the one before (wheel notches,
// a drag and its fling); a move that lands where the address already is (a restored entry)
// adds none. While the page shows an address it was given, what it settles
// (the place of a link without one, a view made square) replaces that
// entry, so Back never lands on an entry that moves on by itself.
export const RunMilliseconds = 1000;

let restoring = false;
// When the last move of the current run was recorded (0 after a change),
// and when the move being made started.
let lastMoveAt = 0;
let moveStartedAt = 0;
let changing = false;

export function NoteMoveStart() {
    moveStartedAt = performance.now();
}

// The next view recorded is a change of its own, not part of a run of moves.
export function RecordNextAsChange() {
    changing = true;
}

export function RecordView() {
    if (!shown.texts)
        return;
    const address = WriteAddress(shown.texts, Position(), DrawnShade(), shown.palette,
                                 ShowsWhole() ? null : shown.whole.texts);
    const inRun = !changing && lastMoveAt > 0 && moveStartedAt - lastMoveAt < RunMilliseconds;
    lastMoveAt = changing ? 0 : performance.now();
    changing = false;
    if (address === location.hash)
        return;
    if (restoring || inRun)
        history.replaceState(null, "", address);
    else
        history.pushState(null, "", address);
}

// Shows the view of the current address, drawn with the number its
// Intensity of "auto" came to; `apply(texts, position, shade)` draws texts
// the map does not show yet, and `settled()` (which records the view)
// follows once the tiles have their Intensity.
export async function ShowAddress(apply, settled) {
    const { texts, position, shade, palette, whole } = ReadAddress(location.hash);
    restoring = true;
    KeepBase(true);
    // The number the address was drawn with stands until the user moves, so
    // it opens the same pixels at any window size.
    shown.shadeKept = shade !== null;
    try {
        shown.palette = palette;
        if (!shown.texts || !SameTexts(texts, shown.texts)) {
            await apply(texts, position, shade);
        } else {
            if (shade !== null)
                shown.intensity = shade;
            ShowPosition(position);
        }
        // The whole view a deeper base lies in; without one the base is it.
        if (whole) {
            const view = {};
            for (const option of EdgeOptions)
                view[option] = Number(whole[option]);
            shown.whole = { view, texts: whole };
        } else {
            shown.whole = { view: shown.view, texts: EdgeTexts(shown.texts) };
        }
        if (await ShadeView())
            settled();
    } finally {
        restoring = false;
        KeepBase(false);
        shown.shadeKept = false;
        lastMoveAt = 0;
    }
}
