#pragma once

#include <string>
#include <utility>
#include <vector>

namespace potential::serve {

// Whether a request's headers leave its end in doubt: Content-Length given
// more than once or as a list (equal values too), or beside
// Transfer-Encoding. A proxy in front may read such a request otherwise and
// take the rest as a request of its own, so it is answered 400 and the
// connection closed. Header names are matched without regard to case.
bool AmbiguousBodyLength(const std::vector<std::pair<std::string, std::string>>& headers);

} // namespace potential::serve
