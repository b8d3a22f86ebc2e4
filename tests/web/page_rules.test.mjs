// The page's small rules without a browser: what each key does, where a
// menu goes near the window's edges, how failed tiles are retried and
// counted, and when a touch is a long press.
import assert from "node:assert/strict";
import { describe, test } from "node:test";

import { KeyAction } from "../../web/keys.js";
import { EdgeGap, MenuPlace } from "../../web/placement.js";
import { MovedTooFar, PressSlop } from "../../web/press.js";
import {
    FailedCheckText, FailedTilesText, LoadedPercent, LoadingNoteText, RetryDelay, TileRetries,
} from "../../web/tile_retry.js";

describe("KeyAction", () => {
    test("each key in each place", () => {
        // key, typing, modified, onMap, action
        const cases = [
            ["Escape", false, false, false, "escape"],
            ["Escape", true, false, false, "escape"], // closes the sheet from inside a field too
            ["Escape", false, true, true, "escape"],
            ["?", false, false, false, "help"],
            ["?", true, false, false, null], // a question mark typed in a field is text
            ["f", false, false, false, "panel"],
            ["F", false, false, true, "panel"],
            ["f", true, false, false, null],
            ["f", false, true, false, null], // Ctrl+F is the browser's
            ["j", false, false, true, "julia"],
            ["J", false, false, false, "julia"],
            ["j", true, false, false, null],
            ["+", false, false, true, "zoom-in"],
            ["=", false, false, true, "zoom-in"],
            ["-", false, false, true, "zoom-out"],
            ["+", false, false, false, null], // only on the map
            ["+", false, true, true, null], // Ctrl++ zooms the browser
            ["ArrowLeft", false, false, true, null], // Leaflet's
            ["x", false, false, true, null],
        ];
        for (const [key, typing, modified, onMap, action] of cases)
            assert.equal(KeyAction(key, typing, modified, onMap), action, `${key} ${typing} ${modified} ${onMap}`);
    });
});

describe("MenuPlace", () => {
    test("at the point when it fits, moved inside at every edge", () => {
        assert.deepEqual(MenuPlace(100, 200, 150, 60, 390, 844), { left: 100, top: 200 });
        assert.deepEqual(MenuPlace(380, 840, 150, 60, 390, 844), { left: 390 - 150 - EdgeGap, top: 844 - 60 - EdgeGap });
        assert.deepEqual(MenuPlace(-5, 1, 150, 60, 390, 844), { left: EdgeGap, top: EdgeGap });
        // Larger than the window: its start stays on screen.
        assert.deepEqual(MenuPlace(50, 50, 500, 60, 390, 844), { left: EdgeGap, top: 50 });
    });
});

describe("tile retries", () => {
    test("each wait longer than the one before, a few seconds in all", () => {
        const waits = Array.from({ length: TileRetries }, (_, n) => RetryDelay(n + 1));
        assert.equal(waits.length, 2);
        for (let n = 1; n < waits.length; ++n)
            assert.ok(waits[n] > waits[n - 1]);
        assert.ok(waits.reduce((a, b) => a + b) <= 5000);
    });

    test("the note counts the failed tiles", () => {
        assert.equal(FailedTilesText(0), null);
        assert.equal(FailedTilesText(1), "1 tile could not be drawn.");
        assert.equal(FailedTilesText(7), "7 tiles could not be drawn.");
    });

    test("the note says a failed check of the view, beside failed tiles", () => {
        const failed = "The server's check of this view failed: 500 Internal Server Error. " +
            "The map may be shaded for another view.";
        assert.equal(FailedCheckText("500 Internal Server Error"), failed);
        assert.equal(FailedCheckText("The server did not answer. Is potential-serve still running?"),
            "The server's check of this view failed: The server did not answer. Is potential-serve still running? " +
            "The map may be shaded for another view.");
        assert.equal(LoadingNoteText(0, null), null);
        assert.equal(LoadingNoteText(2, null), "2 tiles could not be drawn.");
        assert.equal(LoadingNoteText(0, "500 Internal Server Error"), failed);
        assert.equal(LoadingNoteText(1, "500 Internal Server Error"), `1 tile could not be drawn. ${failed}`);
    });

    test("progress in whole percent, done when nothing is asked for", () => {
        assert.equal(LoadedPercent(0, 0), 100);
        assert.equal(LoadedPercent(0, 12), 0);
        assert.equal(LoadedPercent(2, 3), 66);
        assert.equal(LoadedPercent(3, 3), 100);
        assert.equal(LoadedPercent(4, 3), 100);
    });
});

describe("MovedTooFar", () => {
    test("a finger may wander by the slop, not beyond", () => {
        const start = { x: 100, y: 100 };
        assert.equal(MovedTooFar(start, { x: 100, y: 100 }), false);
        assert.equal(MovedTooFar(start, { x: 100 + PressSlop, y: 100 }), false);
        assert.equal(MovedTooFar(start, { x: 108, y: 107 }), true); // 10.6 pixels on the diagonal
        assert.equal(MovedTooFar(start, { x: 100, y: 100 - PressSlop - 1 }), true);
    });
});
