// The built-in colour maps the server takes as palette=NAME, grey first: a
// test holds the list to the program's. No DOM.

export const PaletteNames = ["grey", "viridis", "magma", "inferno", "fire", "gold"];

// Grey is the plain picture, which no address or query names.
export const GreyPalette = "grey";

// The palette a text names, or grey when it names none.
export function KnownPalette(name) {
    return PaletteNames.includes(name) ? name : GreyPalette;
}
