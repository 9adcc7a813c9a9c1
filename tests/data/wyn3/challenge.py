# A challenge with a 10 s clock and three tasks: A and B share the counter
# Shared (3 each, counted once), T counts on its own (2, with 2 s of bonus
# per step). Orphan names no challenge. The probes hear the tasks' signals
# and the selector's answer.
bd = 'challenge'
setupTypeTable([
'Challenge',
'IntNumber',
'ChallengeTask',
'LogicProbe',
'ChallengeSelectorInterface',
])
def setup():
    goal = f(0, 'Goal')
    shared = f(1, 'Shared')
    a = f(2, 'A')
    b = f(2, 'B')
    t = f(2, 'T')
    orphan = f(2, 'Orphan')
    activated = f(3, 'activated')
    deactivated = f(3, 'deactivated')
    completed = f(3, 'completed')
    selected = f(3, 'selected')
    selector = f(4, 'Selector')
    goal.ChallengeID = 7
    goal.Timeout = 10
    shared.Number = 0
    a.Parent = goal
    a.Counter = shared
    a.Count = 3
    b.Parent = goal
    b.Counter = shared
    b.Count = 3
    t.Parent = goal
    t.Count = 2
    t.BonusTime = 2
    orphan.Count = 1
    a.connect('Activated', activated, 'void')
    b.connect('Activated', activated, 'void')
    t.connect('Activated', activated, 'void')
    orphan.connect('Activated', activated, 'void')
    a.connect('Deactivated', deactivated, 'void')
    a.connect('Completed', completed, 'void')
    b.connect('Completed', completed, 'void')
    t.connect('Completed', completed, 'void')
    orphan.connect('Completed', completed, 'void')
    selector.connect('ChallengeID', selected, 'int')
    return
