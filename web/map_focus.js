// The map's focus ring and cross, shown when the keyboard drives the map:
// the focus came by Tab or a key was pressed on it. A click or a touch
// hides them again (Leaflet focuses the map on a click, which :focus-visible
// alone would take for the keyboard).
import { map } from "./tile_map.js";

const container = map.getContainer();
const KeyboardClass = "keyboard-focus";
let lastInput = "pointer";

// True while the cross is shown, so the readouts follow it.
export function CrossShown() {
    return document.activeElement === container && container.classList.contains(KeyboardClass);
}

export function StartMapFocus() {
    document.addEventListener("keydown", () => { lastInput = "keyboard"; }, true);
    document.addEventListener("pointerdown", () => { lastInput = "pointer"; }, true);
    container.addEventListener("focus", () => container.classList.toggle(KeyboardClass, lastInput === "keyboard"));
    container.addEventListener("keydown", () => container.classList.add(KeyboardClass));
    container.addEventListener("pointerdown", () => container.classList.remove(KeyboardClass));
    container.addEventListener("blur", () => container.classList.remove(KeyboardClass));
}
