"""The table of "make bench": each figure against its target, with the machine's load while it was measured, the
machine, date and command, and the other benchmarks' own results; written to BENCHMARKS.md."""
import datetime
import glob
import json
import os
import platform
import statistics
import subprocess
import time

# The cycle as it was before the sample's fields were resolved at set-up: no worse than that.
CYCLE_MEDIAN_TARGET_US = 2.6
CYCLE_P99_TARGET_US = 20.0
LATENCY_RATE = 500
# End-to-end latency against the bare ping-pong of the same run.
LATENCY_P50_RATIO = 1.15
LATENCY_P99_RATIO = 1.5
FULL_RATE = 5000
# Skipped samples at the full rate against the pings that the next one overtook: the machine's own loss.
SKIPPED_PER_OVERTAKEN = 2
SKIPPED_ALLOWANCE = 5
CPU_RATE = 500
CPU_TARGET_PERCENT = 3.0
NOT_MEASURED = 'not measured'
UNKNOWN_LOAD = '?'
# Fields of a Google Benchmark entry that are not counters.
SKIPPED_KEYS = {'family_index', 'per_family_instance_index', 'repetitions', 'repetition_index', 'threads',
                'iterations', 'real_time', 'cpu_time'}


def verdict(met):
    return 'met' if met else '**missed**'


def load_json(path):
    try:
        with open(path) as source:
            return json.load(source)
    except (OSError, ValueError):
        return None


def google_benchmarks(results_dir):
    """Every Google Benchmark run of the results folder, by executable: {name: [benchmark entries]}."""
    found = {}
    for path in sorted(glob.glob(os.path.join(results_dir, 'bench_*.json'))):
        data = load_json(path)
        if data and 'benchmarks' in data:
            found[os.path.basename(path)[:-len('.json')]] = data['benchmarks']
    return found


def load_span(loads):
    """The lowest and highest of the load averages taken while a figure was measured."""
    return {'min': min(loads), 'max': max(loads)}


def load_cell(span):
    if not span:
        return UNKNOWN_LOAD
    if round(span['min'], 1) == round(span['max'], 1):
        return '%.1f' % span['min']
    return '%.1f–%.1f' % (span['min'], span['max'])


def executable_load(results_dir, executable):
    """The load averages that scripts/bench noted before and after the executable ran, or None."""
    try:
        with open(os.path.join(results_dir, executable + '.load')) as source:
            return load_span([float(line) for line in source if line.strip()])
    except (OSError, ValueError):
        return None


def entry(benchmarks, executable, name):
    """The benchmark of that name, whatever its run options append ("/min_time:2.000")."""
    return next((b for b in benchmarks.get(executable, []) if b['name'].split('/')[0] == name), None)


def cycle_rows(benchmarks, load):
    cycle = entry(benchmarks, 'bench_hardware_interface', 'BM_ControlCycle')
    target = 'median ≤ %g µs, p99 ≤ %g µs' % (CYCLE_MEDIAN_TARGET_US, CYCLE_P99_TARGET_US)
    if cycle is None:
        return [('Cycle cost (read, update, write)', NOT_MEASURED, '', target, '')]
    median_us, p99_us = cycle['median_ns'] / 1000, cycle['p99_ns'] / 1000
    allocations = cycle['allocations/cycle']
    return [
        ('Cycle cost: read of a prepared sample, controller manager update (joint state and position controller), '
         'write; median / p99 of %d cycles' % cycle['iterations'],
         '%.1f µs / %.1f µs' % (median_us, p99_us), load_cell(load), target,
         verdict(median_us <= CYCLE_MEDIAN_TARGET_US and p99_us <= CYCLE_P99_TARGET_US)),
        ('Heap allocations per cycle outside the driver\'s sample', '%g' % allocations, load_cell(load), '0',
         verdict(allocations == 0)),
    ]


