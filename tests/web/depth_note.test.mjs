// Why a view shows one level: the note for each cause, and the levels counted.
import assert from "node:assert/strict";
import { test } from "node:test";

import {
    DepthNote, InsideText, LevelCounts, Past1024Text, PrecisionText, TooFewIterationsText,
} from "../../web/depth_note.js";
import { PastPrecision } from "../../web/visible_view.js";

const white = { level: 255, share: 1 };
const escapes = (shaded, past1024, pastLimit, inside) => ({ shaded, past1024, pastLimit, inside });

test("DepthNote: the cause most of the sample shows, else the Intensity's advice", () => {
    const cases = [
        [white, escapes(0, 0, 0, 3648), false, null, InsideText],
        [white, escapes(100, 3000, 0, 548), false, null, Past1024Text],
        [white, escapes(10, 0, 3000, 638), false, "96", TooFewIterationsText("96")],
        // With auto, orbits past the limit are white at any limit: the rest decides.
        [white, escapes(1000, 0, 2000, 648), false, null, "100 % of this view is grey level 255. Try a larger " +
            "Intensity (inside the set, or past 1024 iterations, the picture stays white)."],
        [{ level: 0, share: 0.995 }, escapes(3648, 0, 0, 0), false, "500", "99 % of this view is grey level 0. " +
            "Try a smaller Intensity."],
        [white, null, false, null, "100 % of this view is grey level 255. Try a larger Intensity (inside the set, " +
            "or past 1024 iterations, the picture stays white)."],
        [{ level: 40, share: 0.5 }, escapes(0, 0, 0, 3648), false, null, null],
        [{ level: 40, share: 0.5 }, null, true, null, PrecisionText],
    ];
    for (const [common, counts, precision, limit, note] of cases)
        assert.equal(DepthNote(common, counts, precision, limit), note, JSON.stringify([counts, limit]));
    assert.match(TooFewIterationsText("96"), /^MaxIter 96 is too low/);
});

test("LevelCounts: every level of the first channel", () => {
    const counts = LevelCounts([new Uint8ClampedArray([3, 0, 0, 255, 3, 9, 9, 255]), new Uint8ClampedArray([255, 0, 0, 0])]);
    assert.equal(counts.length, 256);
    assert.deepEqual([counts[3], counts[255], counts.reduce((a, b) => a + b)], [2, 1, 3]);
});

test("PastPrecision: where neighbouring pixels hold the same double", () => {
    const visible = { x: 0, y: 0, width: 800, height: 600 };
    assert.equal(PastPrecision({ left: -2.1, right: 2.1, bottom: -2.1, top: 2.1 }, 1024, visible), false);
    // 2^-52 across 2^20 pixels around 1: far past the doubles' spacing there.
    const deep = { left: 1, right: 1 + 2 ** -52, bottom: 0, top: 2 ** -52 };
    assert.equal(PastPrecision(deep, 2 ** 20, visible), true);
    // Near 0 the doubles are dense: the same width is fine there.
    assert.equal(PastPrecision({ left: 0, right: 2 ** -52, bottom: 0, top: 2 ** -52 }, 2 ** 20, visible), false);
});
