#pragma once

#include "core/parameter_set.h"
#include "core/source.h"

#include <array>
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
// dialog's initial ones, and what the field rules made of them.
struct ViewRequest {
    std::map<int, std::string> fieldTexts;
    ParameterSet parameters;
    std::array<Source, SourceCount> sources;
    // The texts the picture carries and the cache key is made of: one text
    // per field that saves back to exactly these parameters, so "1e3" and
    // "1000" make the same bytes.
    std::map<int, std::string> canonicalTexts;
};

// A request that cannot be served: the 400 body, "--NAME: message".
struct RequestError {
    std::string message;
};

template <class T>
struct Parsed {
    std::optional<T> value;
    RequestError error;
};

// The field parameters of a query (every name in form::FieldTable) plus the
// extra names a route takes, which land in `extras`. Any other name, or a
// name given twice, is an error; a field's text goes through the same save
// exchange as the command line's and the dialog's.
Parsed<ViewRequest> ParseViewRequest(const QueryArguments& arguments, const std::vector<std::string_view>& extraNames,
                                     std::map<std::string, std::string>& extras);

// Settles, once per view and before any of its tiles is rendered, the
// parameters the given texts leave to the program (intensity "auto"), then
// saves the texts through the field rules.
std::optional<RequestError> ResolveView(ViewRequest& view);

// Texts of the parameters that save back to exactly them: the shortest
// round-trip digits of each double, "r" and "i" for the pixel's coordinates.
std::map<int, std::string> CanonicalFieldTexts(const ParameterSet& parameters,
                                               const std::array<Source, SourceCount>& sources);

} // namespace potential::serve
