// Saving: the picture on screen at a chosen size as a PNG, or the
// potential-render command that writes the same file.
import { ChosenSize, PictureSide, SavedPicture } from "./plane.js";
import { CommandText, PictureBlob, Refusal } from "./server.js";
import { TileLevel, VisiblePixels, map, shown } from "./tile_map.js";
import { DrawnTexts } from "./view_shade.js";

const byId = (id) => document.getElementById(id);

function WantedPicture() {
    return SavedPicture(PictureSide(TileLevel()), VisiblePixels(), ChosenSize(byId("save-size").value));
}

export function UpdateSaveExtent() {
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
    const blob = await PictureBlob(DrawnTexts(), picture, shown.palette);
    const link = document.createElement("a");
    link.href = URL.createObjectURL(blob);
    link.download = "potential.png";
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 60000);
}

async function CopyCommand() {
    const command = await CommandText(DrawnTexts(), WantedPicture(), shown.palette);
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

export function StartSaving() {
    map.on("resize", UpdateSaveExtent);
    byId("save-size").addEventListener("change", UpdateSaveExtent);
    byId("save-picture").addEventListener("click", (event) => WhileBusy(event.currentTarget, SavePicture));
    byId("copy-command").addEventListener("click", (event) => WhileBusy(event.currentTarget, CopyCommand));
}
