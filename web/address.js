// The page's state in the address fragment: the eleven field texts as
// typed, the number an Intensity of "auto" came to (`shade`), the palette
// unless grey, then the map's
// level and centre (in pixels of the whole picture at that level, CSS
// pixels), so a link reopens exactly the same view.
import { FieldTable, StartingTexts } from "./fields.js";
import { GreyPalette, KnownPalette } from "./palette.js";
import { DeepestLevel } from "./plane.js";

export function WriteAddress(texts, position, shade = null, palette = GreyPalette) {
    const parameters = new URLSearchParams();
    for (const field of FieldTable)
        parameters.set(field.option, texts[field.option]);
    if (shade !== null)
        parameters.set("shade", shade);
    if (palette !== GreyPalette)
        parameters.set("palette", palette);
    if (position) {
        parameters.set("z", String(position.level));
        parameters.set("x", String(position.x));
        parameters.set("y", String(position.y));
    }
    return "#" + parameters.toString();
}

// Texts missing from the address take the starting texts; a missing or
// unreadable position is null (the page then shows the whole view).
export function ReadAddress(fragment) {
    const parameters = new URLSearchParams(fragment.replace(/^#/, ""));
    const texts = StartingTexts();
    for (const field of FieldTable) {
        if (parameters.has(field.option))
            texts[field.option] = parameters.get(field.option);
    }
    const level = Number(parameters.get("z"));
    const x = Number(parameters.get("x"));
    const y = Number(parameters.get("y"));
    const readable = parameters.has("z") && parameters.has("x") && parameters.has("y") &&
        Number.isInteger(level) && level >= 0 && level <= DeepestLevel &&
        Number.isFinite(x) && Number.isFinite(y);
    return {
        texts,
        position: readable ? { level, x, y } : null,
        shade: parameters.get("shade"),
        palette: KnownPalette(parameters.get("palette")),
    };
}

export function SameTexts(a, b) {
    return FieldTable.every((field) => a[field.option] === b[field.option]);
}