def cold_cycle_rows(benchmarks, load):
    cycle = entry(benchmarks, 'bench_hardware_interface', 'BM_ControlCycleAfterSleep')
    if cycle is None:
        return [('Cycle after 2 ms asleep', NOT_MEASURED, '', '', '')]
    return [('The same cycle after 2 ms asleep before each, as between two samples at 500 Hz (the caches have '
             'cooled down); median / p99 of %d cycles' % cycle['iterations'],
             '%.1f µs / %.1f µs' % (cycle['median_ns'] / 1000, cycle['p99_ns'] / 1000), load_cell(load), '', '')]


def controller_cycle_rows(benchmarks, load, name, controller, doing):
    """The rows of the cycle benchmark `name`, with `controller` (e.g. 'the scaled trajectory controller') `doing`
    something in place of the position controller."""
    cycle = entry(benchmarks, 'bench_hardware_interface', name)
    if cycle is None:
        return [('Cycle with %s' % controller, NOT_MEASURED, '', '0 allocations', '')]
    allocations = cycle['allocations/cycle']
    return [
        ('Cycle with %s %s (in place of the position controller); median / p99 of %d cycles'
         % (controller, doing, cycle['iterations']),
         '%.1f µs / %.1f µs' % (cycle['median_ns'] / 1000, cycle['p99_ns'] / 1000), load_cell(load), '', ''),
        ('Heap allocations per cycle with %s' % controller, '%g' % allocations, load_cell(load), '0',
         verdict(allocations == 0)),
    ]


def trajectory_cycle_rows(benchmarks, load):
    return controller_cycle_rows(benchmarks, load, 'BM_TrajectoryControlCycle', 'the scaled trajectory controller',
                                 'following a trajectory')


def velocity_cycle_rows(benchmarks, load):
    return controller_cycle_rows(benchmarks, load, 'BM_VelocityControlCycle', 'the group velocity controller',
                                 'sending joint velocities')


def latency_rows(runs):
    run = next((r for r in runs if r['rate'] == LATENCY_RATE and 'ping_us' in r), None)
    if run is None:
        return [('End-to-end latency', NOT_MEASURED, '', '', '')]
    lat, ping, load = run['latency_us'], run['ping_us'], load_cell(run.get('load'))
    p50_ratio, p99_ratio = lat['p50'] / ping['p50'], lat['p99'] / ping['p99']
    return [
        ('End-to-end latency at %d Hz over %g s (robot writes a sample → receives the answering frame); '
         'p50 / p99 / max of %d' % (run['rate'], run['seconds'], lat['count']),
         '%.0f / %.0f / %.0f µs' % (lat['p50'], lat['p99'], lat['max']), load, '', ''),
        ('Bare TCP ping-pong on loopback between the same two processes, same run; p50 / p99 / max of %d'
         % ping['count'], '%.0f / %.0f / %.0f µs' % (ping['p50'], ping['p99'], ping['max']), load, '', ''),
        ('Ratio end-to-end / ping-pong, p50 / p99', '%.2f / %.2f' % (p50_ratio, p99_ratio), load,
         '≤ %g / ≤ %g' % (LATENCY_P50_RATIO, LATENCY_P99_RATIO),
         verdict(p50_ratio <= LATENCY_P50_RATIO and p99_ratio <= LATENCY_P99_RATIO)),
    ]


def rate_target(run):
    """The target of a rate run's row and whether it was met; empty where the rate has none."""
    if run['rate'] == FULL_RATE and 'ping_us' in run:
        limit = SKIPPED_PER_OVERTAKEN * run['ping_us']['overtaken'] + SKIPPED_ALLOWANCE
        return ('skipped ≤ %d × overtaken + %d = %d' % (SKIPPED_PER_OVERTAKEN, SKIPPED_ALLOWANCE, limit),
                verdict(run['skipped'] <= limit))
    if run['rate'] == CPU_RATE:
        return 'node CPU ≤ %g %%' % CPU_TARGET_PERCENT, verdict(run['node_cpu_percent'] <= CPU_TARGET_PERCENT)
    return '', ''


