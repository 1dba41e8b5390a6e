#!/usr/bin/env python3
"""Start-up to first frame: the program against a bare Qt window, alternately, under one Xvfb,
on a session bus of its own as on a desktop and without one.

Usage: startup_bench.py PROGRAM BARE_WINDOW [ROUNDS]
Prints both medians and their ratio; never fails for being slow.
"""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time


def start_xvfb():
    for display in range(90, 120):
        if os.path.exists(f"/tmp/.X{display}-lock"):
            continue
        proc = subprocess.Popen(["Xvfb", f":{display}", "-screen", "0", "1400x800x24", "-nolisten", "tcp"],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(0.5)
        if proc.poll() is None:
            return proc, f":{display}"
    sys.exit("could not start Xvfb")


# One run: the wall time to its first frame (the byte it writes to ORVANE_FIRST_FRAME_FD once
# the frame is on screen), the wall time to its exit, and the processor time it took (steadier on
# a busy machine). The wait blocks in wait4: subprocess's own wait with a timeout polls with
# sleeps of up to 50 ms, which rounded every run up to the next poll.
def timed(cmd, env):
    read_end, write_end = os.pipe()
    t0 = time.perf_counter()
    try:
        proc = subprocess.Popen(cmd, env=dict(env, ORVANE_FIRST_FRAME_FD=str(write_end)),
                                pass_fds=(write_end,), stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
    finally:
        os.close(write_end)
    watchdog = threading.Timer(60, proc.kill)
    watchdog.start()
    try:
        told = os.read(read_end, 1)
        first = time.perf_counter() - t0
        _, status, usage = os.wait4(proc.pid, 0)
    finally:
        watchdog.cancel()
        os.close(read_end)
    wall = time.perf_counter() - t0
    proc.returncode = os.waitstatus_to_exitcode(status)
    if proc.returncode != 0:
        raise subprocess.CalledProcessError(proc.returncode, cmd)
    if not told:
        sys.exit(f"{cmd[0]} quit without telling its first frame")
    return first, wall, usage.ru_utime + usage.ru_stime


# A session bus of its own, as every desktop session has: without one, the first widget that
# tells the accessibility layer its name makes Qt try to start a bus (dbus-launch, searched along
# the PATH) while the first window waits. None when dbus-daemon is missing.
def start_session_bus():
    if not shutil.which("dbus-daemon"):
        return None, None
    proc = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    address = proc.stdout.readline().strip()
    if not address:
        proc.kill()
        return None, None
    return proc, address


def measure(program, bare, rounds, env, title):
    for _ in range(3):  # warm-up: page cache, font cache
        timed([program], env)
        timed([bare], env)
    ours, floor = [], []
    for _ in range(rounds):
        ours.append(timed([program], env))
        floor.append(timed([bare], env))
    print(f"start-up {title}, {rounds} rounds alternating after 3 warm-up rounds")
    for label, index in (("to the first frame", 0), ("to the exit after it", 1)):
        m_ours = statistics.median(r[index] for r in ours)
        m_floor = statistics.median(r[index] for r in floor)
        print(f"  {label}:")
        print(f"    bare Qt window : median {m_floor * 1000:7.1f} ms "
              f"(min {min(r[index] for r in floor) * 1000:.1f})")
        print(f"    media editor   : median {m_ours * 1000:7.1f} ms "
              f"(min {min(r[index] for r in ours) * 1000:.1f})")
        target = " (target within 1.1x)" if index == 0 else ""
        print(f"    ratio          : {m_ours / m_floor:.2f}x{target}")
    c_ours = statistics.median(r[2] for r in ours)
    c_floor = statistics.median(r[2] for r in floor)
    print(f"  processor time, whole run : bare {c_floor * 1000:.1f} ms, "
          f"media editor {c_ours * 1000:.1f} ms, {c_ours / c_floor:.2f}x (medians, target within "
          f"1.25x)")


def main():
    program, bare = sys.argv[1], sys.argv[2]
    rounds = int(sys.argv[3]) if len(sys.argv) > 3 else 15
    xvfb, display = start_xvfb()
    bus, address = start_session_bus()
    home = tempfile.mkdtemp()
    env = dict(os.environ, DISPLAY=display, QT_QPA_PLATFORM="xcb", HOME=home,
               XDG_CONFIG_HOME=os.path.join(home, ".config"), ORVANE_QUIT_AFTER_FIRST_FRAME="1")
    env.pop("DBUS_SESSION_BUS_ADDRESS", None)
    try:
        if address:
            measure(program, bare, rounds, dict(env, DBUS_SESSION_BUS_ADDRESS=address),
                    "on a session bus, as on a desktop")
        else:
            print("start-up on a session bus: dbus-daemon is missing")
        measure(program, bare, rounds, env, "without a session bus")
    finally:
        xvfb.terminate()
        xvfb.wait()
        if bus:
            bus.terminate()
            bus.wait()
        shutil.rmtree(home, ignore_errors=True)


if __name__ == "__main__":
    main()
