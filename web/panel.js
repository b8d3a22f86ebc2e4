// The panel of fields, readouts and saving: a column beside the map on wide
// windows, open at first; a sheet over the map on narrow ones, closed at
// first. Its toggle says its state with aria-expanded.
import { map } from "./tile_map.js";

const byId = (id) => document.getElementById(id);

// The CSS's narrow windows: below 700 CSS pixels.
const narrow = window.matchMedia("(max-width: 699.98px)");

const panel = byId("panel");
const toggle = byId("panel-toggle");

export function PanelOpen() {
    return !panel.hidden;
}

export function SetPanel(open) {
    panel.hidden = !open;
    toggle.setAttribute("aria-expanded", String(open));
    // A column changes the map's size; a sheet lies over it.
    map.invalidateSize({ animate: false });
}

export function TogglePanel() {
    SetPanel(!PanelOpen());
}

// Escape closes the sheet; a column stays. True when it closed.
export function CloseSheet() {
    if (!narrow.matches || !PanelOpen())
        return false;
    SetPanel(false);
    toggle.focus();
    return true;
}

export function StartPanel() {
    SetPanel(!narrow.matches);
    narrow.addEventListener("change", (event) => SetPanel(!event.matches));
    toggle.addEventListener("click", TogglePanel);
}
