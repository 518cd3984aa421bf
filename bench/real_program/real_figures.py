#!/usr/bin/env python3
"""The real program's figures, for this tree's `prismora` and, with --base, another tree's beside it.

Every row runs the program itself (not a harness) as a player would run it, each build in turn
(runs interleaved, so a change in the machine's load falls on both alike), every run pinned to the
cores --cpus names, and prints per build the median over --runs runs with the load average seen:

  title   the title thread's CPU per frame in the heavy four-player game (four pads join from the
          menus, fly loops and fire all the time; players invulnerable, spawning off, 150 Chasers
          dropped at frame 300), paced at 60 frames a second, null device, frames 400 to 900
  start   process start to the first presented frame, null device, and the audio start
          (`audio_init`) inside it, from the debug log's start-up lines
  memory  peak resident memory of the four-player game (unpaced, to frame 900 or --memory-frames)
          on gl (offscreen llvmpipe; a run takes minutes on a busy machine) and on the null
          device, as the kernel reports it to the parent (the figure `/usr/bin/time -v` prints);
          at most 3 runs each
  audio   every audio thread's share of a core over 30 s of the paced four-player game on SDL's
          dummy device, by thread, and the engine's underruns from its account at exit
  rest    every thread's share of a core and wakes a second (voluntary switches) over --rest-seconds
          of three stretches of the paced program on the null device: the intro untouched (from
          1.5 s), the main menu it hands over to (from 10.5 s), and the four-player game of the
          title row without its load (from 8 s, the game having started at frame 300); the
          threads of a kind (the particle workers, say) summed, and the whole process

The title row samples the thread's run time (schedstat, nanoseconds) every 5 ms and reads it at
the logged times of a command doing nothing that the title thread runs at presented frames 400
and 900 (`--run_command=test_spawn_nothing@N`); it prints the frames a second between the two (60
when the pace held).

Usage: bench/real_program/real_figures.py [--base BASE_TREE] [--runs 5] [--cpus 4-7]
           [--rows title,start,memory,audio] [--preset ci] [--base-preset ci] [--tree TREE]
           [--memory-frames 900] [--audio-seconds 30] [--rest-seconds 6]
(--base and --tree also take a `prismora` program itself, which must sit in its build's bin folder
beside the game data that build made.)
"""
import argparse
import datetime
import os
import re
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
TREE = os.path.normpath(os.path.join(HERE, "..", ".."))

HEAVY_VARS = ("--set_var=player_invulnerable=1,test_spawn_count=150,test_spawn_code=1,"
              "spawning_disabled=1")
HEAVY_SPAWN = "--run_command=test_spawn_random_positions@300"
FIRST_COUNTED, LAST_COUNTED = 400, 900
FRAME_S = 1.0 / 60.0
AUDIO_THREADS = ("audio output", "audio streamer", "audio str", "audio clock", "SDLAudio",
                 "music poll")
ENV = {"SDL_VIDEODRIVER": "offscreen", "SDL_AUDIODRIVER": "dummy"}


def four_player_timeline(path, last_frame):
    """Four pads join from the menus (as the HUD's four-player road does) and, from frame 300,
    each flies a slow circle of its own and fires across it, to `last_frame`."""
    lines = ["# frame pad buttons lx ly rx ry lt rt connected"]
    lines += ["1 %d - 0 0 0 0 0 0 1" % p for p in range(4)]
    for frame, pad, button in ((5, 0, "A"), (75, 0, "A"), (150, 0, "DOWN"), (165, 0, "A"),
                               (185, 1, "A"), (191, 2, "A"), (197, 3, "A"), (215, 0, "A")):
        lines.append("%d %d %s 0 0 0 0 0 0 1" % (frame, pad, button))
        lines.append("%d %d - 0 0 0 0 0 0 1" % (frame + 2, pad))
    import math
    for frame in range(300, last_frame + 1, 40):
        for pad in range(4):
            move = 0.785398 * (frame - 300) / 40 + 1.570796 * pad
            aim = move + 1.570796
            lines.append("%d %d - %d %d %d %d 0 0 1" % (
                frame, pad, 20000 * math.cos(move), 20000 * math.sin(move),
                32767 * math.cos(aim), 32767 * math.sin(aim)))
    with open(path, "w") as out:
        out.write("\n".join(lines) + "\n")


