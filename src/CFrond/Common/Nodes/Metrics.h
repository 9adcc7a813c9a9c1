#pragma once
// Interpolation metrics: how an InterpolatorNG measures the distance between
// two values, brings a value into its range and decides that two values are
// equal. A logic file picks one by label ("Linear", "LinearElastic",
// "Circular", "CircularCW", "CircularCCW"); the label selects a shared
// prototype and every interpolator makes its own counted instance of it,
// configured with its range.
#include "CFrond/Common/DataBuffer.h"
#include "CFrond/Common/FREnumPVP.h"

class Metric : public ReferenceCountedObject {
public:
    explicit Metric(bool flag = false) : m_Flag(flag) {}
    ~Metric() override;

    // A new object of the same class, count 0, range 0 to 0.
    virtual Metric* Create(float minimum, float maximum, bool flag) = 0;
    // Create, then Init with the range.
    virtual Metric* CreateInstance(float minimum, float maximum, bool flag);
    virtual void Init(float minimum, float maximum);
    // The signed distance from b to a.
    virtual float Distance(float a, float b) = 0;
    // v brought into the range.
    virtual float Normalize(float v) = 0;
    // Whether a and b count as equal.
    virtual bool Near(float a, float b, float eps) = 0;

    float rangeMin = 0.0f;
    float rangeMax = 0.0f;
    bool m_Flag;
};

class LinearMetric : public Metric {
public:
    using Metric::Metric;
    Metric* Create(float, float, bool flag) override { return new LinearMetric(flag); }
    float Distance(float a, float b) override { return a - b; }
    float Normalize(float v) override;
    bool Near(float a, float b, float eps) override;
};

// The ends of the range reflect. An empty or reversed range gives its
// minimum; values far outside the range fold in closed form.
class LinearElasticMetric : public LinearMetric {
public:
    using LinearMetric::LinearMetric;
    Metric* Create(float, float, bool flag) override { return new LinearElasticMetric(flag); }
    float Normalize(float v) override;
};

// A circle of the range's length, travelled the shorter way.
class CircularMetric : public Metric {
public:
    using Metric::Metric;
    Metric* Create(float, float, bool flag) override { return new CircularMetric(flag); }
    void Init(float minimum, float maximum) override;
    float Distance(float a, float b) override;
    float Normalize(float v) override;
    bool Near(float a, float b, float eps) override;

    float rangeStart = 0.0f;
    float rangeLength = 0.0f;

protected:
    float PlainDistance(float a, float b) const { return (a - rangeStart) - (b - rangeStart); }
    float WayAround(float d) const;
};

// Always towards larger values (distances never positive).
class CWMetric : public CircularMetric {
public:
    using CircularMetric::CircularMetric;
    Metric* Create(float, float, bool flag) override { return new CWMetric(flag); }
    float Distance(float a, float b) override;
};

// Always towards smaller values (distances never negative).
class CCWMetric : public CircularMetric {
public:
    using CircularMetric::CircularMetric;
    Metric* Create(float, float, bool flag) override { return new CCWMetric(flag); }
    float Distance(float a, float b) override;
};

// The labels of the "Metric" property and their shared prototypes (made
// together on first use, kept for the program's life).
class MetricList {
public:
    static constexpr unsigned kCount = 5;
    static FRStr GetLabel(unsigned index);
    static Metric* GetValue(unsigned index);
    static FRStr GetSignature() { return FRStr::Ref("Metric"); }
};

typedef FREnumPVP<MetricList, Metric*> FRMetricPVP;
