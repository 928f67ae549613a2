"""Frame names as the driver accepts them (see framePrefixError() of the node)."""
import re

# A prefix may be empty; a frame name may not.
PREFIX = re.compile(r'^([A-Za-z0-9_.\-][A-Za-z0-9_.\-/]*)?$')
FRAME = re.compile(r'^[A-Za-z0-9_.\-][A-Za-z0-9_.\-/]*$')
RULE = "only letters, digits and '_', '-', '.', '/' may be part of one, and it may not start with '/'"


def prefix_error(prefix):
    """Why prefix cannot begin a frame name, or None."""
    return None if PREFIX.match(prefix) else "prefix '%s' cannot begin a frame name: %s" % (prefix, RULE)


def frame_error(frame):
    """Why frame is no frame name, or None."""
    return None if FRAME.match(frame) else "'%s' is no frame name: %s" % (frame, RULE)
