// Contrast that follows the view: after every settled move of a map whose
// Intensity is "auto", the server chooses the Intensity for the part of the
// picture on screen, as `potential-render --intensity auto` chooses it for
// that view at that size, and every tile of the view is drawn with that one
// number. A zoom holds its new tiles until the number is known, so each is
// asked for once; a choice close to the one shown keeps the map as it is.
import { StartingIntensity, StartingIterationLimit } from "./fields.js";
import { PictureSide } from "./plane.js";
import { CheckFields, CheckedIntensity, ServerFailure, TileTemplate } from "./server.js";
import { CheckAnswered, CheckFailed } from "./tile_loading.js";
import { TileLevel, VisiblePixels, map, shown, tiles } from "./tile_map.js";
import { KeptIntensity, VisibleTexts, VisibleView } from "./visible_view.js";

// The settle being answered; an answer for an earlier one is dropped.
let asked = 0;
// The zoom whose tiles are being shaded before it ends; a later zoom or a
// settle takes over from it.
let preparing = 0;
// The last Intensity asked for, by its query: the zoom asks for its view
// while it runs, the settle that ends it finds the answer here.
let lastChoice = { query: null, answer: null };
// Told once the map has settled and its tiles have their Intensity.
let onSettled = () => {};

// Asked again after a check failed.
async function Reshade() {
    if (await ShadeView())
        onSettled();
}

// A failed check of the view is said, with Retry, unless a later settle has
// taken over; a refusal of the texts is no failure of the server.
function NoteCheck(what, ask, error) {
    if (ask !== asked)
        return;
    if (error instanceof ServerFailure)
        CheckFailed(what, error, Reshade);
    else
        CheckAnswered(what);
}

function FollowsView() {
    return Boolean(shown.texts) && shown.texts.intensity === StartingIntensity;
}

// The texts the tiles are drawn with: the Intensity "auto" as the number
// it came to.
export function DrawnTexts() {
    if (!FollowsView() || shown.intensity === null)
        return shown.texts;
    return { ...shown.texts, intensity: shown.intensity };
}

// The number the tiles' Intensity of "auto" came to, or null.
export function DrawnShade() {
    return FollowsView() ? shown.intensity : null;
}

// The doubles of the view on screen, as a picture of its own.
export function ShownView() {
    return VisibleView(shown.view, PictureSide(TileLevel()), VisiblePixels()).view;
}

// Where MaxIter is "auto", the limit the server takes for the texts drawn
// (it follows from their Intensity), else null.
async function DrawnIterationLimit() {
    if (shown.texts.maxiter !== StartingIterationLimit) {
        CheckAnswered("limit");
        return null;
    }
    const ask = asked;
    try {
        const { maxiter } = await CheckFields(DrawnTexts());
        if (ask === asked)
            CheckAnswered("limit");
        return maxiter;
    } catch (error) {
        NoteCheck("limit", ask, error);
        return null;
    }
}

// Chooses the Intensity for the map as it is now and shades the tiles with
// it; resolves once the tiles have their addresses, to false when a later
// call has taken over.
export async function ShadeView() {
    if (!shown.texts)
        return false;
    const ask = ++asked;
    ++preparing;
    if (FollowsView() && !(shown.shadeKept && shown.intensity !== null))
        await ChooseShade();
    else
        CheckAnswered("shade");
    if (ask !== asked)
        return false;
    tiles.Shade(TileTemplate(DrawnTexts(), shown.palette));
    const limit = await DrawnIterationLimit();
    if (ask !== asked)
        return false;
    shown.iterationLimit = limit;
    return true;
}

// The Intensity "auto" comes to for the part of the map on screen, or at
// `center` and `zoom` for one a zoom is on its way to; asked once for the
// same view and size, unless the asking failed.
function VisibleIntensity(center, zoom) {
    const visible = VisibleView(shown.view, PictureSide(TileLevel(zoom)), VisiblePixels(center, zoom));
    const texts = VisibleTexts(shown.texts, visible.view);
    const query = JSON.stringify([texts, visible.size]);
    if (lastChoice.query !== query) {
        const answer = CheckedIntensity(texts, visible.size);
        lastChoice = { query, answer };
        answer.catch(() => {
            if (lastChoice.answer === answer)
                lastChoice = { query: null, answer: null };
        });
    }
    return lastChoice.answer;
}

// A zoom's tiles are shaded as soon as the Intensity for where it goes is
// known, while its animation still runs; the settle at its end finds the
// same number and leaves them. Failures are the settle's to say.
async function ShadeZoom(center, zoom) {
    if (!FollowsView() || (shown.shadeKept && shown.intensity !== null))
        return;
    const ask = ++preparing;
    let chosen = null;
    try {
        chosen = await VisibleIntensity(center, zoom);
    } catch {
        return;
    }
    if (ask !== preparing || chosen === null || tiles.WaitsForSettle())
        return;
    shown.intensity = KeptIntensity(shown.intensity, chosen);
    tiles.Shade(TileTemplate(DrawnTexts(), shown.palette));
}

// The Intensity for the part of the map on screen, kept when close to the
// one shown.
async function ChooseShade() {
    const ask = asked;
    let chosen = null;
    try {
        chosen = await VisibleIntensity();
        if (ask === asked)
            CheckAnswered("shade");
    } catch (error) {
        // Keeps the number shown, said when the server failed; past double
        // precision the visible view may be no view at all.
        NoteCheck("shade", ask, error);
    }
    if (ask === asked)
        shown.intensity = KeptIntensity(shown.intensity, chosen) ?? shown.viewIntensity;
}

// `rebased()` moves the map to a new base where the place calls for it
// (true when it did: that move then settles on its own).
export function StartViewShade(settled, rebased) {
    onSettled = settled;
    // A zoom's tiles are new anyway: they wait for the number instead of
    // coming twice.
    map.on("zoomstart", () => {
        if (FollowsView())
            tiles.Hold();
    });
    map.on("zoomanim", (event) => ShadeZoom(event.center, event.zoom));
    map.on("moveend", async () => {
        if (rebased())
            return;
        if (await ShadeView())
            settled();
    });
}
