// The grey-level advice: the most common level over the tiles on screen and
// what the page says when nearly every pixel has it.
import assert from "node:assert/strict";
import { describe, test } from "node:test";

import { CommonLevel, UniformAdvice, UniformShare } from "../../web/grey_level.js";

// An RGBA image of `count` pixels at grey level `level`.
function Grey(level, count) {
    const data = new Uint8ClampedArray(count * 4);
    for (let i = 0; i < data.length; i += 4)
        data.set([level, level, level, 255], i);
    return data;
}

describe("CommonLevel", () => {
    test("counts over every image together", () => {
        assert.deepEqual(CommonLevel([Grey(7, 3), Grey(200, 4), Grey(7, 2)]), { level: 7, share: 5 / 9 });
    });

    test("reads only the first channel of each pixel", () => {
        const data = Grey(9, 4);
        data.set([1, 2, 3, 4], 4);
        assert.deepEqual(CommonLevel([data]), { level: 9, share: 3 / 4 });
        assert.deepEqual(CommonLevel([new Uint8ClampedArray([255, 0, 0, 0, 255, 0, 0, 0])]), { level: 255, share: 1 });
    });

    test("a tie goes to the darker level; no pixels are share 0", () => {
        assert.deepEqual(CommonLevel([Grey(40, 2), Grey(30, 2)]), { level: 30, share: 0.5 });
        assert.deepEqual(CommonLevel([]), { level: 0, share: 0 });
        assert.deepEqual(CommonLevel([new Uint8ClampedArray(0)]), { level: 0, share: 0 });
    });
});

describe("UniformAdvice", () => {
    test("says nothing below the uniform share", () => {
        assert.equal(UniformAdvice({ level: 255, share: 0.9899 }), null);
        assert.equal(UniformAdvice({ level: 0, share: 0 }), null);
    });

    const cases = [
        [{ level: 255, share: 1 }, "100 % of this view is grey level 255. Try a larger Intensity " +
            "(inside the set, or past 1024 iterations, the picture stays white)."],
        [{ level: 0, share: UniformShare }, "99 % of this view is grey level 0. Try a smaller Intensity."],
        [{ level: 128, share: 0.9999 }, "99 % of this view is grey level 128. Try another Intensity."],
        [{ level: 254, share: 0.995 }, "99 % of this view is grey level 254. Try another Intensity."],
        [{ level: 1, share: 1 }, "100 % of this view is grey level 1. Try another Intensity."],
    ];
    for (const [common, advice] of cases) {
        test(`level ${common.level} at ${common.share}`, () => assert.equal(UniformAdvice(common), advice));
    }

    test("a 256 x 256 tile with 655 other pixels is still uniform, with 656 not", () => {
        const pixels = 256 * 256;
        const tile = (others) => {
            const data = Grey(255, pixels);
            for (let i = 0; i < others; ++i)
                data[i * 4] = 3;
            return data;
        };
        assert.notEqual(UniformAdvice(CommonLevel([tile(655)])), null);
        assert.equal(UniformAdvice(CommonLevel([tile(656)])), null);
    });
});
