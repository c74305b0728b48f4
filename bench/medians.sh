#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# bench/medians.sh < LINES: the medians of benchmark lines of key=value
# fields. Lines that start with the same what= (and build=, when there is
# one) form a group; for each group it prints "median what=... build=..."
# and the median of every numeric field but round=, in the order the fields
# first came.
awk '
function median(list,    n, values, i, j, t) {
    n = split(list, values, " ")
    for (i = 2; i <= n; i++) {
        t = values[i] + 0
        for (j = i - 1; j >= 1 && values[j] + 0 > t; j--) values[j + 1] = values[j]
        values[j + 1] = t
    }
    return n % 2 ? values[(n + 1) / 2] : (values[n / 2] + values[n / 2 + 1]) / 2
}
$1 ~ /^what=/ {
    group = $1
    first = 2
    if ($2 ~ /^build=/) { group = group " " $2; first = 3 }
    if (!(group in seen)) { seen[group] = 1; groups[++group_count] = group }
    for (i = first; i <= NF; i++) {
        eq = index($i, "=")
        if (eq == 0) continue
        key = substr($i, 1, eq - 1)
        value = substr($i, eq + 1)
        if (key == "round" || value !~ /^-?[0-9.]+$/) continue
        if (!((group, key) in values)) keys[group] = keys[group] " " key
        values[group, key] = values[group, key] " " value
    }
}
END {
    for (g = 1; g <= group_count; g++) {
        group = groups[g]
        line = "median " group
        n = split(keys[group], names, " ")
        for (k = 1; k <= n; k++) line = line " " names[k] "=" median(values[group, names[k]])
        print line
    }
}'
