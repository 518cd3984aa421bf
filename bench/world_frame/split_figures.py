#!/usr/bin/env python3
"""The particle and grid frame split over workers, for one or more builds side by side.

Runs each build's bench_world_frame in turn, ROUNDS times (so a change in the machine's load
falls on every build alike), and prints per build and worker count the medians of: real time per
frame, all workers' CPU per frame, the busiest worker's CPU per frame; then the speed-up over one
worker, the CPU the split adds, and the frame split into a fixed part (the 0-particle frame's CPU)
and a part per particle. The load average is printed before and after.

Usage: bench/world_frame/split_figures.py [--rounds N] [--cpus 1-7] [--workers 1,4,6]
           [--forces 1] BENCH_BINARY...
"""
import argparse
import json
import os
import statistics
import subprocess

PARTICLES = (0, 32768)


def run(binary, cpus, workers, forces):
    pattern = "ParticleAndGridFrame/workers:(%s)/particles:(%s)/forces:%d/full_hash:0" % (
        "|".join(str(w) for w in workers), "|".join(str(p) for p in PARTICLES), forces)
    out = subprocess.run(["taskset", "-c", cpus, binary, "--benchmark_filter=" + pattern,
                          "--benchmark_format=json", "--benchmark_min_time=0.5"],
                         capture_output=True, text=True, check=True).stdout
    for bench in json.loads(out)["benchmarks"]:
        fields = dict(part.split(":") for part in bench["name"].split("/")[1:5])
        yield (int(fields["workers"]), int(fields["particles"])), bench


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--cpus", default="1-7")
    parser.add_argument("--workers", default="1,4,6")
    parser.add_argument("--forces", type=int, default=1)
    parser.add_argument("binaries", nargs="+")
    args = parser.parse_args()
    workers = [int(w) for w in args.workers.split(",")]
    loads = [open("/proc/loadavg").read().split()[:3]]
    samples = {}
    for _ in range(args.rounds):
        for binary in args.binaries:
            for key, bench in run(binary, args.cpus, workers, args.forces):
                entry = samples.setdefault((binary, key), {"real": [], "all": [], "busiest": []})
                entry["real"].append(bench["real_time"])
                entry["all"].append(bench["worker_cpu_us_all"])
                entry["busiest"].append(bench["worker_cpu_us_busiest"])
    loads.append(open("/proc/loadavg").read().split()[:3])
    print("load average before %s, after %s; %d rounds, cpus %s, forces %d" %
          (" ".join(loads[0]), " ".join(loads[1]), args.rounds, args.cpus, args.forces))

    def median(binary, w, p, what):
        return statistics.median(samples[(binary, (w, p))][what])

    for binary in args.binaries:
        print("\n" + binary)
        print("  workers particles   real_us    all_us busiest_us")
        for w in workers:
            for p in PARTICLES:
                print("  %7d %9d %9.0f %9.0f %10.0f" % (w, p, median(binary, w, p, "real"),
                                                      median(binary, w, p, "all"),
                                                      median(binary, w, p, "busiest")))
        one = workers[0]
        for w in workers:
            fixed = median(binary, w, 0, "all")
            per = (median(binary, w, PARTICLES[1], "all") - fixed) / PARTICLES[1]
            print("  %d workers: fixed %.0f us, %.3f us a particle (CPU, all workers);"
                  " real speed-up over %d: %.2fx, by the busiest worker's CPU: %.2fx" %
                  (w, fixed, per, one,
                   median(binary, one, PARTICLES[1], "real") / median(binary, w, PARTICLES[1], "real"),
                   median(binary, one, PARTICLES[1], "busiest") /
                   median(binary, w, PARTICLES[1], "busiest")))


if __name__ == "__main__":
    main()
