// The page's keys, wherever the focus is: Escape closes the help, a menu or
// the panel's sheet (the first that is open), ? opens the help, F shows or
// hides the panel, J opens the Julia set, + and - zoom the focused map.
import { CloseHelp, HelpOpen, OpenHelp } from "./help.js";
import { HideMenu, JuliaAtKey } from "./julia_menu.js";
import { KeyAction } from "./keys.js";
import { CloseSheet, TogglePanel } from "./panel.js";
import { map } from "./tile_map.js";

function Typing(target) {
    return target instanceof HTMLInputElement || target instanceof HTMLTextAreaElement ||
        target instanceof HTMLSelectElement;
}

const Actions = {
    "help": OpenHelp,
    "panel": TogglePanel,
    "julia": JuliaAtKey,
    "zoom-in": () => map.zoomIn(1),
    "zoom-out": () => map.zoomOut(1),
};

export function StartPageKeys() {
    // Taken before the map's own handler sees the key.
    document.addEventListener("keydown", (event) => {
        const action = KeyAction(event.key, Typing(event.target), event.ctrlKey || event.metaKey || event.altKey,
                                 event.target === map.getContainer());
        // Behind the help only Escape counts.
        if (!action || (HelpOpen() && action !== "escape"))
            return;
        if (action === "escape") {
            if (!CloseHelp() && !HideMenu(true))
                CloseSheet();
            return;
        }
        event.preventDefault();
        event.stopPropagation();
        Actions[action]();
    }, true);
}
