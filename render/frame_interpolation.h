#pragma once

#include "core/number_text.h"
#include "core/parameter_set.h"
#include "fields/field_texts.h"

#include <optional>
#include <string>

namespace potential::render {

// Where frame `frame` of `frames` (frames >= 2) lies between the ends:
// exactly 0 for the first frame and exactly 1 for the last.
double SequencePosition(long long frame, long long frames);

// start + (end - start) at position t, computed as start*(1-t) + end*t so
// that no difference of finite ends overflows.
double LinearStep(double start, double end, double t);
// start * (end/start)^t: equal ratios from frame to frame, also when the
// ratio itself is beyond the double range. Ends that are finite, non-zero
// and of one sign.
double GeometricStep(double start, double end, double t);
// The linear step rounded to the nearest integer, halves away from zero.
std::uint32_t RoundedStep(std::uint32_t start, std::uint32_t end, double t);

// The intensity between the ends: geometric when both are positive, so
// that a zoom, whose potentials shrink by about equal ratios from frame to
// frame, keeps its contrast; linear otherwise. The geometric step goes
// through the logarithms of the ends, so no ratio of them can overflow.
double IntensityStep(double start, double end, double t);

// The two ends of a sequence: every field text, and what the save exchange
// made of them.
struct SequenceEnds {
    fields::FieldTexts startTexts;
    fields::FieldTexts endTexts;
    ParameterSet start;
    ParameterSet end;
    long long frames = 2;
};

// Why the ends cannot be joined, if they cannot: a source that is r or i at
// one end only or a different letter at the other, a changing value that is
// not finite at an end, or a view side whose extent is zero, infinite or
// changes sign.
std::optional<std::string> CheckSequenceEnds(const SequenceEnds& ends);

// The eleven field texts of one frame. The first and last frames get the
// texts of the ends exactly as given; a field that is the same at both ends
// keeps its start text; every other text is the shortest text of the
// frame's value: numbers and MaxIter (rounded) move linearly, and each side
// of the view moves so that its extent changes geometrically and its
// centre linearly.
fields::FieldTexts FrameFieldTexts(const SequenceEnds& ends, long long frame);

} // namespace potential::render
