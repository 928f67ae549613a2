#!/usr/bin/python3
"""cell_frames: the arms' placements it takes from its command line, and the lines it refuses (without a master)."""
import math
import os
import subprocess
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), 'scripts', 'cell_frames')


class CellFramesTest(unittest.TestCase):

    def test_a_malformed_line_is_refused_with_status_2_and_the_reason(self):
        count = 'expected PARENT followed by CHILD X Y Z YAW per arm, got %d words'
        cases = [
            ('no arm', ['world'], count % 1),
            ('a value short', ['world', 'left_base', '0', '0.6', '0'], count % 5),
            ('a word too many', ['world', 'left_base', '0', '0.6', '0', '0', 'x'], count % 7),
            ('not a number', ['world', 'left_base', '0', 'far', '0', '0'],
             'X Y Z YAW of left_base must be numbers: 0 far 0 0'),
            ('not finite', ['world', 'left_base', '0', 'nan', '0', '0'],
             'X Y Z YAW of left_base must be finite: 0 nan 0 0'),
            ('rooted frame', ['/world', 'left_base', '0', '0', '0', '0'], "'/world' is no frame name"),
            ('frame with a space', ['world', 'left base', '0', '0', '0', '0'], "'left base' is no frame name"),
            ('an arm twice', ['world', 'a', '0', '0', '0', '0', 'a', '1', '0', '0', '0'],
             'every frame may appear once: world a a'),
            ('an arm in itself', ['world', 'world', '0', '0', '0', '0'], 'every frame may appear once'),
        ]
        for what, args, error in cases:
            with self.subTest(what):
                done = subprocess.run([SCRIPT] + args, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                      universal_newlines=True, timeout=30)
                self.assertEqual(done.returncode, 2, done.stderr)
                self.assertIn('cell_frames: ' + error, done.stderr)
                self.assertNotIn('Traceback', done.stderr)

    def test_each_base_is_placed_where_its_line_says(self):
        import importlib.machinery
        import importlib.util
        loader = importlib.machinery.SourceFileLoader('cell_frames', SCRIPT)
        module = importlib.util.module_from_spec(importlib.util.spec_from_loader('cell_frames', loader))
        loader.exec_module(module)
        parent, arms = module.placements(['world', 'left_base', '0', '0.6', '0.1', '0',
                                          'right_base', '0.5', '-0.6', '0', '1.5707963267948966'])
        self.assertEqual(parent, 'world')
        placed = {t.child_frame_id: t for t in module.transforms(parent, arms, None)}
        self.assertEqual(sorted(placed), ['left_base', 'right_base'])
        right = placed['right_base']
        self.assertEqual(right.header.frame_id, 'world')
        self.assertEqual((right.transform.translation.x, right.transform.translation.y,
                          right.transform.translation.z), (0.5, -0.6, 0.0))
        rotation = right.transform.rotation
        for got, expected in zip((rotation.x, rotation.y, rotation.z, rotation.w),
                                 (0.0, 0.0, math.sqrt(0.5), math.sqrt(0.5))):
            self.assertAlmostEqual(got, expected)
        self.assertEqual(placed['left_base'].transform.translation.z, 0.1)
        # One arm alone is a cell as well.
        self.assertEqual(module.placements(['world', 'base', '1', '2', '3', '0']), ('world', [('base', 1, 2, 3, 0)]))


if __name__ == '__main__':
    unittest.main()
