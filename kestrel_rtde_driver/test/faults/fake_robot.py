"""A robot that answers the RTDE handshake the way a test asks, for faults that the simulated robot cannot show:
other types than the field table's, slow answers, a stream that trickles or carries a foreign recipe id.

It serves RTDE and script connections on its own thread, one RTDE client at a time, and records the scripts."""
import select
import socket
import struct
import threading
import time

RTDE_PORT = 41010
SCRIPT_PORT = 41011
TYPES = {
    'timestamp': 'DOUBLE', 'target_speed_fraction': 'DOUBLE', 'speed_scaling': 'DOUBLE',
    'runtime_state': 'UINT32', 'robot_mode': 'INT32', 'safety_mode': 'INT32',
    'actual_digital_input_bits': 'UINT64', 'actual_digital_output_bits': 'UINT64',
    'standard_analog_input0': 'DOUBLE', 'standard_analog_input1': 'DOUBLE',
    'standard_analog_output0': 'DOUBLE', 'standard_analog_output1': 'DOUBLE',
    'analog_io_types': 'UINT32', 'tool_mode': 'UINT32', 'tool_analog_input0': 'DOUBLE',
    'tool_analog_input1': 'DOUBLE', 'tool_analog_input_types': 'UINT32', 'tool_output_voltage': 'INT32',
    'tool_output_current': 'DOUBLE', 'tool_temperature': 'DOUBLE',
    'speed_slider_mask': 'UINT32', 'speed_slider_fraction': 'DOUBLE',
    'standard_analog_output_0': 'DOUBLE', 'standard_analog_output_1': 'DOUBLE',
}
for _name in ('actual_q', 'actual_qd', 'target_q', 'actual_TCP_pose', 'actual_TCP_force'):
    TYPES[_name] = 'VECTOR6D'
for _name in ('standard_digital_output', 'configurable_digital_output', 'tool_digital_output'):
    TYPES[_name] = TYPES[_name + '_mask'] = 'UINT8'
TYPES.update(standard_analog_output_mask='UINT8', standard_analog_output_type='UINT8')
WIRE_SIZES = {'BOOL': 1, 'UINT8': 1, 'UINT32': 4, 'UINT64': 8, 'INT32': 4, 'DOUBLE': 8, 'VECTOR3D': 24,
              'VECTOR6D': 48, 'VECTOR6INT32': 24, 'VECTOR6UINT32': 24}
OUTPUT_RECIPE_ID = 1
INPUT_RECIPE_ID = 2


def packet(kind, payload=b''):
    return struct.pack('>HB', len(payload) + 3, ord(kind)) + payload


class FakeRobot:
    """answers: field name to the type name answered for it. reply_delay: seconds before each handshake reply.
    stall_after: the request type ('V', 'v', 'K', 'O', 'I', 'S') after which the robot answers nothing any more.
    stream: 'samples' (zeros, at 500 Hz), 'foreign_id' (samples of recipe id 9), 'trickle' (a sample's bytes one
    per 10 ms) or None (nothing)."""

    def __init__(self, address, answers=None, reply_delay=0.0, stall_after=None, stream='samples'):
        self.address = address
        self.answers = answers or {}
        self.reply_delay = reply_delay
        self.stall_after = stall_after
        self.stream = stream
        self.scripts = []
        self.rtde_connections = 0
        self._stop = False
        self._threads = []
        for port, serve in ((RTDE_PORT, self._serve_rtde), (SCRIPT_PORT, self._serve_script)):
            listener = socket.socket()
            listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
            listener.bind((address, port))
            listener.listen(4)
            listener.settimeout(0.05)
            self._threads.append(threading.Thread(target=self._accepting, args=(listener, serve), daemon=True))
            self._threads[-1].start()

    def close(self):
        """Closes every connection and the ports, which are free again on return."""
        self._stop = True
        for thread in self._threads:
            thread.join()

    def _accepting(self, listener, serve):
        served = []
        with listener:
            while not self._stop:
                try:
                    connection, _ = listener.accept()
                except socket.timeout:
                    continue
                served.append(threading.Thread(target=self._guarded, args=(serve, connection), daemon=True))
                served[-1].start()
        for thread in served:
            thread.join()

    def _guarded(self, serve, connection):
        try:
            serve(connection)
        except OSError:
            pass
        finally:
            connection.close()

    def _serve_script(self, connection):
        connection.settimeout(2.0)
        text = b''
        while True:
            data = connection.recv(65536)
            if not data:
                break
            text += data
        self.scripts.append(text.decode(errors='replace'))

    def _requests(self, connection):
        pending = b''
        while not self._stop:
            try:
                data = connection.recv(65536)
            except socket.timeout:
                continue
            if not data:
                return
            pending += data
            while len(pending) >= 3:
                size = struct.unpack('>H', pending[:2])[0]
                if len(pending) < size:
                    break
                yield chr(pending[2]), pending[3:size]
                pending = pending[size:]

    def _serve_rtde(self, connection):
        self.rtde_connections += 1
        connection.settimeout(0.05)
        output_types = []
        for kind, payload in self._requests(connection):
            if self.stall_after == 'connect':
                continue
            self._sleep(self.reply_delay)
            if kind == 'V':
                reply = b'\x01'
            elif kind == 'v':
                reply = struct.pack('>IIII', 5, 9, 0, 0)
            elif kind == 'K':
                reply = struct.pack('>24d', *[0.0] * 24) + b'0000000000000000'
            elif kind in 'OI':
                names = (payload[8:] if kind == 'O' else payload).decode().split(',')
                types = [self.answers.get(name, TYPES.get(name, 'NOT_FOUND')) for name in names]
                if kind == 'O':
                    output_types = types
                reply = bytes([OUTPUT_RECIPE_ID if kind == 'O' else INPUT_RECIPE_ID]) + ','.join(types).encode()
            elif kind == 'S':
                reply = b'\x01'
            else:
                continue
            connection.sendall(packet(kind, reply))
            if kind == self.stall_after:
                self._idle(connection)
                return
            if kind == 'S':
                self._send_stream(connection, output_types)
                return

    def _sleep(self, seconds):
        end = time.monotonic() + seconds
        while not self._stop and time.monotonic() < end:
            time.sleep(0.01)

    def _idle(self, connection):
        while not self._stop:
            try:
                if not connection.recv(65536):
                    return
            except socket.timeout:
                pass

    def _send_stream(self, connection, output_types):
        size = sum(WIRE_SIZES.get(t, 0) for t in output_types)
        recipe_id = 9 if self.stream == 'foreign_id' else OUTPUT_RECIPE_ID
        sample = packet('U', bytes([recipe_id]) + bytes(size))
        while not self._stop:
            if self.stream in ('samples', 'foreign_id'):
                connection.sendall(sample)
                time.sleep(0.002)
            elif self.stream == 'trickle':
                for byte in sample:
                    if self._stop:
                        return
                    connection.sendall(bytes([byte]))
                    time.sleep(0.01)
            else:
                time.sleep(0.1)
            # The driver's input packages are read and dropped; an empty read is its close.
            if select.select([connection], [], [], 0)[0] and not connection.recv(65536):
                return
