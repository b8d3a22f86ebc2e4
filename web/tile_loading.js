// What the page shows while tiles load and when they fail: a thin progress
// bar over the map, a note with the count of failed tiles (or a failed
// check of the view) and Retry, and a note while the server is gone, which
// goes once the server is back.
import { RetryFailedTiles } from "./retrying_tiles.js";
import { LoadedPercent, LoadingNoteText, ServerGoneText, ServerPollMilliseconds } from "./tile_retry.js";
import { tiles } from "./tile_map.js";

const byId = (id) => document.getElementById(id);

let started = 0;
let finished = 0;
let serverGone = false;
// The checks of the view on screen that failed, by what they are for: the
// message of the last failure and how to ask again.
const failedChecks = new Map();

function ShowProgress() {
    const percent = LoadedPercent(finished, started);
    byId("progress").hidden = percent >= 100;
    byId("progress").setAttribute("aria-valuenow", String(percent));
    byId("progress-bar").style.width = `${percent}%`;
}

function FailedCount() {
    return tiles.getContainer()?.querySelectorAll("img.tile-failed").length ?? 0;
}

function ShowNote() {
    const failedCheck = failedChecks.size ? [...failedChecks.values()].at(-1).message : null;
    const text = serverGone ? ServerGoneText : LoadingNoteText(FailedCount(), failedCheck);
    byId("tile-note").hidden = !text;
    byId("tile-note-text").textContent = text || "";
    byId("tile-retry").hidden = serverGone;
}

// A check of the view (`what` it is for) failed with the ServerFailure
// `failure`: the note says so until `retry` (asked by Retry, or once a
// server that went away is back) brings an answer.
export function CheckFailed(what, failure, retry) {
    failedChecks.set(what, { message: failure.message, retry });
    ShowNote();
    CheckServer();
}

// The check for `what` has its answer (or is no longer wanted).
export function CheckAnswered(what) {
    if (failedChecks.delete(what))
        ShowNote();
}

function RetryFailed() {
    RetryFailedTiles(tiles);
    // One retry each: a settle's checks share theirs.
    const retries = new Set([...failedChecks.values()].map((check) => check.retry));
    failedChecks.clear();
    ShowNote();
    for (const retry of retries)
        retry();
}

async function ServerAnswers() {
    try {
        return (await fetch("/healthz", { cache: "no-store" })).ok;
    } catch {
        return false;
    }
}

// Asked after a failure: a server that does not answer at all is gone, and
// is asked again until it is back; then the failed tiles are retried.
export async function CheckServer() {
    if (serverGone)
        return;
    if (await ServerAnswers()) {
        ShowNote();
        return;
    }
    serverGone = true;
    ShowNote();
    while (!(await ServerAnswers()))
        await new Promise((resolve) => setTimeout(resolve, ServerPollMilliseconds));
    serverGone = false;
    RetryFailed();
}

export function StartTileLoading() {
    tiles.on("loading", () => {
        started = 0;
        finished = 0;
    });
    tiles.on("tileloadstart", () => {
        ++started;
        ShowProgress();
    });
    tiles.on("tileload", () => {
        ++finished;
        ShowProgress();
        ShowNote();
    });
    tiles.on("tileerror", () => {
        ++finished;
        ShowProgress();
        CheckServer();
    });
    tiles.on("load", () => {
        finished = started;
        ShowProgress();
        ShowNote();
    });
    byId("tile-retry").addEventListener("click", RetryFailed);
}
