"""Reads a robot's calibration over RTDE: the calibration request 'K' and its reply (docs/robot-protocol.md)."""
import socket
import struct
import time

from kestrel_description.kinematics import JOINTS, KEYS, Kinematics, KinematicsError

RTDE_PORT = 41010
CALIBRATION = ord('K')
VALUES = 4 * JOINTS
MAX_CHECKSUM = 64


class CalibrationError(RuntimeError):
    """The robot could not be reached or answered something unusable; the text says what."""


def parse_reply(payload, robot):
    """The Kinematics of a calibration reply's payload; CalibrationError when it is malformed."""
    size = VALUES * 8
    text = payload[size:]
    if len(payload) <= size or len(text) > MAX_CHECKSUM or not all(0x20 < c < 0x7f for c in text):
        raise CalibrationError('the robot at %s sent a malformed answer to the calibration request (%d bytes)'
                               % (robot, len(payload)))
    numbers = struct.unpack('>%dd' % VALUES, payload[:size])
    values = {key: [numbers[4 * i + k] for i in range(JOINTS)] for k, key in enumerate(KEYS)}
    try:
        kin = Kinematics(values, text.decode())
    except KinematicsError as err:
        raise CalibrationError('the robot at %s reported a calibration that cannot be used: %s' % (robot, err))
    if kin.computed_checksum() != kin.checksum:
        raise CalibrationError('the robot at %s reported checksum %s, but its values give %s: the reply is garbled'
                               % (robot, kin.checksum, kin.computed_checksum()))
    return kin


def read_calibration(host, port=RTDE_PORT, timeout=2.0):
    """The robot's kinematics with its checksum; CalibrationError naming the robot and the fault."""
    robot = '%s:%d' % (host, port)
    deadline = time.monotonic() + timeout
    try:
        with socket.create_connection((host, port), timeout=timeout) as connection:
            connection.sendall(struct.pack('>HB', 3, CALIBRATION))
            pending = b''
            while True:
                # Packets of other types (the robot's text messages) come first and are skipped.
                while len(pending) >= 3:
                    size, kind = struct.unpack('>HB', pending[:3])
                    if size < 3:
                        raise CalibrationError('the robot at %s broke the RTDE framing' % robot)
                    if len(pending) < size:
                        break
                    if kind == CALIBRATION:
                        return parse_reply(pending[3:size], robot)
                    pending = pending[size:]
                connection.settimeout(max(0.001, deadline - time.monotonic()))
                data = connection.recv(65536)
                if not data:
                    raise CalibrationError('the robot at %s closed the connection without answering the '
                                           'calibration request' % robot)
                pending += data
    except socket.timeout:
        raise CalibrationError('the robot at %s did not answer the calibration request within %g s' % (robot, timeout))
    except OSError as err:
        raise CalibrationError('cannot reach the robot at %s: %s' % (robot, err.strerror or err))
