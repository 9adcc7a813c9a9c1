/*
 * Measures distances and brings values into range for interpolation, on a line with hard or
 * reflecting ends or on a circle. A caller takes a shared prototype from MetricList and calls
 * CreateInstance on it. Init then gives the new object its range, which the other methods read, so
 * it has to run before them. The circular metrics differ just in which of the two ways round
 * Distance reports.
 */
#include "CFrond/Common/Nodes/Metrics.h"

#include <cmath>

Metric::~Metric() = default;

Metric* Metric::CreateInstance(float minimum, float maximum, bool flag)
{
    // Create ignores the range, so the virtual Init has to follow; a circular metric derives its
    // start and length there.
    Metric* m = Create(minimum, maximum, flag);
    m->Init(minimum, maximum);
    return m;
}

void Metric::Init(float minimum, float maximum)
{
    rangeMin = minimum;
    rangeMax = maximum;
}

float LinearMetric::Normalize(float v)
{
    // The minimum is applied last and so wins in a reversed range: with 10 to 0, a value of 5
    // becomes 0, then 10.
    const float t = rangeMax > v ? v : rangeMax;
    return t > rangeMin ? t : rangeMin;
}

bool LinearMetric::Near(float a, float b, float eps)
{
    return std::fabs(a - b) < eps;
}

float LinearElasticMetric::Normalize(float v)
{
    // Without room to reflect in, every value would bounce for ever.
    if (!(rangeMax > rangeMin))
        return rangeMin;
    if (std::isnan(v))
        return rangeMin;
    // Ordinary values reflect step by step; a value many ranges away (where
    // float reflection may make no progress at all) folds in closed form.
    for (int i = 0; i < 16; ++i) {
        if (v < rangeMin)
            v = 2.0f * rangeMin - v;
        else if (v > rangeMax)
            v = 2.0f * rangeMax - v;
        else
            return v;
    }
    // An infinite value stays infinite however often it reflects, and fmod would turn it into NaN.
    if (std::isinf(v))
        return rangeMin;
    const double length = double(rangeMax) - double(rangeMin);
    // Reflection repeats every two lengths. In 0 to 10, 1013 leaves u = 13, which folds to 20 - 13
    // = 7.
    double u = std::fmod(double(v) - double(rangeMin), 2.0 * length);
    if (u < 0.0)
        u += 2.0 * length;
    const double folded = u <= length ? u : 2.0 * length - u;
    float result = static_cast<float>(double(rangeMin) + folded);
    if (result < rangeMin)
        result = rangeMin;
    if (result > rangeMax)
        result = rangeMax;
    return result;
}

void CircularMetric::Init(float minimum, float maximum)
{
    // rangeMin and rangeMax stay 0 here; the circular methods use start and length instead.
    rangeStart = minimum;
    rangeLength = maximum - minimum;
}

float CircularMetric::WayAround(float d) const
{
    // The other way round has the opposite sign: on a circle of 360, a distance of 340 becomes
    // -20.
    const float r = std::fabs(std::fabs(d) - rangeLength);
    return d > 0.0f ? -r : r;
}

float CircularMetric::Distance(float a, float b)
{
    const float d = PlainDistance(a, b);
    const float r = WayAround(d);
    // At exactly half a circle both ways are equally long and the way around is taken.
    return std::fabs(d) < std::fabs(r) ? d : r;
}

float CircularMetric::Normalize(float v)
{
    const float u = v - rangeStart;
    if (u >= 0.0f)
        return rangeStart + std::fmod(u, rangeLength);
    // Below the start the remainder counts back from the end: in 0 to 360, -90 gives 270.
    return rangeStart + (rangeLength - std::fmod(-u, rangeLength));
}

bool CircularMetric::Near(float a, float b, float eps)
{
    const float d = std::fabs(a - b);
    // The second test joins the ends: in 0 to 360, 359.5 and 0.25 are 0.75 apart.
    return d < eps || std::fabs(rangeLength - d) < eps;
}

float CWMetric::Distance(float a, float b)
{
    const float d = PlainDistance(a, b);
    return d <= 0.0f ? d : WayAround(d);
}

float CCWMetric::Distance(float a, float b)
{
    const float d = PlainDistance(a, b);
    return d >= 0.0f ? d : WayAround(d);
}

FRStr MetricList::GetLabel(unsigned index)
{
    static const char* const labels[kCount] = {"Linear", "LinearElastic", "Circular", "CircularCW", "CircularCCW"};
    return FRStr::Ref(index < kCount ? labels[index] : "");
}

Metric* MetricList::GetValue(unsigned index)
{
    static LinearMetric linear;
    static LinearElasticMetric elastic;
    static CircularMetric circular;
    static CWMetric cw;
    static CCWMetric ccw;
    // The order must match the labels in GetLabel, since one index serves both.
    static Metric* const prototypes[kCount] = {&linear, &elastic, &circular, &cw, &ccw};
    return index < kCount ? prototypes[index] : nullptr;
}
