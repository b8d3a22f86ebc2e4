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

// No refusal of the texts but a server that failed them: no answer, an
// error of its own, or an answer the page cannot read. Asking again may do.
export class ServerFailure extends Refusal {
    constructor(message) {
        super(null, message);
    }
}

const NoAnswer = "The server did not answer. Is potential-serve still running?";
export const UnreadableAnswer = "The server's answer could not be read.";

async function Get(path) {
    let response;
    try {
        response = await fetch(path);
    } catch {
        throw new ServerFailure(NoAnswer);
    }
    if (response.status === 400) {
        const body = await response.text();
        const named = /^--([a-z-]+): ([\s\S]*)$/.exec(body);
        throw named ? new Refusal(named[1], named[2]) : new Refusal(null, body);
    }
    if (!response.ok)
        throw new ServerFailure(`${response.status} ${response.statusText}`);
    return response;
}

// The JSON object of /check's answer to `query`, holding a number text at
// each of `numbers`.
async function Checked(query, numbers) {
    const response = await Get(`/check?${query}`);
    let answer;
    try {
        answer = await response.json();
    } catch {
        throw new ServerFailure(UnreadableAnswer);
    }
    const number = (text) => typeof text === "string" && text !== "" && Number.isFinite(Number(text));
    if (!answer || typeof answer !== "object" || !numbers.every((name) => number(answer[name])))
        throw new ServerFailure(UnreadableAnswer);
    return answer;
}

const EdgeNumbers = ["top", "left", "right", "bottom"];

// The doubles the edge fields read and the intensity the tiles use; throws
// a Refusal naming the first field the checks reject.
export async function CheckFields(texts) {
    const answer = await Checked(FieldQuery(texts), [...EdgeNumbers, "intensity"]);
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
    return (await Checked(`${FieldQuery(texts)}&size=${size}`, ["intensity"])).intensity;
}

// Where the orbits of a sample of `texts` drawn at `size` end (see the
// server's /check?escapes=1).
export async function CheckEscapes(texts, size) {
    const { escapes } = await Checked(`${FieldQuery(texts)}&size=${size}&escapes=1`, []);
    const counts = ["shaded", "past1024", "pastLimit", "inside"];
    if (!escapes || !counts.every((name) => Number.isInteger(escapes[name])))
        throw new ServerFailure(UnreadableAnswer);
    return escapes;
}

export async function CommandText(texts, picture, palette = GreyPalette) {
    return (await Get(`/command?${PictureQuery(texts, picture, palette)}`)).text();
}

export async function PictureBlob(texts, picture, palette = GreyPalette) {
    return (await Get(`/picture.png?${PictureQuery(texts, picture, palette)}`)).blob();
}
