// The page's arithmetic: number texts, plane points of the pyramid's pixels,
// the square view, the fitting level and the rectangle a saved picture takes.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { describe, test } from "node:test";

import {
    ChosenSize, DeepestLevel, DepthText, FittingLevel, PictureSide, PlanePoint, PointText, SavedPicture, ShortestText,
    IsSquare, SquareView, TileSide, UnitInLastPlace,
} from "../../web/plane.js";

// Doubles spread over every exponent, from bit patterns of a fixed
// xorshift sequence; NaNs and infinities left out.
function SpreadDoubles(count) {
    const bits = new DataView(new ArrayBuffer(8));
    let state = 0x9e3779b97f4a7c15n;
    const values = [];
    while (values.length < count) {
        state ^= (state << 13n) & 0xffffffffffffffffn;
        state ^= state >> 7n;
        state ^= (state << 17n) & 0xffffffffffffffffn;
        bits.setBigUint64(0, state);
        const value = bits.getFloat64(0);
        if (Number.isFinite(value))
            values.push(value);
    }
    return values;
}

describe("ShortestText", () => {
    const cases = [
        [0, "0"], [-0, "-0"], [0.5, "0.5"], [-0.75, "-0.75"], [100, "100"], [1000, "1e3"], [1234.5, "1234.5"],
        [0.01, "0.01"], [0.001, "1e-3"], [1e-6, "1e-6"], [-1e-7, "-1e-7"], [1.23e-18, "1.23e-18"],
        [1e21, "1e21"], [1.5e21, "1.5e21"], [123456789012345680000, "123456789012345680000"],
        [2 ** 52, "4503599627370496"], [0.1 + 0.2, "0.30000000000000004"], [-2.1, "-2.1"],
        [5e-324, "5e-324"], [Number.MAX_VALUE, "1.7976931348623157e308"],
        [NaN, "NaN"], [Infinity, "Infinity"], [-Infinity, "-Infinity"],
    ];
    for (const [value, text] of cases) {
        test(`${String(value)} is "${text}"`, () => assert.equal(ShortestText(value), text));
    }

    test("reads back as the same double, and is never longer than JavaScript's own text", () => {
        const values = [...SpreadDoubles(20000), 2 ** -1074, 2 ** -1022, 1 - 2 ** -53, 1 + 2 ** -52, 9.5e-7, 9.5e20];
        for (const value of values) {
            const text = ShortestText(value);
            assert.ok(Object.is(Number(text), value), `${value} written as ${text}`);
            assert.ok(text.length <= String(value).length, `${value} written as ${text}`);
        }
    });
});

describe("PlanePoint", () => {
    const whole = { left: -2.1, right: 2.1, bottom: -2.1, top: 2.1 };

    test("pixel (0, 0) is the left edge on the bottom row", () => {
        for (const view of [whole, { left: 3, right: -1, bottom: 1e-300, top: -1e-300 }])
            assert.deepEqual(PlanePoint(view, 1024, 0, 0), { real: view.left, imag: view.bottom });
    });

    test("the middle pixel of the whole view is exactly 0 at every level", () => {
        for (let level = 0; level <= DeepestLevel; ++level) {
            const side = PictureSide(level);
            assert.deepEqual(PlanePoint(whole, side, side / 2, side / 2), { real: 0, imag: 0 }, `level ${level}`);
        }
    });

    test("steps follow the view's direction, and rows count up from the bottom", () => {
        const reversed = { left: 1, right: -1, bottom: -1, top: 1 };
        const a = PlanePoint(reversed, 256, 10, 10);
        const b = PlanePoint(reversed, 256, 11, 11);
        assert.ok(b.real < a.real);
        assert.ok(b.imag > a.imag);
    });

    test("a view a few doubles wide gives columns in order, inside the view, at the deepest level", () => {
        const ulp = 2 ** -52;
        const view = { left: 1, right: 1 + 4 * ulp, bottom: -1, top: -1 + 4 * ulp };
        const side = PictureSide(DeepestLevel);
        let previous = -Infinity;
        for (const x of [0, 1, 2 ** 49, 2 ** 50, 2 ** 51 - 1, 2 ** 51, side - 1]) {
            const { real } = PlanePoint(view, side, x, 0);
            assert.ok(real >= previous && real >= view.left && real <= view.right, `column ${x}: ${real}`);
            previous = real;
        }
        assert.equal(PlanePoint(view, side, side / 2, 0).real, 1 + 2 * ulp);
    });
});

describe("the pyramid", () => {
    test("every half-pixel centre at the deepest level is a double, one level deeper not", () => {
        // The address keeps the map's centre in half pixels of the whole picture.
        const halfBelow = (side) => side - 0.5;
        assert.notEqual(halfBelow(PictureSide(DeepestLevel)), PictureSide(DeepestLevel));
        assert.equal(halfBelow(PictureSide(DeepestLevel + 1)), PictureSide(DeepestLevel + 1));
    });

    const fits = [
        [TileSide, TileSide, 0], [511, 1000, 0], [512, 512, 1], [1000, 600, 1], [1024, 1023, 1], [2048, 4096, 3],
        [100, 50, 0], [0, 0, 0], [2 ** 60, 2 ** 60, DeepestLevel],
    ];
    for (const [width, height, level] of fits) {
        test(`a ${width} x ${height} area fits level ${level}`, () => assert.equal(FittingLevel(width, height), level));
    }
});

