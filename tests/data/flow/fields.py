# A boolean field with its controller and passive interface, math nodes,
# variable interfaces, reporters and a circular random switch. Every output
# ends in a probe of its own; a second field (skip) is left out of hot-seat
# snapshots.
bd = 'fields'
setupTypeTable([
'BooleanField8',
'BooleanField4',
'IntNumber',
'FloatNumber',
'SemiAutomaticCircularSwitchControllOverABooleanField',
'BooleanFieldPassiveInterface8',
'ConstMathINT',
'MathFLOAT',
'VariableInterfaceInt',
'ReportBoxINT',
'ReporterINT',
'CircularRandomSwitchVOID4',
'LogicProbe',
])
def setup():
    field = f(0, 'Field')
    skip = f(1, 'Skip')
    ptr = f(2, 'Pointer')
    n = f(2, 'Number')
    x = f(3, 'Float')
    ctl = f(4, 'Controller')
    look = f(5, 'Look')
    m = f(6, 'Mod')
    mf = f(7, 'FloatMath')
    vi = f(8, 'Variable')
    box = f(9, 'Box')
    r1 = f(10, 'ReportA')
    r2 = f(10, 'ReportB')
    crs = f(11, 'Random')
    allOn = f(12, 'allOn')
    allOff = f(12, 'allOff')
    on = f(12, 'on')
    off = f(12, 'off')
    pv = f(12, 'pv')
    closed = f(12, 'closed')
    step = f(12, 'step')
    look1 = f(12, 'look1')
    look5 = f(12, 'look5')
    mod = f(12, 'mod')
    dbz = f(12, 'dbz')
    fm = f(12, 'fm')
    changed = f(12, 'changed')
    above = f(12, 'above')
    report = f(12, 'report')
    c1 = f(12, 'c1')
    c2 = f(12, 'c2')
    c3 = f(12, 'c3')
    c4 = f(12, 'c4')
    skip.skipHotseat = True
    ptr.Number = 0
    n.Number = 1
    x.Number = 2.5
    ctl.filed = field
    ctl.pointer = ptr
    ctl.selectableValue = False
    look.field = field
    m.const = 5
    mf.number = x
    vi.Number = n
    r1.ReportBox = box
    r2.ReportBox = box
    crs.minDistance = 2
    field.connect('allTurnedOn', allOn, 'void')
    field.connect('allTurnedOff', allOff, 'void')
    field.connect('turnOn', on, 'int')
    field.connect('turnOff', off, 'int')
    ctl.connect('pointerValue', pv, 'int')
    ctl.connect('allCasesClosed', closed, 'void')
    ctl.connect('cantStep', step, 'void')
    look.connect('value1', look1, 'bool')
    look.connect('value5', look5, 'bool')
    m.connect('output', mod, 'int')
    m.connect('divisionByZero', dbz, 'void')
    mf.connect('output', fm, 'float')
    vi.connect('changed', changed, 'int')
    vi.connect('Number_above_N', above, 'void')
    box.connect('Report', report, 'int')
    crs.connect('Signal1', c1, 'void')
    crs.connect('Signal2', c2, 'void')
    crs.connect('Signal3', c3, 'void')
    crs.connect('Signal4', c4, 'void')
    return
