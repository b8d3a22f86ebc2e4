// Depth beyond one pyramid: where the map moves to a new base, and that the
// new base shows the same place at the same scale, exactly square, inside
// the whole view, for as deep as doubles tell pixels apart.
import assert from "node:assert/strict";
import { describe, test } from "node:test";

import { IsSquare, TileSide } from "../../web/plane.js";
import {
    BaseDepth, OutwardZoom, Rebase, RebaseZoom, RebasedZoom, SameView, ZoomLimits,
} from "../../web/rebase.js";
import { PastPrecision } from "../../web/visible_view.js";

const whole = { left: -2.1, right: 2.1, bottom: -2.1, top: 2.1 };
const screen = { x: 900, y: 700 };

// The plane point under CSS pixel `at` (x right, y down from Bottom) of the
// picture of `view` at map level `zoom`, as the renderer computes the
// tile pixel there.
function PlaneAt(view, zoom, scale, at) {
    const side = TileSide * 2 ** zoom * scale;
    return {
        real: view.left + at.x * scale * ((view.right - view.left) / side),
        imag: view.bottom + at.y * scale * ((view.top - view.bottom) / side),
    };
}

// The CSS pixel of `view` at `zoom` whose plane point is `point`.
function PixelOf(view, zoom, point) {
    const across = TileSide * 2 ** zoom;
    return {
        x: ((point.real - view.left) / (view.right - view.left)) * across,
        y: ((point.imag - view.bottom) / (view.top - view.bottom)) * across,
    };
}

function Inside(view, outer) {
    const within = (low, high, a, b) =>
        Math.min(a, b) >= Math.min(low, high) && Math.max(a, b) <= Math.max(low, high);
    return within(outer.left, outer.right, view.left, view.right) &&
        within(outer.bottom, outer.top, view.bottom, view.top);
}

// Rebase of `place`, checked for what every new base keeps: exactly square,
// inside the whole view, the same scale and the map's centre at the same
// plane point (to `tolerance` of a CSS pixel).
function CheckedRebase(place, tolerance = 1e-3) {
    const next = Rebase({ scale: 1, size: screen, ...place });
    if (!next)
        return next;
    const scale = place.scale ?? 1;
    assert.ok(IsSquare(next.view), JSON.stringify(next.view));
    assert.ok(Inside(next.view, place.whole) || SameView(next.view, place.whole), JSON.stringify(next.view));
    const oldStep = (place.view.right - place.view.left) / 2 ** place.zoom;
    const newStep = (next.view.right - next.view.left) / 2 ** next.zoom;
    // Across the screen, well under a thousandth of a pixel.
    assert.ok(Math.abs(newStep / oldStep - 1) * screen.x < 1e-3, `scale ${newStep / oldStep}`);
    const before = PlaneAt(place.view, place.zoom, scale, place.centre);
    const after = PixelOf(next.view, next.zoom, before);
    assert.ok(Math.abs(after.x - next.centre.x) < tolerance && Math.abs(after.y - next.centre.y) < tolerance,
        `${JSON.stringify(after)} against ${JSON.stringify(next.centre)}`);
    return next;
}

// The CSS pixel of the whole view's picture at `zoom` over a plane point.
function Centre(zoom, real, imag) {
    const at = PixelOf(whole, zoom, { real, imag });
    return { x: Math.round(at.x * 2) / 2, y: Math.round(at.y * 2) / 2 };
}