test("UnitInLastPlace: the step between doubles of a magnitude, across powers of two and subnormals", () => {
    const cases = [[1, 2 ** -52], [1.5, 2 ** -52], [2, 2 ** -51], [2 - 2 ** -52, 2 ** -52], [1 - 2 ** -53, 2 ** -53], [0.75, 2 ** -53],
        [2 ** -1022, 2 ** -1074], [5e-324, 2 ** -1074], [Number.MAX_VALUE, 2 ** 971], [3 * 2 ** 100, 2 ** 49]];
    for (const [magnitude, step] of cases) {
        assert.equal(UnitInLastPlace(magnitude), step, String(magnitude));
        assert.notEqual(magnitude + step, magnitude, String(magnitude));
        assert.equal(magnitude + step / 4, magnitude, String(magnitude));
    }
});

describe("SquareView", () => {
    test("a square view, either way round, stays", () => {
        for (const view of [
            { left: -1, right: 1, bottom: -1, top: 1 },
            { left: 1, right: -1, bottom: -1, top: 1 },
            { left: 2 ** -1074, right: 3 * 2 ** -1074, bottom: -(2 ** -1073), top: 0 },
        ])
            assert.equal(SquareView(view), null);
    });

    const cases = [
        ["wide", { left: -3, right: 1, bottom: -1, top: 1 }, { left: -3, right: 1, bottom: -2, top: 2 }],
        ["tall", { left: -1, right: 1, bottom: -4, top: 0 }, { left: -2, right: 2, bottom: -4, top: 0 }],
        ["reversed across", { left: 1, right: -3, bottom: -1, top: 1 }, { left: 1, right: -3, bottom: -2, top: 2 }],
        ["reversed up", { left: -1, right: 1, bottom: 2, top: -2 }, { left: -2, right: 2, bottom: 2, top: -2 }],
        // Four doubles across, one up: the centre up rounds to 1, and the
        // square is exact.
        ["a few doubles wide", { left: 1, right: 1 + 2 ** -50, bottom: 1, top: 1 + 2 ** -52 },
            { left: 1, right: 1 + 2 ** -50, bottom: 1 - 2 ** -51, top: 1 + 2 ** -51 }],
        // Adding the edges first would overflow to infinity.
        ["near the largest double", { left: 1e308, right: 1.7e308, bottom: 0, top: 1 },
            { left: 1e308, right: 1.7e308, bottom: -3.4999999999999996e307, top: 3.4999999999999996e307 }],
    ];
    for (const [name, view, square] of cases) {
        test(`${name}: square around the centre, the longer side kept`, () => {
            assert.deepEqual(SquareView(view), square);
        });
    }

    // Where one axis's coordinates are far larger than the other's, the
    // centre plus and minus half the side comes out of another width on
    // each axis; the square is then put on the coarser axis's grid.
    const unequal = [
        ["narrow coordinates across, large up", { left: -4.530005391607253e-5, right: 4.410070905585462e-5,
            bottom: -0.7790774437292707, top: -0.7790287877563409 }],
        ["a sliver at 1e-6 beside 0.72", { left: 1.5071163913216821e-6, right: 1.5071164325798794e-6,
            bottom: -0.7219653249133995, top: -0.72196532491336 }],
        ["reversed, near 0 up and 0.75 across", { left: -0.749996, right: -0.750004, bottom: 3e-9, top: -2e-9 }],
        ["subnormal up, 1 across", { left: 1, right: 1 + 2 ** -40, bottom: 0, top: 5e-324 }],
    ];
    for (const [name, view] of unequal) {
        test(`${name}: square by its own test when read again`, () => {
            const square = SquareView(view);
            assert.ok(IsSquare(square), JSON.stringify(square));
            assert.equal(SquareView(square), null);
            // About the view's centre and longer side, to a step of the grid,
            // its directions kept.
            const side = Math.max(Math.abs(view.right - view.left), Math.abs(view.top - view.bottom));
            const grid = UnitInLastPlace(Math.max(...Object.values(view).map(Math.abs)) + side);
            assert.ok(Math.abs(Math.abs(square.right - square.left) - side) <= grid);
            assert.equal(Math.sign(square.right - square.left), Math.sign(view.right - view.left));
            assert.equal(Math.sign(square.top - square.bottom), Math.sign(view.top - view.bottom));
            assert.ok(Math.abs((square.left / 2 + square.right / 2) - (view.left / 2 + view.right / 2)) <= grid);
            assert.ok(Math.abs((square.bottom / 2 + square.top / 2) - (view.bottom / 2 + view.top / 2)) <= grid);
        });
    }
});

