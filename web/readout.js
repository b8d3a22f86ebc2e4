// The readout under the fields: the plane point under the pointer and the
// map's depth.
import { DepthText, PictureSide, PlanePoint, PointText } from "./plane.js";
import { PixelAt, TileLevel, map, shown } from "./tile_map.js";

const byId = (id) => document.getElementById(id);

// Where the pointer is over the map, or null when it is elsewhere.
let pointer = null;

export function Pointer() {
    return pointer;
}

function ShowPoint(latlng) {
    pointer = latlng;
    if (!shown.view)
        return;
    const pixel = PixelAt(latlng);
    const side = PictureSide(TileLevel());
    if (pixel.x < 0 || pixel.y < 0 || pixel.x >= side || pixel.y >= side) {
        byId("point").textContent = "\u2013";
        return;
    }
    byId("point").textContent = PointText(PlanePoint(shown.view, side, pixel.x, pixel.y));
}

// After a move the same place on screen is another point.
export function ShowPointAgain() {
    if (pointer)
        ShowPoint(pointer);
}

export function ShowDepth() {
    byId("depth").textContent = DepthText(map.getZoom(), shown.view, PictureSide(TileLevel()));
}

export function FollowPointer() {
    map.on("mousemove", (event) => ShowPoint(event.latlng));
    map.on("mouseout", () => { pointer = null; });
}
