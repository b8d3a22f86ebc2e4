// The page's state in the address fragment: the eleven field texts as
// typed (their edges the base the tiles are drawn on), the number an
// Intensity of "auto" came to (`shade`), the palette unless grey, the
// whole view's edges where the base is a deeper one, then the map's
// level and centre (in pixels of the whole picture at that level, CSS
// pixels), so a link reopens exactly the same view.
import { EdgeOptions, FieldTable, StartingTexts } from "./fields.js";
import { GreyPalette, KnownPalette } from "./palette.js";
import { DeepestLevel } from "./plane.js";

// The whole view's four edge texts in one parameter, in the fields' order.
const WholeSeparator = "_";

export function WriteAddress(texts, position, shade = null, palette = GreyPalette, whole = null) {
    const parameters = new URLSearchParams();
    for (const field of FieldTable)
        parameters.set(field.option, texts[field.option]);
    if (shade !== null)
        parameters.set("shade", shade);
    if (palette !== GreyPalette)
        parameters.set("palette", palette);
    if (whole)
        parameters.set("whole", EdgeOptions.map((option) => whole[option]).join(WholeSeparator));
    if (position) {
        parameters.set("z", String(position.level));
        parameters.set("x", String(position.x));
        parameters.set("y", String(position.y));
    }
    return "#" + parameters.toString();
}

// Texts missing from the address take the starting texts; a missing or
// unreadable position is null (the page then shows the whole view), and so
// is a missing or unreadable whole view (the base is then the whole view).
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
    const wholeTexts = (parameters.get("whole") ?? "").split(WholeSeparator);
    let whole = null;
    if (wholeTexts.length === EdgeOptions.length && wholeTexts.every((text) => text && Number.isFinite(Number(text)))) {
        whole = {};
        EdgeOptions.forEach((option, at) => { whole[option] = wholeTexts[at]; });
    }
    return {
        texts,
        position: readable ? { level, x, y } : null,
        whole,
        shade: parameters.get("shade"),
        palette: KnownPalette(parameters.get("palette")),
    };
}

export function SameTexts(a, b) {
    return FieldTable.every((field) => a[field.option] === b[field.option]);
}