describe("Rebase", () => {
    test("the whole view's own pyramid serves every level short of RebaseZoom", () => {
        for (const zoom of [0, 5, OutwardZoom, RebaseZoom - 1])
            assert.equal(Rebase({ view: whole, whole, zoom, scale: 1, centre: Centre(zoom, 0.3, 0.01), size: screen }), null);
    });

    const inward = [
        ["a boundary point at 1x", { zoom: RebaseZoom, centre: Centre(RebaseZoom, -0.1011, 0.9563) }],
        ["at 2x, tile pixels half a CSS pixel", { zoom: RebaseZoom, scale: 2, centre: Centre(RebaseZoom, -0.75, 0.1) }],
        // There the old pixels are only a few doubles apart (-2.1 + x * step
        // rounds to 4.4e-16), and the new grid of 1.1e-16 places them again.
        ["deeper than the trigger (an old link)", { zoom: 44, centre: Centre(44, -0.1011, 0.9563) }, 0.25],
        ["by the whole view's corner, kept inside it", { zoom: RebaseZoom, centre: { x: 450, y: 350 } }],
        ["a mirrored view", { zoom: RebaseZoom, view: { left: 2.1, right: -2.1, bottom: 2.1, top: -2.1 },
            centre: Centre(RebaseZoom, 0.1, -0.2) }],
    ];
    for (const [name, place, tolerance] of inward) {
        test(`in: ${name}`, () => {
            const view = place.view ?? whole;
            const next = CheckedRebase({ view, whole: view, ...place }, tolerance);
            assert.equal(next.zoom, RebasedZoom);
            assert.equal(next.whole, false);
            // The new base begins at a whole CSS pixel of the old picture,
            // so the tiles land where the old ones were.
            assert.equal(next.centre.x % 1, place.centre.x % 1);
            assert.equal(next.centre.y % 1, place.centre.y % 1);
            // The map sits in its middle, unless the whole view's edge is near.
            const side = TileSide * 2 ** RebasedZoom;
            if (place.centre.x > side)
                assert.ok(Math.abs(next.centre.x - side / 2) <= 1);
            else
                assert.equal(next.centre.x, place.centre.x);
            // Moved once, it stays: the same place calls for no other base.
            assert.equal(Rebase({ view: next.view, whole: view, zoom: next.zoom, scale: place.scale ?? 1,
                centre: next.centre, size: screen }), null);
        });
    }

    test("out: a smaller base moves out at OutwardZoom, then to the whole view itself", () => {
        let place = { view: whole, whole, zoom: RebaseZoom, centre: Centre(RebaseZoom, -0.1011, 0.9563) };
        const inner = CheckedRebase(place);
        // The map zoomed out to OutwardZoom on the new base.
        const shrink = 2 ** (RebasedZoom - OutwardZoom);
        place = { view: inner.view, whole, zoom: OutwardZoom, centre: { x: inner.centre.x / shrink, y: inner.centre.y / shrink } };
        assert.equal(Rebase({ ...place, zoom: OutwardZoom + 1, scale: 1, size: screen }), null);
        const outer = CheckedRebase(place);
        assert.equal(outer.whole, false);
        assert.equal(BaseDepth(outer.view, whole), BaseDepth(inner.view, whole) - (RebasedZoom - OutwardZoom));
        // Out once more, and the whole view's own numbers are the base.
        const back = CheckedRebase({ view: outer.view, whole, zoom: OutwardZoom,
            centre: { x: outer.centre.x / shrink, y: outer.centre.y / shrink } }, 1e-2);
        assert.equal(back.whole, true);
        assert.equal(back.view, whole);
        assert.equal(back.zoom, BaseDepth(outer.view, whole) + OutwardZoom);
    });

    test("near the edge of a smaller base: a new one around the screen, but none at the whole view's edge", () => {
        const inner = CheckedRebase({ view: whole, whole, zoom: RebaseZoom, centre: Centre(RebaseZoom, -0.1011, 0.9563) });
        const side = TileSide * 2 ** RebasedZoom;
        const nearRight = { view: inner.view, whole, zoom: RebasedZoom, centre: { x: side - 600, y: side / 2 } };
        const moved = CheckedRebase(nearRight);
        assert.equal(moved.zoom, RebasedZoom);
        assert.ok(Math.abs(moved.centre.x - side / 2) <= 1);
        // A base against the whole view's corner, the map by that corner.
        const corner = CheckedRebase({ view: whole, whole, zoom: RebaseZoom, centre: { x: 450, y: 350 } });
        assert.equal(Rebase({ view: corner.view, whole, zoom: RebasedZoom, scale: 1, centre: { x: 450, y: 350 }, size: screen }),
            null);
    });

    test("small coordinates: hundreds of levels past 44, each base square and the place kept", () => {
        // Zooming into a point near 0, a base every RebaseZoom - RebasedZoom
        // levels, as deep as the pixels stay apart.
        const point = { real: 1e-200, imag: -3e-201 };
        let view = whole;
        let zoom = RebaseZoom;
        let centre = PixelOf(view, zoom, point);
        let depth = RebaseZoom;
        for (; depth < 600; depth += RebaseZoom - RebasedZoom) {
            const next = CheckedRebase({ view, whole, zoom, centre });
            view = next.view;
            zoom = RebaseZoom;
            centre = { x: next.centre.x * 2 ** (RebaseZoom - RebasedZoom), y: next.centre.y * 2 ** (RebaseZoom - RebasedZoom) };
            assert.equal(BaseDepth(view, whole) + RebaseZoom, depth + RebaseZoom - RebasedZoom);
            const visible = { x: centre.x - 450, y: centre.y - 350, width: 900, height: 700 };
            assert.equal(PastPrecision(view, TileSide * 2 ** zoom, visible), false, `depth ${depth}`);
        }
        const reached = PlaneAt(view, zoom, 1, centre);
        assert.ok(Math.abs(reached.real - point.real) < 1e-3 * 2 ** -depth * 4.2);
    });

    test("near |c| = 1 the pixels meet a few levels past 44", () => {
        const point = { real: -0.1011, imag: 0.9563 };
        const next = CheckedRebase({ view: whole, whole, zoom: RebaseZoom, centre: Centre(RebaseZoom, point.real, point.imag) });
        const met = [];
        const depth = BaseDepth(next.view, whole);
        for (let zoom = 44 - depth; zoom <= 50 - depth; ++zoom) {
            const centre = PixelOf(next.view, zoom, point);
            const visible = { x: centre.x - 450, y: centre.y - 350, width: 900, height: 700 };
            met.push(PastPrecision(next.view, TileSide * 2 ** zoom, visible));
        }
        // Levels 44 to 50 of the whole view: apart up to 47.
        assert.deepEqual(met, [false, false, false, false, true, true, true]);
    });
});

