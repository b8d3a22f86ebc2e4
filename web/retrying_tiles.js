// Leaflet's tile layer with retries: a tile that fails is asked for again
// (TileRetries times, waiting longer each time) before Leaflet hears of the
// failure, and is then marked as failed.
import * as L from "/leaflet/leaflet.esm.min.js";
import { RetryDelay, TileRetries } from "./tile_retry.js";

// Asks for `tile`'s picture again; the same address, so the answer is the
// same bytes. The address is left alone when Leaflet has moved the image on.
export function ReloadTile(tile, source) {
    if (tile.getAttribute("src") !== source)
        return;
    tile.removeAttribute("src");
    tile.setAttribute("src", source);
}

export const RetryingTileLayer = L.TileLayer.extend({
    _tileOnLoad(done, tile) {
        tile.retries = 0;
        tile.classList.remove("tile-failed");
        L.TileLayer.prototype._tileOnLoad.call(this, done, tile);
    },

    _tileOnError(done, tile, error) {
        const attempt = (tile.retries || 0) + 1;
        if (attempt <= TileRetries) {
            tile.retries = attempt;
            const source = tile.getAttribute("src");
            setTimeout(() => ReloadTile(tile, source), RetryDelay(attempt));
            return;
        }
        // Hatched by the page's style; the note under the map says how many.
        tile.classList.add("tile-failed");
        L.TileLayer.prototype._tileOnError.call(this, done, tile, error);
    },
});

// Every tile on the map that failed, asked for once more with fresh retries.
export function RetryFailedTiles(layer) {
    for (const tile of layer.getContainer()?.querySelectorAll("img.tile-failed") ?? []) {
        tile.retries = 0;
        ReloadTile(tile, tile.getAttribute("src"));
    }
}
