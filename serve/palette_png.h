#pragma once

#include "picture/palette.h"
#include "serve/view_request.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace potential::serve {

// The palette a tile or picture takes: palette=NAME, a built-in name only
// (the server reads no files). Grey, or no palette at all, is the plain grey
// picture.
struct PaletteRequest {
    std::string name;                        // empty for grey
    std::optional<picture::Palette> colours; // absent for grey
};

// palette=NAME from a route's extras; any other name answers what
// `potential-render --palette NAME` says for a name that is neither built in
// nor a file.
Parsed<PaletteRequest> ParsePaletteRequest(const std::map<std::string, std::string>& extras);

// What a palette adds to a request's key: nothing for grey.
std::string PaletteKey(const PaletteRequest& palette);

// A grey 8-bit PNG as the indexed PNG of the same levels under `palette`:
// its header says indexed colour and the palette follows it, as the
// picture library's writer writes them; the image data, a byte a pixel
// either way, stays as it is. So with the palette's texts in it, the bytes
// are potential-render --palette's.
std::string IndexedPng(std::string_view greyPng, const picture::Palette& palette);

// The same for a PNG being streamed into `greyFd`: returns the read end of
// a pipe that carries the indexed PNG, relayed on a thread of its own that
// closes greyFd when done, or -1 (greyFd then closed) when no pipe or
// thread can be had.
int IndexedPngStream(int greyFd, const picture::Palette& palette);

} // namespace potential::serve
