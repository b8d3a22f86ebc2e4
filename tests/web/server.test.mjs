// The page's requests to the tile server and how it reads the answers,
// against a stand-in for fetch.
import assert from "node:assert/strict";
import { afterEach, describe, test } from "node:test";

import { StartingTexts } from "../../web/fields.js";
import {
    CheckEscapes, CheckFields, CheckedIntensity, CommandText, FieldQuery, PictureBlob, PictureQuery, Refusal,
    ServerFailure, TileTemplate, UnreadableAnswer,
} from "../../web/server.js";

const realFetch = globalThis.fetch;
let requested = [];

// Answers every request with `answer` (a Response, or an error to throw).
function Answer(answer) {
    requested = [];
    globalThis.fetch = async (path) => {
        requested.push(path);
        if (answer instanceof Error)
            throw answer;
        return answer;
    };
}

afterEach(() => {
    globalThis.fetch = realFetch;
});

const starting = "top=2.1&left=-2.1&right=2.1&bottom=-2.1&zr=0&zi=0&cr=r&ci=i&radius=1000&maxiter=auto&intensity=auto";

describe("queries", () => {
    test("every field in the exchange order, escaped", () => {
        assert.equal(FieldQuery(StartingTexts()), starting);
        const query = FieldQuery({ ...StartingTexts(), cr: "1+2", ci: "a&b=c", zr: " 0.5" });
        assert.deepEqual(Object.fromEntries(new URLSearchParams(query)),
            { ...StartingTexts(), cr: "1+2", ci: "a&b=c", zr: " 0.5" });
    });

    test("the tile template leaves Leaflet's placeholders as they are", () => {
        assert.equal(TileTemplate(StartingTexts()), `/tile/{z}/{x}/{y}.png?${starting}`);
    });

    test("a picture's size, and its crop with the plus signs escaped", () => {
        assert.equal(PictureQuery(StartingTexts(), { size: "512x512", crop: null }), `${starting}&size=512x512`);
        const query = PictureQuery(StartingTexts(), { size: "2048x2048", crop: "1200x1000+200+400" });
        assert.equal(query, `${starting}&size=2048x2048&crop=1200x1000%2B200%2B400`);
        assert.equal(new URLSearchParams(query).get("crop"), "1200x1000+200+400");
    });
});

test("a palette other than grey goes into tile and picture queries", () => {
    assert.equal(TileTemplate(StartingTexts(), "magma"), `/tile/{z}/{x}/{y}.png?${starting}&palette=magma`);
    assert.equal(TileTemplate(StartingTexts(), "grey"), `/tile/{z}/{x}/{y}.png?${starting}`);
    assert.equal(PictureQuery(StartingTexts(), { size: "8x8", crop: null }, "gold"), `${starting}&size=8x8&palette=gold`);
});

describe("answers", () => {
    test("the checked view's doubles and the intensity chosen", async () => {
        Answer(Response.json({ top: "2.1", left: "-2.1", right: "1e-300", bottom: "-0", intensity: "37.5" }));
        const checked = await CheckFields(StartingTexts());
        assert.deepEqual(requested, [`/check?${starting}`]);
        assert.deepEqual(checked,
            { view: { top: 2.1, left: -2.1, right: 1e-300, bottom: -0 }, intensity: "37.5", maxiter: null });
        // Where MaxIter was "auto", the limit it came to.
        Answer(Response.json({ top: "1", left: "-1", right: "1", bottom: "-1", intensity: "2e3", maxiter: "83" }));
        assert.equal((await CheckFields(StartingTexts())).maxiter, "83");
    });

    test("the Intensity chosen for a part of the view at a size", async () => {
        Answer(Response.json({ top: "1", left: "-1", right: "1", bottom: "-1", intensity: "4.46e+23" }));
        assert.equal(await CheckedIntensity(StartingTexts(), "640x400"), "4.46e+23");
        assert.deepEqual(requested, [`/check?${starting}&size=640x400`]);
    });

    test("the command and the picture", async () => {
        const picture = { size: "256x256", crop: "10x10+0+0" };
        Answer(new Response("potential-render --size 256x256\n"));
        assert.equal(await CommandText(StartingTexts(), picture), "potential-render --size 256x256\n");
        assert.deepEqual(requested, [`/command?${starting}&size=256x256&crop=10x10%2B0%2B0`]);
        Answer(new Response(new Uint8Array([137, 80, 78, 71]), { headers: { "Content-Type": "image/png" } }));
        const blob = await PictureBlob(StartingTexts(), picture);
        assert.deepEqual(requested, [`/picture.png?${starting}&size=256x256&crop=10x10%2B0%2B0`]);
        assert.deepEqual([...new Uint8Array(await blob.arrayBuffer())], [137, 80, 78, 71]);
    });

    // A failure of the server (not of the texts) is a ServerFailure, which
    // the page says and asks again.
    const refusals = [
        ["a field named", new Response("--maxiter: Please enter an integer between 4 and 32767.", { status: 400 }),
            "maxiter", "Please enter an integer between 4 and 32767.", false],
        ["a message over lines", new Response("--size: too large\nat most 8000", { status: 400 }),
            "size", "too large\nat most 8000", false],
        ["no field named", new Response("bad request", { status: 400 }), null, "bad request", false],
        ["a name the page does not read", new Response("--Max: x", { status: 400 }), null, "--Max: x", false],
        ["another failure", new Response("", { status: 503, statusText: "Service Unavailable" }),
            null, "503 Service Unavailable", true],
        ["no answer at all", new TypeError("fetch failed"),
            null, "The server did not answer. Is potential-serve still running?", true],
        ["an answer that is no JSON", new Response("<html>proxy error</html>"), null, UnreadableAnswer, true],
        ["an answer without the view", Response.json({ intensity: "3" }), null, UnreadableAnswer, true],
        ["an edge that is no number", Response.json({ top: "x", left: "-1", right: "1", bottom: "-1", intensity: "3" }),
            null, UnreadableAnswer, true],
    ];
    for (const [name, answer, option, message, failed] of refusals) {
        test(`a refusal with ${name}`, async () => {
            Answer(answer);
            const refusal = await CheckFields(StartingTexts()).then(() => null, (error) => error);
            assert.ok(refusal instanceof Refusal, String(refusal));
            assert.deepEqual([refusal.option, refusal.message, refusal instanceof ServerFailure],
                [option, message, failed]);
        });
    }

    test("an Intensity or escape counts that cannot be read are a failure of the server", async () => {
        for (const answer of [{}, { intensity: "" }, { intensity: 3 }, { intensity: "auto" }, null]) {
            Answer(Response.json(answer));
            await assert.rejects(CheckedIntensity(StartingTexts(), "8x8"), ServerFailure, JSON.stringify(answer));
        }
        const counts = { shaded: 1, past1024: 0, pastLimit: 2, inside: 3 };
        Answer(Response.json({ intensity: "3", escapes: counts }));
        assert.deepEqual(await CheckEscapes(StartingTexts(), "8x8"), counts);
        assert.deepEqual(requested, [`/check?${starting}&size=8x8&escapes=1`]);
        for (const escapes of [undefined, { ...counts, inside: "3" }, { shaded: 1 }]) {
            Answer(Response.json({ intensity: "3", escapes }));
            await assert.rejects(CheckEscapes(StartingTexts(), "8x8"), ServerFailure, JSON.stringify(escapes));
        }
    });
});
