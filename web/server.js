// The tile server's HTTP interface, as the page uses it.
import { FieldTable } from "./fields.js";
import { GreyPalette } from "./palette.js";

export function FieldQuery(texts) {
    const parameters = new URLSearchParams();
    for (const field of FieldTable)
        parameters.set(field.option, texts[field.option]);
    return parameters.toString();
}

// The palette's part of a query: none for grey, the plain picture.
function PaletteQuery(palette) {
    return palette && palette !== GreyPalette ? `&palette=${encodeURIComponent(palette)}` : "";
}

export function TileTemplate(texts, palette = GreyPalette) {
    return `/tile/{z}/{x}/{y}.png?${FieldQuery(texts)}${PaletteQuery(palette)}`;
}

export function PictureQuery(texts, picture, palette = GreyPalette) {
    let query = `${FieldQuery(texts)}&size=${picture.size}`;
    if (picture.crop)
        query += `&crop=${encodeURIComponent(picture.crop)}`;
    return query + PaletteQuery(palette);
}

// A refusal reads "--NAME: message"; NAME is the field (or "size") at fault.
export class Refusal extends Error {
    constructor(option, message) {
        super(message);
        this.option = option;
    }
}

const NoAnswer = "The server did not answer. Is potential-serve still running?";

async function Get(path) {
    let response;
    try {
        response = await fetch(path);
    } catch {
        throw new Refusal(null, NoAnswer);
    }
    if (response.status === 400) {
        const body = await response.text();
        const named = /^--([a-z-]+): ([\s\S]*)$/.exec(body);
        throw named ? new Refusal(named[1], named[2]) : new Refusal(null, body);
    }
    if (!response.ok)
        throw new Refusal(null, `${response.status} ${response.statusText}`);
    return response;
}

// The doubles the edge fields read and the intensity the tiles use; throws
// a Refusal naming the first field the checks reject.
export async function CheckFields(texts) {
    const answer = await (await Get(`/check?${FieldQuery(texts)}`)).json();
    return {
        view: {
            top: Number(answer.top),
            left: Number(answer.left),
            right: Number(answer.right),
            bottom: Number(answer.bottom),
        },
        intensity: answer.intensity,
        // Where MaxIter is "auto", the limit it came to.
        maxiter: answer.maxiter ?? null,
    };
}

// The Intensity "auto" comes to for `texts` drawn as a picture of `size`
// ("WxH"), as potential-render chooses it.
export async function CheckedIntensity(texts, size) {
    const answer = await (await Get(`/check?${FieldQuery(texts)}&size=${size}`)).json();
    return answer.intensity;
}

// Where the orbits of a sample of `texts` drawn at `size` end (see the
// server's /check?escapes=1).
export async function CheckEscapes(texts, size) {
    return (await (await Get(`/check?${FieldQuery(texts)}&size=${size}&escapes=1`)).json()).escapes;
}

export async function CommandText(texts, picture, palette = GreyPalette) {
    return (await Get(`/command?${PictureQuery(texts, picture, palette)}`)).text();
}

export async function PictureBlob(texts, picture, palette = GreyPalette) {
    return (await Get(`/picture.png?${PictureQuery(texts, picture, palette)}`)).blob();
}
