// A coloured tile read back as its levels: the server's indexed PNG holds
// the grey tile's levels as its indices, so the same bytes with a palette
// chunk that maps every index to its own grey draw the levels exactly, where
// mapping colours back could not (a palette may give two levels one colour).
// No DOM.

const Signature = [137, 80, 78, 71, 13, 10, 26, 10];
const SignatureBytes = Signature.length;
// A chunk's length and name before its data, its checksum after.
const ChunkHeadBytes = 8;
const ChunkCheckBytes = 4;

// The CRC-32 of PNG's checksums (ISO 3309), over `bytes`.
const CrcTable = Array.from({ length: 256 }, (_, n) => {
    let c = n;
    for (let k = 0; k < 8; ++k)
        c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    return c >>> 0;
});

export function Crc32(bytes) {
    let c = 0xffffffff;
    for (const byte of bytes)
        c = CrcTable[(c ^ byte) & 0xff] ^ (c >>> 8);
    return (c ^ 0xffffffff) >>> 0;
}

function ReadUint32(bytes, at) {
    return ((bytes[at] << 24) | (bytes[at + 1] << 16) | (bytes[at + 2] << 8) | bytes[at + 3]) >>> 0;
}

function WriteUint32(bytes, at, value) {
    bytes[at] = value >>> 24;
    bytes[at + 1] = (value >>> 16) & 0xff;
    bytes[at + 2] = (value >>> 8) & 0xff;
    bytes[at + 3] = value & 0xff;
}

// The PNG `bytes` (a Uint8Array) with its palette chunk's colours made
// grey, entry n being (n, n, n), so that the red channel of the decoded
// picture is each pixel's index; a copy, the bytes given are left as they
// are. A PNG without a palette chunk (a grey tile) is returned as given.
// Throws on bytes that are no PNG or whose chunks run past the end.
export function LevelPng(bytes) {
    if (bytes.length < SignatureBytes || Signature.some((byte, i) => bytes[i] !== byte))
        throw new Error("not a PNG");
    let at = SignatureBytes;
    while (at + ChunkHeadBytes + ChunkCheckBytes <= bytes.length) {
        const length = ReadUint32(bytes, at);
        const dataAt = at + ChunkHeadBytes;
        if (dataAt + length + ChunkCheckBytes > bytes.length)
            break;
        const name = String.fromCharCode(...bytes.subarray(at + 4, dataAt));
        if (name === "PLTE") {
            const levels = bytes.slice();
            for (let i = 0; i < length; ++i)
                levels[dataAt + i] = Math.floor(i / 3);
            WriteUint32(levels, dataAt + length, Crc32(levels.subarray(at + 4, dataAt + length)));
            return levels;
        }
        if (name === "IDAT" || name === "IEND")
            return bytes;
        at = dataAt + length + ChunkCheckBytes;
    }
    throw new Error("a PNG cut short");
}
