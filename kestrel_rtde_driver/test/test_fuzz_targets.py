#!/usr/bin/python3
"""A short run of every fuzz target of the repository (scripts/fuzz): its kept inputs replayed, then a few
seconds of fuzzing. The targets are built into fuzz/ below the working directory, the catkin build folder."""
import glob
import os
import subprocess
import unittest

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
FUZZ = os.path.join(REPO, 'scripts', 'fuzz')
# The packages' own inputs only: the build folder may lie inside the repository and keeps a corpus of its own.
TARGETS = sorted(os.path.basename(path) for path in glob.glob(os.path.join(REPO, '*', 'fuzz', 'corpus', '*'))
                 if os.path.exists(os.path.join(path, '..', '..', '..', 'package.xml')))


def run_fuzz(*args, seconds='5'):
    env = dict(os.environ, FUZZ_BUILD=os.path.join(os.getcwd(), 'fuzz'),
               FUZZ_SECONDS=os.environ.get('FUZZ_TEST_SECONDS', seconds))
    return subprocess.run([FUZZ] + list(args), env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                          universal_newlines=True)


class FuzzTargetsTest(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        built = run_fuzz('--build-only')
        if built.returncode != 0:
            raise RuntimeError('building the fuzz targets failed:\n' + built.stdout)

    def test_every_package_has_fuzz_targets(self):
        self.assertGreaterEqual(len(TARGETS), 6, TARGETS)


def fuzz_run_of(target):
    def test(self):
        done = run_fuzz(target)
        self.assertEqual(done.returncode, 0, done.stdout)
    return test


for _target in TARGETS:
    setattr(FuzzTargetsTest, 'test_fuzz_' + _target, fuzz_run_of(_target))
