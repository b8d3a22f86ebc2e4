// Why a view shows almost one level, said in one line. No DOM.
import { UniformAdvice, UniformShare } from "./grey_level.js";

export const PrecisionText = "Pixels here are closer together than double precision tells apart " +
    "(neighbouring pixels hold the same number): this is the deepest zoom, and the map zooms no further.";
export const InsideText = "All of this view is inside the set: no orbit here escapes within 32767 iterations.";
export const Past1024Text = "Escape counts here pass 1024, where the formula's 2\u207f is infinite and the " +
    "potential 0: such pixels are white at any Intensity. Zoom out or move away from the set.";

export function TooFewIterationsText(limit) {
    return `MaxIter ${limit} is too low for this depth: orbits here escape after more iterations. Try auto.`;
}

// The note for a view whose most common level has `common.share` of its
// pixels, given where the sample's orbits end (`escapes`: shaded, past1024,
// pastLimit, inside; null while unknown) and whether the view's pixels hold
// the same doubles (`precision`). `typedLimit` is MaxIter's number where the
// user typed one, null for auto (whose limit never whitens what a larger
// one would shade). Null when the view shows something.
export function DepthNote(common, escapes, precision, typedLimit) {
    if (precision)
        return PrecisionText;
    if (common.share < UniformShare)
        return null;
    if (escapes) {
        const pastLimit = typedLimit === null ? 0 : escapes.pastLimit;
        const causes = [[escapes.inside, InsideText], [escapes.past1024, Past1024Text],
            [pastLimit, TooFewIterationsText(typedLimit)]];
        const [count, text] = causes.reduce((most, cause) => (cause[0] > most[0] ? cause : most));
        if (count > escapes.shaded)
            return text;
    }
    return UniformAdvice(common);
}

// The number of pixels at each of the 256 levels, over the first channel
// of RGBA images.
export function LevelCounts(images) {
    const counts = new Array(256).fill(0);
    for (const data of images) {
        for (let i = 0; i < data.length; i += 4)
            ++counts[data[i]];
    }
    return counts;
}
