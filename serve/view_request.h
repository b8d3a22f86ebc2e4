#pragma once

#include "fields/resolved_view.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace potential::serve {

// A query's name=value pairs as the HTTP layer decoded them, in order.
using QueryArguments = std::vector<std::pair<std::string, std::string>>;

// The view a request shows: the field texts it gave, merged over the
// dialog's initial ones, resolved once. Its texts, which the picture
// carries and the cache key is made of, are the shortest that save back to
// exactly its parameters (fields::RecordedTexts::Shortest), so "1e3" and
// "1000" make the same bytes.
using ViewRequest = fields::ResolvedView;

// A request that cannot be served: the 400 body, "--NAME: message".
struct RequestError {
    std::string message;
};

template <class T>
struct Parsed {
    std::optional<T> value;
    RequestError error;
};

// The field parameters of a query (every name in fields::FieldTable) plus
// the extra names a route takes, which land in `extras`. Any other name, or
// a name given twice, is an error; a field's text goes through the same save
// exchange as the command line's and the dialog's. An intensity of "auto" is
// settled once per view, from the picture of its level 0, before any of its
// tiles is looked for, so every tile of every level shades alike.
Parsed<ViewRequest> ParseViewRequest(const QueryArguments& arguments, const std::vector<std::string_view>& extraNames,
                                     std::map<std::string, std::string>& extras);

// The picture an automatic intensity is chosen from unless a route says
// otherwise: the one tile of level 0.
PictureWindow ViewSampleWindow();

// The same, with "auto" chosen for the picture `sampleWindow` belongs to
// instead of level 0, as a picture of that size chooses it. `sampleWindow`
// comes from the extras, so it is asked for once they are read.
using SampleWindowOf = std::function<Parsed<PictureWindow>(const std::map<std::string, std::string>& extras)>;
Parsed<ViewRequest> ParseViewRequest(const QueryArguments& arguments, const std::vector<std::string_view>& extraNames,
                                     std::map<std::string, std::string>& extras, const SampleWindowOf& sampleWindow);

} // namespace potential::serve
