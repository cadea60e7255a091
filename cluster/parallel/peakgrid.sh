#!/usr/bin/env bash
# peakgrid with GNU parallel: N shards on this machine or on a list of hosts, then the merge
# into the run's files. Run it from the folder of the control file; edit the control
# file's name, N and the hosts here (or give them as arguments: peakgrid.sh CONTROL N HOSTS).
# HOSTS is parallel's --sshlogin list, ":" being this machine, e.g. ":,node1,node2"; the
# hosts must see this folder under the same path.
CONTROL=peakgrid.ctl
N=3
HOSTS=:
exec "$(dirname "$0")/run" peakgrid "${1:-$CONTROL}" "${2:-$N}" "${3:-$HOSTS}"
