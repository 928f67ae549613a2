#!/usr/bin/python3
"""The fake robot of the fault tests keeps its own field table, apart from the code that it tests; it must be the
table of the protocol's description, docs/robot-protocol.md."""
import os
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, 'faults'))
import fake_robot  # noqa: E402

PROTOCOL = os.path.join(HERE, '..', '..', 'docs', 'robot-protocol.md')


def documented_fields():
    """Every field of the tables under "## Fields": name to type; a row may name several fields."""
    fields = {}
    section = False
    with open(PROTOCOL) as document:
        for line in document:
            if line.startswith('#'):
                section = line.strip() == '## Fields'
            elif section and line.startswith('| ') and not line.startswith('| name |'):
                names, kind = [cell.strip() for cell in line.split('|')[1:3]]
                fields.update((name.strip(), kind) for name in names.split(','))
    return fields


class FakeRobotFieldsTest(unittest.TestCase):

    def test_the_fake_robots_field_table_is_the_protocols(self):
        documented = documented_fields()
        self.assertIn('actual_q', documented)
        self.assertEqual(fake_robot.TYPES, documented)


if __name__ == '__main__':
    unittest.main()
