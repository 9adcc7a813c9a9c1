# Routers fed from one number through a replicator: a switch, a case, a
# state case, a state switch and a state diverter (the last three read the
# number as their state). Every output ends in a probe of its own.
bd = 'routers'
setupTypeTable([
'IntNumber',
'ReplicatorINT',
'SwitchINT3',
'CaseINT4',
'StateCaseINT8',
'StateSwitchINT3',
'StateDiverterINT3',
'LogicProbe',
])
def setup():
    n = f(0, 'Number')
    fan = f(1, 'Fan')
    sw = f(2, 'Switch')
    cs = f(3, 'Case')
    sc = f(4, 'StateCase')
    ss = f(5, 'StateSwitch')
    sd = f(6, 'StateDiverter')
    sw1 = f(7, 'sw1')
    sw2 = f(7, 'sw2')
    sw3 = f(7, 'sw3')
    cs1 = f(7, 'cs1')
    cs2 = f(7, 'cs2')
    cs3 = f(7, 'cs3')
    cs4 = f(7, 'cs4')
    sc0 = f(7, 'sc0')
    sc1 = f(7, 'sc1')
    sc2 = f(7, 'sc2')
    sc3 = f(7, 'sc3')
    sc4 = f(7, 'sc4')
    sc5 = f(7, 'sc5')
    sc6 = f(7, 'sc6')
    sc7 = f(7, 'sc7')
    scOut = f(7, 'scOut')
    ssElse = f(7, 'ssElse')
    ss1 = f(7, 'ss1')
    ss2 = f(7, 'ss2')
    ss3 = f(7, 'ss3')
    sdElse = f(7, 'sdElse')
    sd1 = f(7, 'sd1')
    sd2 = f(7, 'sd2')
    sd3 = f(7, 'sd3')
    n.Number = 0
    sw.limit_1 = 0
    sw.limit_2 = 10
    sw.limit_3 = 20
    sc.StateHolder = n
    sc.RangeCheck = True
    ss.StateHolder = n
    ss.limit_1 = 4
    ss.limit_2 = 9
    ss.limit_3 = 15
    sd.StateHolder = n
    sd.limit_1 = 3
    sd.limit_2 = 6
    sd.limit_3 = 9
    n.connect('setted', fan, 'input')
    fan.connect('Signal1', sw, 'input')
    fan.connect('Signal2', cs, 'input')
    fan.connect('Signal3', sc, 'input')
    fan.connect('Signal4', ss, 'input')
    fan.connect('Signal5', sd, 'input')
    sw.connect('Signal1', sw1, 'int')
    sw.connect('Signal2', sw2, 'int')
    sw.connect('Signal3', sw3, 'int')
    cs.connect('Signal1', cs1, 'int')
    cs.connect('Signal2', cs2, 'int')
    cs.connect('Signal3', cs3, 'int')
    cs.connect('Signal4', cs4, 'int')
    sc.connect('Signal0', sc0, 'int')
    sc.connect('Signal1', sc1, 'int')
    sc.connect('Signal2', sc2, 'int')
    sc.connect('Signal3', sc3, 'int')
    sc.connect('Signal4', sc4, 'int')
    sc.connect('Signal5', sc5, 'int')
    sc.connect('Signal6', sc6, 'int')
    sc.connect('Signal7', sc7, 'int')
    sc.connect('outOfRange', scOut, 'void')
    ss.connect('Else', ssElse, 'int')
    ss.connect('Signal1', ss1, 'int')
    ss.connect('Signal2', ss2, 'int')
    ss.connect('Signal3', ss3, 'int')
    sd.connect('Else', sdElse, 'int')
    sd.connect('Signal1', sd1, 'int')
    sd.connect('Signal2', sd2, 'int')
    sd.connect('Signal3', sd3, 'int')
    return
