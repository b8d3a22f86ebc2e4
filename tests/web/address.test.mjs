// The address fragment: the field texts and the map's place written and read
// back, and the addresses that must not move the map.
import assert from "node:assert/strict";
import { describe, test } from "node:test";

import { ReadAddress, SameTexts, WriteAddress } from "../../web/address.js";
import { StartingTexts } from "../../web/fields.js";
import { DeepestLevel } from "../../web/plane.js";

function TextsWith(changes) {
    return { ...StartingTexts(), ...changes };
}

describe("WriteAddress", () => {
    test("writes every field in the exchange order, then the level and centre", () => {
        assert.equal(WriteAddress(TextsWith({ maxiter: "200" }), { level: 3, x: 700, y: 1150 }),
            "#top=2.1&left=-2.1&right=2.1&bottom=-2.1&zr=0&zi=0&cr=r&ci=i&radius=1000&maxiter=200" +
            "&intensity=auto&z=3&x=700&y=1150");
    });

    test("writes the number auto came to after the fields", () => {
        assert.match(WriteAddress(StartingTexts(), { level: 1, x: 2, y: 3 }, "1.5e+3"),
            /&intensity=auto&shade=1.5e%2B3&z=1&x=2&y=3$/);
    });

    test("leaves the place out when there is none", () => {
        assert.doesNotMatch(WriteAddress(StartingTexts(), null), /[&#](z|x|y)=/);
    });
});

describe("an address read back is what was written", () => {
    const cases = [
        ["the starting texts", {}, { level: 0, x: 128, y: 128 }],
        ["the deepest level, half pixels", {}, { level: DeepestLevel, x: 2 ** 51 + 0.5, y: 3.5 }],
        ["a centre off the picture", {}, { level: 2, x: -10.5, y: 1e6 }],
        ["texts the address must escape", { cr: "a&b=c", ci: "1 + 2#3", zr: "50%", zi: "é?" }, { level: 1, x: 1, y: 2 }],
        ["empty texts", { top: "", radius: "" }, { level: 5, x: 0, y: 0 }],
        ["texts kept as typed", { top: " 1.50 ", left: "-0", intensity: "+7" }, { level: 4, x: 9, y: 9 }],
        ["no place", { maxiter: "50" }, null],
        ["the number auto came to, whose + the address escapes", {}, { level: 9, x: 1, y: 2 }, "4.46e+23"],
        ["a number for auto and no place", {}, null, "0.5"],
        ["a palette", {}, { level: 2, x: 3, y: 4 }, "12", "magma"],
        ["a deeper base in its whole view", { top: "1e-300", left: "-1e-300", right: "1e-300", bottom: "-1e-300" },
            { level: 16, x: 8388608.5, y: 8388608 }, "3.25", "grey",
            { top: "2.1", left: "-2.1", right: "2.1", bottom: "-2.1" }],
        ["a whole view with a + and a -0", {}, { level: 9, x: 1, y: 2 }, null, "fire",
            { top: "1e+2", left: "-0", right: "100", bottom: "0" }],
    ];
    for (const [name, changes, position, shade = null, palette = "grey", whole = null] of cases) {
        test(name, () => {
            const texts = TextsWith(changes);
            assert.deepEqual(ReadAddress(WriteAddress(texts, position, shade, palette, whole)),
                { texts, position, shade, palette, whole });
        });
    }

    test("a whole view is its four edges, or none", () => {
        assert.match(WriteAddress(StartingTexts(), null, null, "grey", { top: "1", left: "-2", right: "0", bottom: "-1" }),
            /&whole=1_-2_0_-1$/);
        for (const fragment of ["#whole=1_2_3", "#whole=1_2_3_4_5", "#whole=1_2_x_4", "#whole=1__3_4", "#whole=",
            "#whole=1_2_3_Infinity"])
            assert.equal(ReadAddress(fragment).whole, null, fragment);
    });

    test("grey is named by no address, and a palette not built in reads as grey", () => {
        assert.doesNotMatch(WriteAddress(StartingTexts(), null, null, "grey"), /palette/);
        for (const fragment of ["#palette=Magma", "#palette=", "#palette=../x", "#"])
            assert.equal(ReadAddress(fragment).palette, "grey", fragment);
    });
});

describe("ReadAddress", () => {
    test("takes the starting texts for fields the address lacks, with or without the #", () => {
        for (const fragment of ["", "#", "#maxiter=300", "maxiter=300", "#unknown=1"]) {
            const { texts, position } = ReadAddress(fragment);
            const expected = fragment.includes("maxiter") ? TextsWith({ maxiter: "300" }) : StartingTexts();
            assert.deepEqual(texts, expected, fragment);
            assert.equal(position, null, fragment);
        }
    });

    const unreadable = [
        ["no level", "#x=1&y=2"],
        ["no x", "#z=1&y=2"],
        ["no y", "#z=1&x=2"],
        ["a level past the deepest", `#z=${DeepestLevel + 1}&x=1&y=2`],
        ["a negative level", "#z=-1&x=1&y=2"],
        ["a fractional level", "#z=1.5&x=1&y=2"],
        ["a level that is no number", "#z=three&x=1&y=2"],
        ["an x that is no number", "#z=1&x=left&y=2"],
        ["an infinite y", "#z=1&x=1&y=Infinity"],
        ["a NaN x", "#z=1&x=NaN&y=2"],
    ];
    for (const [name, fragment] of unreadable) {
        test(`has no place for ${name}, and keeps the texts`, () => {
            const { texts, position } = ReadAddress(`${fragment}&maxiter=77`);
            assert.equal(position, null);
            assert.equal(texts.maxiter, "77");
        });
    }

    test("reads the deepest level and the shallowest", () => {
        assert.deepEqual(ReadAddress(`#z=${DeepestLevel}&x=1&y=2`).position, { level: DeepestLevel, x: 1, y: 2 });
        assert.deepEqual(ReadAddress("#z=0&x=1e2&y=-3").position, { level: 0, x: 100, y: -3 });
    });
});

describe("SameTexts", () => {
    test("compares every field and only the fields", () => {
        const texts = StartingTexts();
        assert.equal(SameTexts(texts, { ...texts, z: "9", extra: "x" }), true);
        for (const option of Object.keys(texts))
            assert.equal(SameTexts(texts, { ...texts, [option]: texts[option] + " " }), false, option);
    });
});
