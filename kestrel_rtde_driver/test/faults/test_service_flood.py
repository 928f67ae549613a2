#!/usr/bin/python3
"""While the node cycles at 500 Hz, eight clients at once call set_speed_slider and set_io, and the script topic
carries empty, 1 MiB and binary texts. Every call is answered, every script reaches the robot, and the node handles
every sample: the robot's latency log shows one command frame, one cycle of the node, per sample, except where the
system held samples up on their way so that they arrived together (a second client, rtde_probe.py, sees those)."""
import collections
import os
import random
import sys
import threading
import time
import unittest

from kestrel_rtde_driver import session

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import faults  # noqa: E402
from faults import NODE, NO_SAMPLE, LogFollower, report, scaled  # noqa: E402

CLIENTS = 8
CALLS = scaled(10000)
SCRIPTS = scaled(1000)
MIB = 1 << 20
RECEIVED_SCRIPT = 'script from'


class RawText(str):
    """A String message's data that goes out as these bytes rather than as UTF-8: binary script text."""

    def __new__(cls, raw):
        text = super().__new__(cls, raw.decode('latin-1'))
        text.raw = raw
        return text

    def encode(self, *args, **kwargs):
        return self.raw


def script(index, rng):
    """Empty, 1 MiB (with its newline) or up to 4 KiB of random bytes, in turn."""
    kind = index % 3
    if kind == 0:
        return ''
    if kind == 1:
        return 'x' * (MIB - 1) + '\n'
    return RawText(bytes(rng.getrandbits(8) for _ in range(rng.randint(1, 4096))))


def latency_events(latency_log):
    """The robot's latency log: (monotonic seconds, True for a sample sent, False for a command frame received)."""
    with open(latency_log) as log:
        return [(int(at) / 1e9, kind == 'sample') for kind, at in (line.split() for line in log if line[0] != '#')]


def frames_behind(events, windows):
    """For each (begin, end) window: how many more samples than command frames the robot had seen at the frames
    in that window, the most common value. The node sends one frame per cycle, so the value stays the same while it
    answers every sample; each sample that it skips adds one."""
    behind = [collections.Counter() for _ in windows]
    samples = frames = 0
    for at, is_sample in events:
        if is_sample:
            samples += 1
            continue
        for counter, (begin, end) in zip(behind, windows):
            if begin <= at < end:
                counter[samples - frames] += 1
        frames += 1
    return [counter.most_common(1)[0][0] for counter in behind]


def arrived_together(arrivals, begin, end):
    """Samples in the window that arrived at the probe less than half a period after the one before."""
    with open(arrivals) as times:
        seconds = [int(line) / 1e9 for line in times]
    return sum(1 for a, b in zip(seconds, seconds[1:]) if begin <= b < end and b - a < 0.001)


