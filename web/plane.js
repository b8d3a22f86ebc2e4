// Pure arithmetic of the explorer: pixels of the tile pyramid to plane
// points, number texts and the readout's texts, the square view, and the
// size and rectangle of a saved picture. No DOM, no Leaflet, so the tests
// can run it as it is.

export const TileSide = 256;
// The deepest level the server draws: 256 * 2^44 pixels across, where every
// column is still a whole double.
export const DeepestLevel = 44;

// Pixels across the whole picture at pyramid level `level`.
export function PictureSide(level) {
    return TileSide * 2 ** level;
}

// The plane point of pixel (x, y) of a side x side picture over `view`,
// computed exactly as the renderer computes it: Left + x * dx with
// dx = (Right - Left) / side, and row 0 at Bottom.
export function PlanePoint(view, side, x, y) {
    const dx = (view.right - view.left) / side;
    const dy = (view.top - view.bottom) / side;
    return { real: view.left + x * dx, imag: view.bottom + y * dy };
}

// The shortest text that reads back as exactly `value`, in plain decimals
// or with an exponent, whichever is shorter ("0.001", "1e-7", "1.5e21").
export function ShortestText(value) {
    if (!Number.isFinite(value))
        return String(value);
    if (Object.is(value, -0))
        return "-0";
    // toExponential() without an argument gives the fewest digits that
    // identify the double.
    const [mantissa, exponentText] = value.toExponential().split("e");
    const exponent = Number(exponentText);
    const sign = value < 0 ? "-" : "";
    const digits = mantissa.replace("-", "").replace(".", "");
    const rest = digits.slice(1);

    const scientific = `${sign}${digits[0]}${rest ? "." + rest : ""}e${exponent}`;
    let fixed;
    if (exponent < 0)
        fixed = `${sign}0.${"0".repeat(-exponent - 1)}${digits}`;
    else if (digits.length <= exponent + 1)
        fixed = `${sign}${digits}${"0".repeat(exponent + 1 - digits.length)}`;
    else
        fixed = `${sign}${digits.slice(0, exponent + 1)}.${digits.slice(exponent + 1)}`;
    return fixed.length <= scientific.length ? fixed : scientific;
}

// A plane point as the readout shows it ("-0.75 + 0.1i"), with a true minus
// sign (U+2212) before a negative imaginary part.
export function PointText(point) {
    return `${ShortestText(point.real)} ${point.imag < 0 ? "\u2212" : "+"} ${ShortestText(Math.abs(point.imag))}i`;
}

// The map's depth below the whole view, its magnification and the width of
// one pixel of the side x side picture over `view` (NaN while no view is
// shown). Past 2^69 the magnification's digits would read as an exponent
// of ten, so it says the power of two.
export function DepthText(zoom, view, side) {
    const pixelWidth = view ? Math.abs(view.right - view.left) / side : NaN;
    const magnification = zoom < 70 ? String(2 ** zoom) : `2^${zoom}`;
    return `${zoom} (\u00d7${magnification}), pixel ${pixelWidth.toExponential(2)}`;
}

// The unit in the last place of the doubles of magnitude `magnitude` (a
// positive finite number): 2^(e - 52) for 2^e <= magnitude < 2^(e + 1), and
// the smallest subnormal's step below the normal range.
export function UnitInLastPlace(magnitude) {
    let exponent = Math.floor(Math.log2(magnitude));
    // log2 may round across a power of two.
    if (2 ** exponent > magnitude)
        --exponent;
    else if (2 ** (exponent + 1) <= magnitude)
        ++exponent;
    return 2 ** (Math.max(exponent, -1022) - 52);
}

