// What a key does on the page, wherever the focus is. The arrows pan the
// focused map by Leaflet's own handler; + and - are the page's, one level
// about the centre whatever Shift says (Leaflet would take Shift, which +
// needs on many keyboards, for three levels). No DOM: the tests hand in
// plain values.

// `key` is KeyboardEvent.key; `typing` says the focus is in a field, list or
// text box, where letters are text; `modified` that Ctrl, Alt or Meta is
// held (the browser's shortcuts); `onMap` that the map has the focus. One of
// "escape", "help", "panel", "julia", "zoom-in", "zoom-out", or null for a
// key the page leaves alone.
export function KeyAction(key, typing, modified, onMap) {
    if (key === "Escape")
        return "escape";
    if (typing || modified)
        return null;
    if (onMap && (key === "+" || key === "="))
        return "zoom-in";
    if (onMap && (key === "-" || key === "_"))
        return "zoom-out";
    if (key === "?")
        return "help";
    if (key === "f" || key === "F")
        return "panel";
    if (key === "j" || key === "J")
        return "julia";
    return null;
}