def rate_rows(runs):
    rows = []
    for run in runs:
        measured = '%d / %d / %d; %.1f %%' % (run['samples'], run['answered'], run['skipped'],
                                              run['node_cpu_percent'])
        if 'ping_us' in run:
            measured += '; bare ping-pong: %d of %d pings overtaken by the next' % (
                run['ping_us']['overtaken'], run['ping_us']['count'])
        rows.append(('Sustained %d Hz for %g s: samples sent / answered / skipped; node CPU (of one core)'
                     % (run['rate'], run['seconds']), measured, load_cell(run.get('load'))) + rate_target(run))
    if not any(run['rate'] == FULL_RATE for run in runs):
        rows.append(('Sustained %d Hz' % FULL_RATE, NOT_MEASURED, '', '', ''))
    return rows


def startup_rows(end_to_end):
    startup = (end_to_end or {}).get('startup_ms')
    if not startup:
        return [('Start-up', NOT_MEASURED, '', '', '')]
    return [('Start-up: node launched → first command frame at the robot; median / max of %d launches'
             % len(startup), '%.0f / %.0f ms' % (statistics.median(startup), max(startup)),
             load_cell(end_to_end.get('startup_load')), '', '')]


def cell_table(cells):
    """Each node of each cell run beside the ping-pong of its own robot and node, and the nodes together."""
    header = ('arms', 'node', 'end-to-end p50 / p99', 'skipped samples', 'bare ping-pong p50 / p99',
              'pings overtaken', 'CPU (of one core)', 'load (1 min)')
    if not cells:
        return markdown_table(header, [('', '', NOT_MEASURED, '', '', '', '', '')])
    rows = []
    for cell in cells:
        for i, node in enumerate(cell['nodes']):
            lat, ping = node['latency_us'], node['ping_us']
            rows.append((cell['arms'] if i == 0 else '', i + 1, '%.0f / %.0f µs' % (lat['p50'], lat['p99']),
                         '%d of %d' % (node['skipped'], node['samples']),
                         '%.0f / %.0f µs' % (ping['p50'], ping['p99']),
                         '%d of %d' % (ping['overtaken'], ping['count']), '%.1f %%' % node['node_cpu_percent'],
                         load_cell(cell.get('load'))))
        rows.append(('', 'all %d' % cell['arms'], '', '%d of %d' % (sum(n['skipped'] for n in cell['nodes']),
                                                                   sum(n['samples'] for n in cell['nodes'])),
                     '', '', '**%.1f %%**' % cell['nodes_cpu_percent'], load_cell(cell.get('load'))))
    return markdown_table(header, rows)


def cell_section(cells):
    if not cells:
        return ['## Several arms on one machine', cell_table(cells)]
    return ['## Several arms on one machine',
            'N simulated robots and N nodes at once, each node in a namespace of its own, at %d Hz for %g s; the '
            "nodes' loops %s. Each node's end-to-end latency and skipped samples, beside the bare ping-pong of "
            'its own robot and node in the same run; the CPU of all nodes together in the last row of each run.'
            % (cells[0]['rate'], cells[0]['seconds'],
               'under SCHED_FIFO' if cells[0]['realtime_loop'] else 'without real-time priority'),
            cell_table(cells)]


def loop_name(run):
    return 'SCHED_FIFO' if run['realtime_loop'] else 'normal'


def runs_of(end_to_end, realtime_loop):
    return [run for run in (end_to_end or {}).get('rates', []) if run['realtime_loop'] == realtime_loop]


def markdown_table(header, rows):
    lines = ['| ' + ' | '.join(header) + ' |', '|' + '---|' * len(header)]
    lines += ['| ' + ' | '.join(str(cell) for cell in row) + ' |' for row in rows]
    return '\n'.join(lines)


def other_benchmarks(benchmarks, loads):
    rows = []
    for executable, entries in benchmarks.items():
        for b in entries:
            counters = ', '.join('%s=%.4g' % (key, value) for key, value in b.items()
                                 if key not in SKIPPED_KEYS and isinstance(value, (int, float)))
            rows.append((executable, b['name'], '%.4g %s' % (b['real_time'], b['time_unit']), counters,
                         load_cell(loads.get(executable))))
    return markdown_table(('executable', 'benchmark', 'time', 'counters', 'load (1 min)'), rows)