class Program:
    def __init__(self, label, tree, preset):
        """`tree` is a source tree (its build/PRESET/bin/prismora runs) or the program itself."""
        self.label = label
        self.exe = tree if os.path.isfile(tree) else os.path.join(tree, "build", preset, "bin",
                                                                  "prismora")
        if not os.access(self.exe, os.X_OK):
            sys.exit("no program at %s: build it first" % self.exe)

    def spawn(self, work, cpus, args, log_level="info"):
        """Starts a run with its own user data folder and log; returns (process, log path)."""
        user = tempfile.mkdtemp(prefix="user-", dir=work)
        log = os.path.join(user, "run.log")
        env = dict(os.environ)
        env.update(ENV)
        game = os.path.join(os.path.dirname(self.exe), "game")
        command = ["taskset", "-c", cpus, self.exe, "--game_data_root=" + game,
                   "--user_data_root=" + user,
                   "--log_file=" + log, "--log_level=" + log_level] + args
        process = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
        return process, log


def log_time(line):
    """The wall time of a log line, in seconds since the epoch (None for a line without one)."""
    match = re.match(r"\[(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)\.(\d{3})", line)
    if not match:
        return None
    stamp = datetime.datetime.strptime(match.group(1), "%Y-%m-%d %H:%M:%S")
    return time.mktime(stamp.timetuple()) + int(match.group(2)) / 1000.0


def first_line_time(log, needle):
    try:
        with open(log, errors="replace") as text:
            for line in text:
                if needle in line:
                    return log_time(line)
    except FileNotFoundError:
        pass
    return None


def wait_for_line(process, log, needle, limit_s=60.0):
    deadline = time.time() + limit_s
    while time.time() < deadline:
        at = first_line_time(log, needle)
        if at is not None:
            return at
        if ended(process):
            return first_line_time(log, needle)
        time.sleep(0.002)
    return None


def ended(process):
    """True once the process has exited (it stays unreaped, so finish() can read its usage)."""
    try:
        with open("/proc/%d/stat" % process.pid) as stat:
            return stat.read().rsplit(")", 1)[1].split()[0] in "ZX"
    except OSError:
        return True


def threads(pid):
    """{tid: name} of a running process."""
    found = {}
    for tid in os.listdir("/proc/%d/task" % pid):
        try:
            with open("/proc/%d/task/%s/comm" % (pid, tid)) as comm:
                found[int(tid)] = comm.read().strip()
        except OSError:
            pass
    return found


def run_ns(pid, tid):
    with open("/proc/%d/task/%d/schedstat" % (pid, tid)) as stat:
        return int(stat.read().split()[0])


def finish(process, limit_s=120.0):
    """Waits for a run's end; returns its peak resident memory in kB (ru_maxrss)."""
    deadline = time.time() + limit_s
    while time.time() < deadline:
        pid, status, usage = os.wait4(process.pid, os.WNOHANG)
        if pid:
            process.returncode = status
            return usage.ru_maxrss
        time.sleep(0.05)
    process.kill()
    _, status, usage = os.wait4(process.pid, 0)
    process.returncode = status
    return None


def title_run(program, work, cpus, timeline):
    """The title thread's ms of CPU per frame over frames 400..900, and the run's frames a second
    over them (60 when the pace held)."""
    marks = ",".join("test_spawn_nothing@%d" % f for f in (FIRST_COUNTED, LAST_COUNTED))
    process, log = program.spawn(work, cpus, [
        "--gpu_plugin=", "--input_replay=" + timeline, HEAVY_VARS, HEAVY_SPAWN + "," + marks,
        "--exit_after_frames=%d" % (LAST_COUNTED + 60)])
    title = None
    while title is None and not ended(process):
        found = [t for t, name in threads(process.pid).items() if name.startswith("guest main")]
        title = found[0] if found else time.sleep(0.005)
    # The log reaches its file late (it is flushed in blocks), so the thread's run time is
    # sampled all along and read at the marks' own times afterwards.
    samples = []
    while title is not None and not ended(process):
        try:
            samples.append((time.time(), run_ns(process.pid, title)))
        except OSError:
            break
        time.sleep(0.005)
    finish(process)
    at = [first_line_time(log, "ran test_spawn_nothing@%d" % f)
          for f in (FIRST_COUNTED, LAST_COUNTED)]
    if None in at or len(samples) < 2 or not samples[0][0] < at[0] < at[1] < samples[-1][0]:
        return None
    ns = [interpolate(samples, t) for t in at]
    frames = LAST_COUNTED - FIRST_COUNTED
    return (ns[1] - ns[0]) / 1e6 / frames, frames / (at[1] - at[0])


def interpolate(samples, t):
    """The run time at wall time t from (time, run time) samples taken before and after it."""
    for (t0, v0), (t1, v1) in zip(samples, samples[1:]):
        if t0 <= t <= t1:
            return v0 + (v1 - v0) * (t - t0) / (t1 - t0) if t1 > t0 else v0
    raise ValueError("no samples around %f" % t)


