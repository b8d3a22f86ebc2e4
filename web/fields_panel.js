// The dialog's fields beside the map: built from the field table, filled
// with the texts shown, and showing the server's refusal at its field.
import { AppliedTexts, EdgeOptions, FieldTable, SettledEdges, SquaredTexts, StartingIntensity } from "./fields.js";
import { SquareView } from "./plane.js";
import { CheckFields, Refusal } from "./server.js";

const byId = (id) => document.getElementById(id);

const inputs = {};
// The edge texts the fields were last filled with, to tell the user's edits.
let filledEdges = {};

export function BuildFields() {
    const grid = byId("field-grid");
    for (const field of FieldTable) {
        const box = document.createElement("div");
        box.className = `field field-${field.option}`;
        const label = document.createElement("label");
        label.htmlFor = `field-${field.option}`;
        label.textContent = `${field.label}:`;
        const input = document.createElement("input");
        input.id = `field-${field.option}`;
        input.name = field.option;
        input.spellcheck = false;
        input.autocapitalize = "off";
        box.append(label, input);
        if (field.option === "intensity" || field.option === "maxiter") {
            // The number "auto" came to, beside the field that keeps "auto".
            const chosen = document.createElement("span");
            chosen.id = `chosen-${field.option}`;
            chosen.className = "chosen";
            chosen.hidden = true;
            input.setAttribute("aria-describedby", chosen.id);
            box.append(chosen);
        }
        grid.append(box);
        inputs[field.option] = input;
    }
}

function TypedTexts() {
    const texts = {};
    for (const field of FieldTable)
        texts[field.option] = inputs[field.option].value;
    return texts;
}

function FillFields(texts) {
    for (const field of FieldTable)
        inputs[field.option].value = texts[field.option];
    filledEdges = {};
    for (const option of EdgeOptions)
        filledEdges[option] = texts[option];
}

// Once the map settles: the edge fields the user left alone show the view
// on screen (the doubles of `visible`), and beside Intensity and MaxIter the
// numbers "auto" came to (`chosen.intensity`, `chosen.maxiter`, where the
// field says "auto").
export function ShowSettledFields(visible, chosen) {
    const edges = SettledEdges(TypedTexts(), filledEdges, visible);
    for (const option of EdgeOptions) {
        if (inputs[option].value === filledEdges[option])
            inputs[option].value = filledEdges[option] = edges[option];
    }
    for (const option of ["intensity", "maxiter"]) {
        const beside = byId(`chosen-${option}`);
        beside.hidden = !(inputs[option].value === StartingIntensity && chosen[option]);
        beside.textContent = beside.hidden ? "" : `= ${chosen[option]}`;
    }
}

function ShowFieldMessage(refusal) {
    const message = byId("field-message");
    for (const input of Object.values(inputs))
        input.removeAttribute("aria-invalid");
    message.hidden = !refusal;
    if (!refusal)
        return;
    message.textContent = refusal.message;
    const input = inputs[refusal.option];
    if (input) {
        input.setAttribute("aria-invalid", "true");
        input.focus();
        input.select();
    }
}

// Checks the texts with the server. A view that is not square is made square
// around its centre, and the fields say so. Returns the texts to draw, the
// doubles of their view, whether it was made square and the Intensity the
// server shades them with; null when refused
// (the fields then hold the texts and show the message at their field).
export async function CheckTexts(texts) {
    let checked;
    try {
        checked = await CheckFields(texts);
    } catch (error) {
        if (!(error instanceof Refusal))
            throw error;
        FillFields(texts);
        ShowFieldMessage(error);
        return null;
    }
    ShowFieldMessage(null);

    const square = SquareView(checked.view);
    if (square)
        texts = SquaredTexts(texts, square);
    byId("view-note").hidden = !square;
    FillFields(texts);
    return { texts, view: square || checked.view, squared: Boolean(square), intensity: checked.intensity };
}

// Apply (or Enter in a field) hands `apply` the texts to draw and whether
// they move the map: only edited edge fields do; otherwise the applied
// view (`applied()`'s texts) keeps its edges and the map its place.
export function ListenForApply(apply, applied) {
    byId("fields").addEventListener("submit", (event) => {
        event.preventDefault();
        const { texts, moves } = AppliedTexts(TypedTexts(), filledEdges, applied());
        apply(texts, moves);
    });
}
