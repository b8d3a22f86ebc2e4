// Zooming past one pyramid: when a settled move calls for it (rebase.js),
// the map moves to a new base view at the same place and scale. The tiles
// on screen are first copied into a picture laid under the new ones, so
// nothing jumps or goes white while they come.
import * as L from "/leaflet/leaflet.esm.min.js";
import { PictureSide, ShortestText } from "./plane.js";
import { OutwardZoom, Rebase, RebaseZoom, SameView, ZoomLimits } from "./rebase.js";
import { TileTemplate } from "./server.js";
import { AllowZoom, TileLevel, VisiblePixels, map, shown, tileScale, tiles } from "./tile_map.js";
import { DrawnTexts } from "./view_shade.js";
import { PastPrecision } from "./visible_view.js";

// Levels from a move to a new base within which a zoom's tiles wait: one
// zoom of the wheel or the keys goes no further.
const NearRebase = 4;

// How long Leaflet lets a level's tiles fade in before it drops the level
// under them.
const LevelDropMilliseconds = 250;

// While the map is moved to a new base; its own moves are not the user's.
let rebasing = false;
// While an address is being shown, its base stands (it reopens the very
// pixels it names).
let baseKept = false;

export function Rebasing() {
    return rebasing;
}

export function KeepBase(keep) {
    baseKept = keep;
}

// A canvas element as a Leaflet image overlay, under the tiles.
const Cover = L.ImageOverlay.extend({
    _initImage() {
        this._image = this._url;
        L.DomUtil.addClass(this._image, "leaflet-image-layer");
        if (this._zoomAnimated)
            L.DomUtil.addClass(this._image, "leaflet-zoom-animated");
    },
});

const CoverPane = "cover";
map.createPane(CoverPane).style.zIndex = 150;
let cover = null;

function RemoveCover() {
    cover?.remove();
    cover = null;
}

// The map's area as it looks now: every loaded tile, the nearer levels on
// top as Leaflet stacks them.
function DrawnMap() {
    const area = map.getContainer().getBoundingClientRect();
    const ratio = window.devicePixelRatio || 1;
    const canvas = document.createElement("canvas");
    canvas.width = Math.round(area.width * ratio);
    canvas.height = Math.round(area.height * ratio);
    const context = canvas.getContext("2d");
    context.imageSmoothingEnabled = false;
    // A failed tile is "loaded" too, with no picture to draw. A tile whose
    // new picture is still on its way is not complete, yet shows (and
    // draws) the old one: it is drawn too, or its place would be bare.
    const images = [...tiles.getContainer().querySelectorAll("img.leaflet-tile-loaded")]
        .filter((image) => image.naturalWidth);
    const depth = (image) => Number(image.parentNode.style.zIndex) || 0;
    images.sort((a, b) => depth(a) - depth(b));
    for (const image of images) {
        const box = image.getBoundingClientRect();
        context.drawImage(image, (box.left - area.left) * ratio, (box.top - area.top) * ratio,
            box.width * ratio, box.height * ratio);
    }
    return canvas;
}

function EdgeTextsOf(view) {
    const texts = {};
    for (const option of Object.keys(view))
        texts[option] = ShortestText(view[option]);
    return texts;
}

// Whether the map shows its whole view (the base is the view applied).
export function ShowsWhole() {
    return !shown.whole || SameView(shown.view, shown.whole.view);
}

// The levels the map may zoom to from where it is.
export function LimitZoom() {
    if (!shown.view)
        return;
    const precision = PastPrecision(shown.view, PictureSide(TileLevel()), VisiblePixels());
    const limits = ZoomLimits(map.getZoom(), ShowsWhole(), precision, tiles.options.maxZoom);
    map.setMinZoom(limits.min);
    map.setMaxZoom(limits.max);
}

export function StartDeepZoom() {
    // A link may open a place past RebaseZoom (made before there were new
    // bases), drawn as it names it; the user's first touch of the map moves
    // it to a new base first, so even the deepest level zooms on.
    // Keys are heard on the document, ahead of the page's own + and -.
    const container = map.getContainer();
    const touched = (event) => {
        if (map.getZoom() >= RebaseZoom && container.contains(event.target))
            Rebased();
    };
    for (const type of ["wheel", "pointerdown", "touchstart"])
        container.addEventListener(type, touched, { capture: true, passive: true });
    document.addEventListener("keydown", touched, { capture: true, passive: true });
    // The tiles of a zoom that may end on a new base wait for its address.
    map.on("zoomstart", () => {
        const zoom = map.getZoom();
        if (zoom >= RebaseZoom - NearRebase || (!ShowsWhole() && zoom <= OutwardZoom + NearRebase))
            tiles.Hold(true);
    });
}

// Moves the map to a new base when the place calls for it; true when it
// did (the move to the new base then settles on its own).
export function Rebased() {
    if (rebasing || baseKept || !shown.view || !shown.whole)
        return false;
    const zoom = map.getZoom();
    const next = Rebase({
        view: shown.view, whole: shown.whole.view, zoom, scale: tileScale,
        centre: map.project(map.getCenter(), zoom), size: map.getSize(),
    });
    if (!next)
        return false;
    const drawn = DrawnMap();
    rebasing = true;
    try {
        shown.texts = { ...shown.texts, ...(next.whole ? shown.whole.texts : EdgeTextsOf(next.view)) };
        shown.view = next.view;
        tiles.setUrl(TileTemplate(DrawnTexts(), shown.palette), true);
        AllowZoom(next.zoom);
        map.setView(map.unproject([next.centre.x, next.centre.y], next.zoom), next.zoom, { animate: false });
    } finally {
        rebasing = false;
    }
    RemoveCover();
    const size = map.getSize();
    cover = new Cover(drawn, L.latLngBounds(map.containerPointToLatLng([0, 0]), map.containerPointToLatLng([size.x, size.y])),
        { pane: CoverPane }).addTo(map);
    // It goes once the tiles on screen are in, and not while a zoom runs:
    // the tiles then hold only the zoom's end, and it the rest.
    // A zoom whose tiles all came while it ran fires no load at its end:
    // the check then waits as long as Leaflet's own before it drops a level.
    const shownCover = cover;
    const zoomed = () => setTimeout(loaded, LevelDropMilliseconds);
    function loaded() {
        if (cover === shownCover && (map._animatingZoom || !tiles._noTilesToLoad()))
            return;
        tiles.off("load", loaded);
        map.off("zoomend", zoomed);
        if (cover === shownCover)
            RemoveCover();
    }
    tiles.on("load", loaded);
    map.on("zoomend", zoomed);
    return true;
}
