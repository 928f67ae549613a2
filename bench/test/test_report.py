"""The report's verdicts against the targets, from results as the benchmarks leave them."""
import json
import os
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), 'python'))
from kestrel_bench import report  # noqa: E402


def cycle(median_ns, allocations, name='BM_ControlCycle'):
    return {'benchmarks': [{'name': name, 'iterations': 1000, 'real_time': 1.0, 'time_unit': 'ns',
                            'median_ns': median_ns, 'p99_ns': 2 * median_ns, 'allocations/cycle': allocations}]}


def cycle_percentiles(median_ns, p99_ns):
    return {'benchmarks': [{'name': 'BM_ControlCycle', 'iterations': 1000, 'real_time': 1.0, 'time_unit': 'ns',
                            'median_ns': median_ns, 'p99_ns': p99_ns, 'allocations/cycle': 0}]}


def run(rate, skipped, p99_us, ping_p99_us=None, realtime=True, p50_us=50.0, ping_p50_us=40.0, overtaken=3,
        cpu_percent=2.0):
    figures = {'rate': rate, 'seconds': 30, 'realtime_loop': realtime, 'robot_timing': 'ok', 'samples': 100,
               'answered': 100 - skipped, 'skipped': skipped, 'node_cpu_percent': cpu_percent,
               'load': {'min': 2.04, 'max': 3.51},
               'latency_us': {'count': 100 - skipped, 'p50': p50_us, 'p99': p99_us, 'max': 900.0}}
    if ping_p99_us is not None:
        figures['ping_us'] = {'count': 100, 'p50': ping_p50_us, 'p99': ping_p99_us, 'max': 800.0,
                              'overtaken': overtaken}
    return figures


