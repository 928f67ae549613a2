"""The arm's kinematics file: the Denavit-Hartenberg parameters of one robot and the checksum it reports.

The file is YAML with one mapping "kinematics": "hash" (the robot's calibration checksum, empty for the nominal
model, which is no robot's) and "d", "a", "alpha", "theta_offset", each a list of six numbers on one line,
metres and radians, in joint order. The robot's DH angle of joint i is its position plus theta_offset[i].
"""
import math
import struct

import yaml

JOINTS = 6
KEYS = ('d', 'a', 'alpha', 'theta_offset')
# The simulated arm's nominal kinematics (d, a, alpha per joint); its own calibration deviates from these.
NOMINAL = {
    'd': [0.150, 0.0, 0.0, 0.120, 0.100, 0.090],
    'a': [0.0, -0.400, -0.360, 0.0, 0.0, 0.0],
    'alpha': [math.pi / 2, 0.0, 0.0, math.pi / 2, -math.pi / 2, 0.0],
    'theta_offset': [0.0] * JOINTS,
}
# What a kinematics file may hold: lengths within 2 m, angles within pi (as the robot takes them).
LIMITS = {'d': 2.0, 'a': 2.0, 'alpha': math.pi, 'theta_offset': math.pi}


class KinematicsError(ValueError):
    """A kinematics file or reply that cannot be used; the text says why."""


class Kinematics:
    """Six joints' d, a, alpha and theta_offset, and the checksum of the robot they came from (None: nominal)."""

    def __init__(self, values, checksum=None):
        for key in KEYS:
            row = values.get(key)
            if not isinstance(row, list) or len(row) != JOINTS or not all(
                    isinstance(v, (int, float)) and not isinstance(v, bool) and math.isfinite(v) for v in row):
                raise KinematicsError('%s needs six numbers, got %r' % (key, row))
            for i, v in enumerate(row):
                if abs(v) > LIMITS[key]:
                    raise KinematicsError('%s of joint %d is %r, outside +-%g' % (key, i + 1, v, LIMITS[key]))
        self.values = {key: [float(v) for v in values[key]] for key in KEYS}
        self.checksum = checksum

    def joint(self, i):
        """d, a, alpha, theta_offset of joint i (0 to 5)."""
        return tuple(self.values[key][i] for key in KEYS)

    def computed_checksum(self):
        return checksum(self.values)

    def to_yaml(self, comment=''):
        lines = ['# ' + line if line else '#' for line in comment.splitlines()]
        lines.append('kinematics:')
        # Always written: an empty one replaces the checksum of a file loaded before on the parameter server.
        lines.append('  hash: "%s"' % (self.checksum or ''))
        for key in KEYS:
            lines.append('  %s: [%s]' % (key, ', '.join(repr(v) for v in self.values[key])))
        return '\n'.join(lines) + '\n'


def checksum(values):
    """FNV-1a (64 bit) over the 24 values joint by joint (d, a, alpha, theta_offset), each a big-endian double."""
    data = struct.pack('>24d', *[values[key][i] for i in range(JOINTS) for key in KEYS])
    h = 0xcbf29ce484222325
    for byte in data:
        h = ((h ^ byte) * 0x100000001b3) & 0xFFFFFFFFFFFFFFFF
    return '%016x' % h


def nominal():
    return Kinematics(NOMINAL)


def load(path):
    """The kinematics of a file; KinematicsError naming the file and the fault."""
    try:
        with open(path) as f:
            document = yaml.safe_load(f)
    except (OSError, yaml.YAMLError) as err:
        raise KinematicsError('cannot read the kinematics file %s: %s' % (path, err))
    if not isinstance(document, dict) or not isinstance(document.get('kinematics'), dict):
        raise KinematicsError('%s is no kinematics file: it has no mapping "kinematics"' % path)
    section = document['kinematics']
    found = section.get('hash')
    if found is not None and not isinstance(found, str):
        raise KinematicsError('%s: kinematics/hash must be a string, got %r' % (path, found))
    try:
        return Kinematics(section, found or None)
    except KinematicsError as err:
        raise KinematicsError('%s: %s' % (path, err))


def forward(kin, q):
    """base -> tool0 at joint positions q as a 4x4 matrix (rows): the product of the DH steps."""
    t = [[1.0 if i == j else 0.0 for j in range(4)] for i in range(4)]
    for i in range(JOINTS):
        d, a, alpha, theta_offset = kin.joint(i)
        theta = q[i] + theta_offset
        ct, st, ca, sa = math.cos(theta), math.sin(theta), math.cos(alpha), math.sin(alpha)
        step = [[ct, -st * ca, st * sa, a * ct], [st, ct * ca, -ct * sa, a * st], [0.0, sa, ca, d],
                [0.0, 0.0, 0.0, 1.0]]
        t = [[sum(t[r][k] * step[k][c] for k in range(4)) for c in range(4)] for r in range(4)]
    return t


def tool_offset(kin, reference, q):
    """How far tool0 of kin lies from tool0 of reference at q: distance in m and angle in rad."""
    t, u = forward(kin, q), forward(reference, q)
    distance = math.sqrt(sum((t[i][3] - u[i][3]) ** 2 for i in range(3)))
    # The angle of R_u^T R_t from its trace.
    trace = sum(u[k][i] * t[k][i] for i in range(3) for k in range(3))
    return distance, math.acos(max(-1.0, min(1.0, (trace - 1.0) / 2.0)))
