#!/usr/bin/python3
"""Draws how a new trajectory replaces a running one, from the output of kestrel_controllers_trajectory_replacement:
   plot_trajectory_replacement.py DATA PNG"""
import sys

import matplotlib
matplotlib.use('Agg')
import matplotlib.pyplot as plt  # noqa: E402

TITLES = {
    'at_once': 'second goal without a start time: it takes over at once',
    'later': 'second goal stamped 1 s ahead: the first runs on until then',
}


def read(path):
    goals, starts, outcomes, rows = {}, {}, {}, {}
    with open(path) as data:
        for line in data:
            fields = line.split()
            if fields[0] == '#':
                kind = fields[1]
                if kind == 'goal':
                    goals[fields[2]] = (float(fields[3]), float(fields[4]))
                elif kind == 'start':
                    starts[fields[2]] = float(fields[3])
                elif kind == 'outcome':
                    outcomes[(fields[2], fields[3])] = fields[4]
                continue
            scenario = rows.setdefault(fields[0], ([], [], []))
            for column, value in zip(scenario, fields[1:]):
                column.append(float(value))
    return goals, starts, outcomes, rows


def main(data_path, png_path):
    goals, starts, outcomes, rows = read(data_path)
    figure, axes = plt.subplots(len(rows), 1, sharex=True, figsize=(8, 6.5))
    for axis, (scenario, (time, commanded, alone)) in zip(axes, rows.items()):
        axis.plot(time, alone, '--', color='0.6', label='first goal alone')
        axis.plot(time, commanded, color='C0', label='commanded position')
        for name, color in (('first', 'C1'), ('second', 'C2')):
            submitted, target = goals[name]
            axis.axhline(target, color=color, linestyle=':', linewidth=1)
            axis.axvline(submitted, color=color, linewidth=1,
                         label='%s goal arrives (%s)' % (name, outcomes[(scenario, name)]))
        if starts[scenario] != goals['second'][0]:
            axis.axvline(starts[scenario], color='C2', linestyle='-.', linewidth=1, label='second goal starts')
        axis.set_title(TITLES.get(scenario, scenario), fontsize=10)
        axis.set_ylabel('joint position (rad)')
        axis.legend(loc='center right', fontsize=8)
        axis.grid(alpha=0.3)
    axes[-1].set_xlabel('time (s)')
    figure.suptitle('A new trajectory replaces a running one (TrajectoryFollower, 500 Hz)')
    figure.tight_layout()
    figure.savefig(png_path, dpi=100)


if __name__ == '__main__':
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2])