// A square of about `side` around (centreReal, centreImag) whose width and
// height are the same double, as the renderer computes them (right - left,
// top - bottom), whatever the sizes of its coordinates: every edge and the
// side are put on one grid, the unit in the last place of the
// largest coordinate, so each sum and difference is exact. `signReal` and
// `signImag` (1 or -1) say which way round each axis runs.
export function ExactSquare(centreReal, centreImag, side, signReal, signImag) {
    let largest = Math.max(Math.abs(centreReal), Math.abs(centreImag)) + side / 2;
    if (!Number.isFinite(largest))
        largest = Number.MAX_VALUE;
    const grid = UnitInLastPlace(largest);
    const onGrid = (value) => Math.round(value / grid) * grid;
    const half = Math.max(1, Math.round(side / 2 / grid)) * grid;
    const real = onGrid(centreReal);
    const imag = onGrid(centreImag);
    return {
        left: real - signReal * half,
        right: real + signReal * half,
        bottom: imag - signImag * half,
        top: imag + signImag * half,
    };
}

export function IsSquare(view) {
    return Math.abs(view.right - view.left) === Math.abs(view.top - view.bottom);
}

// The view as a square around its centre, side the longer of its width and
// height, or null when it is square already. The pyramid's tiles are square,
// so a view that is not would be drawn stretched. Where the two axes'
// coordinates differ so much in size that the centre plus and minus half
// the side comes out unequal, the square is put on one grid (ExactSquare),
// so it is square by this test when read again.
export function SquareView(view) {
    if (IsSquare(view))
        return null;
    const width = view.right - view.left;
    const height = view.top - view.bottom;
    const side = Math.max(Math.abs(width), Math.abs(height));
    const half = side / 2;
    const centreReal = view.left / 2 + view.right / 2;
    const centreImag = view.bottom / 2 + view.top / 2;
    const signReal = width < 0 ? -1 : 1;
    const signImag = height < 0 ? -1 : 1;
    const square = {
        left: centreReal - signReal * half,
        right: centreReal + signReal * half,
        bottom: centreImag - signImag * half,
        top: centreImag + signImag * half,
    };
    return IsSquare(square) ? square : ExactSquare(centreReal, centreImag, side, signReal, signImag);
}

// The largest pyramid level whose whole picture fits a width x height area.
export function FittingLevel(width, height) {
    const fit = Math.floor(Math.log2(Math.min(width, height) / TileSide));
    return Math.min(DeepestLevel, Math.max(0, fit));
}

// The picture size a choice of the size list names: "1920x1080" is
// {width: 1920, height: 1080}, "window" null (the pixels on screen).
export function ChosenSize(choice) {
    if (choice === "window")
        return null;
    const [width, height] = choice.split("x");
    return { width: Number(width), height: Number(height) };
}

// The picture to save: `visible` is the rectangle on screen, in pixels of
// the side x side picture, and `wanted` the size chosen ({width, height}, or
// null for the visible rectangle's own pixels). The part of the picture on
// screen is scaled to fit `wanted` and returned as the server's size and
// crop texts (crop null when the whole picture is taken).
export function SavedPicture(side, visible, wanted) {
    const x0 = Math.max(0, Math.floor(visible.x));
    const y0 = Math.max(0, Math.floor(visible.y));
    const x1 = Math.min(side, Math.ceil(visible.x + visible.width));
    const y1 = Math.min(side, Math.ceil(visible.y + visible.height));
    const shownWidth = Math.max(1, x1 - x0);
    const shownHeight = Math.max(1, y1 - y0);

    const scale = wanted ? Math.min(wanted.width / shownWidth, wanted.height / shownHeight) : 1;
    const pictureSide = Math.max(1, Math.round(side * scale));
    const width = Math.max(1, Math.min(pictureSide, Math.round(shownWidth * scale)));
    const height = Math.max(1, Math.min(pictureSide, Math.round(shownHeight * scale)));
    const x = Math.min(pictureSide - width, Math.round(x0 * scale));
    const y = Math.min(pictureSide - height, Math.round(y0 * scale));

    const whole = width === pictureSide && height === pictureSide;
    return {
        width,
        height,
        size: `${pictureSide}x${pictureSide}`,
        crop: whole ? null : `${width}x${height}+${x}+${y}`,
    };
}
