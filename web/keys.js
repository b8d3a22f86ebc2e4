// What a key does on the page, wherever the focus is. The map's own keys
// (arrows pan, + and - zoom about the centre) are Leaflet's, on the focused
// map. No DOM: the tests hand in plain values.

// `key` is KeyboardEvent.key; `typing` says the focus is in a field, list or
// text box, where letters are text; `modified` that Ctrl, Alt or Meta is
// held (the browser's shortcuts). One of "escape", "help", "panel",
// "julia", or null for a key the page leaves alone.
export function KeyAction(key, typing, modified) {
    if (key === "Escape")
        return "escape";
    if (typing || modified)
        return null;
    if (key === "?")
        return "help";
    if (key === "f" || key === "F")
        return "panel";
    if (key === "j" || key === "J")
        return "julia";
    return null;
}
