// The browser's history and address bar: one entry per view the user makes,
// and the view an address holds when the user goes back or forward.
import { ReadAddress, SameTexts, WriteAddress } from "./address.js";
import { Position, ShowPosition, shown } from "./tile_map.js";
import { DrawnShade, ShadeView } from "./view_shade.js";

// One history entry per applied change and per finished move; a move that
// lands where the address already is (a restored entry) adds none. While
// the page shows an address it was given, what it settles (the place of a
// link without one, a view made square) replaces that entry, so Back never
// lands on an entry that moves on by itself.
let restoring = false;

export function RecordView() {
    if (!shown.texts)
        return;
    const address = WriteAddress(shown.texts, Position(), DrawnShade(), shown.palette);
    if (address === location.hash)
        return;
    if (restoring)
        history.replaceState(null, "", address);
    else
        history.pushState(null, "", address);
}

// Shows the view of the current address, drawn with the number its
// Intensity of "auto" came to; `apply(texts, position, shade)` draws texts
// the map does not show yet, and `settled()` (which records the view)
// follows once the tiles have their Intensity.
export async function ShowAddress(apply, settled) {
    const { texts, position, shade, palette } = ReadAddress(location.hash);
    restoring = true;
    try {
        shown.palette = palette;
        if (!shown.texts || !SameTexts(texts, shown.texts)) {
            await apply(texts, position, shade);
        } else {
            if (shade !== null)
                shown.intensity = shade;
            ShowPosition(position);
        }
        if (await ShadeView())
            settled();
    } finally {
        restoring = false;
    }
}
