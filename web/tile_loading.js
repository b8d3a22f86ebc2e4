// What the page shows while tiles load and when they fail: a thin progress
// bar over the map, a note with the count of failed tiles and Retry, and a
// note while the server is gone, which goes once the server is back.
import { RetryFailedTiles } from "./retrying_tiles.js";
import { FailedTilesText, LoadedPercent, ServerGoneText, ServerPollMilliseconds } from "./tile_retry.js";
import { tiles } from "./tile_map.js";

const byId = (id) => document.getElementById(id);

let started = 0;
let finished = 0;
let serverGone = false;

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
    const text = serverGone ? ServerGoneText : FailedTilesText(FailedCount());
    byId("tile-note").hidden = !text;
    byId("tile-note-text").textContent = text || "";
    byId("tile-retry").hidden = serverGone;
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
    RetryFailedTiles(tiles);
    ShowNote();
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
    byId("tile-retry").addEventListener("click", () => {
        RetryFailedTiles(tiles);
        ShowNote();
    });
}
