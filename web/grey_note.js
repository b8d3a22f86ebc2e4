// The note that the tiles on screen are almost one grey level, with advice
// on the Intensity.
import { CommonLevel, UniformAdvice } from "./grey_level.js";
import { TileSide } from "./plane.js";
import { tiles } from "./tile_map.js";

// Reads the loaded tiles' pixels back through a canvas (they come from the
// page's own server, so the canvas stays readable).
export function CheckGreyLevel() {
    const canvas = document.createElement("canvas");
    canvas.width = canvas.height = TileSide;
    const context = canvas.getContext("2d", { willReadFrequently: true });
    const images = [];
    for (const image of tiles.getContainer().querySelectorAll("img.leaflet-tile-loaded")) {
        context.drawImage(image, 0, 0, TileSide, TileSide);
        images.push(context.getImageData(0, 0, TileSide, TileSide).data);
    }
    const advice = images.length ? UniformAdvice(CommonLevel(images)) : null;
    const note = document.getElementById("grey-note");
    note.hidden = !advice;
    note.textContent = advice || "";
}
