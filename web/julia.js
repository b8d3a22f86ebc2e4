// The Julia set at a point of the Mandelbrot set: which texts allow it and
// the texts that draw it.
import { DefaultText, EdgeOptions, IsPixelSource } from "./fields.js";
import { ShortestText } from "./plane.js";

// Only a view whose c is the pixel itself (Cr "r", Ci "i") has a point to
// take c from.
export function JuliaPossible(texts) {
    return Boolean(texts) && IsPixelSource(texts.cr, "r") && IsPixelSource(texts.ci, "i");
}

// The texts of the Julia set for c = `point` (a plane point): z starts at
// the pixel, c is the point's shortest texts, the edges are the default
// view's, and the rest stays as `texts` has it.
export function JuliaTexts(texts, point) {
    const julia = { ...texts, zr: "r", zi: "i", cr: ShortestText(point.real), ci: ShortestText(point.imag) };
    for (const option of EdgeOptions)
        julia[option] = DefaultText(option);
    return julia;
}
