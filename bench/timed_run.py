#!/usr/bin/python3
"""Runs one command and prints its wall time in seconds, from just before it
starts to just after it ends (the interpreter's own start-up is not in the
figure). Its peak memory is not taken here: a child forked from this process
would be charged with the interpreter's memory (bench/run_stats.cpp measures
it instead).

By default the command's standard input, output and error are /dev/null. With
--pty ROWSxCOLS they are a new pseudo-terminal of that size, its controlling
terminal, with TERM=xterm; everything it shows is read and dropped.

Exits 1 with a message when the command does not exit with status 0.

Usage: timed_run.py [--pty ROWSxCOLS] COMMAND [ARG...]
  timed_run.py sleep 0.1           -> "0.100812"
  timed_run.py --pty 25x80 wegplot -> "0.861204"
"""
import argparse
import errno
import fcntl
import os
import struct
import sys
import termios
import time


def drain(master):
    """Reads the terminal until its last writer has closed it."""
    while True:
        try:
            if not os.read(master, 65536):
                return
        except OSError as e:
            if e.errno == errno.EIO:  # the slave side is closed: the child is done
                return
            raise


def start(command, pty_size):
    """Forks and execs the command; returns its pid and the master side of its
    terminal, or None without one."""
    master = slave = None
    env = dict(os.environ)
    if pty_size:
        master, slave = os.openpty()
        rows, cols = pty_size
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", rows, cols, 0, 0))
        env["TERM"] = "xterm"
    null = os.open(os.devnull, os.O_RDWR)
    pid = os.fork()
    if pid == 0:
        try:
            if slave is not None:
                os.setsid()
                fcntl.ioctl(slave, termios.TIOCSCTTY, 0)
                for fd in (0, 1, 2):
                    os.dup2(slave, fd)
            else:
                for fd in (0, 1, 2):
                    os.dup2(null, fd)
            os.execvpe(command[0], command, env)
        finally:
            os._exit(127)
    os.close(null)
    if slave is not None:
        os.close(slave)
    return pid, master


def main():
    args = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    args.add_argument("--pty", metavar="ROWSxCOLS",
                      type=lambda s: tuple(int(v) for v in s.split("x")))
    args.add_argument("command", nargs=argparse.REMAINDER)
    opt = args.parse_args()
    if not opt.command:
        args.error("no command")

    began = time.perf_counter()
    pid, master = start(opt.command, opt.pty)
    if master is not None:
        drain(master)
        os.close(master)
    _, status = os.waitpid(pid, 0)
    elapsed = time.perf_counter() - began

    code = os.waitstatus_to_exitcode(status)
    if code != 0:
        sys.exit("timed_run.py: %s exited with status %d" % (" ".join(opt.command), code))
    print("%.6f" % elapsed)


main()
