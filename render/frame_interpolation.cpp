#include "render/frame_interpolation.h"

#include "core/elementary/correctly_rounded.h"
#include "core/source.h"
#include "core/number_text.h"
#include "fields/data_exchange.h"
#include "fields/field_table.h"
#include "fields/outside_texts.h"

#include <array>
#include <cmath>
#include <vector>

namespace potential::render {

using fields::FieldId;

namespace {

// One side of the view: its two edges at either end of the sequence.
struct ViewSide {
    FieldId lowId;
    FieldId highId;
    double lowStart;
    double highStart;
    double lowEnd;
    double highEnd;

    // An exact comparison: a side that does not move skips both the checks and the recomputation,
    // so its texts stay as the user wrote them.
    bool Moves() const { return lowStart != lowEnd || highStart != highEnd; }
};

ViewSide Horizontal(const SequenceEnds& ends)
{
    return {FieldId::Left, FieldId::Right, ends.start.m_left, ends.start.m_right, ends.end.m_left, ends.end.m_right};
}

ViewSide Vertical(const SequenceEnds& ends)
{
    return {FieldId::Bottom, FieldId::Top, ends.start.m_bottom, ends.start.m_top, ends.end.m_bottom, ends.end.m_top};
}

// A plain number of the exchange that moves linearly.
struct LinearField {
    FieldId field;
    double start;
    double end;
};

// Every field's value at one end of the sequence, as the exchange list
// takes it from the parameter set: so a new field moves by its kind.
struct EndValues {
    std::array<double, fields::FieldCount> numbers{}; // real and unsigned fields
    std::array<Source, fields::FieldCount> sources{}; // text fields, read as sources