class ServiceFloodTest(faults.BringupTestCase):

    @classmethod
    def robot_options(cls):
        cls.latency_log = os.path.join(cls.log_dir, 'latency.log')
        return ['--latency-log', cls.latency_log]

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.arrivals = os.path.join(cls.log_dir, 'arrivals.log')
        cls.probe = cls.start('probe', [sys.executable, os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                                                     'rtde_probe.py'), cls.robot_address, cls.arrivals])

    def client(self, index, calls, outcomes, errors):
        import rospy
        from kestrel_rtde_msgs.srv import SetSpeedSlider
        from ur_msgs.srv import SetIO
        slider = rospy.ServiceProxy(NODE + '/set_speed_slider', SetSpeedSlider, persistent=True)
        io = rospy.ServiceProxy(NODE + '/set_io', SetIO, persistent=True)
        rng = random.Random(index)
        for call in range(calls):
            try:
                if call % 2:
                    success = slider(rng.uniform(0.01, 1.0)).success
                elif call % 4:
                    success = io(1, rng.randint(0, 17), rng.randint(0, 1)).success
                else:
                    success = io(3, rng.randint(0, 1), rng.uniform(0.0, 1.0)).success
                outcomes['succeeded' if success else 'refused'] += 1
            except Exception as error:  # anything that leaves a call unanswered
                outcomes['unanswered'] += 1
                errors.append(repr(error))

    def publish_scripts(self, outcomes):
        """Each script once the one before it has reached the robot, so that each delivery is counted on its own."""
        import rospy
        from std_msgs.msg import String
        publisher = rospy.Publisher(NODE + '/script_command', String, queue_size=SCRIPTS)
        session.wait_for(lambda: publisher.get_num_connections() > 0, 10, 'the node to subscribe')
        received = LogFollower(self.robot.log_path, RECEIVED_SCRIPT)
        count = received()
        rng = random.Random(0)
        for index in range(SCRIPTS):
            publisher.publish(String(data=script(index, rng)))
            try:
                session.wait_for(lambda: received() > count, 10, 'script %d at the robot' % index)
                outcomes['delivered'] += 1
            except TimeoutError:
                outcomes['lost'] += 1
            count = received()

    @staticmethod
    def samples_skipped(events, started, ended):
        """Samples that the node took no cycle for during the flood, from the calm second before to the one after."""
        before, after = frames_behind(events, [(started - 1.0, started), (ended + 0.5, ended + 2.0)])
        return after - before

    def test_every_call_is_answered_and_every_sample_handled_under_a_flood(self):
        # Without it the two cores go to the clients as much as to the loop, which then misses samples.
        realtime = faults.TIMING and self.raise_loop_priority()
        missing_samples = LogFollower(self.launch.log_path, NO_SAMPLE)
        missing_before = missing_samples()
        time.sleep(1.5)
        started = time.monotonic()
        per_client = [collections.Counter() for _ in range(CLIENTS)]
        scripts, errors = collections.Counter(), []
        threads = [threading.Thread(target=self.client, args=(i, CALLS // CLIENTS, outcomes, errors))
                   for i, outcomes in enumerate(per_client)]
        threads.append(threading.Thread(target=self.publish_scripts, args=(scripts,)))
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
        ended = time.monotonic()
        calls = sum(per_client, collections.Counter())
        time.sleep(2.0)
        no_sample_cycles = missing_samples() - missing_before
        self.assertTrue(self.launch.running(), self.node_output()[-5000:])
        for child in (self.launch, self.robot, self.probe):
            child.stop()

        events = latency_events(self.latency_log)
        samples = sum(1 for at, is_sample in events if is_sample and started <= at < ended)
        skipped = self.samples_skipped(events, started, ended) + no_sample_cycles if faults.TIMING else None
        held_up = arrived_together(self.arrivals, started, ended + 0.5)
        robot_log = self.robot.output()
        report('service and script flood', clients=CLIENTS, calls_made=sum(calls.values()), calls=dict(calls),
               scripts=dict(scripts), seconds=round(ended - started, 1), cycles_without_sample=no_sample_cycles,
               samples=samples, samples_skipped=skipped, samples_that_arrived_together=held_up,
               loop_priority='SCHED_FIFO' if realtime else 'normal')
        self.assertEqual(calls['unanswered'], 0, errors[:5])
        self.assertEqual(scripts['delivered'], SCRIPTS)
        if faults.TIMING:
            self.assertEqual(calls['succeeded'], CLIENTS * (CALLS // CLIENTS), dict(calls))
            self.assertEqual(no_sample_cycles, 0)
        # Whether the loop keeps every sample is a speed figure: checked at the full count (make faults), which runs
        # alone, not beside the other tests of make test, where a loop that falls behind now and then lets the
        # robot's send buffer fill.
        if faults.TIMING and realtime and faults.SCALE >= 1:
            self.assertFalse('does not keep up' in robot_log, 'the robot dropped samples that the node did not take')
            self.assertLessEqual(skipped, held_up)
        self.assertNoSanitizerReport(self.node_output())


if __name__ == '__main__':
    unittest.main()
