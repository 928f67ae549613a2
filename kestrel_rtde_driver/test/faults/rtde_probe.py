#!/usr/bin/python3
"""A second RTDE client of the robot that notes when each output sample arrives, at the highest real-time priority
where the system allows it:

    rtde_probe.py ADDRESS OUTPUT_FILE

It writes the CLOCK_MONOTONIC nanoseconds of every sample, one per line, when the robot closes the connection or on
SIGINT or SIGTERM. Samples that arrive together here were held up on their way, before any client could read them.
"""
import os
import signal
import socket
import struct
import sys
import time

RTDE_PORT = 41010


def packet(kind, payload=b''):
    return struct.pack('>HB', len(payload) + 3, ord(kind)) + payload


def main(address, output):
    try:
        os.sched_setscheduler(0, os.SCHED_FIFO, os.sched_param(os.sched_get_priority_max(os.SCHED_FIFO)))
    except PermissionError:
        pass
    signal.signal(signal.SIGTERM, signal.default_int_handler)
    connection = socket.create_connection((address, RTDE_PORT))
    connection.sendall(packet('V', struct.pack('>H', 2)) + packet('O', struct.pack('>d', 500.0) + b'timestamp') +
                       packet('S'))
    arrivals = []
    pending = b''
    try:
        while True:
            data = connection.recv(65536)
            now = time.monotonic_ns()
            if not data:
                break
            pending += data
            while len(pending) >= 3:
                size = max(3, struct.unpack('>H', pending[:2])[0])
                if len(pending) < size:
                    break
                if pending[2:3] == b'U':
                    arrivals.append(now)
                pending = pending[size:]
    except KeyboardInterrupt:
        pass
    with open(output, 'w') as out:
        out.write(''.join('%d\n' % t for t in arrivals))


if __name__ == '__main__':
    main(*sys.argv[1:])
