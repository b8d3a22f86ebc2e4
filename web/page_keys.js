// The page's keys, wherever the focus is: Escape closes the help, a menu or
// the panel's sheet (the first that is open), ? opens the help, F shows or
// hides the panel, J opens the Julia set.
import { CloseHelp, HelpOpen, OpenHelp } from "./help.js";
import { HideMenu, JuliaAtKey } from "./julia_menu.js";
import { KeyAction } from "./keys.js";
import { CloseSheet, TogglePanel } from "./panel.js";

function Typing(target) {
    return target instanceof HTMLInputElement || target instanceof HTMLTextAreaElement ||
        target instanceof HTMLSelectElement;
}

export function StartPageKeys() {
    document.addEventListener("keydown", (event) => {
        const action = KeyAction(event.key, Typing(event.target), event.ctrlKey || event.metaKey || event.altKey);
        // Behind the help only Escape counts.
        if (!action || (HelpOpen() && action !== "escape"))
            return;
        if (action === "escape") {
            if (!CloseHelp() && !HideMenu(true))
                CloseSheet();
            return;
        }
        event.preventDefault();
        if (action === "help")
            OpenHelp();
        else if (action === "panel")
            TogglePanel();
        else
            JuliaAtKey();
    });
}
