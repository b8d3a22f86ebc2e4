// The explorer: a Leaflet map over the server's tile pyramid, the dialog's
// fields beside it, and the address holding both.
import * as L from "/leaflet/leaflet.esm.js";
import { ReadAddress, SameTexts, WriteAddress } from "./address.js";
import { DefaultText, EdgeOptions, FieldTable, IsPixelSource } from "./fields.js";
import { CommonLevel, UniformAdvice } from "./grey_level.js";
import {
    DeepestLevel, FittingLevel, PictureSide, PlanePoint, SavedPicture, ShortestText, SquareView, TileSide,
} from "./plane.js";
import { CheckFields, CommandText, PictureBlob, Refusal, TileTemplate } from "./server.js";

const byId = (id) => document.getElementById(id);

// What the map shows: the texts last applied and the doubles of their view.
const shown = { texts: null, view: null };

// --- The map -------------------------------------------------------------

// Pixels (x right, y down) at level 0 are CRS.Simple's units, y negated.
const wholeSquare = L.latLngBounds([[-TileSide, 0], [0, TileSide]]);

// On a 2x screen Leaflet takes the tiles one level deeper at half size, so
// every tile pixel is one screen pixel.
const tiles = L.tileLayer("", {
    tileSize: TileSide,
    minZoom: 0,
    maxZoom: DeepestLevel,
    detectRetina: true,
    noWrap: true,
    bounds: wholeSquare,
    keepBuffer: 1,
});

const map = L.map("map", {
    crs: L.CRS.Simple,
    minZoom: 0,
    maxZoom: tiles.options.maxZoom,
    zoomSnap: 1,
    // One notch of a mouse wheel (100 pixels in most browsers) is one level.
    wheelPxPerZoomLevel: 120,
    maxBounds: wholeSquare,
    maxBoundsViscosity: 1,
    attributionControl: false,
    zoomControl: true,
    fadeAnimation: false,
});

// Tile pixels per CSS pixel of the map at its own zoom.
const tileScale = 2 ** tiles.options.zoomOffset;

function TileLevel() {
    return map.getZoom() + tiles.options.zoomOffset;
}

// The pixel of the whole picture at the tile level under a map point.
function PixelAt(latlng) {
    const point = map.project(latlng, map.getZoom());
    return { x: Math.floor(point.x * tileScale), y: Math.floor(point.y * tileScale) };
}

function Position() {
    const centre = map.project(map.getCenter(), map.getZoom());
    // Leaflet keeps the centre on a half pixel; rounding there makes the
    // address stable across a reload.
    return { level: map.getZoom(), x: Math.round(centre.x * 2) / 2, y: Math.round(centre.y * 2) / 2 };
}

function ShowPosition(position) {
    if (position) {
        map.setView(map.unproject([position.x, position.y], position.level), position.level, { animate: false });
        return;
    }
    const size = map.getSize();
    const level = FittingLevel(size.x, size.y);
    map.setView(map.unproject([TileSide / 2, TileSide / 2], 0), level, { animate: false });
}

// --- The address and history ---------------------------------------------

// One history entry per applied change and per finished move; a move that
// lands where the address already is (a restored entry) adds none. While
// the page shows an address it was given, what it settles (the place of a
// link without one, a view made square) replaces that entry, so Back never
// lands on an entry that moves on by itself.
let restoring = false;

function RecordView() {
    if (!shown.texts)
        return;
    const address = WriteAddress(shown.texts, Position());
    if (address === location.hash)
        return;
    if (restoring)
        history.replaceState(null, "", address);
    else
        history.pushState(null, "", address);
}

async function ShowAddress() {
    const { texts, position } = ReadAddress(location.hash);
    restoring = true;
    try {
        if (!shown.texts || !SameTexts(texts, shown.texts))
            await ApplyTexts(texts, position);
        else
            ShowPosition(position);
        RecordView();
    } finally {
        restoring = false;
    }
}

