// The map: Leaflet over the server's tile pyramid, what it shows, and its
// place in pixels of the whole picture.
import * as L from "/leaflet/leaflet.esm.min.js";
import { EdgeTexts, StartingIntensity } from "./fields.js";
import { GreyPalette } from "./palette.js";
import { DeepestLevel, FittingLevel, TileSide } from "./plane.js";
import { RebaseZoom } from "./rebase.js";
import { TileTemplate } from "./server.js";
import { ShadedTileLayer } from "./shaded_tiles.js";
import { UseNotchWheel } from "./wheel_zoom.js";

// What the map shows: the texts last applied, the doubles of their view,
// the Intensity the tiles are drawn with (where the texts say "auto", the
// number chosen for the part on screen, null until it is chosen) and the
// one the server chose for the whole view, and where MaxIter is "auto" the
// limit it came to for the Intensity drawn; and the palette of the tiles.
// The texts' edges are the base of the tile pyramid; `whole` is the view
// the user applied ({view, texts} of its edges), which a deeper base lies
// in (see rebase.js).
export const shown = {
    texts: null, view: null, intensity: null, viewIntensity: null, iterationLimit: null, palette: GreyPalette,
    whole: null,
    // While an address is being shown, its number for "auto" stands.
    shadeKept: false,
};

// Pixels (x right, y down) at level 0 are CRS.Simple's units, y negated.
const wholeSquare = L.latLngBounds([[-TileSide, 0], [0, TileSide]]);

// On a 2x screen Leaflet takes the tiles one level deeper at half size, so
// every tile pixel is one screen pixel.
export const tiles = new ShadedTileLayer("", {
    tileSize: TileSide,
    minZoom: 0,
    maxZoom: DeepestLevel,
    detectRetina: true,
    noWrap: true,
    bounds: wholeSquare,
    keepBuffer: 1,
});

export const map = L.map("map", {
    crs: L.CRS.Simple,
    minZoom: 0,
    maxZoom: RebaseZoom,
    zoomSnap: 1,
    // One notch of a mouse wheel (100 pixels in most browsers) is one level.
    wheelPxPerZoomLevel: 120,
    maxBounds: wholeSquare,
    maxBoundsViscosity: 1,
    attributionControl: false,
    zoomControl: false,
    fadeAnimation: false,
});
// Top left is the panel's toggle, top right the help.
L.control.zoom({ position: "bottomright" }).addTo(map);
UseNotchWheel(map);

// Tile pixels per CSS pixel of the map at its own zoom.
export const tileScale = 2 ** tiles.options.zoomOffset;

// The level of the tiles at the map's zoom, or at `zoom` (one a zoom is on its way to).
export function TileLevel(zoom = map.getZoom()) {
    return zoom + tiles.options.zoomOffset;
}

// The pixel of the whole picture at the tile level under a map point.
export function PixelAt(latlng) {
    const point = map.project(latlng, map.getZoom());
    return { x: Math.floor(point.x * tileScale), y: Math.floor(point.y * tileScale) };
}

// The rectangle on screen, in pixels of the whole picture at the tile level;
// given a `center` and `zoom`, the one a zoom on its way there will show.
export function VisiblePixels(center, zoom) {
    const visible = map.getPixelBounds(center, zoom);
    return {
        x: visible.min.x * tileScale,
        y: visible.min.y * tileScale,
        width: (visible.max.x - visible.min.x) * tileScale,
        height: (visible.max.y - visible.min.y) * tileScale,
    };
}

export function Position() {
    const centre = map.project(map.getCenter(), map.getZoom());
    // Leaflet keeps the centre on a half pixel; rounding there makes the
    // address stable across a reload.
    return { level: map.getZoom(), x: Math.round(centre.x * 2) / 2, y: Math.round(centre.y * 2) / 2 };
}

// Lets the map take `level` (an address's, a new base's), whatever its
// limits were; they are set again once it settles.
export function AllowZoom(level) {
    map.setMinZoom(Math.min(map.getMinZoom(), level));
    map.setMaxZoom(Math.max(map.getMaxZoom(), level));
}

// Moves to `position`, or to the whole picture as large as it fits when null.
export function ShowPosition(position) {
    if (position) {
        AllowZoom(position.level);
        map.setView(map.unproject([position.x, position.y], position.level), position.level, { animate: false });
        return;
    }
    const size = map.getSize();
    const level = FittingLevel(size.x, size.y);
    map.setView(map.unproject([TileSide / 2, TileSide / 2], 0), level, { animate: false });
}

// Draws the tiles of `texts`, whose edges the server read as `view` and
// whose Intensity it read as `intensity`. An Intensity of "auto" is chosen
// for the view on screen once the map has its place (`shade`, when given,
// is the number it was drawn with before), and the tiles wait for it. With
// `keepTiles` the tiles on screen stay until ShadeView swaps them, and the
// whole view stays as it was; else the texts' view is the whole view.
export function ShowTexts(texts, view, intensity, shade, keepTiles = false) {
    shown.texts = texts;
    shown.view = view;
    if (!keepTiles || !shown.whole)
        shown.whole = { view, texts: EdgeTexts(texts) };
    shown.viewIntensity = intensity;
    shown.intensity = texts.intensity === StartingIntensity ? shade ?? null : intensity;
    if (texts.intensity === StartingIntensity)
        tiles.Hold();
    tiles.setUrl(TileTemplate(texts, shown.palette), keepTiles);
    if (!map.hasLayer(tiles))
        tiles.addTo(map);
}
