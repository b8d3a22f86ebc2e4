// What the view on screen holds: a small histogram of its levels, with the
// level the chosen Intensity puts the median at, and a note when nearly
// every pixel has one level, saying why (asked of the server) and what to try.
import { CommonLevel, UniformShare } from "./grey_level.js";
import { LimitZoom } from "./deep_zoom.js";
import { DepthNote, LevelCounts } from "./depth_note.js";
import { StartingIterationLimit } from "./fields.js";
import { LevelPng } from "./level_png.js";
import { GreyPalette } from "./palette.js";
import { PictureSide } from "./plane.js";
import { CheckEscapes, ServerFailure } from "./server.js";
import { CheckAnswered, CheckFailed } from "./tile_loading.js";
import { TileLevel, VisiblePixels, map, shown, tiles } from "./tile_map.js";
import { PastPrecision, VisibleTexts, VisibleView } from "./visible_view.js";
import { DrawnTexts } from "./view_shade.js";

// ShadeGray gives the median potential ln 2 / Intensity: 255 exp(-ln 2), truncated.
const MedianLevel = 127;

// A tile's levels as a picture: the tile itself when grey, else its bytes
// (from the browser's cache: tiles are immutable) drawn with a palette of
// greys. Kept on the image for as long as it shows that address.
async function LevelPicture(image) {
    if (shown.palette === GreyPalette)
        return image;
    const source = image.getAttribute("src");
    if (image.levelsOf !== source) {
        image.levelsOf = source;
        image.levels = fetch(source)
            .then((answer) => answer.arrayBuffer())
            .then((bytes) => createImageBitmap(new Blob([LevelPng(new Uint8Array(bytes))], { type: "image/png" })));
        // A failed read is tried again at the next count.
        image.levels.catch(() => {
            if (image.levelsOf === source)
                image.levelsOf = null;
        });
    }
    return image.levels;
}

// The part of each loaded tile that is on screen, read back through a
// canvas as levels (the tiles come from the page's own server, so it stays
// readable).
async function VisibleLevels() {
    const area = map.getContainer().getBoundingClientRect();
    const parts = [];
    for (const image of tiles.getContainer().querySelectorAll("img.leaflet-tile-loaded")) {
        const box = image.getBoundingClientRect();
        const left = Math.max(box.left, area.left);
        const top = Math.max(box.top, area.top);
        const right = Math.min(box.right, area.right);
        const bottom = Math.min(box.bottom, area.bottom);
        if (right <= left || bottom <= top || !image.naturalWidth)
            continue;
        const scale = image.naturalWidth / box.width;
        const width = Math.round((right - left) * scale);
        const height = Math.round((bottom - top) * scale);
        if (width <= 0 || height <= 0)
            continue;
        const x = (left - box.left) * scale;
        const y = (top - box.top) * scale;
        parts.push({ picture: LevelPicture(image), x, y, width, height });
    }
    const canvas = document.createElement("canvas");
    const context = canvas.getContext("2d", { willReadFrequently: true });
    const images = [];
    for (const part of parts) {
        const picture = await part.picture.catch(() => null);
        if (!picture)
            continue;
        canvas.width = part.width;
        canvas.height = part.height;
        context.drawImage(picture, part.x, part.y, part.width, part.height, 0, 0, part.width, part.height);
        images.push(context.getImageData(0, 0, part.width, part.height).data);
    }
    return images;
}

function DrawHistogram(counts) {
    const canvas = document.getElementById("histogram");
    const context = canvas.getContext("2d");
    context.clearRect(0, 0, canvas.width, canvas.height);
    const most = Math.max(1, ...counts);
    context.fillStyle = "#555";
    for (let level = 0; level < 256; ++level) {
        // A square root scale, so that a few levels holding most pixels
        // leave the others visible.
        const height = Math.ceil(Math.sqrt(counts[level] / most) * canvas.height);
        context.fillRect(level, canvas.height - height, 1, height);
    }
    // A tick over the median's level, above any bar's foot.
    context.fillStyle = "#c22";
    context.fillRect(MedianLevel - 1, 0, 3, canvas.height / 4);
}

let asked = 0;

export async function CheckGreyLevel() {
    if (!shown.texts)
        return;
    const ask = ++asked;
    const images = await VisibleLevels();
    if (ask !== asked)
        return;
    DrawHistogram(LevelCounts(images));
    const common = images.length ? CommonLevel(images) : { level: 0, share: 0 };
    const side = PictureSide(TileLevel());
    const precision = PastPrecision(shown.view, side, VisiblePixels());
    LimitZoom();
    let escapes = null;
    let failure = null;
    if (!precision && common.share >= UniformShare) {
        const visible = VisibleView(shown.view, side, VisiblePixels());
        const texts = { ...VisibleTexts(DrawnTexts(), visible.view), intensity: DrawnTexts().intensity };
        escapes = await CheckEscapes(texts, visible.size).catch((error) => {
            failure = error;
            return null;
        });
    }
    if (ask !== asked)
        return;
    // Without the server's answer the note gives the Intensity's advice,
    // and the loading note says why.
    if (failure instanceof ServerFailure)
        CheckFailed("escapes", failure, CheckGreyLevel);
    else
        CheckAnswered("escapes");
    const typed = shown.texts.maxiter === StartingIterationLimit ? null : shown.texts.maxiter;
    const note = document.getElementById("grey-note");
    const text = DepthNote(common, escapes, precision, typed);
    note.hidden = !text;
    note.textContent = text || "";
}