class Verdicts(unittest.TestCase):
    def render(self, benchmarks=None, end_to_end=None):
        with tempfile.TemporaryDirectory() as results:
            for name, data in (('bench_hardware_interface.json', benchmarks), ('end_to_end.json', end_to_end)):
                if data is not None:
                    with open(os.path.join(results, name), 'w') as out:
                        json.dump(data, out)
            return report.render(results, 'make bench', results, '1.00, 1.00, 1.00', [])

    def test_the_header_states_the_run_s_length_and_its_cpus(self):
        with tempfile.TemporaryDirectory() as results:
            text = report.render(results, 'make bench', results, '1.00, 1.00, 1.00', [], '', time.time() - 750, '10-14')
            self.assertIn('The run took 12.5 minutes, its build included. Its measurements ran on CPUs 10–14 alone '
                          '(`KESTREL_BENCH_CPUS=10-14`).', text)
            self.assertNotIn('Its measurements ran', report.render(results, 'make bench', results, '1.00, 1.00, 1.00',
                                                                   [], '', time.time(), ''))

    def row(self, text, start):
        return next(line for line in text.splitlines() if line.startswith('| ' + start))

    def test_each_figure_is_set_against_its_target(self):
        # (results, start of the row, what its last cell says)
        cases = [
            (cycle_percentiles(2600, 20000), 'Cycle cost', 'met'),
            (cycle_percentiles(2601, 3000), 'Cycle cost', '**missed**'),
            (cycle_percentiles(1000, 20001), 'Cycle cost', '**missed**'),
            (cycle(1000, 0), 'Heap allocations', 'met'),
            (cycle(1000, 0.5), 'Heap allocations', '**missed**'),
            (cycle(1000, 0, 'BM_TrajectoryControlCycle'), 'Heap allocations per cycle with the scaled', 'met'),
            (cycle(1000, 2, 'BM_TrajectoryControlCycle'), 'Heap allocations per cycle with the scaled', '**missed**'),
            (cycle(1000, 0, 'BM_VelocityControlCycle'), 'Heap allocations per cycle with the group velocity', 'met'),
            (cycle(1000, 1, 'BM_VelocityControlCycle'), 'Heap allocations per cycle with the group velocity',
             '**missed**'),
        ]
        for benchmarks, start, verdict in cases:
            self.assertTrue(self.row(self.render(benchmarks=benchmarks), start).endswith('| %s |' % verdict),
                            (benchmarks, start))
        cases = [
            ([run(500, 0, 300.0, 200.0, p50_us=115.0, ping_p50_us=100.0)], 'Ratio', 'met'),
            ([run(500, 0, 300.0, 200.0, p50_us=115.1, ping_p50_us=100.0)], 'Ratio', '**missed**'),
            ([run(500, 0, 300.1, 200.0)], 'Ratio', '**missed**'),
            ([run(500, 0, 1.0, 1.0, cpu_percent=3.0)], 'Sustained 500', 'met'),
            ([run(500, 0, 1.0, 1.0, cpu_percent=3.1)], 'Sustained 500', '**missed**'),
            ([run(5000, 11, 1.0, 1.0, overtaken=3)], 'Sustained 5000', 'met'),
            ([run(5000, 12, 1.0, 1.0, overtaken=3)], 'Sustained 5000', '**missed**'),
        ]
        for runs, start, verdict in cases:
            text = self.render(end_to_end={'startup_ms': [90.0], 'rates': runs})
            self.assertTrue(self.row(text, start).endswith('| %s |' % verdict), (runs, start))

    def test_figures_without_results_say_so(self):
        text = self.render()
        for start in ('Cycle cost', 'Cycle with the scaled trajectory controller', 'End-to-end latency', 'Sustained 5000', 'Start-up'):
            self.assertIn(report.NOT_MEASURED, self.row(text, start))

    def test_each_figure_states_the_load_it_was_measured_under(self):
        with tempfile.TemporaryDirectory() as results:
            with open(os.path.join(results, 'bench_hardware_interface.json'), 'w') as out:
                json.dump(cycle(1000, 0), out)
            with open(os.path.join(results, 'bench_hardware_interface.load'), 'w') as out:
                out.write('4.20\n5.00\n')
            with open(os.path.join(results, 'end_to_end.json'), 'w') as out:
                json.dump({'startup_ms': [90.0], 'startup_load': {'min': 7.0, 'max': 7.01},
                           'rates': [run(500, 0, 100.0, 90.0)]}, out)
            text = report.render(results, 'make bench', results, '1.00, 1.00, 1.00', [])
        self.assertIn('| 4.2–5.0 |', self.row(text, 'Cycle cost'))
        self.assertIn('| 4.2–5.0 |', self.row(text, 'bench_hardware_interface'))
        self.assertIn('| 2.0–3.5 |', self.row(text, 'Sustained 500'))
        self.assertIn('| 2.0–3.5 |', self.row(text, 'End-to-end'))
        self.assertIn('| 7.0 |', self.row(text, 'Start-up'))

    def test_a_benchmark_is_found_whatever_its_run_options_append_to_its_name(self):
        text = self.render(benchmarks=cycle(10100, 0, name='BM_ControlCycleAfterSleep/min_time:2.000'))
        self.assertIn('| 10.1 µs / 20.2 µs |', self.row(text, 'The same cycle after 2 ms asleep'))
        self.assertIn(report.NOT_MEASURED, self.row(text, 'Cycle cost'))

    def test_figures_without_a_noted_load_say_so(self):
        text = self.render(benchmarks=cycle(1000, 0))
        self.assertIn('| %s |' % report.UNKNOWN_LOAD, self.row(text, 'Cycle cost'))

    def test_runs_without_real_time_priority_get_a_table_of_their_own(self):
        runs = [run(500, 0, 100.0, 90.0), run(500, 7, 900.0, 90.0, realtime=False)]
        text = self.render(end_to_end={'startup_ms': [90.0], 'rates': runs})
        realtime_part, plain_part = text.split('### The same without real-time priority')
        self.assertIn('100 / 100 / 0', self.row(realtime_part, 'Sustained 500'))
        self.assertIn('100 / 93 / 7', self.row(plain_part, 'Sustained 500'))


    def test_each_node_of_a_cell_run_stands_beside_its_ping_pong_and_the_nodes_are_summed_up(self):
        def node(skipped, cpu):
            return dict(run(500, skipped, 180.0, 150.0), node_cpu_percent=cpu)
        cells = [{'arms': 1, 'rate': 500, 'seconds': 30, 'realtime_loop': True, 'nodes_cpu_percent': 7.0,
                  'load': {'min': 2.0, 'max': 2.0}, 'nodes': [node(0, 7.0)]},
                 {'arms': 2, 'rate': 500, 'seconds': 30, 'realtime_loop': True, 'nodes_cpu_percent': 15.5,
                  'load': {'min': 2.04, 'max': 3.51}, 'nodes': [node(1, 7.5), node(2, 8.0)]}]
        text = self.render(end_to_end={'startup_ms': [90.0], 'rates': [], 'cells': cells})
        section = text.split('## Several arms on one machine')[1].split('\n## ')[0]
        rows = [line for line in section.splitlines() if line.startswith('| ') and not line.startswith('| arms')]
        self.assertEqual(rows, [
            '| 1 | 1 | 50 / 180 µs | 0 of 100 | 40 / 150 µs | 3 of 100 | 7.0 % | 2.0 |',
            '|  | all 1 |  | 0 of 100 |  |  | **7.0 %** | 2.0 |',
            '| 2 | 1 | 50 / 180 µs | 1 of 100 | 40 / 150 µs | 3 of 100 | 7.5 % | 2.0–3.5 |',
            '|  | 2 | 50 / 180 µs | 2 of 100 | 40 / 150 µs | 3 of 100 | 8.0 % | 2.0–3.5 |',
            '|  | all 2 |  | 3 of 200 |  |  | **15.5 %** | 2.0–3.5 |',
        ])
        self.assertIn('at 500 Hz for 30 s; the nodes\' loops under SCHED_FIFO', section)
        self.assertIn(report.NOT_MEASURED, self.render(end_to_end={'startup_ms': [90.0], 'rates': []})
                      .split('## Several arms on one machine')[1].split('\n## ')[0])


class KeptPart(unittest.TestCase):
    def test_the_part_written_by_hand_survives_a_new_report_and_a_report_without_one_gains_none(self):
        analysis = '%s\n\n## Where the time goes\n\nBy hand.\n\n%s' % (report.KEPT_START, report.KEPT_END)
        previous = '# Benchmarks\n\nold figures\n\n%s\n\n## How they are measured\n' % analysis
        self.assertEqual(report.kept_part(previous), analysis)
        for broken in ('# Benchmarks\n', report.KEPT_START + '\nno end', report.KEPT_END + report.KEPT_START):
            self.assertEqual(report.kept_part(broken), '', broken)
        with tempfile.TemporaryDirectory() as results:
            text = report.render(results, 'make bench', results, '1.00, 1.00, 1.00', [], report.kept_part(previous))
            plain = report.render(results, 'make bench', results, '1.00, 1.00, 1.00', [])
        self.assertEqual(text.count(analysis), 1)
        self.assertLess(text.index(analysis), text.index('## How they are measured'))
        self.assertNotIn(report.KEPT_START, plain)


if __name__ == '__main__':
    unittest.main()
