"""Figures the kernel keeps for a running process."""


def proc_number(pid, name, key):
    """The number after KEY: in /proc/PID/NAME, or None when the process or
    the line is gone."""
    try:
        with open('/proc/%d/%s' % (pid, name)) as f:
            for line in f:
                if line.startswith(key + ':'):
                    return int(line.split()[1])
    except OSError:
        pass
    return None
