// The part of the picture on screen as a view of its own, and when the
// Intensity chosen for it is worth re-shading the map for. No DOM, no
// Leaflet.
import { ShortestText } from "./plane.js";

// A new choice within this factor of the Intensity the map shows keeps the
// map as it is: a drag sideways moves the median a little, a wheel notch
// roughly doubles it.
export const ReshadeFactor = 1.5;

// The edge of pixel column or row `at` of a picture `side` pixels across
// from `low` to `high`, as the renderer computes it (low + at * step); the
// picture's own edges are its view's own numbers.
function EdgeAt(low, high, side, at) {
    if (at <= 0)
        return low;
    if (at >= side)
        return high;
    return low + at * ((high - low) / side);
}

// The rectangle on screen (`visible`, in pixels of the side x side picture
// over `view`, as VisiblePixels gives it) cut to the picture and to whole
// pixels: its edges as the doubles of its first and past-the-last pixels
// (row 0 carries Bottom), and its size in pixels.
export function VisibleView(view, side, visible) {
    const x0 = Math.min(side - 1, Math.max(0, Math.floor(visible.x)));
    const y0 = Math.min(side - 1, Math.max(0, Math.floor(visible.y)));
    const x1 = Math.min(side, Math.max(x0 + 1, Math.ceil(visible.x + visible.width)));
    const y1 = Math.min(side, Math.max(y0 + 1, Math.ceil(visible.y + visible.height)));
    return {
        view: {
            left: EdgeAt(view.left, view.right, side, x0),
            right: EdgeAt(view.left, view.right, side, x1),
            bottom: EdgeAt(view.bottom, view.top, side, y0),
            top: EdgeAt(view.bottom, view.top, side, y1),
        },
        size: `${x1 - x0}x${y1 - y0}`,
    };
}

// The texts of the visible view with everything else as `texts` has it and
// an Intensity of "auto", for the server to choose from.
export function VisibleTexts(texts, visibleView) {
    const visible = { ...texts, intensity: "auto" };
    for (const edge of ["top", "left", "right", "bottom"])
        visible[edge] = ShortestText(visibleView[edge]);
    return visible;
}

// The Intensity text to shade with: `current` while `chosen` is within
// ReshadeFactor of it, else `chosen`; whichever there is when one is null.
export function KeptIntensity(current, chosen) {
    if (current === null || current === undefined)
        return chosen ?? null;
    if (chosen === null || chosen === undefined)
        return current;
    const ratio = Number(chosen) / Number(current);
    return ratio < ReshadeFactor && ratio > 1 / ReshadeFactor ? current : chosen;
}

// Whether neighbouring pixels of the side x side picture over `view` hold
// the same double anywhere in the rectangle on screen, as the renderer
// computes them: every column and row on screen is looked at (a step of
// about half a double's spacing makes only some neighbours meet).
export function PastPrecision(view, side, visible) {
    const dx = (view.right - view.left) / side;
    const dy = (view.top - view.bottom) / side;
    const x0 = Math.max(0, Math.floor(visible.x));
    const y0 = Math.max(0, Math.floor(visible.y));
    const x1 = Math.min(side - 1, Math.ceil(visible.x + visible.width)) - 1;
    const y1 = Math.min(side - 1, Math.ceil(visible.y + visible.height)) - 1;
    const meet = (low, step, from, to) => {
        for (let at = from; at <= to; ++at) {
            if (low + at * step === low + (at + 1) * step)
                return true;
        }
        return false;
    };
    return meet(view.left, dx, x0, x1) || meet(view.bottom, dy, y0, y1);
}
