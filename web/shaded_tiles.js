// The tile layer whose Intensity can change under the user's eyes without
// a white map: while held (a zoom whose Intensity is being chosen), new
// tiles wait for their address; a new address swaps each tile on screen for
// its new picture once that has arrived, so the old one stays until then.
import * as L from "/leaflet/leaflet.esm.min.js";
import { ReloadTile, RetryingTileLayer } from "./retrying_tiles.js";
import { RetryDelay, TileRetries } from "./tile_retry.js";

// Gives `tile`, showing `current`, the picture at `source` once that has
// arrived (from the browser's memory, so at once); then calls `done`. A
// picture that fails is asked for again, the old one shown meanwhile: an
// image given an address it does not have yet shows nothing until it comes.
// One that still fails is marked as failed, as a new tile would be.
function SwapWhenLoaded(tile, current, source, done) {
    const next = new Image();
    let attempt = 0;
    const stillShown = () => tile.isConnected && tile.getAttribute("src") === current;
    next.onload = () => {
        if (stillShown()) {
            tile.swapping = true;
            tile.src = source;
        }
        done();
    };
    next.onerror = () => {
        if (stillShown() && ++attempt <= TileRetries) {
            setTimeout(() => (stillShown() ? ReloadTile(next, source) : done()), RetryDelay(attempt));
            return;
        }
        if (stillShown()) {
            // The ordinary path marks it at once and the note counts it.
            tile.retries = TileRetries;
            tile.src = source;
        }
        done();
    };
    next.src = source;
}

export const ShadedTileLayer = RetryingTileLayer.extend({
    // Tiles made while held wait for Shade. A zoom that may end on a new
    // base holds them until it has settled: their address is not known
    // before, so an early Shade (while the zoom still runs) leaves them.
    Hold(untilSettled = false) {
        this.held = true;
        this.heldUntilSettled ||= untilSettled;
    },

    // Whether the tiles wait for the zoom to settle before any Shade.
    WaitsForSettle() {
        return this.held && this.heldUntilSettled;
    },

    // Leaflet's own tile image, its address given now or, while held, by Shade.
    createTile(coords, done) {
        const tile = document.createElement("img");
        L.DomEvent.on(tile, "load", L.Util.bind(this._tileOnLoad, this, done, tile));
        L.DomEvent.on(tile, "error", L.Util.bind(this._tileOnError, this, done, tile));
        tile.alt = "";
        tile.setAttribute("role", "presentation");
        if (!this.held)
            tile.src = this.getTileUrl(coords);
        return tile;
    },

    // A swapped picture is no new tile to Leaflet: its load says nothing.
    _tileOnLoad(done, tile) {
        if (tile.swapping) {
            tile.swapping = false;
            return;
        }
        RetryingTileLayer.prototype._tileOnLoad.call(this, done, tile);
    },

    // Every tile of the layer from now on has the address `template` gives.
    // Tiles not yet asked for are asked for, tiles loading are asked for
    // anew, and loaded ones keep their picture until the new one is here;
    // "reshaded" fires once all of those are swapped, with how many were.
    Shade(template) {
        this.held = false;
        this.heldUntilSettled = false;
        this.setUrl(template, true);
        let waiting = 1;
        let swaps = 0;
        const swapped = () => {
            if (--waiting === 0)
                this.fire("reshaded", { swapped: swaps });
        };
        for (const { el: tile, coords } of Object.values(this._tiles)) {
            // Another level's tiles, kept scaled while a zoom's come, go
            // once those are in: they are left as they are.
            if (coords.z !== this._tileZoom && tile.getAttribute("src"))
                continue;
            const source = this.getTileUrl(coords);
            const current = tile.getAttribute("src");
            if (current === source)
                continue;
            if (!current || !tile.classList.contains("leaflet-tile-loaded")) {
                tile.src = source;
                continue;
            }
            ++waiting;
            ++swaps;
            SwapWhenLoaded(tile, current, source, swapped);
        }
        swapped();
    },

    // Leaflet drops the tiles a zoom no longer needs at every tile's load
    // when tiles do not fade in, even while the zoom runs and the old level
    // still fills the screen around the new one's: its edge went bare until
    // the zoom ended. They now go once it has ended, as with fading.
    _setView(center, zoom, noPrune, noUpdate) {
        if (!noPrune)
            this._noPrune = false;
        RetryingTileLayer.prototype._setView.call(this, center, zoom, noPrune, noUpdate);
    },

    _pruneTiles() {
        if (!this._noPrune)
            RetryingTileLayer.prototype._pruneTiles.call(this);
    },

    // The address of the tile at `coords` (of its own level, even when the
    // map has moved on since it was made).
    getTileUrl(coords) {
        return L.Util.template(this._url, { x: coords.x, y: coords.y, z: coords.z + this.options.zoomOffset });
    },
});
