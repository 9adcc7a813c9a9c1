#pragma once
// GUI::cGUILayoutLinear: places its children one after another along a
// main axis ("Orientation" 0 horizontal, 1 vertical) with "Padding"
// hundredths between neighbours, aligned on each axis ("HAlign", "VAlign":
// 0 start, 1 centre, 2 spread along the main axis, 3 end). When the
// children do not fit a constrained main axis, it shares the axis out by
// the children's "Weight": a child that needs less than its share keeps its
// size and leaves the sharing, and the rest share what is left.
//
// Settings a configuration may get wrong never hang or overflow: a value
// outside its table is the table's first value (a cross alignment of 2
// too), a child without "Params" has the default weight, a total weight of
// 0 shares equally, and children beyond the 128th of a shared axis get no
// space. CheckConfiguration logs each once.
#include "GUI/Layout/GUILayout.h"

namespace GUI {

class cGUILayoutLinear : public cGUILayoutContainer {
    RTI_DECLARE_CLASS_WITH(cGUILayoutLinear, tGUILayoutClassRTI)
public:
    enum eOrientation : Qv::s8 { eHorizontal = 0, eVertical = 1 };
    enum eAlign : Qv::s8 { eAlign_Start = 0, eAlign_Centre = 1, eAlign_Spread = 2, eAlign_End = 3 };
    // The children a shared main axis serves.
    static constexpr int MaxDistributed = 128;

    cGUILayoutLinear() = default;
    ~cGUILayoutLinear() override = default;

    void OnMeasure(const sGUILayoutMeasureParam& param) override;
    void OnLayout(const sGUILayoutRefPosition& position, const sGUILayoutSize& size) override;
    cGUILayoutParam* GetParams() const override { return m_Params; }
    void CheckConfiguration() override;

    // A horizontal row filling its parent, centred across, with a parameter
    // block of weight 1 that the row owns (screens' button rows); release
    // it with DestroyOwnedRow, which takes null too.
    static cGUILayoutLinear* MakeOwnedRow(Qv::s8 hAlign, Qv::s8 padding);
    static void DestroyOwnedRow(cGUILayoutLinear* row);

    // The settings as used (out-of-table values are the first value).
    int MainAxis() const;
    int MainAlign() const;
    int CrossAlign() const;

    cGUILayoutParam* m_Params = nullptr;
    Qv::s8 m_Orientation = eVertical;
    Qv::s8 m_VAlign = eAlign_Centre;
    Qv::s8 m_HAlign = eAlign_Centre;
    Qv::s8 m_Padding = 0;
    bool m_FillParent = true;

private:
    // Shares the main axis o of size d out among the children.
    void MeasureObjectsLinear(const sGUILayoutMeasureParam& param, int o, Qv::s32 d);
};

} // namespace GUI