    void RealField(FieldId field, double& value) { numbers[fields::FieldIndex(field)] = value; }
    void UnsignedField(FieldId field, std::uint32_t& value) { numbers[fields::FieldIndex(field)] = value; }
    void TextField(FieldId field, std::string& value) { sources[fields::FieldIndex(field)] = ClassifySource(value); }
    void RealRange(double, double, double) {}
    void UnsignedRange(std::uint32_t, std::uint32_t, std::uint32_t) {}
};

EndValues ValuesOf(const ParameterSet& parameters)
{
    EndValues values;
    ParameterSet walked = parameters;
    fields::ExchangeParameters(values, walked);
    return values;
}

// The edges move as the two sides of the view (SetViewSide), not one by one.
constexpr bool IsEdge(FieldId field)
{
    return field == FieldId::Top || field == FieldId::Left || field == FieldId::Right || field == FieldId::Bottom;
}

std::string OptionOf(FieldId field)
{
    return fields::FieldOptionName(field);
}

std::optional<std::string> CheckViewSide(const ViewSide& side)
{
    if (!side.Moves())
        return std::nullopt;
    // Finite edges can still be too far apart: from -1e308 to 1e308 the extent overflows to
    // infinity and is refused.
    const double startExtent = side.highStart - side.lowStart;
    const double endExtent = side.highEnd - side.lowEnd;
    // The geometric step needs a ratio above zero. An extent of zero has none, and a change of
    // sign would have to pass through zero.
    if (!std::isfinite(startExtent) || !std::isfinite(endExtent) || startExtent == 0.0 || endExtent == 0.0 ||
        (startExtent > 0.0) != (endExtent > 0.0))
        return OptionOf(side.lowId) + " and " + OptionOf(side.highId) +
               ": to zoom, the distance between them must be finite, not zero, and of the same sign at both ends of "
               "the sequence";
    return std::nullopt;
}

void SetViewSide(const ViewSide& side, double t, fields::FieldTexts& texts)
{
    if (!side.Moves())
        return;
    const double centre = LinearStep(side.lowStart / 2 + side.highStart / 2, side.lowEnd / 2 + side.highEnd / 2, t);
    const double extent = GeometricStep(side.highStart - side.lowStart, side.highEnd - side.lowEnd, t);
    texts[side.lowId] = ShortestRealText(centre - extent / 2);
    texts[side.highId] = ShortestRealText(centre + extent / 2);
}

// The real fields other than the edges, then the sources that are numbers
// at both ends.
std::vector<LinearField> LinearFields(const SequenceEnds& ends)
{
    const EndValues start = ValuesOf(ends.start);
    const EndValues end = ValuesOf(ends.end);
    std::vector<LinearField> linear;
    for (const fields::FieldEntry& field : fields::FieldTable) {
        const std::size_t i = fields::FieldIndex(field.id);
        if (field.kind == fields::FieldKind::Real && !IsEdge(field.id))
            linear.push_back({field.id, start.numbers[i], end.numbers[i]});
    }
    for (const fields::FieldEntry& field : fields::FieldTable) {
        const std::size_t i = fields::FieldIndex(field.id);
        if (field.kind == fields::FieldKind::Text && start.sources[i].kind == SourceKind::Fixed &&
            end.sources[i].kind == SourceKind::Fixed)
            linear.push_back({field.id, start.sources[i].value, end.sources[i].value});
    }
    return linear;
}

} // namespace

double SequencePosition(long long frame, long long frames)
{
    // Frame 5 of 11 lies at 5 / 10 = 0.5. Dividing by the number of steps and not of frames is
    // what brings the last frame to 1; a single frame would divide by zero.
    return static_cast<double>(frame) / static_cast<double>(frames - 1);
}

double LinearStep(double start, double end, double t)
{
    return start * (1.0 - t) + end * t;
}

double GeometricStep(double start, double end, double t)
{
    const double ratio = end / start;
    if (std::isnormal(ratio))
        return start * CorrectlyRoundedPow(ratio, t);
    // Ends further apart than the double range: their logarithms are not.
    return std::copysign(
        CorrectlyRoundedExp(LinearStep(CorrectlyRoundedLog(std::fabs(start)), CorrectlyRoundedLog(std::fabs(end)), t)),
        start);
}

std::uint32_t RoundedStep(std::uint32_t start, std::uint32_t end, double t)
{
    // From 100 to 201 at 0.5 the step gives 150.5, stored as 151. A double holds every 32-bit
    // integer exactly, and for t from 0 to 1 the result stays between the ends.
    return static_cast<std::uint32_t>(std::round(LinearStep(start, end, t)));
}

double IntensityStep(double start, double end, double t)
{
    if (start > 0.0 && end > 0.0)
        return CorrectlyRoundedExp(LinearStep(CorrectlyRoundedLog(start), CorrectlyRoundedLog(end), t));
    return LinearStep(start, end, t);
}

std::optional<std::string> CheckSequenceEnds(const SequenceEnds& ends)
{
    const EndValues startValues = ValuesOf(ends.start);
    const EndValues endValues = ValuesOf(ends.end);
    for (const fields::FieldEntry& field : fields::FieldTable) {
        if (field.kind != fields::FieldKind::Text)
            continue;
        const Source start = startValues.sources[fields::FieldIndex(field.id)];
        const Source end = endValues.sources[fields::FieldIndex(field.id)];
        if ((start.kind != SourceKind::Fixed || end.kind != SourceKind::Fixed) && start.kind != end.kind)
            return OptionOf(field.id) + ": a source that is r or i must be the same letter at both ends of "
                                        "the sequence";
    }
    for (const LinearField& field : LinearFields(ends)) {
        if (field.start != field.end && (!std::isfinite(field.start) || !std::isfinite(field.end)))
            return OptionOf(field.field) + ": a value that changes along the sequence must be finite at both ends";
    }
    if (auto error = CheckViewSide(Horizontal(ends)))
        return error;
    return CheckViewSide(Vertical(ends));
}

fields::FieldTexts FrameFieldTexts(const SequenceEnds& ends, long long frame)
{
    if (frame <= 0)
        return ends.startTexts;
    if (frame >= ends.frames - 1)
        return ends.endTexts;

    const double t = SequencePosition(frame, ends.frames);
    fields::FieldTexts texts = ends.startTexts;
    for (const LinearField& field : LinearFields(ends)) {
        if (field.start == field.end)
            continue;
        const double value = field.field == FieldId::Intensity ? IntensityStep(field.start, field.end, t)
                                                               : LinearStep(field.start, field.end, t);
        texts[field.field] = ShortestRealText(value);
    }
    const EndValues start = ValuesOf(ends.start);
    const EndValues end = ValuesOf(ends.end);
    for (const fields::FieldEntry& field : fields::FieldTable) {
        const std::size_t i = fields::FieldIndex(field.id);
        if (field.kind == fields::FieldKind::Unsigned && start.numbers[i] != end.numbers[i])
            texts[field.id] = IntegerText(RoundedStep(static_cast<std::uint32_t>(start.numbers[i]),
                                                      static_cast<std::uint32_t>(end.numbers[i]), t));
    }
    SetViewSide(Horizontal(ends), t, texts);
    SetViewSide(Vertical(ends), t, texts);
    return texts;
}

} // namespace potential::render
