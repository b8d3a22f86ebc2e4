// The readouts in the panel: the plane point under the pointer, the finger
// or the keyboard's cross, the width of the view on screen, the map's depth
// and the Intensity `auto` chose, kept up to date while the map moves.
import { StartingIntensity } from "./fields.js";
import { CrossShown } from "./map_focus.js";
import { DepthText, PictureSide, PlanePoint, PointText, ShortestText } from "./plane.js";
import { BaseDepth } from "./rebase.js";
import { PixelAt, TileLevel, VisiblePixels, map, shown } from "./tile_map.js";

const byId = (id) => document.getElementById(id);

// Where the pointer or finger is over the map, or null when it is elsewhere.
let pointer = null;

export function Pointer() {
    return pointer;
}

function ShowPoint(latlng) {
    if (!shown.view)
        return;
    const pixel = PixelAt(latlng);
    const side = PictureSide(TileLevel());
    const inside = pixel.x >= 0 && pixel.y >= 0 && pixel.x < side && pixel.y < side;
    byId("point").textContent = inside ? PointText(PlanePoint(shown.view, side, pixel.x, pixel.y)) : "\u2013";
}

// The point the readout is about: the pointer's, else the cross's while
// the map has the focus.
function ShowPointAgain() {
    if (pointer)
        ShowPoint(pointer);
    else if (CrossShown())
        ShowPoint(map.getCenter());
}

function ShowWidth() {
    if (!shown.view)
        return;
    const side = PictureSide(TileLevel());
    const planeWidth = (VisiblePixels().width * Math.abs(shown.view.right - shown.view.left)) / side;
    byId("width").textContent = ShortestText(Number(planeWidth.toPrecision(4)));
}

function ShowAuto() {
    const auto = Boolean(shown.texts) && shown.texts.intensity === StartingIntensity;
    byId("auto-row").hidden = !auto;
    byId("auto").textContent = auto ? `Intensity ${shown.intensity}` : "";
}

// Everything the readouts show, for the map as it is now.
export function ShowReadouts() {
    const depth = shown.whole ? BaseDepth(shown.view, shown.whole.view) : 0;
    byId("depth").textContent = DepthText(map.getZoom() + depth, shown.view, PictureSide(TileLevel()));
    ShowWidth();
    ShowAuto();
    ShowPointAgain();
}

export function FollowPointer() {
    map.on("mousemove", (event) => {
        pointer = event.latlng;
        ShowPoint(pointer);
    });
    map.on("mouseout", () => { pointer = null; });
    const container = map.getContainer();
    const followFinger = (event) => {
        if (event.touches.length !== 1)
            return;
        pointer = map.mouseEventToLatLng(event.touches[0]);
        ShowPoint(pointer);
    };
    container.addEventListener("touchstart", followFinger, { passive: true });
    container.addEventListener("touchmove", followFinger, { passive: true });
    container.addEventListener("touchend", () => { pointer = null; }, { passive: true });
    container.addEventListener("focus", ShowPointAgain);
    container.addEventListener("keydown", ShowPointAgain);
    map.on("move", ShowReadouts);
}
