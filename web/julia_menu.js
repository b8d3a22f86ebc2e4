// The Julia set at a point of the picture, from the context menu or the J
// key, and the hint that says so.
import { JuliaPossible, JuliaTexts } from "./julia.js";
import { PictureSide, PlanePoint } from "./plane.js";
import { Pointer } from "./readout.js";
import { PixelAt, TileLevel, map, shown } from "./tile_map.js";

const byId = (id) => document.getElementById(id);

export function UpdateJuliaHint() {
    byId("julia-hint").textContent = JuliaPossible(shown.texts)
        ? "J or right-click on the picture: the Julia set at that point."
        : "";
    byId("julia-here").disabled = !JuliaPossible(shown.texts);
}

const menu = byId("context-menu");
let menuPoint = null;

function HideMenu() {
    menu.hidden = true;
    menuPoint = null;
}

function ShowMenu(event) {
    menuPoint = event.latlng;
    menu.style.left = `${event.originalEvent.clientX}px`;
    menu.style.top = `${event.originalEvent.clientY}px`;
    menu.hidden = false;
    byId("julia-here").focus();
}

// `apply(texts)` draws the Julia set's texts as a change the user made.
export function StartJuliaMenu(apply) {
    function JuliaAt(latlng) {
        if (!JuliaPossible(shown.texts))
            return;
        const side = PictureSide(TileLevel());
        const pixel = PixelAt(latlng);
        apply(JuliaTexts(shown.texts, PlanePoint(shown.view, side, pixel.x, pixel.y)));
    }

    map.on("contextmenu", ShowMenu);
    map.on("movestart", HideMenu);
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
    document.addEventListener("keydown", (event) => {
        if (event.key === "Escape")
            HideMenu();
        const typing = event.target instanceof HTMLInputElement || event.target instanceof HTMLTextAreaElement ||
            event.target instanceof HTMLSelectElement;
        if (!typing && !event.ctrlKey && !event.metaKey && !event.altKey && (event.key === "j" || event.key === "J") &&
            Pointer())
            JuliaAt(Pointer());
    });
}
