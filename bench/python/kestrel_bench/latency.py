"""Which command frame answers which sample, from the simulated robot's latency log (--latency-log).

A frame carries nothing that names its sample, so the answer is read from the order of events. The driver answers
the newest sample it has, once per sample it takes: the last frame that arrives before the next sample answers
the sample just sent; frames before it in the same interval are late answers to the newest samples still without
one. A sample left without an answer is one that the driver skipped.
"""

import bisect
import collections
import math

# A frame never answers a sample older than this: the robot's frame watchdog would have ended the program.
MAX_ANSWER_NS = 100 * 1000 * 1000


def read_log(path):
    """The sample times and the frame times of a latency log, each sorted (ns)."""
    samples, frames = [], []
    with open(path) as log:
        for line in log:
            if line.startswith('#'):
                continue
            kind, ns = line.split()
            (samples if kind == 'sample' else frames).append(int(ns))
    return samples, frames


def answers(samples, frames, max_answer_ns=MAX_ANSWER_NS):
    """For each sample, the time of the frame that answers it, or None; and the number of frames that answer
    no sample (none before the first sample counts)."""
    result = [None] * len(samples)
    unmatched = 0
    pending = collections.deque()  # samples without an answer yet, oldest first
    j = bisect.bisect_left(frames, samples[0]) if samples else len(frames)
    for k, sent in enumerate(samples):
        next_sent = samples[k + 1] if k + 1 < len(samples) else float('inf')
        end = bisect.bisect_left(frames, next_sent, j)
        pending.append(k)
        for frame in reversed(frames[j:end]):
            if pending and frame - samples[pending[-1]] > max_answer_ns:
                pending.clear()
            if not pending:
                unmatched += 1
                continue
            result[pending.pop()] = frame
        j = end
        while pending and sent - samples[pending[0]] > max_answer_ns:
            pending.popleft()
    return result, unmatched


def percentile(values, fraction):
    """The smallest value that at least fraction of the sorted values do not exceed."""
    if not values:
        return None
    index = min(len(values) - 1, max(0, math.ceil(fraction * len(values)) - 1))
    return values[index]


def summary(values):
    """p50, p99 and max of values, and their count."""
    ordered = sorted(values)
    return {'count': len(ordered), 'p50': percentile(ordered, 0.50), 'p99': percentile(ordered, 0.99),
            'max': ordered[-1] if ordered else None}


def window(samples, answered, begin_ns, end_ns):
    """The number of samples sent within [begin_ns, end_ns), and the latencies (ns) of those that got an answer."""
    lo = bisect.bisect_left(samples, begin_ns)
    hi = bisect.bisect_left(samples, end_ns)
    latencies = [answered[i] - samples[i] for i in range(lo, hi) if answered[i] is not None]
    return hi - lo, latencies
