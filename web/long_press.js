// A long press on the map: one finger held still for half a second opens
// the point's menu. The touch's end is then kept from becoming a click,
// which would close the menu at once.
import { LongPressMilliseconds, MovedTooFar } from "./press.js";
import { map } from "./tile_map.js";

// `open(latlng, clientX, clientY)` shows the menu for that point.
export function StartLongPress(open) {
    const container = map.getContainer();
    let start = null;
    let timer = 0;
    let fired = false;

    const cancel = () => {
        clearTimeout(timer);
        start = null;
    };
    container.addEventListener("touchstart", (event) => {
        cancel();
        fired = false;
        if (event.touches.length !== 1)
            return;
        const touch = event.touches[0];
        start = { x: touch.clientX, y: touch.clientY };
        timer = setTimeout(() => {
            fired = true;
            open(map.mouseEventToLatLng(touch), start.x, start.y);
            start = null;
        }, LongPressMilliseconds);
    }, { passive: true });
    container.addEventListener("touchmove", (event) => {
        const touch = event.touches[0];
        if (start && (event.touches.length !== 1 || MovedTooFar(start, { x: touch.clientX, y: touch.clientY })))
            cancel();
    }, { passive: true });
    container.addEventListener("touchend", (event) => {
        cancel();
        if (fired && event.cancelable)
            event.preventDefault();
    });
    container.addEventListener("touchcancel", cancel);
}
