// The colour menu in the panel: the map's tiles, the saved picture and the
// command take the palette chosen, and the address holds it.
import { PaletteNames } from "./palette.js";
import { TileTemplate } from "./server.js";
import { shown, tiles } from "./tile_map.js";
import { DrawnTexts } from "./view_shade.js";

const menu = () => document.getElementById("palette");

// The menu shows the palette the map is drawn with.
export function ShowPalette() {
    menu().value = shown.palette;
}

// A choice re-colours the tiles on screen (each keeps its picture until the
// new one has come) and is handed to `chosen` to be recorded.
export function StartPaletteMenu(chosen) {
    for (const name of PaletteNames)
        menu().append(new Option(name, name));
    ShowPalette();
    menu().addEventListener("change", () => {
        shown.palette = menu().value;
        tiles.Shade(TileTemplate(DrawnTexts(), shown.palette));
        chosen();
    });
}
