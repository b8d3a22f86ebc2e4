// Depth beyond one pyramid: the map's place is a view of the plane, drawn
// as the tile pyramid of a base view. Deep in (or out, or near the edge of
// a base smaller than the whole view) the map moves to a new base around
// what is on screen, at the same scale and place, so zooming goes on for as
// long as doubles tell neighbouring pixels apart. No DOM, no Leaflet.
import { ExactSquare, TileSide } from "./plane.js";

// A zoom to this map level moves to a new base: its picture is 2^40 CSS
// pixels across, where Leaflet's level-0 units still hold each pixel to a
// small fraction and the tile columns are whole doubles.
export const RebaseZoom = 32;
// A new base is shown at this level: 2^24 CSS pixels across, the screen in
// its middle, so panning seldom comes near its edge (and when it does, a
// new base around the screen follows).
export const RebasedZoom = 16;
// At or below this level, a base smaller than the whole view moves out.
export const OutwardZoom = 8;

export function SameView(a, b) {
    return a.left === b.left && a.right === b.right && a.bottom === b.bottom && a.top === b.top;
}

// The plane coordinate of pixel edge `at` of a picture `side` pixels across
// from `low` to `high`, as the renderer computes it (low + at * step), also
// for edges outside the picture; the picture's own edges are its numbers.
function EdgeAt(low, high, side, at) {
    if (at === 0)
        return low;
    if (at === side)
        return high;
    return low + at * ((high - low) / side);
}

// How many levels the base lies below the whole view: the map's level plus
// this is the depth from the whole view.
export function BaseDepth(view, whole) {
    return Math.round(Math.log2(Math.abs(whole.right - whole.left)) - Math.log2(Math.abs(view.right - view.left)));
}

// Where the map moves to: `place` holds the base's doubles (`view`), the
// whole view's (`whole`, the one the user applied, which no base leaves),
// the map's level (`zoom`), tile pixels per CSS pixel (`scale`), the map's
// centre in CSS pixels of the base's picture at that level (`centre`, x
// right and y down, as Leaflet projects it) and the map's size in CSS
// pixels (`size`). Null when the map stays on its base; else the new base's
// doubles, whether it is the whole view, and the level and centre that show
// the same place at the same scale. A new base starts at a whole CSS pixel
// of the old, so the tiles land where the old ones were; its edges are on
// one grid so that it is exactly square (ExactSquare).
export function Rebase(place) {
    const { view, whole, zoom, scale, centre, size } = place;
    const isWhole = SameView(view, whole);
    const across = TileSide * 2 ** zoom;
    const tileSide = across * scale;
    const stepReal = (view.right - view.left) / tileSide;
    const stepImag = (view.top - view.bottom) / tileSide;

    // The whole view in CSS pixels of this picture (low, high; y down from
    // Bottom).
    const wholeX = [(whole.left - view.left) / stepReal / scale, (whole.right - view.left) / stepReal / scale];
    const wholeY = [(whole.bottom - view.bottom) / stepImag / scale, (whole.top - view.bottom) / stepImag / scale];
    const wholeFrom = [Math.min(...wholeX), Math.min(...wholeY)];
    const wholeTo = [Math.max(...wholeX), Math.max(...wholeY)];

    const margin = Math.max(size.x, size.y);
    const near = (low, high, at, half) =>
        (at - half < margin && at - half - low > 2 * margin) || (across - at - half < margin && high - at - half > 2 * margin);
    const nearEdge = near(wholeFrom[0], wholeTo[0], centre.x, size.x / 2) ||
        near(wholeFrom[1], wholeTo[1], centre.y, size.y / 2);
    if (!(zoom >= RebaseZoom || (!isWhole && (zoom <= OutwardZoom || nearEdge))))
        return null;

    const side = TileSide * 2 ** RebasedZoom;
    const wholeSide = Math.max(wholeTo[0] - wholeFrom[0], wholeTo[1] - wholeFrom[1]);
    if (side >= wholeSide - 2) {
        if (isWhole)
            return null;
        // The whole view, at the level where it has about the same scale;
        // its corner is at wholeX[0], wholeY[0] of this picture.
        const level = Math.round(Math.log2(wholeSide / TileSide));
        const ratio = (TileSide * 2 ** level) / wholeSide;
        const turnReal = Math.sign(whole.right - whole.left) * Math.sign(stepReal);
        const turnImag = Math.sign(whole.top - whole.bottom) * Math.sign(stepImag);
        return {
            view: whole, whole: true, zoom: level,
            centre: { x: (centre.x - wholeX[0]) * turnReal * ratio, y: (centre.y - wholeY[0]) * turnImag * ratio },
        };
    }

    const corner = (at, low, high) => Math.min(Math.max(Math.floor(at) - side / 2, Math.ceil(low)), Math.floor(high) - side);
    const x0 = corner(centre.x, wholeFrom[0], wholeTo[0]);
    const y0 = corner(centre.y, wholeFrom[1], wholeTo[1]);
    const left = EdgeAt(view.left, view.right, tileSide, x0 * scale);
    const right = EdgeAt(view.left, view.right, tileSide, (x0 + side) * scale);
    const bottom = EdgeAt(view.bottom, view.top, tileSide, y0 * scale);
    const top = EdgeAt(view.bottom, view.top, tileSide, (y0 + side) * scale);
    const next = ExactSquare(left / 2 + right / 2, bottom / 2 + top / 2, Math.abs(right - left),
        Math.sign(stepReal), Math.sign(stepImag));
    if (SameView(next, view) || next.left === next.right || !Number.isFinite(next.right - next.left))
        return null;
    return { view: next, whole: false, zoom: RebasedZoom, centre: { x: centre.x - x0, y: centre.y - y0 } };
}

// The levels the map may take at `zoom`: out to the whole view's picture
// (on a smaller base, to OutwardZoom, where it moves out), in to one past
// RebaseZoom's trigger, and no deeper where pixels already hold the same
// double (`pastPrecision`); `deepest` is the tiles' own limit.
export function ZoomLimits(zoom, isWhole, pastPrecision, deepest) {
    return {
        min: isWhole ? 0 : Math.min(OutwardZoom, zoom),
        max: pastPrecision ? zoom : Math.min(deepest, Math.max(RebaseZoom, zoom + 1)),
    };
}
