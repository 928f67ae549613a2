"""The arm's URDF, generated from its kinematics file.

Frames: "base_link" is the root; "base" is the robot controller's base frame (the Denavit-Hartenberg base, where
base_link is); link_1 ... link_6 turn with the joints; "flange" is the tool flange with x out of it (ROS-Industrial's
convention); "tool0" is the same place with z out of the flange, the frame of the robot's TCP pose without a tool
(the driver publishes the robot's own as "tool0_controller"). Joint i's origin is the DH step before it,
Tx(a[i-1]) Rx(alpha[i-1]) Tz(d[i]) Rz(theta_offset[i]), so that base -> tool0 is the robot's calibrated model.
"""
import math
import xml.etree.ElementTree as ET

from kestrel_description.kinematics import JOINTS

# Joint 3 folds the arm onto itself beyond +-pi; the others turn twice round.
LIMITS = [2 * math.pi, 2 * math.pi, math.pi, 2 * math.pi, 2 * math.pi, 2 * math.pi]
EFFORTS = [150.0, 150.0, 150.0, 28.0, 28.0, 28.0]
VELOCITY = 2.0
MATERIALS = {'kestrel_grey': '0.6 0.6 0.65 1.0', 'kestrel_orange': '0.95 0.5 0.1 1.0'}
HALF_PI = math.pi / 2
# tool0 in flange: z of tool0 along x of the flange.
TOOL0_IN_FLANGE = (HALF_PI, 0.0, HALF_PI)


def matmul(a, b):
    return [[sum(a[i][k] * b[k][j] for k in range(3)) for j in range(3)] for i in range(3)]


def rot_x(angle):
    c, s = math.cos(angle), math.sin(angle)
    return [[1.0, 0.0, 0.0], [0.0, c, -s], [0.0, s, c]]


def rot_z(angle):
    c, s = math.cos(angle), math.sin(angle)
    return [[c, -s, 0.0], [s, c, 0.0], [0.0, 0.0, 1.0]]


def rpy_matrix(roll, pitch, yaw):
    c, s = math.cos(pitch), math.sin(pitch)
    return matmul(rot_z(yaw), matmul([[c, 0.0, s], [0.0, 1.0, 0.0], [-s, 0.0, c]], rot_x(roll)))


def transpose(r):
    return [list(row) for row in zip(*r)]


def rpy(r):
    """URDF roll, pitch, yaw (fixed axes x, y, z) of a rotation matrix, also at pitch +-pi/2."""
    if abs(r[2][0]) >= 1.0 - 1e-12:
        pitch = -math.copysign(HALF_PI, r[2][0])
        return 0.0, pitch, math.atan2(-r[0][1], r[1][1])
    return (math.atan2(r[2][1], r[2][2]), math.atan2(-r[2][0], math.hypot(r[0][0], r[1][0])),
            math.atan2(r[1][0], r[0][0]))


def numbers(values):
    return ' '.join(repr(0.0 if v == 0 else float(v)) for v in values)


def origin(parent, xyz, rotation):
    ET.SubElement(parent, 'origin', xyz=numbers(xyz), rpy=numbers(rpy(rotation)))


def dh_origin(parent, a, alpha, d, theta_offset):
    """Tx(a) Rx(alpha) Tz(d) Rz(theta_offset) as one origin."""
    origin(parent, (a, -d * math.sin(alpha), d * math.cos(alpha)), matmul(rot_x(alpha), rot_z(theta_offset)))


def shape(link, kind, radius, length, xyz=(0.0, 0.0, 0.0), along_x=False, material=None):
    element = ET.SubElement(link, kind)
    if any(xyz) or along_x:
        ET.SubElement(element, 'origin', xyz=numbers(xyz), rpy=numbers((0.0, HALF_PI if along_x else 0.0, 0.0)))
    geometry = ET.SubElement(element, 'geometry')
    ET.SubElement(geometry, 'cylinder', radius=repr(radius), length=repr(abs(length)))
    if material and kind == 'visual':
        ET.SubElement(element, 'material', name=material)


def cylinders(link, *specs):
    """Each cylinder as visual and, the same, as collision geometry."""
    for kind in ('visual', 'collision'):
        for spec in specs:
            shape(link, kind, **spec)