// --- The fields ----------------------------------------------------------

const inputs = {};

function BuildFields() {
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

// Checks the texts with the server and, when it takes them, draws them at
// `position` (or the whole view). A view that is not square is made square
// around its centre, and the fields say so. False when refused.
async function ApplyTexts(texts, position) {
    let checked;
    try {
        checked = await CheckFields(texts);
    } catch (error) {
        if (!(error instanceof Refusal))
            throw error;
        FillFields(texts);
        ShowFieldMessage(error);
        return false;
    }
    ShowFieldMessage(null);

    let view = checked.view;
    const square = SquareView(view);
    if (square) {
        texts = { ...texts };
        for (const option of EdgeOptions)
            texts[option] = ShortestText(square[option]);
        view = square;
        position = null;
    }
    byId("view-note").hidden = !square;
    shown.texts = texts;
    shown.view = view;
    FillFields(texts);
    tiles.setUrl(TileTemplate(texts));
    if (!map.hasLayer(tiles))
        tiles.addTo(map);
    ShowPosition(position);
    UpdateJuliaHint();
    UpdateSaveExtent();
    return true;
}

async function ApplyTyped(event) {
    event.preventDefault();
    if (await ApplyTexts(TypedTexts(), null))
        RecordView();
}

// --- Point, depth and the Julia set --------------------------------------

let pointer = null;

function ShowPoint(latlng) {
    pointer = latlng;
    if (!shown.view)
        return;
    const pixel = PixelAt(latlng);
    const side = PictureSide(TileLevel());
    if (pixel.x < 0 || pixel.y < 0 || pixel.x >= side || pixel.y >= side) {
        byId("point").textContent = "\u2013";
        return;
    }
    const point = PlanePoint(shown.view, side, pixel.x, pixel.y);
    byId("point").textContent = `${ShortestText(point.real)} ${point.imag < 0 ? "\u2212" : "+"} ${ShortestText(Math.abs(point.imag))}i`;
}

function ShowDepth() {
    const level = TileLevel();
    const side = PictureSide(level);
    const pixelWidth = shown.view ? Math.abs(shown.view.right - shown.view.left) / side : NaN;
    byId("depth").textContent = `${map.getZoom()} (\u00d7${2 ** map.getZoom()}), pixel ${pixelWidth.toExponential(2)}`;
}

function JuliaPossible() {
    return shown.texts && IsPixelSource(shown.texts.cr, "r") && IsPixelSource(shown.texts.ci, "i");
}

function UpdateJuliaHint() {
    byId("julia-hint").textContent = JuliaPossible()
        ? "J or right-click on the picture: the Julia set at that point."
        : "";
    byId("julia-here").disabled = !JuliaPossible();
}

async function JuliaAt(latlng) {
    if (!JuliaPossible())
        return;
    const side = PictureSide(TileLevel());
    const pixel = PixelAt(latlng);
    const point = PlanePoint(shown.view, side, pixel.x, pixel.y);
    const texts = { ...shown.texts, zr: "r", zi: "i", cr: ShortestText(point.real), ci: ShortestText(point.imag) };
    for (const option of EdgeOptions)
        texts[option] = DefaultText(option);
    if (await ApplyTexts(texts, null))
        RecordView();
}

const menu = byId("context-menu");
let menuPoint = null;

function HideMenu() {
    menu.hidden = true;
    menuPoint = null;
}

function ShowMenu(event) {
    menuPoint = event.latlng;
    menu.style.left = `${event.originalEvent.clientX}px`;
    menu.style.top = `${event.originalEvent.clientY}px`;
    menu.hidden = false;
    byId("julia-here").focus();
}

// --- Grey level ----------------------------------------------------------

function CheckGreyLevel() {
    const canvas = document.createElement("canvas");
    canvas.width = canvas.height = TileSide;
    const context = canvas.getContext("2d", { willReadFrequently: true });
    const images = [];
    for (const image of tiles.getContainer().querySelectorAll("img.leaflet-tile-loaded")) {
        context.drawImage(image, 0, 0, TileSide, TileSide);
        images.push(context.getImageData(0, 0, TileSide, TileSide).data);
    }
    const advice = images.length ? UniformAdvice(CommonLevel(images)) : null;
    const note = byId("grey-note");
    note.hidden = !advice;
    note.textContent = advice || "";
}

// --- Saving --------------------------------------------------------------

function WantedPicture() {
    const size = byId("save-size").value;
    const visible = map.getPixelBounds();
    const level = TileLevel();
    const wanted = size === "window" ? null : { width: Number(size.split("x")[0]), height: Number(size.split("x")[1]) };
    return SavedPicture(PictureSide(level), {
        x: visible.min.x * tileScale,
        y: visible.min.y * tileScale,
        width: (visible.max.x - visible.min.x) * tileScale,
        height: (visible.max.y - visible.min.y) * tileScale,
    }, wanted);
}

function UpdateSaveExtent() {
    const picture = WantedPicture();
    byId("save-extent").textContent = `${picture.width} \u00d7 ${picture.height} pixels of what is on screen`;
}

function ShowSaveMessage(text) {
    const message = byId("save-message");
    message.hidden = !text;
    message.textContent = text || "";
}

async function WhileBusy(button, work) {
    button.disabled = true;
    ShowSaveMessage(null);
    try {
        await work();
    } catch (error) {
        if (!(error instanceof Refusal))
            throw error;
        ShowSaveMessage(error.message);
        if (error.option === "size" || error.option === "crop")
            byId("save-size").focus();
    } finally {
        button.disabled = false;
    }
}

async function SavePicture() {
    const picture = WantedPicture();
    const blob = await PictureBlob(shown.texts, picture);
    const link = document.createElement("a");
    link.href = URL.createObjectURL(blob);
    link.download = "potential.png";
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 60000);
}

