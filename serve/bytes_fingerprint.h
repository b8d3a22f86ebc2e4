#pragma once

#include <string>

namespace potential::serve {

// A text that changes whenever the bytes this build serves may: the level-0
// tile of the dialog's initial view, rendered and encoded as every tile is,
// hashed. The encoder, its level and filters, the shading table and the
// kernel all leave their mark in those bytes, so a build that would answer a
// request with other bytes has another fingerprint.
std::string BytesFingerprint();

} // namespace potential::serve
