// The mouse wheel's zoom. Leaflet waits 40 ms after a wheel's first event
// for more, so that a touchpad's stream of small events makes one zoom,
// and drops the zoom a wheel asks for while another runs. Here an event as
// large as a mouse wheel's notch zooms at once, and notches turned while a
// zoom runs zoom when it ends; a touchpad's small events go as in Leaflet.
import * as L from "/leaflet/leaflet.esm.min.js";

// The least a notch of a mouse wheel gives, in Leaflet's wheel pixels:
// browsers give 50 to 120; a touchpad's events are mostly far smaller.
export const NotchPixels = 50;

// Whether one wheel event, of `pixels` as Leaflet reads it, is a notch to
// zoom on at once: the first of its run, with no zoom waiting or running.
export function ZoomsAtOnce(pixels, waiting, zooming) {
    return !waiting && !zooming && Math.abs(pixels) >= NotchPixels;
}

const NotchWheelZoom = L.Map.ScrollWheelZoom.extend({
    _onWheelScroll(event) {
        const pixels = L.DomEvent.getWheelDelta(event);
        const waiting = Boolean(this._startTime) || this._afterZoom;
        const zooming = Boolean(this._map._animatingZoom);
        this._notched ||= Math.abs(pixels) >= NotchPixels;
        if (!ZoomsAtOnce(pixels, waiting, zooming)) {
            L.Map.ScrollWheelZoom.prototype._onWheelScroll.call(this, event);
            return;
        }
        this._delta += pixels;
        this._lastMousePos = this._map.mouseEventToContainerPoint(event);
        L.DomEvent.stop(event);
        this._performZoom();
    },

    _performZoom() {
        clearTimeout(this._timer);
        if (this._map._animatingZoom && this._notched) {
            // Leaflet would drop it: it goes once this zoom has ended.
            if (!this._afterZoom) {
                this._afterZoom = true;
                this._map.once("zoomend", () => {
                    this._afterZoom = false;
                    this._performZoom();
                });
            }
            return;
        }
        this._notched = false;
        L.Map.ScrollWheelZoom.prototype._performZoom.call(this);
    },
});

// Puts this wheel in place of Leaflet's on `map`.
export function UseNotchWheel(map) {
    map.scrollWheelZoom.disable();
    map.addHandler("notchWheelZoom", NotchWheelZoom);
    map.notchWheelZoom.enable();
}
