#!/usr/bin/env python3
"""The obvious alternative, as a peer for the benchmark: a numpy reach matrix
and scipy's maximum_bipartite_matching. Reads a scenario stream on standard
input and writes the same blocks as reachmatch."""
import sys

import numpy as np
from scipy.sparse import csr_matrix
from scipy.sparse.csgraph import maximum_bipartite_matching


def reach_matrix(t, agents, targets):
    ax, ay, sp = (agents[:, i] for i in range(3))
    tx, ty = targets[:, 0], targets[:, 1]
    r = np.abs(sp) * abs(t)  # at most 2^62: fits int64
    span = max(np.ptp(np.concatenate([ax, tx])), np.ptp(np.concatenate([ay, ty])))
    if span < 2**31 and r.max() < 3_037_000_499:
        # Every square and sum fits int64: exact.
        dx = ax[:, None] - tx[None, :]
        dy = ay[:, None] - ty[None, :]
        return dx * dx + dy * dy <= (r * r)[:, None]
    # Wide values: float64 decides all but a thin band, which Python integers decide.
    dx = ax[:, None].astype(float) - tx[None, :]
    dy = ay[:, None].astype(float) - ty[None, :]
    d2 = dx * dx + dy * dy
    r2 = (r.astype(float) ** 2)[:, None]
    sure = d2 <= r2 * (1 - 1e-12)
    for j, k in zip(*np.nonzero((d2 <= r2 * (1 + 1e-12)) & ~sure)):
        ddx, ddy, rr = int(ax[j]) - int(tx[k]), int(ay[j]) - int(ty[k]), int(r[j])
        sure[j, k] = ddx * ddx + ddy * ddy <= rr * rr
    return sure


def main():
    data = np.array(sys.stdin.buffer.read().split(), dtype=np.int64)
    pos, out = 1, []
    for i in range(1, int(data[0]) + 1):
        t, n = int(data[pos]), int(data[pos + 1])
        agents = data[pos + 2 : pos + 2 + 3 * n].reshape(n, 3)
        pos += 2 + 3 * n
        m = int(data[pos])
        targets = data[pos + 1 : pos + 1 + 2 * m].reshape(m, 2)
        pos += 1 + 2 * m
        count = 0
        if n and m:
            graph = csr_matrix(reach_matrix(t, agents, targets))
            count = int((maximum_bipartite_matching(graph, perm_type="column") >= 0).sum())
        out.append(f"Scenario #{i}:\n{count}\n")
    sys.stdout.write("\n".join(out) + ("\n" if out else ""))


if __name__ == "__main__":
    main()