def start_run(program, work, cpus):
    """ms from spawning to the first presented frame, and the audio start inside it."""
    began = time.time()
    process, log = program.spawn(work, cpus, [
        "--gpu_plugin=", "--frame_pacing=false", "--virtual_clock=true",
        "--exit_after_frames=1"], log_level="debug")
    finish(process)
    presented = first_line_time(log, "First frame presented")
    audio_from = first_line_time(log, "game_init step 20:")
    audio_to = first_line_time(log, "game_init done")
    if presented is None or audio_from is None or audio_to is None:
        return None
    return (presented - began) * 1e3, (audio_to - audio_from) * 1e3


def memory_run(program, work, cpus, timeline, gpu, frames):
    process, _ = program.spawn(work, cpus, [
        "--gpu_plugin=" + gpu, "--frame_pacing=false", "--virtual_clock=true",
        "--input_replay=" + timeline, "--exit_after_frames=%d" % frames])
    peak = finish(process, limit_s=1800.0)
    return None if peak is None or process.returncode != 0 else peak / 1024.0


def audio_run(program, work, cpus, timeline, seconds):
    """Each audio thread's % of a core over `seconds` after a 5 s warm-up; underruns at exit."""
    process, log = program.spawn(work, cpus, [
        "--gpu_plugin=", "--audio_output=sdl", "--input_replay=" + timeline,
        "--exit_after_frames=%d" % ((seconds + 30) * 60)])
    time.sleep(5)

    def ticks():
        shares = {}
        for tid, name in threads(process.pid).items():
            if name.startswith(AUDIO_THREADS):
                try:
                    shares[name] = shares.get(name, 0) + run_ns(process.pid, tid)
                except OSError:
                    pass
        return shares
    before, t0 = ticks(), time.time()
    time.sleep(seconds)
    after, t1 = ticks(), time.time()
    process.terminate()
    finish(process)
    shares = {name: (after[name] - before.get(name, 0)) / 1e9 / (t1 - t0) * 100
              for name in after}
    # The underruns of play, from the moment the output first filled its lead (a build that
    # does not count them apart gives its total, the start-up's gap among them).
    underruns = None
    with open(log, errors="replace") as text:
        for line in text:
            match = (re.search(r"(\d+) underruns in play", line) or
                     re.search(r"audio engine: \d+ frames rendered, (\d+) underruns", line))
            if match:
                underruns = int(match.group(1))
    return shares, underruns


# The stretches of the rest row: (name, seconds after the start it begins, timeline or None).
REST_STRETCHES = (("intro", 1.5, False), ("menus", 10.5, False), ("four-player game", 8.0, True))


def thread_kind(name):
    """Threads of one kind share a row: "particle worker 3" counts as "particle worker"."""
    return re.sub(r"[ -]?\d+$", "", name) or name


def thread_use(pid):
    """{tid: (kind, run ns, voluntary switches)} of every thread of a running process."""
    use = {}
    for tid, name in threads(pid).items():
        try:
            with open("/proc/%d/task/%d/status" % (pid, tid)) as status:
                wakes = int(re.search(r"^voluntary_ctxt_switches:\s+(\d+)", status.read(),
                                      re.M).group(1))
            use[tid] = (thread_kind(name), run_ns(pid, tid), wakes)
        except (OSError, AttributeError):
            pass
    return use


def rest_run(program, work, cpus, timeline, begin_s, seconds):
    """{kind: (% of a core, wakes a second)} over `seconds` from `begin_s` after the start, with
    "whole process" the sum; threads that ended meanwhile are not counted."""
    args = ["--gpu_plugin=", "--exit_after_frames=%d" % int((begin_s + seconds + 30) * 60)]
    if timeline:
        args.append("--input_replay=" + timeline)
    began = time.time()
    process, _ = program.spawn(work, cpus, args)
    time.sleep(max(0.0, begin_s - (time.time() - began)))
    before, t0 = thread_use(process.pid), time.time()
    time.sleep(seconds)
    after, t1 = thread_use(process.pid), time.time()
    process.terminate()
    finish(process)
    kinds = {}
    for tid, (kind, ns, wakes) in after.items():
        _, ns0, wakes0 = before.get(tid, (kind, 0, 0))
        share, rate = kinds.get(kind, (0.0, 0.0))
        kinds[kind] = (share + (ns - ns0) / 1e9 / (t1 - t0) * 100, rate + (wakes - wakes0) / (t1 - t0))
    kinds["whole process"] = (sum(v[0] for v in kinds.values()), sum(v[1] for v in kinds.values()))
    return kinds


def load():
    return "%.1f" % os.getloadavg()[0]