test("PastPrecision looks at every row: a step of half a double's spacing meets only some neighbours", () => {
    // Level 48 below the whole view by -0.1011 + 0.9563i, rows 5.8e-17
    // apart where doubles are 1.1e-16 apart: the first, middle and last
    // rows on screen happen to differ from their next ones.
    const view = { left: -0.10109637949184003, right: -0.10109634819940116, bottom: 0.9562864951629209,
        top: 0.9562865264553597 };
    const visible = { x: 268435150, y: 268435182, width: 612, height: 557 };
    assert.equal(PastPrecision(view, 2 ** 29, visible), true);
    assert.equal(PastPrecision(view, 2 ** 28, { x: 134217575, y: 134217591, width: 612, height: 557 }), false);
});

test("ZoomLimits: out to the whole picture or to OutwardZoom, in past the trigger, none past precision", () => {
    const cases = [
        [[3, true, false, 44], { min: 0, max: RebaseZoom }],
        [[RebaseZoom, true, false, 44], { min: 0, max: RebaseZoom + 1 }],
        [[43, true, false, 44], { min: 0, max: 44 }],
        [[44, true, false, 44], { min: 0, max: 44 }],
        [[RebasedZoom, false, false, 43], { min: OutwardZoom, max: RebaseZoom }],
        [[5, false, false, 43], { min: 5, max: RebaseZoom }],
        [[20, false, true, 43], { min: OutwardZoom, max: 20 }],
    ];
    for (const [args, limits] of cases)
        assert.deepEqual(ZoomLimits(...args), limits, JSON.stringify(args));
});
