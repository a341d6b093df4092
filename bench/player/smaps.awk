# awk -f smaps.awk /proc/PID/smaps: Rss, Private_Dirty, Shared_Clean and Private_Clean
# (KiB) per mapped object, the largest first. A library's Private_Dirty is its
# relocated data (GOT, data, bss); its clean pages are text and read-only data faulted
# in. Anonymous mappings are grouped as [anon]; the heap, stacks and the like by name.
/^[0-9a-f]+-[0-9a-f]+ / {
    name = (NF >= 6) ? $6 : "[anon]"
    sub(/.*\//, "", name)
    next
}
$1 == "Rss:" { rss[name] += $2; total["rss"] += $2 }
$1 == "Private_Dirty:" { pd[name] += $2; total["pd"] += $2 }
$1 == "Shared_Clean:" { sc[name] += $2; total["sc"] += $2 }
$1 == "Private_Clean:" { pc[name] += $2; total["pc"] += $2 }
END {
    printf "%-28s %7s %7s %7s %7s\n", "mapping", "Rss", "PrivDrt", "ShClean", "PrClean"
    n = 0
    for (k in rss) if (rss[k] > 0) order[++n] = k
    for (i = 2; i <= n; i++) for (j = i; j > 1 && rss[order[j]] > rss[order[j - 1]]; j--) {
        t = order[j]; order[j] = order[j - 1]; order[j - 1] = t
    }
    for (i = 1; i <= n; i++) { k = order[i]
        printf "%-28s %7d %7d %7d %7d\n", k, rss[k], pd[k], sc[k], pc[k] }
    printf "%-28s %7d %7d %7d %7d\n", "total", total["rss"], total["pd"], total["sc"], total["pc"]
}
