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

// The MaxIter a fresh page starts with: the server's limit for the
// Intensity, which draws the picture of the largest limit.
export const StartingIterationLimit = "auto";

// The texts a page without an address starts with.
export function StartingTexts() {
    const texts = {};
    for (const field of FieldTable)
        texts[field.option] = field.defaultText;
    texts.intensity = StartingIntensity;
    texts.maxiter = StartingIterationLimit;
    return texts;
}

// The four edge texts of `texts`.
export function EdgeTexts(texts) {
    const edges = {};
    for (const option of EdgeOptions)
        edges[option] = texts[option];
    return edges;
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

// What Apply draws from the typed texts and the edge texts the fields were
// last filled with: when no edge field was edited since, the applied view
// keeps its edges and the map its place (`moves` false); an edited edge
// makes the typed view the new one.
export function AppliedTexts(typed, filled, applied) {
    const moves = !applied || EdgeOptions.some((option) => typed[option] !== filled[option]);
    if (moves)
        return { texts: typed, moves: true };
    const texts = { ...typed };
    for (const option of EdgeOptions)
        texts[option] = applied[option];
    return { texts, moves: false };
}

// The edge texts to show once the map settles on the doubles of `visible`:
// every edge field still as it was filled (`current` against `filled`)
// shows the shortest text of its visible edge; an edited one is left alone.
export function SettledEdges(current, filled, visible) {
    const edges = {};
    for (const option of EdgeOptions)
        edges[option] = current[option] === filled[option] ? ShortestText(visible[option]) : current[option];
    return edges;
}
