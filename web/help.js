// The help overlay: gestures, keys and what the fields mean. It keeps the
// focus while open and gives it back where it was when closed.
const byId = (id) => document.getElementById(id);

const help = byId("help");
let focusBefore = null;

export function HelpOpen() {
    return !help.hidden;
}

export function OpenHelp() {
    if (HelpOpen())
        return;
    focusBefore = document.activeElement;
    help.hidden = false;
    // Read from the top, however far the Close button below is.
    help.querySelector(".help-box").scrollTop = 0;
    byId("help-close").focus({ preventScroll: true });
}

export function CloseHelp() {
    if (!HelpOpen())
        return false;
    help.hidden = true;
    focusBefore?.focus?.();
    focusBefore = null;
    return true;
}

export function StartHelp() {
    byId("help-button").addEventListener("click", OpenHelp);
    byId("help-close").addEventListener("click", CloseHelp);
    // A click on the dimmed page around the box closes it too.
    help.addEventListener("click", (event) => {
        if (event.target === help)
            CloseHelp();
    });
    // Tab and Shift+Tab go round the overlay's controls (the README's link
    // and Close) and never out to the page beneath.
    help.addEventListener("keydown", (event) => {
        if (event.key !== "Tab")
            return;
        event.preventDefault();
        const controls = [...help.querySelectorAll("a[href], button")];
        const at = controls.indexOf(document.activeElement);
        const step = event.shiftKey ? -1 : 1;
        controls[(at + step + controls.length) % controls.length].focus();
    });
}