def links(robot, prefix, kin):
    d = kin.values['d']
    a = kin.values['a']
    grey, orange = 'kestrel_grey', 'kestrel_orange'
    # Simple shapes as long as the kinematics: a joint housing on each link, the segments along a and d.
    geometry = {
        'base_link': [dict(radius=0.07, length=d[0], xyz=(0, 0, d[0] / 2), material=grey)],
        'link_1': [dict(radius=0.06, length=0.12, material=orange)],
        'link_2': [dict(radius=0.06, length=0.12, material=orange),
                   dict(radius=0.045, length=a[1], xyz=(a[1] / 2, 0, 0), along_x=True, material=grey)],
        'link_3': [dict(radius=0.05, length=0.1, material=orange),
                   dict(radius=0.04, length=a[2], xyz=(a[2] / 2, 0, 0), along_x=True, material=grey)],
        'link_4': [dict(radius=0.04, length=d[3], xyz=(0, 0, -d[3] / 2), material=orange)],
        'link_5': [dict(radius=0.04, length=d[4], xyz=(0, 0, -d[4] / 2), material=orange)],
        'link_6': [dict(radius=0.035, length=d[5], xyz=(0, 0, -d[5] / 2), material=grey)],
        'base': [],
        'flange': [],
        # The tool flange: a thin disc on the far side of the flange.
        'tool0': [dict(radius=0.032, length=0.01, xyz=(0, 0, 0.005), material=orange)],
    }
    for name, specs in geometry.items():
        cylinders(ET.SubElement(robot, 'link', name=prefix + name), *specs)


def fixed(robot, name, parent, child):
    joint = ET.SubElement(robot, 'joint', name=name, type='fixed')
    ET.SubElement(joint, 'parent', link=parent)
    ET.SubElement(joint, 'child', link=child)
    return joint


def joints(robot, prefix, kin):
    before = (0.0, 0.0)  # a and alpha of the step before joint 1: none
    for i in range(JOINTS):
        d, a, alpha, theta_offset = kin.joint(i)
        joint = ET.SubElement(robot, 'joint', name='%sjoint_%d' % (prefix, i + 1), type='revolute')
        ET.SubElement(joint, 'parent', link=prefix + ('base_link' if i == 0 else 'link_%d' % i))
        ET.SubElement(joint, 'child', link='%slink_%d' % (prefix, i + 1))
        dh_origin(joint, before[0], before[1], d, theta_offset)
        ET.SubElement(joint, 'axis', xyz='0 0 1')
        ET.SubElement(joint, 'limit', lower=repr(-LIMITS[i]), upper=repr(LIMITS[i]), effort=repr(EFFORTS[i]),
                      velocity=repr(VELOCITY))
        before = (a, alpha)
    origin(fixed(robot, prefix + 'base_link-base', prefix + 'base_link', prefix + 'base'), (0, 0, 0), rot_z(0))
    # The last DH step (a[6], alpha[6]) ends at the flange; its x points out of it, where tool0 has z.
    flange = fixed(robot, prefix + 'link_6-flange', prefix + 'link_6', prefix + 'flange')
    origin(flange, (before[0], 0.0, 0.0), matmul(rot_x(before[1]), transpose(rpy_matrix(*TOOL0_IN_FLANGE))))
    origin(fixed(robot, prefix + 'flange-tool0', prefix + 'flange', prefix + 'tool0'), (0, 0, 0),
           rpy_matrix(*TOOL0_IN_FLANGE))


def materials(robot):
    for name, rgba in MATERIALS.items():
        ET.SubElement(ET.SubElement(robot, 'material', name=name), 'color', rgba=rgba)


def add_arm(robot, kin, prefix='', parent=None, xyz=(0.0, 0.0, 0.0), rpy_angles=(0.0, 0.0, 0.0)):
    """The arm's links and joints into robot; with a parent, base_link placed at xyz, rpy in it."""
    links(robot, prefix, kin)
    joints(robot, prefix, kin)
    if parent:
        mount = fixed(robot, prefix + 'base_link-' + parent, parent, prefix + 'base_link')
        ET.SubElement(mount, 'origin', xyz=numbers(xyz), rpy=numbers(rpy_angles))


def robot_element(name):
    robot = ET.Element('robot', name=name)
    materials(robot)
    return robot


def to_text(robot, comment):
    ET.indent(robot, space='  ')
    comment = comment.replace('--', '- -')
    return '<?xml version="1.0"?>\n<!-- %s -->\n%s\n' % (comment, ET.tostring(robot, encoding='unicode'))


def arm_urdf(kin, prefix='', parent=None, xyz=(0.0, 0.0, 0.0), rpy_angles=(0.0, 0.0, 0.0), source=''):
    """The URDF text of one arm; with a parent, that link is the root and holds the arm at xyz, rpy."""
    robot = robot_element('kestrel_arm')
    if parent:
        ET.SubElement(robot, 'link', name=parent)
    add_arm(robot, kin, prefix, parent, xyz, rpy_angles)
    checksum = kin.checksum or 'none: nominal'
    return to_text(robot, 'Generated by kestrel_description from %s (calibration checksum %s).' % (source, checksum))
