#include "render/frame_interpolation.h"

#include "core/elementary/correctly_rounded.h"
#include "core/source.h"
#include "render/command_line.h"
#include "core/number_text.h"
#include "ui/form/control_ids.h"

#include <cmath>
#include <vector>

namespace potential::render {

using namespace picture;

namespace {

// One side of the view: its two edges at either end of the sequence.
struct ViewSide {
    int lowId;
    int highId;
    double lowStart;
    double highStart;
    double lowEnd;
    double highEnd;

    bool Moves() const { return lowStart != lowEnd || highStart != highEnd; }
};

ViewSide Horizontal(const SequenceEnds& ends)
{
    return {form::IDC_LEFT, form::IDC_RIGHT, ends.start.m_left, ends.start.m_right, ends.end.m_left,
            ends.end.m_right};
}

ViewSide Vertical(const SequenceEnds& ends)
{
    return {form::IDC_BOTTOM, form::IDC_TOP, ends.start.m_bottom, ends.start.m_top, ends.end.m_bottom,
            ends.end.m_top};
}

// A plain number of the exchange that moves linearly.
struct LinearField {
    int controlId;
    double start;
    double end;
};

struct SourceField {
    int controlId;
    SourceIndex index;
};

constexpr SourceField SourceFields[] = {
    {form::IDC_ZR, SourceZr}, {form::IDC_ZI, SourceZi}, {form::IDC_CR, SourceCr}, {form::IDC_CI, SourceCi}};

std::string OptionOf(int controlId)
{
    return std::string(FieldOptionName(controlId));
}

std::optional<std::string> CheckViewSide(const ViewSide& side)
{
    if (!side.Moves())
        return std::nullopt;
    const double startExtent = side.highStart - side.lowStart;
    const double endExtent = side.highEnd - side.lowEnd;
    if (!std::isfinite(startExtent) || !std::isfinite(endExtent) || startExtent == 0.0 || endExtent == 0.0 ||
        (startExtent > 0.0) != (endExtent > 0.0))
        return OptionOf(side.lowId) + " and " + OptionOf(side.highId) +
               ": to zoom, the distance between them must be finite, not zero, and of the same sign at both ends of "
               "the sequence";
    return std::nullopt;
}

void SetViewSide(const ViewSide& side, double t, std::map<int, std::string>& texts)
{
    if (!side.Moves())
        return;
    const double centre = LinearStep(side.lowStart / 2 + side.highStart / 2, side.lowEnd / 2 + side.highEnd / 2, t);
    const double extent = GeometricStep(side.highStart - side.lowStart, side.highEnd - side.lowEnd, t);
    texts[side.lowId] = ShortestRealText(centre - extent / 2);
    texts[side.highId] = ShortestRealText(centre + extent / 2);
}

std::vector<LinearField> LinearFields(const SequenceEnds& ends)
{
    std::vector<LinearField> fields = {
        {form::IDC_RADIUS, ends.start.m_radius, ends.end.m_radius},
        {form::IDC_INTENSITY, ends.start.m_intensity, ends.end.m_intensity},
    };
    for (const SourceField& source : SourceFields) {
        const Source start = ClassifySource(ends.start.m_source[source.index]);
        const Source end = ClassifySource(ends.end.m_source[source.index]);
        if (start.kind == SourceKind::Fixed && end.kind == SourceKind::Fixed)
            fields.push_back({source.controlId, start.value, end.value});
    }
    return fields;
}

} // namespace

double SequencePosition(long long frame, long long frames)
{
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
    return std::copysign(CorrectlyRoundedExp(LinearStep(CorrectlyRoundedLog(std::fabs(start)), CorrectlyRoundedLog(std::fabs(end)), t)), start);
}

std::uint32_t RoundedStep(std::uint32_t start, std::uint32_t end, double t)
{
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
    for (const SourceField& source : SourceFields) {
        const Source start = ClassifySource(ends.start.m_source[source.index]);
        const Source end = ClassifySource(ends.end.m_source[source.index]);
        if ((start.kind != SourceKind::Fixed || end.kind != SourceKind::Fixed) && start.kind != end.kind)
            return OptionOf(source.controlId) + ": a source that is r or i must be the same letter at both ends of "
                                                "the sequence";
    }
    for (const LinearField& field : LinearFields(ends)) {
        if (field.start != field.end && (!std::isfinite(field.start) || !std::isfinite(field.end)))
            return OptionOf(field.controlId) + ": a value that changes along the sequence must be finite at both ends";
    }
    if (auto error = CheckViewSide(Horizontal(ends)))
        return error;
    return CheckViewSide(Vertical(ends));
}

std::map<int, std::string> FrameFieldTexts(const SequenceEnds& ends, long long frame)
{
    if (frame <= 0)
        return ends.startTexts;
    if (frame >= ends.frames - 1)
        return ends.endTexts;

    const double t = SequencePosition(frame, ends.frames);
    std::map<int, std::string> texts = ends.startTexts;
    for (const LinearField& field : LinearFields(ends)) {
        if (field.start == field.end)
            continue;
        const double value = field.controlId == form::IDC_INTENSITY ? IntensityStep(field.start, field.end, t)
                                                                    : LinearStep(field.start, field.end, t);
        texts[field.controlId] = ShortestRealText(value);
    }
    if (ends.start.m_maxIter != ends.end.m_maxIter)
        texts[form::IDC_MAXITER] = IntegerText(RoundedStep(ends.start.m_maxIter, ends.end.m_maxIter, t));
    SetViewSide(Horizontal(ends), t, texts);
    SetViewSide(Vertical(ends), t, texts);
    return texts;
}

} // namespace potential::render