def text_outputs(results_dir, benchmarks):
    """The printed output of the benchmarks that are not Google Benchmark ones."""
    parts = []
    for path in sorted(glob.glob(os.path.join(results_dir, 'bench_*.txt'))):
        name = os.path.basename(path)[:-len('.txt')]
        if name in benchmarks or name == 'bench_end_to_end':
            continue
        with open(path, errors='replace') as output:
            parts.append('`%s` (load %s):\n\n```\n%s```'
                         % (name, load_cell(executable_load(results_dir, name)), output.read()))
    return '\n\n'.join(parts)


def first_line(path, prefix):
    try:
        with open(path) as source:
            return next((line.split(':', 1)[1].strip() for line in source if line.startswith(prefix)), '?')
    except OSError:
        return '?'


def machine(load_before, load_after):
    with open('/proc/meminfo') as meminfo:
        memory_gib = int(meminfo.readline().split()[1]) / 2 ** 20
    os_name = '?'
    if os.path.exists('/etc/os-release'):
        with open('/etc/os-release') as release:
            os_name = next((line.split('=', 1)[1].strip().strip('"') for line in release
                            if line.startswith('PRETTY_NAME=')), '?')
    return [
        ('CPU', '%s, %d logical CPUs visible (%d usable by this process)%s' %
         (first_line('/proc/cpuinfo', 'model name'), os.cpu_count(), len(os.sched_getaffinity(0)),
          ', in a virtual machine' if 'hypervisor' in first_line('/proc/cpuinfo', 'flags').split() else '')),
        ('Memory', '%.1f GiB' % memory_gib),
        ('System', '%s, kernel %s (%s)' % (os_name, platform.release(), platform.machine())),
        ('Load average (1, 5, 15 min)', 'before %s, after %s' % (load_before, load_after)),
    ]


def git_revision(repo):
    try:
        revision = subprocess.run(['git', '-C', repo, 'rev-parse', '--short', 'HEAD'], stdout=subprocess.PIPE,
                                  stderr=subprocess.DEVNULL, universal_newlines=True, check=True).stdout.strip()
        dirty = subprocess.run(['git', '-C', repo, 'status', '--porcelain', '--untracked-files=no'],
                               stdout=subprocess.PIPE, universal_newlines=True).stdout.strip()
    except (OSError, subprocess.CalledProcessError):
        return '?'
    return revision + (' with local changes' if dirty else '')


# Around the analysis written by hand in the report (where the time goes, the run before a change): a new report
# keeps it as it stands.
KEPT_START = '<!-- Written by hand; make bench keeps this part as it stands. -->'
KEPT_END = '<!-- End of the part written by hand. -->'


def kept_part(previous):
    """The part written by hand of an earlier report, with its markers, or '' when it has none."""
    start, end = previous.find(KEPT_START), previous.find(KEPT_END)
    if start < 0 or end < start:
        return ''
    return previous[start:end + len(KEPT_END)]


def run_sentence(started, cpus):
    """How long make bench took (its Release build included) and where it measured."""
    if started is None:
        return ''
    where = (' Its measurements ran on CPUs %s alone (`KESTREL_BENCH_CPUS=%s`).' % (cpus.replace('-', '–'), cpus)
             if cpus else '')
    return ' The run took %.1f minutes, its build included.%s' % ((time.time() - started) / 60.0, where)


