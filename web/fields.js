// The dialog's eleven fields in its exchange order: the server's parameter
// name, the dialog's label and the text the field starts with. A test holds
// these rows to the program's field table.
import { ShortestText } from "./plane.js";

export const FieldTable = [
    { option: "top", label: "Top", defaultText: "2.1" },
    { option: "left", label: "Left", defaultText: "-2.1" },
    { option: "right", label: "Right", defaultText: "2.1" },
    { option: "bottom", label: "Bottom", defaultText: "-2.1" },
    { option: "zr", label: "Zr", defaultText: "0" },
    { option: "zi", label: "Zi", defaultText: "0" },
    { option: "cr", label: "Cr", defaultText: "r" },
    { option: "ci", label: "Ci", defaultText: "i" },
    { option: "radius", label: "Radius", defaultText: "1000" },
    { option: "maxiter", label: "MaxIter", defaultText: "96" },
    { option: "intensity", label: "Intensity", defaultText: "200" },
];

export const EdgeOptions = ["top", "left", "right", "bottom"];

export function DefaultText(option) {
    return FieldTable.find((field) => field.option === option).defaultText;
}

// The Intensity a fresh page starts with: chosen by the server for each view,
// so a deep zoom still shows structure.
export const StartingIntensity = "auto";

// The texts a page without an address starts with.
export function StartingTexts() {
    const texts = {};
    for (const field of FieldTable)
        texts[field.option] = field.defaultText;
    texts.intensity = StartingIntensity;
    return texts;
}

// A source text alone "r" or "R" is the pixel's real coordinate, "i" or "I"
// its imaginary one.
export function IsPixelSource(text, letter) {
    return text === letter || text === letter.toUpperCase();
}

// The texts with their edges moved to `square` (see SquareView), each edge
// the shortest text of its double.
export function SquaredTexts(texts, square) {
    const squared = { ...texts };
    for (const option of EdgeOptions)
        squared[option] = ShortestText(square[option]);
    return squared;
}
