#pragma once

// Double-double arithmetic: a value is hi + lo with |lo| <= ulp(hi) / 2. The
// operations are error-free transformations (Knuth's TwoSum, Dekker's
// TwoProduct through Veltkamp's splitting, exact without a fused multiply-add
// as long as nothing overflows) and the sums and products built on them, whose
// relative error is a few units of 2^-104. Everything is constexpr so that the
// tables of the functions are computed by the compiler from these same
// operations.

namespace potential::elementary {

struct DoubleDouble {
    double hi = 0.0;
    double lo = 0.0;
};

// a + b = s + e exactly, for any a and b.
constexpr DoubleDouble TwoSum(double a, double b)
{
    const double s = a + b;
    const double bb = s - a;
    const double e = (a - (s - bb)) + (b - bb);
    return {s, e};
}

// a + b = s + e exactly where |a| >= |b| (or a is zero).
constexpr DoubleDouble FastTwoSum(double a, double b)
{
    const double s = a + b;
    const double e = b - (s - a);
    return {s, e};
}

// a = hi + lo with both halves of 26 significant bits or fewer; |a| below
// 2^996 so that the factor cannot overflow.
constexpr DoubleDouble Split(double a)
{
    constexpr double Factor = 134217729.0; // 2^27 + 1
    const double c = Factor * a;
    const double hi = c - (c - a);
    return {hi, a - hi};
}

// a b = p + e exactly where neither the product nor the halves overflow or
// fall into the subnormals.
constexpr DoubleDouble TwoProduct(double a, double b)
{
    const double p = a * b;
    const DoubleDouble as = Split(a);
    const DoubleDouble bs = Split(b);
    const double e = ((as.hi * bs.hi - p) + as.hi * bs.lo + as.lo * bs.hi) + as.lo * bs.lo;
    return {p, e};
}

// The sum of two double-doubles, relative error below 2^-103 (Dekker's
// accurate addition with both error terms).
constexpr DoubleDouble Add(DoubleDouble a, DoubleDouble b)
{
    const DoubleDouble s = TwoSum(a.hi, b.hi);
    const DoubleDouble t = TwoSum(a.lo, b.lo);
    DoubleDouble r = FastTwoSum(s.hi, s.lo + t.hi);
    r = FastTwoSum(r.hi, r.lo + t.lo);
    return r;
}

constexpr DoubleDouble Add(DoubleDouble a, double b)
{
    const DoubleDouble s = TwoSum(a.hi, b);
    return FastTwoSum(s.hi, s.lo + a.lo);
}

constexpr DoubleDouble Negate(DoubleDouble a)
{
    return {-a.hi, -a.lo};
}

// The product of two double-doubles, relative error below 2^-102.
constexpr DoubleDouble Multiply(DoubleDouble a, DoubleDouble b)
{
    const DoubleDouble p = TwoProduct(a.hi, b.hi);
    return FastTwoSum(p.hi, p.lo + (a.hi * b.lo + a.lo * b.hi));
}

constexpr DoubleDouble Multiply(DoubleDouble a, double b)
{
    const DoubleDouble p = TwoProduct(a.hi, b);
    return FastTwoSum(p.hi, p.lo + a.lo * b);
}

// a / b by one correction of the double quotient, relative error below
// 2^-101.
constexpr DoubleDouble Divide(DoubleDouble a, DoubleDouble b)
{
    const double q1 = a.hi / b.hi;
    const DoubleDouble r = Add(a, Negate(Multiply(b, q1)));
    const double q2 = r.hi / b.hi;
    const DoubleDouble r2 = Add(r, Negate(Multiply(b, q2)));
    const double q3 = r2.hi / b.hi;
    DoubleDouble q = FastTwoSum(q1, q2);
    return Add(q, q3);
}

// The value as one double, rounded to nearest.
constexpr double ToDouble(DoubleDouble a)
{
    return a.hi + a.lo;
}

} // namespace potential::elementary
