#pragma once

#include "core/pixel_pipeline.h"
#include "serve/view_request.h"

#include <string>
#include <string_view>

namespace potential::serve {

// What a response is a pure function of, as text: the route, the window and
// the view's canonical texts (so the exact doubles and source kinds). Equal
// keys make equal bytes; the tile cache and the ETag are made from it.
std::string RequestKey(std::string_view route, const PictureWindow& window, const ViewRequest& view);

// A strong entity tag for a key: two 64-bit hashes of it, quoted.
std::string EntityTag(std::string_view key);

// Whether an If-None-Match header names the tag ("*" names every tag).
bool IfNoneMatchNames(std::string_view header, std::string_view tag);

} // namespace potential::serve
