#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs two engine_bench binaries (e.g. before and after a change) alternately, ROUNDS times, and
# prints the best realtime factor of each case side by side as a Markdown table.
#   python3 bench/sidebyside.py BEFORE_BINARY AFTER_BINARY [ROUNDS]
import json, subprocess, sys, os, tempfile, statistics
before, after, rounds = sys.argv[1], sys.argv[2], int(sys.argv[3]) if len(sys.argv) > 3 else 1
res = {'before': {}, 'after': {}}
for r in range(rounds):
    for tag, exe in (('before', before), ('after', after)):
        home = tempfile.mkdtemp()
        out = subprocess.run([exe, '--benchmark_min_time=0.3', '--benchmark_format=json'], capture_output=True, text=True, env=dict(os.environ, HOME=home)).stdout
        for b in json.loads(out)['benchmarks']:
            res[tag].setdefault(b['name'], []).append(b['realtime'])
names = list(res['after'].keys())
print('| Case | before (realtime x) | after (realtime x) | speed-up |')
print('|---|---:|---:|---:|')
for n in names:
    b = max(res['before'].get(n, [0])); a = max(res['after'][n])
    print(f'| {n} | {b:.0f} | {a:.0f} | {a/b if b else 0:.2f}x |')
