// The Julia set at a point of the picture: from the point's menu (a
// right-click or a long press) or the J key, and the hint that says so.
import { JuliaPossible, JuliaTexts } from "./julia.js";
import { MenuPlace } from "./placement.js";
import { PictureSide, PlanePoint, PointText } from "./plane.js";
import { Pointer } from "./readout.js";
import { PixelAt, TileLevel, map, shown } from "./tile_map.js";

const byId = (id) => document.getElementById(id);

export function UpdateJuliaHint() {
    byId("julia-hint").textContent = JuliaPossible(shown.texts)
        ? "J, right-click or a long press on the picture: the Julia set at that point."
        : "";
    byId("julia-here").disabled = !JuliaPossible(shown.texts);
}

const menu = byId("context-menu");
let menuPoint = null;
let apply = null;

function PointOf(latlng) {
    const side = PictureSide(TileLevel());
    const pixel = PixelAt(latlng);
    return PlanePoint(shown.view, side, pixel.x, pixel.y);
}

function JuliaAt(latlng) {
    if (JuliaPossible(shown.texts))
        apply(JuliaTexts(shown.texts, PointOf(latlng)));
}

// True when a menu was open. `refocus`: the focus, when in the menu, goes
// back to the map (for Escape; a click puts it where it clicks).
export function HideMenu(refocus = false) {
    const open = !menu.hidden;
    const focused = menu.contains(document.activeElement);
    menu.hidden = true;
    menuPoint = null;
    if (refocus && focused)
        map.getContainer().focus();
    return open;
}

// The menu of the point at `latlng`, opened at (x, y) in the window.
export function ShowMenuAt(latlng, x, y) {
    menuPoint = latlng;
    byId("menu-point").textContent = shown.view ? PointText(PointOf(latlng)) : "";
    menu.hidden = false;
    const place = MenuPlace(x, y, menu.offsetWidth, menu.offsetHeight, window.innerWidth, window.innerHeight);
    menu.style.left = `${place.left}px`;
    menu.style.top = `${place.top}px`;
    byId("julia-here").focus();
}

// J: the Julia set at the pointer over the map, else at the cross in the
// map's centre.
export function JuliaAtKey() {
    JuliaAt(Pointer() || map.getCenter());
}

// `applyTexts(texts)` draws the Julia set's texts as a change the user made.
export function StartJuliaMenu(applyTexts) {
    apply = applyTexts;
    map.on("contextmenu", (event) =>
        ShowMenuAt(event.latlng, event.originalEvent.clientX, event.originalEvent.clientY));
    map.on("movestart", () => HideMenu());
    byId("julia-here").addEventListener("click", () => {
        const point = menuPoint;
        HideMenu();
        if (point)
            JuliaAt(point);
    });
    document.addEventListener("click", (event) => {
        if (!menu.contains(event.target))
            HideMenu();
    });
}
