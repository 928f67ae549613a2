"""Which frame answers which sample, read from the order of the robot's events."""
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), 'python'))
from kestrel_bench import latency  # noqa: E402

PERIOD = 2000


def at(k, offset=0):
    """Time of sample k of a steady stream, plus offset."""
    return k * PERIOD + offset


class Answers(unittest.TestCase):
    def test_frames_are_matched_to_the_samples_they_answer(self):
        # (what happens, frames, answer of each of samples 0..3, frames that answer nothing)
        cases = [
            ('each sample answered in its period', [at(0, 100), at(1, 120), at(2, 90), at(3, 300)],
             [at(0, 100), at(1, 120), at(2, 90), at(3, 300)], 0),
            ('an answer after the next sample came, then that one',
             [at(0, 100), at(2, 100), at(2, 400), at(3, 100)], [at(0, 100), at(2, 100), at(2, 400), at(3, 100)], 0),
            ('a sample overtaken by the next one is skipped', [at(0, 100), at(2, 100), at(3, 100)],
             [at(0, 100), None, at(2, 100), at(3, 100)], 0),
            ('frames from before the first sample are left out', [at(0, -50), at(0, 100), at(1, 100)],
             [at(0, 100), at(1, 100), None, None], 0),
            ('a second frame with no sample waiting answers nothing', [at(0, 100), at(0, 200), at(1, 100)],
             [at(0, 200), at(1, 100), None, None], 1),
        ]
        samples = [at(k) for k in range(4)]
        for what, frames, expected, unmatched in cases:
            self.assertEqual((expected, unmatched), latency.answers(samples, frames), what)

    def test_a_frame_never_answers_a_sample_older_than_the_watchdog(self):
        samples = [0, 10, 200]
        answered, unmatched = latency.answers(samples, [150, 250, 260], max_answer_ns=100)
        # 150 comes too late for 0 and 10; 260 answers 200, and 250 has no sample left within 100.
        self.assertEqual([None, None, 260], answered)
        self.assertEqual(2, unmatched)


class Figures(unittest.TestCase):
    def test_percentiles_are_of_the_nearest_rank(self):
        values = list(range(1, 101))
        self.assertEqual({'count': 100, 'p50': 50, 'p99': 99, 'max': 100}, latency.summary(reversed(values)))
        self.assertEqual({'count': 1, 'p50': 7, 'p99': 7, 'max': 7}, latency.summary([7]))
        self.assertEqual({'count': 0, 'p50': None, 'p99': None, 'max': None}, latency.summary([]))

    def test_window_counts_the_samples_sent_in_it_and_their_latencies(self):
        samples = [0, 10, 20, 30]
        self.assertEqual((2, [3]), latency.window(samples, [1, 13, None, 35], 10, 30))

    def test_log_is_read_by_kind_in_order(self):
        with tempfile.NamedTemporaryFile('w', suffix='.txt') as log:
            log.write('# comment\nsample 5\nframe 7\nsample 9\nframe 9\n')
            log.flush()
            self.assertEqual(([5, 9], [7, 9]), latency.read_log(log.name))


if __name__ == '__main__':
    unittest.main()
