# Sourced by the start-up benchmarks, which append "PROGRAM field=value ..." lines to ./samples.
#   stats PROGRAM FIELD   median, first quartile, third quartile and minimum of that field
stats() {
    grep "^$1 " samples | sed "s/.*$2=\([0-9.]*\).*/\1/" | sort -g |
        awk '{v[NR]=$1} END {printf "%s %s %s %s", v[int((NR+1)/2)], v[int(NR/4)+1], v[int(3*NR/4)], v[1]}'
}
