// How tiles that fail are retried and what the page says about them. No
// DOM, no Leaflet.

// A tile that fails is asked for again this many times before it is marked.
export const TileRetries = 2;

// The wait before retry `attempt` (1, 2, ...), in milliseconds: each wait
// three times the one before, so a busy server gets room.
export function RetryDelay(attempt) {
    return 500 * 3 ** (attempt - 1);
}

// How often the page asks whether a server that went away is back.
export const ServerPollMilliseconds = 2000;

export const ServerGoneText = "The server is not answering. The picture carries on by itself when it is back.";

// The note for `failed` tiles that could not be drawn, or null for none.
export function FailedTilesText(failed) {
    if (failed <= 0)
        return null;
    return failed === 1 ? "1 tile could not be drawn." : `${failed} tiles could not be drawn.`;
}

// The note for a check of the view on screen that failed with `message`
// (a server's error, or no answer): the map stays, perhaps not shaded for
// this view.
export function FailedCheckText(message) {
    const said = /[.!?]$/.test(message) ? message : `${message}.`;
    return `The server's check of this view failed: ${said} The map may be shaded for another view.`;
}

// The note under the map: tiles that failed and a check that failed, each
// said, or null when all is well.
export function LoadingNoteText(failedTiles, failedCheck) {
    const parts = [FailedTilesText(failedTiles), failedCheck === null ? null : FailedCheckText(failedCheck)];
    const said = parts.filter((part) => part !== null);
    return said.length ? said.join(" ") : null;
}

// The share of the current view's tiles done, as a whole percentage.
export function LoadedPercent(done, total) {
    if (total <= 0)
        return 100;
    return Math.min(100, Math.floor((100 * done) / total));
}
