// A coloured tile read back as its levels: only the palette chunk changes,
// to greys, with a checksum a decoder takes.
import assert from "node:assert/strict";
import { test } from "node:test";
import { deflateSync } from "node:zlib";

import { Crc32, LevelPng } from "../../web/level_png.js";

function Chunk(name, data) {
    const named = Buffer.concat([Buffer.from(name, "latin1"), Buffer.from(data)]);
    const length = Buffer.alloc(4);
    length.writeUInt32BE(data.length);
    const check = Buffer.alloc(4);
    check.writeUInt32BE(Crc32(named));
    return Buffer.concat([length, named, check]);
}

const Signature = Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]);

// An indexed PNG of one row holding `indices`, the server's chunks in its
// order, with `colours` (RGB triples) as its palette.
function IndexedPng(indices, colours) {
    const header = Buffer.alloc(13);
    header.writeUInt32BE(indices.length, 0);
    header.writeUInt32BE(1, 4);
    header.set([8, 3, 0, 0, 0], 8);
    return Buffer.concat([Signature, Chunk("IHDR", header), Chunk("PLTE", colours.flat()),
        Chunk("tEXt", Buffer.from("Software\0potential", "latin1")),
        Chunk("IDAT", deflateSync(Buffer.from([0, ...indices]))), Chunk("IEND", [])]);
}

// Each chunk's name and data.
function Chunks(bytes) {
    const chunks = [];
    for (let at = 8; at < bytes.length;) {
        const length = Buffer.from(bytes).readUInt32BE(at);
        const data = bytes.subarray(at + 8, at + 8 + length);
        const check = Buffer.from(bytes).readUInt32BE(at + 8 + length);
        assert.equal(check, Crc32(bytes.subarray(at + 4, at + 8 + length)), "checksum");
        chunks.push([String.fromCharCode(...bytes.subarray(at + 4, at + 8)), [...data]]);
        at += 12 + length;
    }
    return chunks;
}

test("Crc32 is PNG's checksum", () => {
    // Every PNG ends in IEND with this checksum.
    assert.equal(Crc32(Buffer.from("IEND", "latin1")), 0xae426082);
    assert.equal(Crc32(Buffer.from("123456789", "latin1")), 0xcbf43926);
});

test("LevelPng makes the palette grey, index n the grey n, and leaves every other byte", () => {
    // Two levels of one colour, as viridis has: no colour tells them apart.
    const colours = [[68, 1, 84], [38, 130, 142], [38, 130, 142], [253, 231, 37]];
    const png = new Uint8Array(IndexedPng([3, 1, 2, 2, 0], colours));
    const given = png.slice();
    const levels = LevelPng(png);
    assert.deepEqual(png, given);
    const before = Chunks(png);
    const after = Chunks(levels);
    assert.deepEqual(after.map(([name]) => name), ["IHDR", "PLTE", "tEXt", "IDAT", "IEND"]);
    assert.deepEqual(after[1][1], [0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3]);
    assert.deepEqual(after.filter(([name]) => name !== "PLTE"), before.filter(([name]) => name !== "PLTE"));
    assert.equal(levels.length, png.length);
});

test("LevelPng: a grey PNG as it is, and bytes that are no whole PNG refused", () => {
    const header = Buffer.alloc(13);
    header.writeUInt32BE(2, 0);
    header.writeUInt32BE(1, 4);
    header.set([8, 0, 0, 0, 0], 8);
    const grey = new Uint8Array(Buffer.concat([Signature, Chunk("IHDR", header),
        Chunk("IDAT", deflateSync(Buffer.from([0, 9, 200]))), Chunk("IEND", [])]));
    assert.equal(LevelPng(grey), grey);
    assert.throws(() => LevelPng(new Uint8Array([1, 2, 3])), /not a PNG/);
    const indexed = new Uint8Array(IndexedPng([0], [[1, 2, 3]]));
    assert.throws(() => LevelPng(indexed.subarray(0, 8 + 25 + 6)), /cut short/);
});
