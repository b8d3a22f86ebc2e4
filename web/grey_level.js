// Whether the tiles on screen are almost one grey level, as deep views at a
// fixed Intensity become.

// At least this share of the pixels at one level counts as one level.
export const UniformShare = 0.99;

// The most common level and its share of the pixels, counted over the
// first channel of RGBA images.
export function CommonLevel(images) {
    const counts = new Uint32Array(256);
    let total = 0;
    for (const data of images) {
        for (let i = 0; i < data.length; i += 4)
            ++counts[data[i]];
        total += data.length / 4;
    }
    let level = 0;
    for (let candidate = 1; candidate < 256; ++candidate) {
        if (counts[candidate] > counts[level])
            level = candidate;
    }
    return { level, share: total ? counts[level] / total : 0 };
}

// What to tell the user, or null when the picture shows something.
export function UniformAdvice(common) {
    if (common.share < UniformShare)
        return null;
    const percent = Math.floor(common.share * 100);
    const what = `${percent} % of this view is grey level ${common.level}.`;
    if (common.level === 255)
        return `${what} Try a larger Intensity (inside the set, or past 1024 iterations, the picture stays white).`;
    if (common.level === 0)
        return `${what} Try a smaller Intensity.`;
    return `${what} Try another Intensity.`;
}