async function CopyCommand() {
    const command = await CommandText(shown.texts, WantedPicture());
    const box = byId("command");
    box.hidden = false;
    box.value = command;
    box.select();
    try {
        await navigator.clipboard.writeText(command);
    } catch {
        // Without clipboard access the selected text is there to copy by hand.
    }
}

// --- Start ---------------------------------------------------------------

BuildFields();
ShowPosition(null);

map.on("moveend", () => {
    RecordView();
    ShowDepth();
    UpdateSaveExtent();
    if (pointer)
        ShowPoint(pointer);
});
map.on("mousemove", (event) => ShowPoint(event.latlng));
map.on("mouseout", () => { pointer = null; });
map.on("contextmenu", ShowMenu);
map.on("movestart", HideMenu);
map.on("resize", UpdateSaveExtent);
tiles.on("load", CheckGreyLevel);
tiles.on("tileerror", () => ShowSaveMessage("Some tiles could not be drawn."));

byId("fields").addEventListener("submit", ApplyTyped);
byId("julia-here").addEventListener("click", () => {
    const point = menuPoint;
    HideMenu();
    if (point)
        JuliaAt(point);
});
document.addEventListener("click", (event) => {
    if (!menu.contains(event.target))
        HideMenu();
});
document.addEventListener("keydown", (event) => {
    if (event.key === "Escape")
        HideMenu();
    const typing = event.target instanceof HTMLInputElement || event.target instanceof HTMLTextAreaElement ||
        event.target instanceof HTMLSelectElement;
    if (!typing && !event.ctrlKey && !event.metaKey && !event.altKey && (event.key === "j" || event.key === "J") && pointer)
        JuliaAt(pointer);
});
byId("save-size").addEventListener("change", UpdateSaveExtent);
byId("save-picture").addEventListener("click", (event) => WhileBusy(event.currentTarget, SavePicture));
byId("copy-command").addEventListener("click", (event) => WhileBusy(event.currentTarget, CopyCommand));
window.addEventListener("popstate", ShowAddress);

ShowAddress();
