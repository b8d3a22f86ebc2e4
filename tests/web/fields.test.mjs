// The page's field rules: the starting texts, the pixel sources, the edges of
// a squared view and the texts of a Julia set.
import assert from "node:assert/strict";
import { describe, test } from "node:test";

import {
    AppliedTexts, DefaultText, EdgeOptions, FieldTable, IsPixelSource, SettledEdges, SquaredTexts, StartingIntensity,
    StartingIterationLimit, StartingTexts,
} from "../../web/fields.js";
import { JuliaPossible, JuliaTexts } from "../../web/julia.js";

describe("StartingTexts", () => {
    test("every field at its default text, but Intensity and MaxIter chosen by the server", () => {
        const texts = StartingTexts();
        const chosen = { intensity: StartingIntensity, maxiter: StartingIterationLimit };
        assert.deepEqual(Object.keys(texts), FieldTable.map((field) => field.option));
        for (const field of FieldTable)
            assert.equal(texts[field.option], chosen[field.option] ?? field.defaultText);
        assert.deepEqual(chosen, { intensity: "auto", maxiter: "auto" });
    });

    test("is a fresh object each time", () => {
        StartingTexts().radius = "5";
        assert.equal(StartingTexts().radius, DefaultText("radius"));
    });
});

test("the edges are fields, in the dialog's order", () => {
    const options = FieldTable.map((field) => field.option);
    assert.deepEqual(EdgeOptions, options.filter((option) => EdgeOptions.includes(option)));
});

describe("IsPixelSource", () => {
    const cases = [
        ["r", "r", true], ["R", "r", true], ["i", "i", true], ["I", "i", true],
        ["i", "r", false], ["r", "i", false], [" r", "r", false], ["r ", "r", false], ["rr", "r", false],
        ["", "r", false], ["0", "r", false], ["-r", "r", false],
    ];
    for (const [text, letter, expected] of cases) {
        test(`"${text}" for ${letter}: ${expected}`, () => assert.equal(IsPixelSource(text, letter), expected));
    }
});

test("SquaredTexts replaces the edges only, each with its shortest text", () => {
    const texts = { ...StartingTexts(), top: "1.0", left: "-2.00", right: "1", bottom: "-1", maxiter: "300" };
    const squared = SquaredTexts(texts, { left: -2, right: 1, bottom: -1.5, top: 1.5 });
    assert.deepEqual(squared, { ...texts, top: "1.5", left: "-2", right: "1", bottom: "-1.5" });
    assert.equal(texts.top, "1.0");
    assert.equal(SquaredTexts(texts, { left: 1e-7, right: 0.1 + 0.2, bottom: -0, top: 1e21 }).right,
        "0.30000000000000004");
});

describe("the Julia set", () => {
    const possible = [
        ["the starting texts", {}, true],
        ["capital letters", { cr: "R", ci: "I" }, true],
        ["z from the pixel too", { zr: "r", zi: "i" }, true],
        ["a fixed Cr", { cr: "0.25" }, false],
        ["a fixed Ci", { ci: "0" }, false],
        ["Cr and Ci swapped", { cr: "i", ci: "r" }, false],
    ];
    for (const [name, changes, expected] of possible) {
        test(`${expected ? "possible" : "not possible"} with ${name}`, () => {
            assert.equal(JuliaPossible({ ...StartingTexts(), ...changes }), expected);
        });
    }

    test("not possible before any texts are shown", () => {
        assert.equal(JuliaPossible(null), false);
    });

    test("z from the pixel, c the point, the default edges, the rest kept", () => {
        const texts = { ...StartingTexts(), top: "0.5", left: "-0.5", right: "0.5", bottom: "-0.5", zr: "0.1",
            radius: "4", maxiter: "500", intensity: "30" };
        assert.deepEqual(JuliaTexts(texts, { real: -0.75, imag: 0.1 + 0.2 }), {
            top: "2.1", left: "-2.1", right: "2.1", bottom: "-2.1", zr: "r", zi: "i", cr: "-0.75",
            ci: "0.30000000000000004", radius: "4", maxiter: "500", intensity: "30",
        });
        assert.equal(texts.zr, "0.1");
    });
});

describe("the edge fields follow the map", () => {
    const applied = { top: "2.1", left: "-2.1", right: "2.1", bottom: "-2.1", maxiter: "96", intensity: "auto" };
    const filled = { top: "0.5", left: "-1", right: "0.25", bottom: "-0.125" };
    const visible = { top: 0.5, left: -1, right: 0.25, bottom: -0.125 };

    test("Apply with the edges as filled keeps the applied view and the place", () => {
        const typed = { ...applied, ...filled, maxiter: "300" };
        assert.deepEqual(AppliedTexts(typed, filled, applied), { texts: { ...applied, maxiter: "300" }, moves: false });
    });

    test("an edited edge moves the map to the typed view; so does a first Apply", () => {
        for (const edit of ["top", "left", "right", "bottom"]) {
            const typed = { ...applied, ...filled, [edit]: "0.3" };
            assert.deepEqual(AppliedTexts(typed, filled, applied), { texts: typed, moves: true }, edit);
        }
        const typed = { ...applied };
        assert.deepEqual(AppliedTexts(typed, {}, null), { texts: typed, moves: true });
    });

    test("a settle fills every edge left as filled, and only those", () => {
        const next = { top: 0.1 + 0.2, left: -1e-7, right: 2, bottom: -0 };
        assert.deepEqual(SettledEdges(filled, filled, next),
            { top: "0.30000000000000004", left: "-1e-7", right: "2", bottom: "-0" });
        assert.deepEqual(SettledEdges({ ...filled, left: "-0.9" }, filled, visible),
            { top: "0.5", left: "-0.9", right: "0.25", bottom: "-0.125" });
    });
});