describe("readout texts", () => {
    const points = [
        [{ real: -0.75, imag: 0.1 }, "-0.75 + 0.1i"],
        [{ real: 0.25, imag: -0.001 }, "0.25 \u2212 1e-3i"],
        [{ real: 0, imag: -0 }, "0 + 0i"],
    ];
    for (const [point, text] of points) {
        test(`the point ${text}`, () => assert.equal(PointText(point), text));
    }

    test("the depth: zoom, magnification and the pixel's width", () => {
        const whole = { left: -2.1, right: 2.1, bottom: -2.1, top: 2.1 };
        assert.equal(DepthText(0, whole, TileSide), "0 (\u00d71), pixel 1.64e-2");
        assert.equal(DepthText(DeepestLevel, whole, PictureSide(DeepestLevel)),
            "44 (\u00d717592186044416), pixel 9.33e-16");
        assert.equal(DepthText(1, { ...whole, left: 2.1, right: -2.1 }, 1024), "1 (\u00d72), pixel 4.10e-3");
        assert.equal(DepthText(3, null, 2048), "3 (\u00d78), pixel NaN");
        // Deep below a whole view around small coordinates.
        assert.equal(DepthText(69, { left: 0, right: 2 ** -60, bottom: 0, top: 2 ** -60 }, 2 ** 16),
            "69 (\u00d7590295810358705700000), pixel 1.32e-23");
        assert.equal(DepthText(1000, { left: -1e-300, right: 1e-300, bottom: 0, top: 2e-300 }, 2 ** 24),
            "1000 (\u00d72^1000), pixel 1.19e-307");
    });
});

describe("saving", () => {
    test("every size the page offers is the window or a width and height", () => {
        const page = readFileSync(new URL("../../web/index.html", import.meta.url), "utf8");
        const choices = [...page.matchAll(/<option value="([^"]*)"/g)].map((match) => match[1]);
        assert.ok(choices.includes("window") && choices.length > 1);
        for (const choice of choices) {
            const size = ChosenSize(choice);
            if (choice === "window")
                assert.equal(size, null);
            else
                assert.ok(Number.isInteger(size.width) && size.width > 0 && Number.isInteger(size.height) &&
                    size.height > 0, choice);
        }
        assert.deepEqual(ChosenSize("1920x1080"), { width: 1920, height: 1080 });
    });

    const pictures = [
        ["the window: the pixels on screen", 1024, { x: 100, y: 200, width: 600, height: 500 }, null,
            "1024x1024", "600x500+100+200"],
        ["scaled to fit, same place", 1024, { x: 100, y: 200, width: 600, height: 500 }, { width: 1200, height: 1200 },
            "2048x2048", "1200x1000+200+400"],
        ["the whole picture on screen", 512, { x: -50, y: -20, width: 700, height: 600 }, null, "512x512", null],
        ["the whole picture, scaled", 512, { x: -50, y: -20, width: 700, height: 600 }, { width: 1920, height: 1080 },
            "1080x1080", null],
        ["only the part inside the picture, scaled", 1024, { x: 900, y: 0, width: 400, height: 300 },
            { width: 8000, height: 8000 }, "27307x27307", "3307x8000+24000+0"],
        ["part of a pixel is a whole pixel", 1024, { x: 10.2, y: 10.7, width: 0.1, height: 0.1 }, null,
            "1024x1024", "1x1+10+10"],
        ["fractional edges widen outwards", 256, { x: 0.5, y: 1.5, width: 100, height: 100 }, null,
            "256x256", "101x101+0+1"],
        ["shrunk below a pixel", 4096, { x: 0, y: 0, width: 4000, height: 10 }, { width: 3, height: 3 },
            "3x3", "3x1+0+0"],
    ];
    for (const [name, side, visible, wanted, size, crop] of pictures) {
        test(name, () => {
            const picture = SavedPicture(side, visible, wanted);
            assert.deepEqual([picture.size, picture.crop], [size, crop]);
        });
    }

    test("the crop always lies inside the picture it names", () => {
        const values = SpreadDoubles(4000).map((value) => Math.abs(value) % 5000);
        for (let i = 0; i + 5 < values.length; i += 6) {
            const side = 256 << (i % 5);
            const visible = { x: values[i] - 1000, y: values[i + 1] - 1000, width: values[i + 2], height: values[i + 3] };
            const wanted = i % 12 ? { width: 1 + Math.floor(values[i + 4]), height: 1 + Math.floor(values[i + 5]) } : null;
            const picture = SavedPicture(side, visible, wanted);
            const pictureSide = Number(picture.size.split("x")[0]);
            const [width, height, x, y] = picture.crop
                ? picture.crop.match(/^(\d+)x(\d+)\+(\d+)\+(\d+)$/).slice(1).map(Number)
                : [pictureSide, pictureSide, 0, 0];
            const where = JSON.stringify({ side, visible, wanted, picture });
            assert.ok(width >= 1 && height >= 1 && x + width <= pictureSide && y + height <= pictureSide, where);
            assert.deepEqual([picture.width, picture.height], [width, height], where);
        }
    });
});