def median(values):
    values = [v for v in values if v is not None]
    return statistics.median(values) if values else float("nan")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--base", help="another tree (or its prismora) run beside this one")
    parser.add_argument("--tree", default=TREE, help="this tree, or the prismora to run for it")
    parser.add_argument("--preset", default="ci")
    parser.add_argument("--base-preset", default=None)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--cpus", default="4-7")
    parser.add_argument("--rows", default="title,start,memory,audio")
    parser.add_argument("--audio-seconds", type=int, default=30)
    parser.add_argument("--memory-frames", type=int, default=900)
    parser.add_argument("--rest-seconds", type=float, default=6.0)
    args = parser.parse_args()
    programs = [Program("tree", args.tree, args.preset)]
    if args.base:
        programs.append(Program("base", args.base, args.base_preset or args.preset))
    rows = args.rows.split(",")
    work = tempfile.mkdtemp(prefix="real-figures-")
    timeline = os.path.join(work, "four.txt")
    four_player_timeline(timeline, 4000)
    print("cores %s, %d runs each, load average %s at the start" % (args.cpus, args.runs, load()))

    if "title" in rows:
        figures = {p.label: [] for p in programs}
        for run in range(args.runs):
            for p in programs:
                result = title_run(p, work, args.cpus, timeline)
                figures[p.label].append(result)
                print("  title run %d %s: %s (load %s)" % (
                    run + 1, p.label, "failed" if result is None else
                    "%.3f ms a frame, %.1f frames a second" % result, load()), flush=True)
        for p in programs:
            ms = [r[0] for r in figures[p.label] if r]
            print("title thread, heavy four-player game, frames %d-%d, %s: median %.3f ms "
                  "(%s)" % (FIRST_COUNTED, LAST_COUNTED, p.label, median(ms),
                            ", ".join("%.3f" % m for m in ms)))
        if len(programs) == 2:
            print("  cheaper by %.2f times" % (median(r[0] for r in figures["base"] if r) /
                                                median(r[0] for r in figures["tree"] if r)))

    if "start" in rows:
        figures = {p.label: [] for p in programs}
        for run in range(args.runs):
            for p in programs:
                figures[p.label].append(start_run(p, work, args.cpus))
        for p in programs:
            done = [r for r in figures[p.label] if r]
            print("start to the first presented frame, null device, %s: median %.1f ms (%s); "
                  "audio_init median %.1f ms (%s); load %s" % (
                      p.label, median(r[0] for r in done), ", ".join("%.0f" % r[0] for r in done),
                      median(r[1] for r in done), ", ".join("%.0f" % r[1] for r in done), load()))
        if len(programs) == 2:
            print("  faster by %.2f times" % (median(r[0] for r in figures["base"] if r) /
                                               median(r[0] for r in figures["tree"] if r)))

    if "memory" in rows:
        for gpu in ("gl", ""):
            figures = {p.label: [] for p in programs}
            for run in range(max(1, min(args.runs, 3))):
                for p in programs:
                    peak = memory_run(p, work, args.cpus, timeline, gpu, args.memory_frames)
                    figures[p.label].append(peak)
                    print("  memory run %d %s %s: %s (load %s)" % (
                        run + 1, gpu or "null", p.label, "failed" if peak is None else
                        "%.1f MB" % peak, load()), flush=True)
            for p in programs:
                print("peak resident memory, four-player game to frame %d, %s, %s: median "
                      "%.1f MB (%s); load %s" % (
                          args.memory_frames, gpu or "null device", p.label, median(figures[p.label]),
                          ", ".join("%.1f" % m for m in figures[p.label] if m), load()))

    if "audio" in rows:
        for run in range(max(1, min(args.runs, 2))):
            for p in programs:
                shares, underruns = audio_run(p, work, args.cpus, timeline, args.audio_seconds)
                print("audio threads, four-player game, SDL's dummy device, %d s, %s: %.2f %% "
                      "of a core (%s), %s underruns; load %s" % (
                          args.audio_seconds, p.label, sum(shares.values()),
                          ", ".join("%s %.2f" % kv for kv in sorted(shares.items())),
                          underruns, load()), flush=True)
    if "rest" in rows:
        for name, begin_s, game in REST_STRETCHES:
            figures = {p.label: [] for p in programs}
            for run in range(args.runs):
                for p in programs:
                    figures[p.label].append(rest_run(p, work, args.cpus, timeline if game else None,
                                                     begin_s, args.rest_seconds))
            for p in programs:
                runs = figures[p.label]
                kinds = sorted({k for r in runs for k in r},
                               key=lambda k: -median(r.get(k, (0, 0))[0] for r in runs))
                print("%s, paced, null device, %.0f s from %.1f s, %s (median of %d runs; load "
                      "%s):" % (name, args.rest_seconds, begin_s, p.label, len(runs), load()))
                for k in kinds:
                    print("  %-20s %6.2f %% of a core (%s), %6.1f wakes a second" % (
                        k, median(r.get(k, (0, 0))[0] for r in runs),
                        ", ".join("%.2f" % r.get(k, (0, 0))[0] for r in runs),
                        median(r.get(k, (0, 0))[1] for r in runs)), flush=True)
    print("load average %s at the end" % load())


if __name__ == "__main__":
    main()