def render(results_dir, command, repo, load_before, failed, kept='', started=None, cpus=''):
    benchmarks = google_benchmarks(results_dir)
    end_to_end = load_json(os.path.join(results_dir, 'end_to_end.json'))
    realtime_runs, plain_runs = runs_of(end_to_end, True), runs_of(end_to_end, False)
    main_runs = realtime_runs or plain_runs
    loads = {name: executable_load(results_dir, name) for name in benchmarks}
    cycle_load = loads.get('bench_hardware_interface')
    rows = (cycle_rows(benchmarks, cycle_load) + cold_cycle_rows(benchmarks, cycle_load) +
            trajectory_cycle_rows(benchmarks, cycle_load) +
            velocity_cycle_rows(benchmarks, cycle_load) +
            latency_rows(main_runs) + rate_rows(main_runs) + startup_rows(end_to_end))
    header = ('figure', 'measured', 'load (1 min)', 'target', '')
    load_after = ', '.join('%.2f' % value for value in os.getloadavg())
    sections = [
        '# Benchmarks',
        'Written by `%s` on %s (UTC) at revision %s. The machine is shared: figures move with its load.%s'
        % (command, datetime.datetime.utcnow().strftime('%Y-%m-%d %H:%M'), git_revision(repo),
           run_sentence(started, cpus)),
        markdown_table(('machine', ''), machine(load_before, load_after)),
        '## Figures against their targets',
        'In the end-to-end figures the node\'s loop runs %s. The load is the lowest and highest 1-minute load '
        'average seen while the figure was measured.' % (
            'under SCHED_FIFO, as on a real-time kernel' if realtime_runs else 'without real-time priority'),
        markdown_table(header, rows),
    ]
    if realtime_runs and plain_runs:
        sections += ['### The same without real-time priority (the machine as it is)',
                     markdown_table(header, latency_rows(plain_runs) + rate_rows(plain_runs))]
    if failed:
        sections.append('These benchmarks failed, so their figures are missing: %s.' % ', '.join(failed))
    sections += cell_section((end_to_end or {}).get('cells'))
    if end_to_end:
        sections.append('The robot\'s own timing in each rate run (its lateness against its deadlines):\n\n' +
                        '\n'.join('- %d Hz, %s loop: `%s`' % (run['rate'], loop_name(run), run['robot_timing'])
                                  for run in end_to_end['rates']))
    if kept:
        sections.append(kept)
    sections += ['## How they are measured', METHOD, '## Every Google Benchmark', other_benchmarks(benchmarks, loads)]
    outputs = text_outputs(results_dir, benchmarks)
    if outputs:
        sections += ['## Other benchmark output', outputs]
    return '\n\n'.join(sections) + '\n'


METHOD = '''\
- Cycle cost and allocations: `bench_hardware_interface` (Google Benchmark) runs the node's hardware interface
  and controller manager on a stand-in of the driver library that serves prepared samples; every call into
  malloc and its relatives on the control thread counts, the sample itself is made outside the timing. The
  cycle after a sleep times the same cycle with the thread asleep for 2 ms before each, outside the timing.
- End-to-end, rate and start-up: `bench_end_to_end` runs the simulated robot with `--latency-log` and the node
  as a user starts it, with the joint state controller and the joint group position controller running. The
  latency is from the robot writing a sample to its network thread waking for the frame that answers it; a
  frame answers the newest sample without an answer that came before it, a sample left without one is skipped.
- The ping-pong runs in the same two processes (`libkestrel_bench_ping_pong.so`, loaded with `LD_PRELOAD`): in
  the 500 and 5000 Hz runs, six slices of 5 s of the robot and the node take turns with 5 s of ping-pong at the
  same rate, the robot paused meanwhile (it streams on, the node sends no frames). A ping that the next one
  overtook (the echo woke only once both were there) is what a skipped sample is to the driver. One thread
  sends, another receives, as in the simulator; the receiving ones take the scheduling of their process's main
  thread (in the node the control loop's), the sending one that of the simulator's sample thread, so that a ping
  travels as a sample does.
- The node raises its loop to SCHED_FIFO only on a kernel that reports real-time support. Where this one does
  not, the node is shown the flag in a mount namespace of its own (this needs root), and the 500 and 5000 Hz runs
  are repeated as the machine is.
- Several arms: as the 500 Hz run, with N robots (each on an address of its own) and N nodes (in /arm_1,
  /arm_2, ...) at once; in the slices of ping-pong every robot pings its own node at the same time.
- CPU use is the node process's user and system time over the run, all threads, in per cent of one core.
- The load of a figure is the machine's 1-minute load average, taken before and after each Google Benchmark
  executable and at the start and after every slice of an end-to-end run; the lowest and highest are shown.
- Start-up is from the node's launch to the first command frame at the robot, the robot already running.'''
